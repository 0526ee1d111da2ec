#pragma once

#include <QColor>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

class Prompts;

// Asks for the name of a new group or the new name of the current group. The box takes as
// many characters as the store keeps in a name. OK with a name that is empty once trimmed
// beeps and marks the box; otherwise the dialog closes accepted and name() holds the trimmed
// name. Cancel and the close box reject it.
class GroupNameDialog : public QDialog {
    Q_OBJECT

public:
    enum class Purpose { NewGroup, Rename };

    // Light blue (red 191, green 219, blue 255): marks an empty name.
    static inline const QColor kEmptyNameColor{191, 219, 255};

    // `currentName` is shown for a rename.
    GroupNameDialog(Purpose purpose, const QString& currentName, Prompts& prompts,
                    QWidget* parent = nullptr);

    // Shows the dialog modally: the trimmed name after OK, nothing otherwise.
    static std::optional<QString> ask(Purpose purpose, const QString& currentName, Prompts& prompts,
                                      QWidget* parent);

    // The trimmed name that closed the dialog with OK; empty before.
    QString name() const { return name_; }

    QLineEdit* nameEdit() const { return nameEdit_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void acceptName();
    void setNameBackground(const QColor& color);

    Prompts& prompts_;
    QLabel* nameLabel_;
    QLineEdit* nameEdit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QString name_;
    bool highlighted_ = false;
};

}  // namespace folia
