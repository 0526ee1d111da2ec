/*
 * Builds a fixed-size modal dialog that lists the groups a document can move to and returns the
 * chosen group's ID. Sizes and positions are given in twips and converted to pixels. The list is
 * filled from the group tree's nodes in index order, leaving out the root, the trash and the group
 * whose name matches the current one; each entry's data holds its group ID. ask runs the dialog
 * and reads targetGroupId only after OK.
 */
#include "organizer/move_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "organizer/group_tree.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "store/document_rules.h"

namespace folia {

MoveDialog::MoveDialog(const GroupTree* tree, const QString& currentGroupName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmmove"));
    setWindowTitle(QStringLiteral("Mover"));
    // All geometry in this constructor is in twips, so the layout scales with twipsToPixels rather
    // than using fixed pixel values.
    setFixedSize(twipsToPixels(4125), twipsToPixels(1620));
    if (parent) setWindowIcon(parent->windowIcon());

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setGeometry(twipsRect(135, 30, 480, 480));
    picture_->setPixmap(style()->standardIcon(QStyle::SP_ArrowForward).pixmap(32, 32));

    groupLabel_ = new QLabel(QStringLiteral("Mover a:"), this);
    groupLabel_->setObjectName(QStringLiteral("lblMove"));
    groupLabel_->setFont(arialFont(8.25));
    groupLabel_->move(twipsRect(540, 420, 0, 0).topLeft());
    groupLabel_->adjustSize();

    groupCombo_ = new QComboBox(this);
    groupCombo_->setObjectName(QStringLiteral("cboMove"));
    groupCombo_->setAccessibleName(QStringLiteral("Mover a:"));
    groupCombo_->setEditable(false);
    groupCombo_->setFont(arialFont(8.25));
    groupCombo_->setGeometry(twipsRect(540, 660, 2505, 330));
    groupLabel_->setBuddy(groupCombo_);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setGeometry(twipsRect(3150, 630, 870, 350));
    // As the default button, OK is also triggered by Enter while the combo box has focus.
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton_->setGeometry(twipsRect(3150, 1080, 870, 350));
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // Every group in load order but the current one.
    if (tree) {
        // The loop runs from 1 up to and including nodeCount, matching the 1-based indexes of
        // GroupTree::node.
        for (int i = 1; i <= tree->nodeCount(); ++i) {
            const QTreeWidgetItem* node = tree->node(i);
            const QString key = GroupTree::key(node);
            // The root and the trash are not groups a document can be moved into.
            if (key == GroupTree::kRootKey || key == GroupTree::kTrashKey) continue;
            // The current group is left out by its name, compared with sameGroupName, and not by
            // its ID.
            if (rules::sameGroupName(node->text(0), currentGroupName)) continue;
            // The item data is the ID taken from the node's key, so a node keyed "k7" adds an
            // entry holding 7.
            groupCombo_->addItem(node->text(0), GroupTree::groupId(key));
        }
    }
    // When there is no other group the list is empty and OK is disabled. Only Cancel or the close
    // box can then end the dialog, and ask returns nothing.
    okButton_->setEnabled(groupCombo_->count() > 0);
    if (groupCombo_->count() > 0) groupCombo_->setCurrentIndex(0);
}

std::optional<qint32> MoveDialog::ask(const GroupTree* tree, const QString& currentGroupName,
                                      QWidget* parent) {
    MoveDialog dialog(tree, currentGroupName, parent);
    // exec blocks until the dialog closes. Any result other than Accepted yields nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.targetGroupId();
}

std::optional<qint32> MoveDialog::targetGroupId() const {
    // currentIndex is -1 only when the combo box holds no entries.
    if (groupCombo_->currentIndex() < 0) return std::nullopt;
    // This is the int group ID stored by addItem in the constructor.
    return groupCombo_->currentData().toInt();
}

}  // namespace folia
