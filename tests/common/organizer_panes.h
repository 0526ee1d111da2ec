// Reading and clicking the group tree and the document list as a user would, for the tests
// that have them (with or without the main window around them).
#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_tree.h"

namespace folia::test {

// The texts of the tree's nodes, the root first.
// The root and the group nodes in order; the trash node, always the last, is left out (its
// own tests look for it).
inline QStringList nodeTexts(const GroupTree* tree) {
    QStringList out;
    for (int i = 1; i <= tree->nodeCount(); ++i)
        if (GroupTree::key(tree->node(i)) != GroupTree::kTrashKey) out << tree->node(i)->text(0);
    return out;
}

inline QString selectedNodeText(const GroupTree* tree) {
    return tree->currentItem() ? tree->currentItem()->text(0) : QString();
}

// The shown texts of a list column (0 title, 1 created, 2 modified, 3 priority), in order.
inline QStringList columnTexts(const DocumentList* list, int column) {
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i) out << list->model()->text(i, column);
    return out;
}

inline void clickNode(GroupTree* tree, int index, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidgetItem* item = tree->node(index);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
}

inline QPoint rowPoint(const DocumentList* list, int row) {
    return list->reportView()->visualRect(list->model()->index(row, 0)).center();
}

inline void clickRow(DocumentList* list, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list->reportView()->viewport(), button, {}, rowPoint(list, row));
}

inline void clickHeader(DocumentList* list, int column) {
    QHeaderView* h = list->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + 4, h->height() / 2));
}

}  // namespace folia::test
