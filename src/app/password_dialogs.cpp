/*
 * Provides the modal password dialogs and the two functions that run them against the shared
 * store. PasswordDialogBase sizes and places its widgets in twips and centres itself on its
 * owner's window. It drops Escape, Return and Enter at dialog level and turns Return or Enter
 * inside a password box into confirm(). PasswordPrompt checks one typed password against the
 * stored one. PasswordDialog checks the old password, requires the new and confirmation boxes to
 * agree, and hands the new one back. askAccessPassword runs the prompt and then stores a
 * clear-text password hashed; changeAccessPassword runs the change dialog, writes the result
 * through the store and sets state.storedPassword to what the file then holds.
 */
#include "app/password_dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/logging.h"
#include "appearance/pictures.h"
#include "settings/bgr_color.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "store/document_rules.h"
#include "store/password_hash.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kWrongPassword = QStringLiteral("Contraseña incorrecta. Intentelo de nuevo.");
const QString kNoMatch = QStringLiteral("Las contraseñas no coinciden, intentelo de nuevo.");
const QString kSaveFailed = QStringLiteral("Se ha producido un error al guardar la contraseña.");
const QString kCreateTitle = QStringLiteral("Crear Contraseña");
// Marks a rejected entry; PasswordPrompt::eventFilter compares the box's background with this
// exact colour to decide whether to clear it.
const QColor kErrorHighlight = colorFromBgr(0xFFDBBF);

// Only the Base role changes, which is the background of the text field, so the rest of the box
// keeps its look.
void setBase(QLineEdit* box, const QColor& color) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, color);
    box->setPalette(pal);
}

}  // namespace

// The functions below create these dialogs on the stack and read their results after exec(), so
// WA_DeleteOnClose is turned off to keep Qt from deleting them on close.
PasswordDialogBase::PasswordDialogBase(Prompts& prompts, QWidget* owner, const QString& caption,
                                       int widthTwips, int heightTwips)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      prompts_(prompts) {
    setWindowTitle(caption);
    setModal(true);
    // The size is fixed, but addLabel can still widen it when a caption would not fit.
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// The label is placed at its twip position and then shrinks to fit its text, so its right edge
// shows the width the current font really needs.
QLabel* PasswordDialogBase::addLabel(const QString& name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setFont(arialFont(8.25));
    label->move(twipsToPixels(x), twipsToPixels(y));
    label->adjustSize();
    // A font wider than the one the dialog was drawn for widens the dialog rather than
    // cutting the caption.
    if (label->geometry().right() >= width())
        setFixedWidth(label->geometry().right() + 1 + twipsToPixels(195));
    return label;
}

QLineEdit* PasswordDialogBase::addPasswordBox(const QString& name, int x, int y, int w, int h) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setFont(arialFont(8.25));
    box->setEchoMode(QLineEdit::Password);
    box->setGeometry(twipsRect(x, y, w, h));
    // The dialog watches each box so that Return or Enter typed there reaches eventFilter and runs
    // confirm(); PasswordPrompt's override also uses this to see mouse presses.
    box->installEventFilter(this);
    return box;
}

QPushButton* PasswordDialogBase::addButton(const QString& name, const QString& text, int x, int y,
                                           int w, int h) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // With no default button, Enter never clicks OK on its own; the box filter handles Enter
    // instead.
    button->setAutoDefault(false);
    button->setGeometry(twipsRect(x, y, w, h));
    return button;
}

// Before the first paint, the frame, decorations included, is centred on the owner's top-level
// window rather than on the owner widget itself.
void PasswordDialogBase::showEvent(QShowEvent* e) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(e);
}

// These keys are accepted and dropped, so QDialog's usual Escape-rejects and Enter-clicks-default
// behaviour never happens; the dialog closes only through its buttons, its close button or
// confirm().
void PasswordDialogBase::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PasswordDialogBase::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed, so the line edit does not also act on it.
            confirm();
            return true;  // the key is consumed
        }
    }
    return QDialog::eventFilter(watched, e);
}

PasswordPrompt::PasswordPrompt(const QString& storedPassword, Prompts& prompts, QWidget* owner)
    : PasswordDialogBase(prompts, owner, QStringLiteral("Contraseña"), 5325, 1725),
      stored_(storedPassword) {
    setObjectName(QStringLiteral("frmPws1"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipsRect(195, 150, 315, 450));
    image->setPixmap(pictures::lockImage().pixmap(21, 30));
    addLabel(QStringLiteral("lblTitle"),
             QStringLiteral("Por favor, introduzca la contraseña para abrir la base de datos."),
             615, 270);
    passwordEdit_ = addPasswordBox(QStringLiteral("txtPws"), 330, 675, 3330, 315);
    passwordEdit_->setAccessibleName(QStringLiteral("Contraseña"));
    okButton_ = addButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), 3915, 630, 1215, 350);
    cancelButton_ =
        addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancelar"), 3915, 1095, 1215, 350);
    connect(okButton_, &QPushButton::clicked, this, &PasswordPrompt::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    passwordEdit_->setFocus();
}

// The typed text is trimmed before the check and is kept in trimmed form; on a mismatch the dialog
// stays open with the entry selected, so retyping replaces it.
void PasswordPrompt::confirm() {
    const QString typed = rules::trimSpaces(passwordEdit_->text());
    if (passwordMatches(typed, stored_)) {
        entered_ = typed;
        accept();
        return;
    }
    setBase(passwordEdit_, kErrorHighlight);
    passwordEdit_->selectAll();
    passwordEdit_->setFocus();
    prompts_.message(kWrongPassword, QStringLiteral("Folia"), MsgIcon::Exclamation, MsgButtons::Ok);
}

// After a wrong entry, the first click in the box turns its background white again; later clicks
// find no highlight and change nothing.
bool PasswordPrompt::eventFilter(QObject* watched, QEvent* e) {
    if (watched == passwordEdit_ && e->type() == QEvent::MouseButtonPress &&
        passwordEdit_->palette().color(QPalette::Base) == kErrorHighlight)
        setBase(passwordEdit_, Qt::white);
    return PasswordDialogBase::eventFilter(watched, e);
}

PasswordDialog::PasswordDialog(const QString& storedPassword, Prompts& prompts, QWidget* owner)
    : PasswordDialogBase(prompts, owner, kCreateTitle, 5400, 3330), stored_(storedPassword) {
    setObjectName(QStringLiteral("frmPws2"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipsRect(150, 240, 315, 450));
    image->setPixmap(pictures::lockImage().pixmap(21, 30));
    addLabel(QStringLiteral("lblTitle1"),
             QStringLiteral("Escriba la contraseña que se utilizará para abrir la base de datos"),
             555, 360);
    addLabel(QStringLiteral("lblTitle2"), QStringLiteral("Vieja Contraseña:"), 300, 885);
    oldEdit_ = addPasswordBox(QStringLiteral("txtOld"), 300, 1140, 2415, 350);
    addLabel(QStringLiteral("Label1"), QStringLiteral("Nueva Contraseña:"), 300, 1665);
    newEdit_ = addPasswordBox(QStringLiteral("txtPass1"), 300, 1920, 2415, 350);
    addLabel(QStringLiteral("Label2"), QStringLiteral("Confirmar Contraseña:"), 300, 2400);
    confirmEdit_ = addPasswordBox(QStringLiteral("txtPass2"), 300, 2655, 2415, 350);
    oldEdit_->setAccessibleName(QStringLiteral("Vieja Contraseña"));
    newEdit_->setAccessibleName(QStringLiteral("Nueva Contraseña"));
    confirmEdit_->setAccessibleName(QStringLiteral("Confirmar Contraseña"));
    okButton_ = addButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), 3855, 1125, 1215, 350);
    cancelButton_ =
        addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), 3855, 1590, 1215, 350);
    connect(okButton_, &QPushButton::clicked, this, &PasswordDialog::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // With no stored password there is nothing to confirm, so the old box is disabled, given the
    // button colour and skipped by the initial focus.
    const bool hasPassword = !stored_.isEmpty();
    oldEdit_->setEnabled(hasPassword);
    if (!hasPassword) setBase(oldEdit_, palette().color(QPalette::Button));
    (hasPassword ? oldEdit_ : newEdit_)->setFocus();
}

// The checks run in order, old password first and then the match; a failure leaves the dialog
// open. Two empty new boxes pass the match check, so an empty new password can reach the caller.
void PasswordDialog::confirm() {
    const QString old = rules::trimSpaces(oldEdit_->text());
    const QString pass1 = rules::trimSpaces(newEdit_->text());
    const QString pass2 = rules::trimSpaces(confirmEdit_->text());
    if (!passwordMatches(old, stored_)) {
        prompts_.message(kWrongPassword, kCreateTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        if (oldEdit_->isEnabled()) oldEdit_->setFocus();
        return;
    }
    if (pass1 != pass2) {
        prompts_.message(kNoMatch, kCreateTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    newPassword_ = pass1;
    accept();
}

void changeAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner) {
    // The dialog asks for the old password when the file itself has one.
    const QString onFile = state.store.password().value();
    QString newPassword;
    {
        PasswordDialog dialog(onFile.isEmpty() ? QString() : state.storedPassword, prompts, owner);
        if (dialog.exec() != QDialog::Accepted) return;
        newPassword = dialog.newPassword();
    }
    // On success the store returns the form it kept, and that becomes the program's copy.
    const StoreResult<QString> written = state.store.setPassword(newPassword);
    // On failure the file keeps the password it had, and so does the program.
    if (written) {
        state.storedPassword = *written;
        return;
    }
    qCWarning(lcApp) << "password not stored:" << written.error();
    // The program's copy is re-read from the file, and only changed if the read succeeds.
    if (const StoreResult<QString> kept = state.store.password()) state.storedPassword = *kept;
    prompts.message(withReason(kSaveFailed, written.error()), kCreateTitle,
                    MsgIcon::Exclamation, MsgButtons::Ok);
}

// Returns false only when the prompt is cancelled, since the prompt accepts only a matching
// password.
bool askAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner) {
    QString entered;
    {
        PasswordPrompt prompt(state.storedPassword, prompts, owner);
        if (prompt.exec() != QDialog::Accepted) return false;
        entered = prompt.enteredPassword();
    }
    // A password kept in clear is stored hashed from its first correct entry on.
    if (!state.storedPassword.isEmpty() && !isPasswordHashForm(state.storedPassword)) {
        // A failed rewrite does not fail the entry; the clear form stays, so the rewrite is tried
        // again after the next correct entry.
        const StoreResult<QString> written = state.store.setPassword(entered);
        if (written)
            state.storedPassword = *written;
        else
            qCWarning(lcApp) << "password in clear not rewritten hashed:" << written.error();
    }
    return true;
}

}  // namespace folia
