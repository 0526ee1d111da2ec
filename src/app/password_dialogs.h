#pragma once

#include <QDialog>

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
    PasswordDialogBase(SharedState& state, Prompts& prompts, QWidget* owner, const QString& caption,
                       int widthTwips, int heightTwips);
    QLabel* addLabel(const QString& name, const QString& text, int xTwips, int yTwips);
    QLineEdit* addPasswordBox(const QString& name, int x, int y, int w, int h);
    QPushButton* addButton(const QString& name, const QString& text, int x, int y, int w, int h);
    void showEvent(QShowEvent* e) override;
    // No button reacts to Esc; Enter only counts inside the text boxes.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    virtual void cmdOK_Click() = 0;

    SharedState& state_;
    Prompts& prompts_;
};

// Asks for the access password of the file being opened. Afterwards the caller
// compares EnteredPassword with StoredPassword.
class PasswordPrompt : public PasswordDialogBase {
    Q_OBJECT

public:
    PasswordPrompt(SharedState& state, Prompts& prompts, QWidget* owner);
    QLineEdit* txtPws = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void cmdOK_Click() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Creates, changes or removes the access password. DialogResult is 1 after OK
// with EnteredPassword holding the new password, 2 otherwise.
class PasswordDialog : public PasswordDialogBase {
    Q_OBJECT

public:
    PasswordDialog(SharedState& state, Prompts& prompts, QWidget* owner);
    QLineEdit* txtOld = nullptr;
    QLineEdit* txtPass1 = nullptr;
    QLineEdit* txtPass2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void cmdOK_Click() override;
};

// The "Crear Contraseña" command: PasswordDialog, then the new password stored.
void mnuPws_Click(SharedState& state, Prompts& prompts, QWidget* owner);

// Shows PasswordPrompt and tells whether the typed password opens the file.
bool AskAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner);

}  // namespace folia
