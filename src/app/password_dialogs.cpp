#include "app/password_dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "appearance/pictures.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "settings/bgr_color.h"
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
const QColor kErrorHighlight = colorFromBgr(0xFFDBBF);

QFont arial825() {
    QFont f = fontForFace(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}

void setBase(QLineEdit* box, const QColor& color) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, color);
    box->setPalette(pal);
}

}  // namespace

PasswordDialogBase::PasswordDialogBase(SharedState& state, Prompts& prompts, QWidget* owner,
                                       const QString& caption, int widthTwips, int heightTwips)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state),
      prompts_(prompts) {
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QLabel* PasswordDialogBase::addLabel(const QString& name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setFont(arial825());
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
    box->setFont(arial825());
    box->setEchoMode(QLineEdit::Password);
    box->setGeometry(twipsRect(x, y, w, h));
    box->installEventFilter(this);
    return box;
}

QPushButton* PasswordDialogBase::addButton(const QString& name, const QString& text, int x, int y,
                                           int w, int h) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setGeometry(twipsRect(x, y, w, h));
    return button;
}

void PasswordDialogBase::showEvent(QShowEvent* e) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(e);
}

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
            cmdOK_Click();
            return true;  // the key is consumed
        }
    }
    return QDialog::eventFilter(watched, e);
}

PasswordPrompt::PasswordPrompt(SharedState& state, Prompts& prompts, QWidget* owner)
    : PasswordDialogBase(state, prompts, owner, QStringLiteral("Contraseña"), 5325, 1725) {
    setObjectName(QStringLiteral("frmPws1"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipsRect(195, 150, 315, 450));
    image->setPixmap(pictures::lockImage().pixmap(21, 30));
    addLabel(QStringLiteral("lblTitle"),
             QStringLiteral("Por favor, introduzca la contraseña para abrir la base de datos."), 615, 270);
    txtPws = addPasswordBox(QStringLiteral("txtPws"), 330, 675, 3330, 315);
    txtPws->setAccessibleName(QStringLiteral("Contraseña"));
    cmdOK = addButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), 3915, 630, 1215, 350);
    cmdCancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancelar"), 3915, 1095, 1215, 350);
    connect(cmdOK, &QPushButton::clicked, this, &PasswordPrompt::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    txtPws->setFocus();
}

void PasswordPrompt::cmdOK_Click() {
    state_.EnteredPassword = rules::trimSpaces(txtPws->text());
    if (passwordMatches(state_.EnteredPassword, state_.storedPassword)) {
        // A password kept in clear is stored hashed from its first correct entry on.
        if (!state_.storedPassword.isEmpty() && !isPasswordHashForm(state_.storedPassword)) {
            const StoreResult<QString> written = state_.store.setPassword(state_.EnteredPassword);
            if (written) state_.storedPassword = *written;
        }
        accept();
        return;
    }
    setBase(txtPws, kErrorHighlight);
    txtPws->selectAll();
    txtPws->setFocus();
    prompts_.message(kWrongPassword, QStringLiteral("Folia"), MsgIcon::Exclamation, MsgButtons::Ok);
}

bool PasswordPrompt::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtPws && e->type() == QEvent::MouseButtonPress &&
        txtPws->palette().color(QPalette::Base) == kErrorHighlight)
        setBase(txtPws, Qt::white);
    return PasswordDialogBase::eventFilter(watched, e);
}

PasswordDialog::PasswordDialog(SharedState& state, Prompts& prompts, QWidget* owner)
    : PasswordDialogBase(state, prompts, owner, kCreateTitle, 5400, 3330) {
    setObjectName(QStringLiteral("frmPws2"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipsRect(150, 240, 315, 450));
    image->setPixmap(pictures::lockImage().pixmap(21, 30));
    addLabel(QStringLiteral("lblTitle1"),
             QStringLiteral("Escriba la contraseña que se utilizará para abrir la base de datos"), 555, 360);
    addLabel(QStringLiteral("lblTitle2"), QStringLiteral("Vieja Contraseña:"), 300, 885);
    txtOld = addPasswordBox(QStringLiteral("txtOld"), 300, 1140, 2415, 350);
    addLabel(QStringLiteral("Label1"), QStringLiteral("Nueva Contraseña:"), 300, 1665);
    txtPass1 = addPasswordBox(QStringLiteral("txtPass1"), 300, 1920, 2415, 350);
    addLabel(QStringLiteral("Label2"), QStringLiteral("Confirmar Contraseña:"), 300, 2400);
    txtPass2 = addPasswordBox(QStringLiteral("txtPass2"), 300, 2655, 2415, 350);
    txtOld->setAccessibleName(QStringLiteral("Vieja Contraseña"));
    txtPass1->setAccessibleName(QStringLiteral("Nueva Contraseña"));
    txtPass2->setAccessibleName(QStringLiteral("Confirmar Contraseña"));
    cmdOK = addButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), 3855, 1125, 1215, 350);
    cmdCancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), 3855, 1590, 1215, 350);
    connect(cmdOK, &QPushButton::clicked, this, &PasswordDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        state_.DialogResult = 2;
        reject();
    });
    // The close box counts as Cancel.
    connect(this, &QDialog::rejected, this, [this] { state_.DialogResult = 2; });

    const bool hasPassword = !state_.store.password().value().isEmpty();
    txtOld->setEnabled(hasPassword);
    if (!hasPassword) setBase(txtOld, palette().color(QPalette::Button));
    (hasPassword ? txtOld : txtPass1)->setFocus();
}

void PasswordDialog::cmdOK_Click() {
    const QString old = rules::trimSpaces(txtOld->text());
    const QString pass1 = rules::trimSpaces(txtPass1->text());
    const QString pass2 = rules::trimSpaces(txtPass2->text());
    if (!passwordMatches(old, state_.storedPassword)) {
        prompts_.message(kWrongPassword, kCreateTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        if (txtOld->isEnabled()) txtOld->setFocus();
        return;
    }
    if (pass1 != pass2) {
        prompts_.message(kNoMatch, kCreateTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    state_.EnteredPassword = pass1;
    state_.DialogResult = 1;
    accept();
}

void mnuPws_Click(SharedState& state, Prompts& prompts, QWidget* owner) {
    state.DialogResult = 2;
    {
        PasswordDialog dialog(state, prompts, owner);
        dialog.exec();
    }
    if (state.DialogResult == 1) {
        const StoreResult<QString> written = state.store.setPassword(state.EnteredPassword);
        // On failure the file keeps the password it had, and so does the program.
        if (written) {
            state.storedPassword = *written;
        } else {
            if (const StoreResult<QString> kept = state.store.password())
                state.storedPassword = *kept;
            prompts.message(kSaveFailed + QStringLiteral("\r\n") + written.error(), kCreateTitle,
                            MsgIcon::Exclamation, MsgButtons::Ok);
        }
    }
    state.DialogResult = 2;
}

bool AskAccessPassword(SharedState& state, Prompts& prompts, QWidget* owner) {
    state.EnteredPassword.clear();
    {
        PasswordPrompt dialog(state, prompts, owner);
        dialog.exec();
    }
    return passwordMatches(state.EnteredPassword, state.storedPassword);
}

}  // namespace folia
