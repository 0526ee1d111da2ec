/*
 * Shows the groups as a one-column tree with a single top-level node whose direct children are the
 * other nodes, and turns mouse and key input into signals for the organizer instead of acting on
 * it itself. Nodes are addressed by a 1-based index: 1 is the top-level node, 2 onward are its
 * children in order, and 0 or nullptr stands for no node. Each node carries a key string under
 * KeyRole, and groupId reads the number after a leading 'k' in it.
 */
#include "organizer/group_tree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "organizer/document_list.h"

namespace folia {

// In-place editing is off and context menus are prevented on both the widget and its viewport, so
// a right click reaches the organizer only as a press with button 2 followed by nodeClicked.
GroupTree::GroupTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("tv1"));
    setAccessibleName(QStringLiteral("Mis Grupos"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    // A long file name stays whole at the root: the column is as wide as its widest node and
    // the tree scrolls sideways, rather than cutting the name.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

QString GroupTree::key(const QTreeWidgetItem* node) {
    return node ? node->data(0, KeyRole).toString() : QString();
}

// For "k12" this gives 12. Any key without a leading 'k' gives 0, and so does a 'k' followed by no
// valid number, because toInt returns 0 when it fails.
qint32 GroupTree::groupId(const QString& key) {
    if (!key.startsWith(u'k')) return 0;
    return key.mid(1).toInt();
}

QTreeWidgetItem* GroupTree::root() const {
    return topLevelItemCount() ? topLevelItem(0) : nullptr;
}

QTreeWidgetItem* GroupTree::node(int index) const {
    QTreeWidgetItem* r = root();
    if (!r || index < 1) return nullptr;
    if (index == 1) return r;
    // Index n maps to child n - 2. With three children, index 4 is child 2 and index 5 gives
    // nullptr.
    return index - 2 < r->childCount() ? r->child(index - 2) : nullptr;
}

int GroupTree::indexOf(const QTreeWidgetItem* node) const {
    QTreeWidgetItem* r = root();
    if (!node || !r) return 0;
    if (node == r) return 1;
    const int i = r->indexOfChild(const_cast<QTreeWidgetItem*>(node));
    // This is the reverse of node(): child 0 gives 2, and a node that is not a direct child of the
    // root gives 0.
    return i < 0 ? 0 : i + 2;
}

int GroupTree::nodeCount() const {
    QTreeWidgetItem* r = root();
    return r ? 1 + r->childCount() : 0;
}

void GroupTree::mousePressEvent(QMouseEvent* e) {
    // Emitted before the base handler and before nodeClicked, so the organizer has the button
    // number by the time it handles the click.
    emit pressed(buttonNumber(e->button()));
    QTreeWidget::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    // A press on the expand sign only opens or closes the branch.
    if (!item || !visualItemRect(item).contains(pos)) return;
    // nodeClicked is emitted on every press inside a node, even on the node that is already
    // current and even for a right click. This lets the organizer reload the node and open its
    // menu.
    if (currentItem() != item) setCurrentItem(item);
    emit nodeClicked(item);
}

void GroupTree::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

void GroupTree::keyPressEvent(QKeyEvent* e) {
    if (isMenuKey(*e)) {
        e->accept();
        if (QTreeWidgetItem* item = currentItem())
            emit menuKeyPressed(viewport()->mapToGlobal(visualItemRect(item).bottomLeft()));
        return;
    }
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_F2) {
        emit keyPressed(e->key());
        e->accept();
        return;
    }
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(e);
    QTreeWidgetItem* after = currentItem();
    // Keyboard moves act like clicks, but only when the current node actually changed and is
    // selected. A key that moves nothing emits nothing.
    if (after && after != before && after->isSelected()) emit nodeClicked(after);
}

}  // namespace folia
