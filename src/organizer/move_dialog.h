#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace folia {

class GroupTree;

// Asks which group the current document moves to: every group of the tree but the current
// one (by name, letter case aside), the first one chosen from the start. OK accepts the
// dialog, Cancel and the close box reject it.
class MoveDialog : public QDialog {
    Q_OBJECT

public:
    MoveDialog(const GroupTree* tree, const QString& currentGroupName, QWidget* parent = nullptr);

    // Shows the dialog modally: the chosen group's ID after OK, nothing otherwise.
    static std::optional<qint32> ask(const GroupTree* tree, const QString& currentGroupName,
                                     QWidget* parent);

    // The group chosen in the list; nothing when the list is empty.
    std::optional<qint32> targetGroupId() const;

    QComboBox* groupCombo() const { return groupCombo_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    QLabel* picture_;
    QLabel* groupLabel_;
    QComboBox* groupCombo_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace folia
