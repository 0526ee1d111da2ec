#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

class Prompts;
struct SharedState;

// Shared look of the two password dialogs: fixed border, no icon, no task-bar
// entry, centred on the main window; every box shows "*" for each character.
class PasswordDialogBase : public QDialog {
    Q_OBJECT

protected:
    PasswordDialogBase(Prompts& prompts, QWidget* owner, const QString& caption, int widthTwips,
                       int heightTwips);
    QLabel* addLabel(const QString& name, const QString& text, int xTwips, int yTwips);
    QLineEdit* addPasswordBox(const QString& name, int x, int y, int w, int h);
    QPushButton* addButton(const QString& name, const QString& text, int x, int y, int w, int h);
    void showEvent(QShowEvent* e) override;
    // No button reacts to Esc; Enter only counts inside the text boxes.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // OK: checks what was typed and closes the dialog accepted when it is right.
    virtual void confirm() = 0;

    Prompts& prompts_;
};

// Asks for the access password of the file being opened. OK with the password that
// `storedPassword` stands for (surrounding spaces aside) accepts the dialog; a wrong one is
// said so and asked again. Cancel and the close box reject it.
class PasswordPrompt : public PasswordDialogBase {
    Q_OBJECT

public:
    PasswordPrompt(const QString& storedPassword, Prompts& prompts, QWidget* owner);

    // The trimmed password that was accepted.
    QString enteredPassword() const { return entered_; }

    QLineEdit* passwordEdit() const { return passwordEdit_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void confirm() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString stored_;
    QString entered_;
    QLineEdit* passwordEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Creates, changes or removes the access password. The old password is asked for when the
// file has one (`storedPassword` not empty); OK accepts the dialog once the old password is
// right and the two new ones agree. Empty new boxes remove the password.
class PasswordDialog : public PasswordDialogBase {
    Q_OBJECT

public:
    PasswordDialog(const QString& storedPassword, Prompts& prompts, QWidget* owner);

    // The trimmed new password that was accepted (empty: no password).
    QString newPassword() const { return newPassword_; }

    QLineEdit* oldPasswordEdit() const { return oldEdit_; }
    QLineEdit* newPasswordEdit() const { return newEdit_; }
    QLineEdit* confirmationEdit() const { return confirmEdit_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void confirm() override;

private:
    QString stored_;
    QString newPassword_;
    QLineEdit* oldEdit_ = nullptr;
    QLineEdit* newEdit_ = nullptr;
    QLineEdit* confirmEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// The "Crear Contraseña" command: PasswordDialog, then the new password stored.
void changeAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner);

// Shows PasswordPrompt for the file in use and tells whether the password given opens it.
// A password kept in clear is stored hashed from its first correct entry on.
bool askAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner);

}  // namespace folia
