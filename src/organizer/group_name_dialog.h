#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

class Prompts;
struct SharedState;

// Asks for the name of a new group (AddingGroup set) or the new name of the current group.
// The box takes as many characters as the store keeps in a name. OK leaves the trimmed name
// in EnteredGroupName and DialogResult = 1; Cancel sets
// DialogResult = 2; the close box leaves DialogResult as the caller set it.
class GroupNameDialog : public QDialog {
    Q_OBJECT

public:
    // Light blue (red 191, green 219, blue 255): marks an empty name.
    static inline const QColor kEmptyNameColor{191, 219, 255};

    GroupNameDialog(SharedState& state, Prompts& prompts, const QString& currentGroupName,
              QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* txtname;
    QPushButton* cmdok;
    QPushButton* cmdcancel;

    void cmdok_Click();
    void cmdcancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setNameBackground(const QColor& color);
    SharedState& state_;
    Prompts& prompts_;
    bool highlighted_ = false;
};

}  // namespace folia
