#include "organizer/move_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "organizer/group_tree.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "store/document_rules.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
QFont smallArial() {
    QFont f = fontForFace(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}
}  // namespace

MoveDialog::MoveDialog(SharedState& state, const GroupTree* tree, const QString& currentGroupName,
                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state) {
    setObjectName(QStringLiteral("frmmove"));
    setWindowTitle(QStringLiteral("Mover"));
    setFixedSize(twipsToPixels(4125), twipsToPixels(1620));
    if (parent) setWindowIcon(parent->windowIcon());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(135, 30, 480, 480));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowForward).pixmap(32, 32));

    lblMove = new QLabel(QStringLiteral("Mover a:"), this);
    lblMove->setObjectName(QStringLiteral("lblMove"));
    lblMove->setFont(smallArial());
    lblMove->move(twipsRect(540, 420, 0, 0).topLeft());
    lblMove->adjustSize();

    cboMove = new QComboBox(this);
    cboMove->setObjectName(QStringLiteral("cboMove"));
    cboMove->setAccessibleName(QStringLiteral("Mover a:"));
    cboMove->setEditable(false);
    cboMove->setFont(smallArial());
    cboMove->setGeometry(twipsRect(540, 660, 2505, 330));
    lblMove->setBuddy(cboMove);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(3150, 630, 870, 350));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsRect(3150, 1080, 870, 350));
    connect(cmdOK, &QPushButton::clicked, this, &MoveDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &MoveDialog::cmdCancel_Click);

    // Every group in load order but the current one.
    if (tree) {
        for (int i = 1; i <= tree->nodeCount(); ++i) {
            const QTreeWidgetItem* node = tree->node(i);
            const QString key = GroupTree::key(node);
            if (key == GroupTree::kRootKey) continue;
            if (rules::sameGroupName(node->text(0), currentGroupName)) continue;
            cboMove->addItem(node->text(0), GroupTree::groupId(key));
        }
    }
    cmdOK->setEnabled(cboMove->count() > 0);
    connect(cboMove, &QComboBox::currentIndexChanged, this, &MoveDialog::cboMove_Click);
    if (cboMove->count() > 0) {
        cboMove->setCurrentIndex(0);
        cboMove_Click();
    }
}

void MoveDialog::cboMove_Click() {
    if (cboMove->currentIndex() >= 0) state_.MoveTargetGroupID = cboMove->currentData().toInt();
}

void MoveDialog::cmdOK_Click() {
    state_.DialogResult = 1;
    accept();
}

void MoveDialog::cmdCancel_Click() {
    state_.DialogResult = 2;
    reject();
}

}  // namespace folia
