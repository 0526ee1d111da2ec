// Starts the real main window on a database and writes PNG pictures of it in
// both themes, of its menus, of the editor and of each dialog. Driven through
// the window's menu entries and toolbar buttons, as a user would.
//
//     folia_screenshots DATABASE OUTPUT_FOLDER
//
// scripts/screenshots runs it under Xvfb on the sample database.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/main_window.h"
#include "app/password_dialogs.h"
#include "richtext/body_text.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "ui/application_setup.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace {

QString outDir;
int written = 0;

void save(QWidget* w, const QString& name) {
    if (!w) return;
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (w->grab().save(path)) {
        ++written;
        qInfo("%s", qPrintable(path));
    } else {
        qWarning("could not write %s", qPrintable(path));
    }
}

void settle(int ms = 150) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

// Runs `open` (which shows a modal dialog) and, once the dialog is up, lets
// `act` picture it; then closes it, and any question its closing raises.
bool withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
    static int round = 0;
    const int mine = ++round;
    bool seen = false;
    QTimer::singleShot(400, [&, mine] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || mine != round) return;
        seen = true;
        act(modal);
        // A question raised by the closing runs inside close(): answer it from a timer.
        auto dismiss = [modal, mine] {
            QWidget* top = QApplication::activeModalWidget();
            if (mine != round || !top || top == modal) return;
            top->close();
        };
        QTimer::singleShot(300, dismiss);
        if (modal->isVisible()) modal->close();
    });
    open();
    ++round;  // timers of this round do nothing from now on
    settle(50);
    return seen;
}

QPushButton* buttonOf(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    folia::setUpApplication(app);
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    if (argc != 3) {
        qWarning("usage: folia_screenshots DATABASE OUTPUT_FOLDER");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);

    // The stored theme is Cool Blue for the first pictures, whatever the user has.
    folia::Settings stored = folia::loadSettings();
    stored.theme = 0;
    stored.database = QString::fromLocal8Bit(argv[1]);
    if (!folia::saveSettings(stored)) qWarning("settings not written");

    QTemporaryDir lockDir;
    folia::SharedState state;
    folia::QtPrompts prompts;
    folia::InstanceLock instance(QApplication::applicationFilePath(), lockDir.path());
    folia::MainWindow window(state, prompts, instance);
    if (!window.load({QString::fromLocal8Bit(argv[1])})) return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.activateWindow();
    settle(600);
    save(&window, QStringLiteral("main-cool-blue"));

    const folia::MainWindowActions& actions = window.actions();
    const folia::MainWindowMenus& menus = window.menus();
    auto menuShot = [&](QMenu* menu, const QString& file) {
        menu->popup(window.mapToGlobal(QPoint(40, 40)));
        settle();
        save(menu, file);
        menu->hide();
    };
    // The icon layout, with its selected title, then back to the report.
    actions.iconLayout->trigger();
    settle();
    save(&window, QStringLiteral("main-iconos"));
    actions.reportLayout->trigger();
    settle();

    menuShot(menus.file, QStringLiteral("menu-archivo-cool-blue"));
    menuShot(menus.view, QStringLiteral("menu-ver-cool-blue"));
    menuShot(menus.documentMenu, QStringLiteral("popup-documento-cool-blue"));

    // The options dialog, and through it the other theme (previewed, then cancelled).
    withModal([&] { actions.options->trigger(); },
              [&](QWidget* dialog) {
                  save(dialog, QStringLiteral("dialog-opciones"));
                  auto* cbo = dialog->findChild<QComboBox*>(QStringLiteral("cboSkin"));
                  if (!cbo) return;
                  cbo->setCurrentIndex(1);
                  emit cbo->activated(1);
                  settle();
                  save(&window, QStringLiteral("main-windows-2000"));
                  if (QPushButton* cancel = buttonOf(dialog, "cmdCancel")) cancel->click();
              });
    settle();
    menuShot(menus.file, QStringLiteral("menu-archivo-windows-2000"));
    menuShot(menus.documentMenu, QStringLiteral("popup-documento-windows-2000"));

    // The editor, on the selected document and on a new one, and the small dialogs.
    const struct {
        QAction* action;
        const char* file;
    } dialogs[] = {
        {actions.editDocument, "editor-editar"},    {actions.newDocument, "editor-nuevo"},
        {actions.newGroup, "dialog-nuevo-grupo"},   {actions.renameGroup, "dialog-renombrar"},
        {actions.moveDocument, "dialog-mover"},     {actions.searchDocuments, "dialog-buscar"},
        {actions.setPassword, "dialog-contrasena"}, {actions.about, "dialog-sobre"},
    };
    for (const auto& d : dialogs) {
        const QString file = QString::fromLatin1(d.file);
        if (!d.action->isEnabled()) {
            qWarning("skipped %s: not available", d.file);
            continue;
        }
        const bool seen =
            withModal([&] { d.action->trigger(); }, [&](QWidget* dialog) { save(dialog, file); });
        if (!seen) qWarning("skipped %s: no dialog came up", d.file);
        settle();
    }

    // The password prompt that opening a protected file shows.
    {
        folia::PasswordPrompt prompt(state.storedPassword, prompts, &window);
        prompt.show();
        settle();
        save(&prompt, QStringLiteral("dialog-contrasena-abrir"));
    }

    // Back in the stored theme after all this, as the next start would be.
    save(&window, QStringLiteral("main-after"));
    qInfo("%d pictures", written);
    window.close();
    return written > 0 ? 0 : 1;
}
