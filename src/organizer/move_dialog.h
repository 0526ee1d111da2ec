#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace folia {

class GroupTree;
struct SharedState;

// Asks which group the current document moves to: every group of the tree but the current
// one (by name, letter case aside). The chosen group's ID is in MoveTargetGroupID from the
// start; OK sets DialogResult = 1, Cancel 2, the close box leaves it as the caller set it.
class MoveDialog : public QDialog {
    Q_OBJECT

public:
    MoveDialog(SharedState& state, const GroupTree* tree, const QString& currentGroupName,
            QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* lblMove;
    QComboBox* cboMove;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void cboMove_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    SharedState& state_;
};

}  // namespace folia
