/*
 * Tests the access-password prompt and the create, change and remove dialog by driving them from
 * whenModal callbacks that fill named line edits and click buttons while askAccessPassword or
 * changeAccessPassword run them modally. Each test opens a fresh store file in the temporary
 * directory and may set a password. It then copies the store's value into
 * SharedState::storedPassword, which the dialogs are built from or checked against.
 * ScriptedPrompts records every message box shown, so tests compare texts, titles and icons
 * through messages() and asked. init rebuilds the state and the prompts before each test, and
 * cleanup frees the state.
 */
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/password_dialogs.h"
#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "store/document_store_testing.h"
#include "store/password_hash.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;
using folia::test::whenModal;

namespace {

// Looks the widget up by object name, and callers use the result directly. The names used here
// (txtPws, txtOld, txtPass1, txtPass2, cmdOK, cmdCancel) must therefore match the dialogs' object
// names.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Fills the listed boxes in order, then clicks cmdOK once. Boxes not listed keep their current
// text; the removal case relies on this to leave txtPass1 and txtPass2 empty.
void typeAndOk(QWidget* dialog, const QList<QPair<const char*, QString>>& boxes) {
    for (const auto& [name, text] : boxes) child<QLineEdit>(dialog, name)->setText(text);
    QTest::mouseClick(child<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
}

}  // namespace

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogsLookAsDesigned();
    void promptAcceptsTrimmedPasswordOnly_data();
    void promptAcceptsTrimmedPasswordOnly();
    void promptRetriesWithHighlight();
    void promptCancelLeavesNoMatch();
    void clearPasswordRewrittenHashed();
    void createChangeAndRemove();
    void wrongOldOrDifferentNewKeepsDialogOpen();
    void closeBoxStoresNothing();
    void failedWriteKeepsPasswordAndTells();

private:
    void openNewFile(const char* name);
    // Lives as long as the test object, so files from earlier tests and data rows stay in it.
    QTemporaryDir dir_;
    std::unique_ptr<SharedState> state_;
    ScriptedPrompts prompts_;
};

void PasswordTest::init() {
    state_ = std::make_unique<SharedState>();
    // A fresh ScriptedPrompts keeps messages and asked entries from earlier tests out of this
    // test's comparisons.
    prompts_ = ScriptedPrompts();
}

void PasswordTest::cleanup() {
    state_.reset();
}

void PasswordTest::openNewFile(const char* name) {
    const QString path = dir_.filePath(QString::fromUtf8(name));
    // Removing first is needed because each data row of promptAcceptsTrimmedPasswordOnly creates
    // the same clave.qbx in the shared directory.
    QFile::remove(path);
    QVERIFY(DocumentStore::createFile(path));
    QVERIFY(state_->store.open(path));
    // A new file has no password, so this reads back an empty value, as closeBoxStoresNothing
    // later checks.
    state_->storedPassword = state_->store.password().value();
}

void PasswordTest::dialogsLookAsDesigned() {
    openNewFile("aspecto.qbx");
    PasswordPrompt prompt(state_->storedPassword, prompts_, nullptr);
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Contraseña"));
    QCOMPARE(prompt.size(), QSize(355, 115));
    QCOMPARE(prompt.passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(prompt.cancelButton()->text(), QStringLiteral("Cancelar"));
    PasswordDialog create(state_->storedPassword, prompts_, nullptr);
    QCOMPARE(create.windowTitle(), QStringLiteral("Crear Contraseña"));
    QCOMPARE(create.size(), QSize(360, 222));
    QCOMPARE(create.cancelButton()->text(), QStringLiteral("Cancel"));
    // All three boxes of the create dialog must hide what is typed.
    for (QLineEdit* box :
         {create.oldPasswordEdit(), create.newPasswordEdit(), create.confirmationEdit()})
        QCOMPARE(box->echoMode(), QLineEdit::Password);
    // A file without password: no old password to give.
    QVERIFY(!create.oldPasswordEdit()->isEnabled());
}

void PasswordTest::promptAcceptsTrimmedPasswordOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    // The rows show the rule: typed text is trimmed at both ends, then compared case-sensitively
    // with inner spaces kept. For example, "  Secreto 1  " trims to "Secreto 1" and opens, while
    // "Secreto  1" does not.
    QTest::newRow("exact") << "Secreto 1" << true;
    QTest::newRow("surrounding spaces ignored") << "  Secreto 1  " << true;
    QTest::newRow("other letter case refused") << "secreto 1" << false;
    QTest::newRow("inner space matters") << "Secreto  1" << false;
    QTest::newRow("empty refused") << "" << false;
}

void PasswordTest::promptAcceptsTrimmedPasswordOnly() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    openNewFile("clave.qbx");
    QVERIFY(state_->store.setPassword(QStringLiteral("Secreto 1")));
    // setPassword stores a hash form, so storedPassword must be read back after it, not set to the
    // plain text.
    state_->storedPassword = state_->store.password().value();
    const auto prompt = whenModal<PasswordPrompt>([&](QWidget* d) {
        child<QLineEdit>(d, "txtPws")->setText(typed);
        // Return submits like OK. After a refused password the prompt is still the active modal
        // widget, which the next check uses to cancel it.
        QTest::keyClick(child<QLineEdit>(d, "txtPws"), Qt::Key_Return);
        // A refused password keeps the prompt open: cancel it.
        if (QApplication::activeModalWidget() == d)
            QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    // askAccessPassword yields true only when the prompt accepted the password; cancelling yields
    // false.
    QCOMPARE(askAccessPassword(*state_, prompts_, nullptr), opens);
    QVERIFY(prompt.seen());
}

void PasswordTest::promptRetriesWithHighlight() {
    openNewFile("reintento.qbx");
    QVERIFY(state_->store.setPassword(QStringLiteral("abc")));
    state_->storedPassword = state_->store.password().value();
    QColor highlighted;
    QString selected;
    QColor afterClick;
    // The first OK with a wrong password shows the retry message, tints the box's base colour and
    // selects the typed text. A click restores white, and the second OK with the right password
    // closes the prompt.
    const auto prompt = whenModal<PasswordPrompt>([&](QWidget* d) {
        auto* box = child<QLineEdit>(d, "txtPws");
        typeAndOk(d, {{"txtPws", QStringLiteral("xyz")}});
        highlighted = box->palette().color(QPalette::Base);
        selected = box->selectedText();
        QTest::mouseClick(box, Qt::LeftButton);
        afterClick = box->palette().color(QPalette::Base);
        typeAndOk(d, {{"txtPws", QStringLiteral("abc")}});
    });
    QVERIFY(askAccessPassword(*state_, prompts_, nullptr));
    QVERIFY(prompt.seen());
    QCOMPARE(highlighted, QColor(0xBF, 0xDB, 0xFF));
    QCOMPARE(selected, QStringLiteral("xyz"));
    QCOMPARE(afterClick, QColor(Qt::white));
    // Exactly one message is expected, so the accepted retry shows none.
    QCOMPARE(prompts_.messages(),
             QStringList{QStringLiteral("Contraseña incorrecta. Intentelo de nuevo.")});
    QCOMPARE(prompts_.asked[0].title, QStringLiteral("Folia"));
    QCOMPARE(prompts_.asked[0].icon, MsgIcon::Exclamation);
}

void PasswordTest::promptCancelLeavesNoMatch() {
    openNewFile("cancelar.qbx");
    QVERIFY(state_->store.setPassword(QStringLiteral("abc")));
    state_->storedPassword = state_->store.password().value();
    // Esc is checked to leave the prompt visible; only closing it cancels, making
    // askAccessPassword return false.
    const auto prompt = whenModal<PasswordPrompt>([](QWidget* d) {
        // Esc does nothing; the close box cancels.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        d->close();
    });
    QVERIFY(!askAccessPassword(*state_, prompts_, nullptr));
    QVERIFY(prompt.seen());
}

void PasswordTest::clearPasswordRewrittenHashed() {
    openNewFile("en claro.qbx");
    // A file from an older writer keeps its password in clear.
    QVERIFY(DocumentStoreTesting::exec(state_->store,
                                       "INSERT INTO admin (vPassword) VALUES ('vieja')"));
    state_->storedPassword = state_->store.password().value();
    QCOMPARE(state_->storedPassword, QStringLiteral("vieja"));
    const auto prompt = whenModal<PasswordPrompt>([](QWidget* d) {
        typeAndOk(d, {{"txtPws", QStringLiteral("vieja")}});
    });
    QVERIFY(askAccessPassword(*state_, prompts_, nullptr));
    QVERIFY(prompt.seen());
    // After the match, the stored value is in hash form, storedPassword follows it, and "vieja"
    // still matches the new hash.
    const QString stored = state_->store.password().value();
    QVERIFY(isPasswordHashForm(stored));
    QCOMPARE(state_->storedPassword, stored);
    QVERIFY(passwordMatches(QStringLiteral("vieja"), stored));
}

void PasswordTest::createChangeAndRemove() {
    openNewFile("cambios.qbx");
    // Create: no old password.
    const auto create = whenModal<PasswordDialog>([](QWidget* d) {
        typeAndOk(d, {{"txtPass1", QStringLiteral("uno")}, {"txtPass2", QStringLiteral("uno")}});
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(create.seen());
    QVERIFY(passwordMatches(QStringLiteral("uno"), state_->store.password().value()));
    QCOMPARE(state_->storedPassword, state_->store.password().value());

    // Change twice in one run: each change wants the password now stored.
    const auto change = whenModal<PasswordDialog>([](QWidget* d) {
        QVERIFY(child<QLineEdit>(d, "txtOld")->isEnabled());
        typeAndOk(d, {{"txtOld", QStringLiteral("uno")},
                      {"txtPass1", QStringLiteral("dos")},
                      {"txtPass2", QStringLiteral("dos")}});
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(change.seen());
    // The stale old password "uno" brings the retry message and keeps the dialog open, so close()
    // ends it with no change. This is the single message compared at the end.
    const auto refused = whenModal<PasswordDialog>([](QWidget* d) {
        typeAndOk(d, {{"txtOld", QStringLiteral("uno")},
                      {"txtPass1", QStringLiteral("tres")},
                      {"txtPass2", QStringLiteral("tres")}});
        d->close();  // refused: the old one is now "dos"
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(refused.seen());
    QVERIFY(passwordMatches(QStringLiteral("dos"), state_->store.password().value()));

    // Remove: right old password, both new boxes empty.
    const auto removal = whenModal<PasswordDialog>([](QWidget* d) {
        // " dos " is accepted, so the old password is trimmed as well. Empty new boxes mean
        // removal, which leaves an empty stored password.
        typeAndOk(d, {{"txtOld", QStringLiteral(" dos ")}});
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(removal.seen());
    QCOMPARE(state_->store.password().value(), QString());
    QCOMPARE(state_->storedPassword, QString());
    QCOMPARE(prompts_.messages(),
             QStringList{QStringLiteral("Contraseña incorrecta. Intentelo de nuevo.")});
}

void PasswordTest::wrongOldOrDifferentNewKeepsDialogOpen() {
    openNewFile("errores.qbx");
    QVERIFY(state_->store.setPassword(QStringLiteral("abc")));
    state_->storedPassword = state_->store.password().value();
    bool openAfterWrongOld = false, openAfterMismatch = false;
    // Neither a wrong old password nor differing new ones closes the dialog; each shows its own
    // message, and the stored password stays "abc".
    const auto dialog = whenModal<PasswordDialog>([&](QWidget* d) {
        typeAndOk(d, {{"txtOld", QStringLiteral("mal")},
                      {"txtPass1", QStringLiteral("x")},
                      {"txtPass2", QStringLiteral("x")}});
        openAfterWrongOld = d->isVisible();
        typeAndOk(d, {{"txtOld", QStringLiteral("abc")},
                      {"txtPass1", QStringLiteral("x")},
                      {"txtPass2", QStringLiteral("y")}});
        openAfterMismatch = d->isVisible();
        QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(dialog.seen());
    QVERIFY(openAfterWrongOld);
    QVERIFY(openAfterMismatch);
    QCOMPARE(prompts_.messages(),
             (QStringList{QStringLiteral("Contraseña incorrecta. Intentelo de nuevo."),
                          QStringLiteral("Las contraseñas no coinciden, intentelo de nuevo.")}));
    // Every message box raised by this dialog carries the dialog's own title.
    for (const auto& a : prompts_.asked) QCOMPARE(a.title, QStringLiteral("Crear Contraseña"));
    QVERIFY(passwordMatches(QStringLiteral("abc"), state_->store.password().value()));
}

void PasswordTest::closeBoxStoresNothing() {
    openNewFile("cerrar.qbx");
    // Both boxes hold a matching new password, but closing instead of clicking OK must store
    // nothing.
    const auto dialog = whenModal<PasswordDialog>([](QWidget* d) {
        child<QLineEdit>(d, "txtPass1")->setText(QStringLiteral("nueva"));
        child<QLineEdit>(d, "txtPass2")->setText(QStringLiteral("nueva"));
        d->close();
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(dialog.seen());
    QCOMPARE(state_->store.password().value(), QString());
}

void PasswordTest::failedWriteKeepsPasswordAndTells() {
    openNewFile("solo lectura.qbx");
    QVERIFY(state_->store.setPassword(QStringLiteral("abc")));
    state_->storedPassword = state_->store.password().value();
    const QString before = state_->storedPassword;
    // Make writes fail: the admin table refuses every change.
    QVERIFY(DocumentStoreTesting::exec(
        state_->store,
        "CREATE TRIGGER no_delete BEFORE DELETE ON admin BEGIN SELECT RAISE(ABORT, 'bloqueado'); "
        "END"));
    const auto dialog = whenModal<PasswordDialog>([](QWidget* d) {
        typeAndOk(d, {{"txtOld", QStringLiteral("abc")},
                      {"txtPass1", QStringLiteral("otra")},
                      {"txtPass2", QStringLiteral("otra")}});
    });
    changeAccessPassword(*state_, prompts_, nullptr);
    QVERIFY(dialog.seen());
    QCOMPARE(state_->store.password().value(), before);
    QCOMPARE(state_->storedPassword, before);
    QCOMPARE(prompts_.messages().size(), 1);
    // startsWith allows further text after the fixed sentence. Both the store and storedPassword
    // must keep the old value.
    QVERIFY(prompts_.messages()[0].startsWith(
        QStringLiteral("Se ha producido un error al guardar la contraseña.")));
}

FOLIA_TEST(PasswordTest)
#include "tst_password_dialogs.moc"
