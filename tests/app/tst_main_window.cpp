/*
 * Drives the main window through QtTest. Each private slot of MainWindowTest builds a Harness
 * (shared state, scripted prompts, an instance lock and the window), then calls load(), triggers
 * actions, opens menus or sends keys, and checks what the window shows, stores and asks. Settings
 * go through the store from openSettingsStore. init() clears that store before every test, and
 * storeSetting writes to it before a harness loads, so the window reads those values. Database
 * files live in one temporary folder and are made fresh by newDatabase. Modal dialogs are answered
 * either by whenModal callbacks or by answers queued in ScriptedPrompts, which records each
 * question in prompts.asked.
 */
#include <sys/stat.h>

#include <sqlite3.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "app/automatic_backups.h"
#include "app/main_window.h"
#include "common/damaged_file.h"
#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "organizer/document_list.h"
#include "organizer/group_tree.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;
using folia::test::whenModal;

namespace {

// One main window with everything it needs, as main() puts it together.
struct Harness {
    // Members are built in declaration order, so state, prompts and lock exist before the window
    // that takes references to all three. Members are destroyed in reverse order, so the window
    // goes first, while the objects it refers to are still alive. Reordering the fields below
    // would hand the window objects that are not yet built.
    explicit Harness(const QString& lockFolder)
        : lock(QStringLiteral("/usr/bin/folia"), lockFolder),
          window(std::make_unique<MainWindow>(state, prompts, lock)) {}
    SharedState state;
    // Stands in for the window's message boxes. Tests read the questions from asked and preload
    // replies in messageAnswers, so no real dialog blocks the run.
    ScriptedPrompts prompts;
    InstanceLock lock;
    std::unique_ptr<MainWindow> window;
};

// Returns an empty array when the file cannot be opened. Tests use it to compare a file's exact
// bytes before and after the window touches it.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes under the "Config/" group and syncs at once. A harness that loads afterwards, even
// through its own store object, then reads the value.
void storeSetting(const QString& key, const QString& value) {
    auto store = openSettingsStore();
    store->setValue(QStringLiteral("Config/") + key, value);
    store->sync();
}

// Opens a new store on each call, so it sees what the window has just written. A missing key gives
// an empty string through QVariant::toString.
QString storedSetting(const QString& key) {
    return openSettingsStore()->value(QStringLiteral("Config/") + key).toString();
}

// The window's actions and menus under the names the tables below use.
QHash<QString, QAction*> actionsByName(const MainWindow& window) {
    // The keys are the exact strings the data tables use. A name missing here makes value() return
    // nullptr, which the tests guard with QVERIFY.
    const MainWindowActions& a = window.actions();
    return {{"newDatabase", a.newDatabase},
            {"openDatabase", a.openDatabase},
            {"backUpDatabase", a.backUpDatabase},
            {"exportSelection", a.exportSelection},
            {"print", a.print},
            {"printPreview", a.printPreview},
            {"exit", a.exit},
            {"searchDocuments", a.searchDocuments},
            {"editDocument", a.editDocument},
            {"newDocument", a.newDocument},
            {"deleteDocument", a.deleteDocument},
            {"moveDocument", a.moveDocument},
            {"newGroup", a.newGroup},
            {"renameGroup", a.renameGroup},
            {"deleteGroup", a.deleteGroup},
            {"restoreFromTrash", a.restoreFromTrash},
            {"emptyTrash", a.emptyTrash},
            {"showGroupPane", a.showGroupPane},
            {"showToolbar", a.showToolbar},
            {"showStatusBar", a.showStatusBar},
            {"showPreview", a.showPreview},
            {"reportLayout", a.reportLayout},
            {"iconLayout", a.iconLayout},
            {"setPassword", a.setPassword},
            {"repairDatabase", a.repairDatabase},
            {"restoreBackup", a.restoreBackup},
            {"options", a.options},
            {"readme", a.readme},
            {"checkForUpdates", a.checkForUpdates},
            {"visitWebSite", a.visitWebSite},
            {"contact", a.contact},
            {"about", a.about},
            {"restore", a.restore},
            {"trayAbout", a.trayAbout}};
}

QHash<QString, QMenu*> menusByName(const MainWindow& window) {
    // Covers the pop-up menus (group, document, tray, trash) as well as the menu-bar menus, so a
    // table row can name either kind.
    const MainWindowMenus& m = window.menus();
    return {
        {"file", m.file},          {"groupMenu", m.groupMenu},   {"documentMenu", m.documentMenu},
        {"action", m.action},      {"documents", m.documents},   {"groups", m.groups},
        {"view", m.view},          {"listLayout", m.listLayout}, {"tools", m.tools},
        {"help", m.help},          {"trayMenu", m.trayMenu},     {"trash", m.trash},
        {"trashMenu", m.trashMenu}};
}

// A menu's entries in order, by the names above (a submenu by its menu's name); "-" for a
// separator, "(hidden)" appended when hidden.
QStringList entryNames(const MainWindow& window, const QMenu* menu) {
    // Both hashes map names to pointers, and the loop looks them up in reverse with key(). For a
    // pointer that is not in the hash, key() returns an empty string, so an unexpected entry shows
    // up in the list as "".
    const QHash<QString, QAction*> actions = actionsByName(window);
    const QHash<QString, QMenu*> menus = menusByName(window);
    QStringList out;
    for (const QAction* a : menu->actions()) {
        // Order matters: separators first, then submenu entries, which carry a menu() and are
        // named by the menu hash, then plain actions. The const_cast is needed only because the
        // hash holds non-const pointers.
        QString name = a->isSeparator() ? QStringLiteral("-")
                       : a->menu()      ? menus.key(a->menu())
                                        : actions.key(const_cast<QAction*>(a));
        // A hidden separator becomes "-(hidden)", as in the help menu's row, so hidden entries
        // still hold their place in the expected order.
        if (!a->isVisible()) name += QStringLiteral("(hidden)");
        out << name;
    }
    return out;
}

// One key event at a time, as a real keyboard delivers them: the press and the release may
// reach different windows.
void sendKey(QWidget* target, QEvent::Type type, bool autoRepeat = false) {
    // Always sends Escape, with no text and no modifiers. sendEvent delivers the event to the
    // given widget at once rather than by keyboard focus, which lets a test send the press and the
    // release to different widgets.
    QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &key);
}

// Shows the window and makes it the active one, as a click on it would.
bool activate(QWidget& window) {
    // Returns false if the window does not become active before qWaitForWindowActive times out.
    // Callers wrap it in QVERIFY, because key handling and the initial selection depend on
    // activation.
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The zero-initialized stat struct makes a failed stat read as mode 0. The mask keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits, so a file set to 0444
// compares equal to mode_t(0444).
mode_t fileMode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

}  // namespace

// Each private slot is a QtTest function. A slot with a matching _data slot runs once per newRow,
// and the test reads that row's columns with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before every data row, so each run starts
    // from an empty settings store.
    void init();
    void windowAndMenus_data();
    void windowAndMenus();
    void entryCaptionsAndShortcuts_data();
    void entryCaptionsAndShortcuts();
    void toolbarButtons();
    void commandLinePath_data();
    void commandLinePath();
    void startupWithoutFile();
    void startupOpensCreatedFile();
    void startupOnForeignFileIsSilent();
    void startupWithPassword_data();
    void startupWithPassword();
    void secondInstanceOnlyShowsMessage();
    void viewTogglesFollowSettings();
    void readOnlyFileRestoredAtExit();
    void automaticBackupAtOpen_data();
    void automaticBackupAtOpen();
    void damagedFileAtOpenGetsTheOffer();
    void fileDeletedMeanwhileIsNotTouched();
    void quickExit_data();
    void quickExit();
    void escClosingADialogDoesNotExit_data();
    void escClosingADialogDoesNotExit();
    void escLeavingTheMenuBarDoesNotExit();
    void initialSelectionRunsOnceOnActivation();
    void addNoteOpensTheEditor();

private:
    // Creates an empty database file in the temporary folder and returns its path.
    QString newDatabase(const char* name);
    // Holds every file the tests make. It is removed, with its contents, when the test object is
    // destroyed.
    QTemporaryDir dir_;
    // Counts the lock folders handed out, so each call names a new one.
    int lockCount_ = 0;
    // The first call gives "locks1", the next "locks2", and so on. Harnesses given different
    // folders never see one another as a running instance; secondInstanceOnlyShowsMessage shares
    // one folder on purpose.
    QString lockFolder() { return dir_.filePath(QStringLiteral("locks%1").arg(++lockCount_)); }
};

void MainWindowTest::init() {
    auto store = openSettingsStore();
    // Clear and sync so that settings a previous test stored, such as Toolbar or QuickExit, cannot
    // leak into the next.
    store->clear();
    store->sync();
}

QString MainWindowTest::newDatabase(const char* name) {
    // The name may hold spaces and non-ASCII letters, as in "abre ñ.qbx", so it is converted as
    // UTF-8.
    const QString path = dir_.filePath(QString::fromUtf8(name));
    // dir_ lives across all tests and rows, so a file left from an earlier run is removed before
    // the new one is created.
    QFile::remove(path);
    // qFatal stops the whole run, because no later check means anything without the file.
    if (!DocumentStore::createFile(path)) qFatal("could not create %s", name);
    return path;
}

void MainWindowTest::windowAndMenus_data() {
    // Each row names a menu by its menusByName key, gives the object name and title it must carry,
    // and lists its entries in the encoding entryNames produces.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("objectName");  // what outside tools find it by
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("Archivo") << "file"
                             << "mnuFile"
                             << "&Archivo"
                             << QStringList{"newDatabase",     "openDatabase", "backUpDatabase",
                                            "-",               "exportSelection", "print",
                                            "printPreview",    "-",            "exit"};
    QTest::newRow("Menú de Grupo")
        << "groupMenu"
        << "mnuGroup"
        << "Menú de Grupo"
        << QStringList{"newDocument", "-", "newGroup", "renameGroup", "deleteGroup", "-",
                       "exportSelection"};
    QTest::newRow("Nota de Grupo")
        << "documentMenu"
        << "mnuNote"
        << "Nota de Grupo"
        << QStringList{"editDocument", "newDocument", "deleteDocument", "-", "moveDocument",
                       "exportSelection"};
    QTest::newRow("Acción") << "action"
                            << "mnuAction"
                            << "Acción"
                            << QStringList{"searchDocuments", "documents", "groups", "trash"};
    QTest::newRow("Documentos") << "documents"
                                << "mnuNotes"
                                << "&Documentos"
                                << QStringList{"editDocument", "newDocument", "deleteDocument", "-",
                                               "moveDocument"};
    QTest::newRow("Groupos") << "groups"
                             << "mnuGroups"
                             << "Groupos" << QStringList{"newGroup", "renameGroup", "deleteGroup"};
    // The trash's commands are in the menu bar too, not only under the mouse.
    QTest::newRow("Papelera") << "trash"
                              << "mnuPapelera"
                              << "&Papelera"
                              << QStringList{"restoreFromTrash", "deleteDocument", "-",
                                             "emptyTrash"};
    QTest::newRow("Papelera (pop-up)")
        << "trashMenu"
        << "mnuTrash"
        << "Papelera" << QStringList{"restoreFromTrash", "deleteDocument", "-", "emptyTrash"};
    QTest::newRow("Ver") << "view"
                         << "mnuView"
                         << "&Ver" << QStringList{"showGroupPane", "showToolbar", "showStatusBar",
                                                  "showPreview",   "-",           "listLayout"};
    QTest::newRow("Diseño") << "listLayout"
                            << "mnuLayout"
                            << "Diseño" << QStringList{"reportLayout", "iconLayout"};
    QTest::newRow("Herramientas") << "tools"
                                  << "mnuTools"
                                  << "&Herramientas"
                                  << QStringList{"setPassword", "repairDatabase", "restoreBackup", "-",
                                                 "options"};
    // The readme and update entries, each with the separator after it, must stay in the menu but
    // hidden. The rest of the help menu stays visible.
    QTest::newRow("Ayuda") << "help"
                           << "mnuHelp"
                           << "Ayuda"
                           << QStringList{"readme(hidden)",
                                          "-(hidden)",
                                          "checkForUpdates(hidden)",
                                          "-(hidden)",
                                          "visitWebSite",
                                          "contact",
                                          "-",
                                          "about"};
    QTest::newRow("Tray") << "trayMenu"
                          << "mnuTray"
                          << "Tray" << QStringList{"restore", "trayAbout", "-", "exit"};
}

void MainWindowTest::windowAndMenus() {
    QFETCH(QString, menu);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QStringList, entries);
    // A fresh harness per row, never loaded, so these checks describe the window as first built.
    Harness h(lockFolder());
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Folia beta - Base de Datos"));
    QCOMPARE(h.window->size(), QSize(705, 461));
    // value() gives nullptr for a name not in the hash, which the next check turns into a failure
    // rather than a crash.
    QMenu* m = menusByName(*h.window).value(menu);
    QVERIFY(m);
    QCOMPARE(m->objectName(), objectName);
    QCOMPARE(m->title(), title);
    QCOMPARE(entryNames(*h.window, m), entries);

    // The menu bar holds the visible menus in order; pop-ups never show there.
    QStringList bar;
    // Reads the names off the bar's own actions, so the window must give each menu-bar action its
    // menu's object name. Pop-ups such as groupMenu or trayMenu must not appear in this list.
    for (const QAction* a : h.window->menuBar()->actions()) bar << a->objectName();
    QCOMPARE(bar, (QStringList{"mnuFile", "mnuAction", "mnuView", "mnuTools", "mnuHelp"}));
}

void MainWindowTest::entryCaptionsAndShortcuts_data() {
    // One row per action: its caption, its fixed shortcut, and optionally a pop-up menu that gives
    // it another key while that menu is open. needsFile says whether the action starts disabled.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");  // shown in every menu that holds the action
    QTest::addColumn<QString>("popup");     // the pop-up menu that shows `popupKey`
    QTest::addColumn<QString>("popupKey");
    QTest::addColumn<bool>("needsFile");  // off until a usable file is open
    QTest::newRow("Nuevo...") << "newDatabase"
                              << "Nuevo..."
                              << "Ctrl+N"
                              << ""
                              << "" << false;
    QTest::newRow("Abrir...") << "openDatabase"
                              << "&Abrir..."
                              << ""
                              << ""
                              << "" << false;
    QTest::newRow("Copia de Seguridad") << "backUpDatabase"
                                        << "Copia de Seguridad"
                                        << ""
                                        << ""
                                        << "" << true;
    QTest::newRow("Exportar...") << "exportSelection"
                                 << "Exportar..."
                                 << ""
                                 << ""
                                 << "" << true;
    QTest::newRow("Imprimir...") << "print"
                                 << "Imprimir..."
                                 << "Ctrl+P"
                                 << ""
                                 << "" << true;
    QTest::newRow("Vista preliminar...") << "printPreview"
                                         << "Vista preliminar..."
                                         << ""
                                         << ""
                                         << "" << true;
    QTest::newRow("Salir") << "exit"
                           << "Salir"
                           << ""
                           << ""
                           << "" << false;
    QTest::newRow("Renombrar: F2 in the group menu") << "renameGroup"
                                                     << "Renombrar"
                                                     << ""
                                                     << "groupMenu"
                                                     << "F2" << true;
    QTest::newRow("Eliminar group: Del in the group menu") << "deleteGroup"
                                                           << "&Eliminar"
                                                           << ""
                                                           << "groupMenu"
                                                           << "Del" << true;
    QTest::newRow("Editar: Ctrl+O in the document menu") << "editDocument"
                                                         << "Editar"
                                                         << ""
                                                         << "documentMenu"
                                                         << "Ctrl+O" << true;
    // deleteDocument appears in two rows: Ctrl+D while the document menu is open, Del while the
    // trash menu is open. Outside both menus it has no shortcut.
    QTest::newRow("Eliminar document: Ctrl+D in the document menu") << "deleteDocument"
                                                                    << "Eliminar"
                                                                    << ""
                                                                    << "documentMenu"
                                                                    << "Ctrl+D" << true;
    QTest::newRow("Eliminar in the trash: Del in the trash menu") << "deleteDocument"
                                                                  << "Eliminar"
                                                                  << ""
                                                                  << "trashMenu"
                                                                  << "Del" << true;
    QTest::newRow("Restaurar") << "restoreFromTrash"
                               << "Restaurar"
                               << ""
                               << ""
                               << "" << true;
    QTest::newRow("Vaciar Papelera") << "emptyTrash"
                                     << "Vaciar Papelera"
                                     << ""
                                     << ""
                                     << "" << true;
    QTest::newRow("Buscar Documentos...") << "searchDocuments"
                                          << "Buscar Documentos..."
                                          << "Ctrl+F"
                                          << ""
                                          << "" << false;
    QTest::newRow("Mover") << "moveDocument"
                           << "Mover"
                           << ""
                           << ""
                           << "" << true;
    QTest::newRow("Información de Documentos") << "showPreview"
                                               << "Información de Documentos"
                                               << ""
                                               << ""
                                               << "" << false;
    QTest::newRow("Crear Contraseña") << "setPassword"
                                      << "Crear Contraseña"
                                      << ""
                                      << ""
                                      << "" << true;
    QTest::newRow("Opciones...") << "options"
                                 << "&Opciones..."
                                 << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("Sobre...") << "about"
                              << "Sobre..."
                              << ""
                              << ""
                              << "" << false;
    QTest::newRow("Sobre (tray)") << "trayAbout"
                                  << "Sobre"
                                  << ""
                                  << ""
                                  << "" << false;
}

void MainWindowTest::entryCaptionsAndShortcuts() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, popup);
    QFETCH(QString, popupKey);
    QFETCH(bool, needsFile);
    // No file is loaded, which is the state the needsFile column describes.
    Harness h(lockFolder());
    QAction* a = actionsByName(*h.window).value(action);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut().toString(), shortcut);
    // Before any file is open.
    QCOMPARE(a->isEnabled(), !needsFile);
    if (!popup.isEmpty()) {
        // The key shows while the pop-up menu is open, and is gone again after.
        QMenu* menu = menusByName(*h.window).value(popup);
        QVERIFY(menu->actions().contains(a));
        // Opens the pop-up at a fixed screen point. QTRY_VERIFY keeps polling until the menu is
        // visible before the key is read.
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        // For the rename row, the shortcut reads "F2" while the group menu is open and returns to
        // "" once the menu hides. QTRY_COMPARE allows that change to come after hide() returns.
        QCOMPARE(a->shortcut().toString(), popupKey);
        menu->hide();
        QTRY_COMPARE(a->shortcut().toString(), shortcut);
    }
    // Checked in every row, and only by its prefix, so the rest of that caption is free to change.
    QVERIFY(h.window->actions().visitWebSite->text().startsWith(QStringLiteral("Visita ")));
}

void MainWindowTest::toolbarButtons() {
    Harness h(lockFolder());
    const MainWindowActions& a = h.window->actions();
    // Three parallel lists indexed together. The nullptr at positions 3 and 6 and the matching
    // empty key and tip mark the two separators.
    const QList<QAction*> actions{a.newDatabase,  a.openDatabase,  a.backUpDatabase, nullptr,
                                  a.newGroup,     a.deleteGroup,   nullptr,          a.newDocument,
                                  a.editDocument, a.deleteDocument};
    const QStringList keys{"NEW",          "OPEN", "BACKUP",   "",          "ADD_GROUP",
                           "DELETE_GROUP", "",     "ADD_NOTE", "EDIT_NOTE", "DEL_NOTE"};
    const QStringList tips{"Nueva Base de Datos",
                           "Abrir Base de Datos",
                           "Copia de Seguridad de la Base de Datos",
                           "",
                           "Añadir Grupo",
                           "Eliminar Grupo",
                           "",
                           "Nuevo Documento",
                           "Editar Documento",
                           "Eliminar Documento"};
    QToolBar* toolbar = h.window->mainToolBar();
    QCOMPARE(toolbar->objectName(), QStringLiteral("Toolbar1"));
    const QList<QAction*> shown = toolbar->actions();
    // Exactly ten items, so an extra or missing button fails here and not as an index error in the
    // loop.
    QCOMPARE(shown.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // An empty key means a separator at that position, and a separator is skipped after this
        // check.
        QCOMPARE(shown[i]->isSeparator(), keys[i].isEmpty());
        if (shown[i]->isSeparator()) continue;
        // The toolbar button runs the menus' own action.
        QCOMPARE(shown[i], actions[i]);
        QCOMPARE(shown[i]->toolTip(), tips[i]);
        // widgetForAction gives the button the toolbar made for the action. qobject_cast yields
        // null if it is not a QToolButton, which the next check catches.
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(shown[i]));
        QVERIFY(button);
        QCOMPARE(button->objectName(), keys[i]);
        // The button shows its picture, also after the action changed; the menus that share
        // the action show none (and keep no room for one).
        QVERIFY(!button->icon().isNull());
        // Flipping enabled changes the action. The icon must still be on the button afterwards,
        // while the shared action itself carries none, so menus show no picture and keep no room
        // for one.
        shown[i]->setEnabled(!shown[i]->isEnabled());
        QVERIFY(!button->icon().isNull());
        QVERIFY(shown[i]->icon().isNull());
        // Screen readers read the tool-tip as the button's name.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
        QVERIFY(access);
        QCOMPARE(access->text(QAccessible::Name), tips[i]);
    }
}

void MainWindowTest::commandLinePath_data() {
    // Each row gives the argument list after the program name and the single path
    // databasePathFromCommandLine must build from it.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("quoted path with spaces")
        << QStringList{"\"/home/ana/mis notas.qbx\""} << "/home/ana/mis notas.qbx";
    QTest::newRow("unquoted path split by the shell")
        << QStringList{"/home/ana/mis", "notas.qbx"} << "/home/ana/mis notas.qbx";
    // Quote characters are dropped wherever they occur, not only at the ends: "/tmp/a\"b.qbx"
    // becomes "/tmp/ab.qbx".
    QTest::newRow("quote inside") << QStringList{"/tmp/a\"b.qbx"} << "/tmp/ab.qbx";
    // Arguments are joined with single spaces after their quotes go, so two quoted paths become
    // the one line "/a.qbx /b.qbx".
    QTest::newRow("two paths stay one line")
        << QStringList{"\"/a.qbx\"", "\"/b.qbx\""} << "/a.qbx /b.qbx";
    // Leading and trailing spaces inside an argument are kept as they are.
    QTest::newRow("not trimmed") << QStringList{" /tmp/x.qbx "} << " /tmp/x.qbx ";
}

void MainWindowTest::commandLinePath() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QCOMPARE(databasePathFromCommandLine(arguments), path);
}

// Opening a file takes a copy of it once a day, on a thread of its own; switched off, none; a
// folder that cannot take it gives a message and changes nothing else.
void MainWindowTest::automaticBackupAtOpen_data() {
    // The AutoBackup value stored before loading.
    QTest::addColumn<QString>("setting");  // AutoBackup
    // When true, a plain file is put where the backup folder should go.
    QTest::addColumn<bool>("blocked");
    // How many backup copies must exist after two opens.
    QTest::addColumn<int>("copies");
    QTest::newRow("on: one copy a day") << "1" << false << 1;
    QTest::newRow("switched off") << "0" << false << 0;
    QTest::newRow("folder cannot be made") << "1" << true << 0;
}

void MainWindowTest::automaticBackupAtOpen() {
    QFETCH(QString, setting);
    QFETCH(bool, blocked);
    QFETCH(int, copies);
    // The data tag goes into the file name, so each row has its own database and therefore its own
    // backup folder, and rows cannot see each other's copies.
    const QByteArray name = "copia " + QByteArray(QTest::currentDataTag()) + ".qbx";
    const QString path = newDatabase(name.constData());
    storeSetting(QStringLiteral("AutoBackup"), setting);
    // Backups go to a per-file folder under the default base folder. It is removed first so copies
    // from an earlier run do not count.
    const QString folder = backups::folderFor(AutomaticBackups::defaultBaseFolder(), path);
    QDir(folder).removeRecursively();
    // The parent folder is created, then an empty regular file takes the backup folder's path, so
    // making the folder there must fail.
    if (blocked) {
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Kept to prove that neither the backup nor the failure writes to the database itself.
    const QByteArray before = bytesOf(path);
    // A fresh harness and lock folder for each open. In the blocked row each open asks once, so
    // asked.size() is checked per harness.
    for (int open = 0; open < 2; ++open) {  // the second open of the day takes none
        Harness h(lockFolder());
        QVERIFY(h.window->load({path}));
        QVERIFY(h.state.store.isOpen());
        // Waits for the backup thread, then processes events so a result delivered back to the
        // window (such as the failure message) has reached the prompts before asked is read.
        h.window->automaticBackups()->waitForFinished();
        QCoreApplication::processEvents();
        QCOMPARE(h.prompts.asked.size(), blocked ? 1 : 0);
        if (blocked)
            QVERIFY(h.prompts.asked.first().text.startsWith(
                QStringLiteral("No se ha podido hacer la copia de seguridad automática.")));
    }
    // With AutoBackup on, two opens on the same day leave one copy. Switched off, or blocked, they
    // leave none.
    QCOMPARE(backups::list(folder).size(), copies);
    QCOMPARE(bytesOf(path), before);
    // The copy must be a readable backup, not just a file that exists.
    if (copies) QVERIFY(backups::summarize(backups::list(folder).first().path));
}

// A file that opens but whose pages are damaged is told at once, with Reparar or a copy on
// offer; it gets no automatic copy, and a refused offer changes nothing.
void MainWindowTest::damagedFileAtOpenGetsTheOffer() {
    const QString path = newDatabase("dañada al abrir.qbx");
    {
        // The scope closes the store before its pages are overwritten below.
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.addGroup(QStringLiteral("a")));
        DocumentValues v;
        v.created = v.updated = QStringLiteral("14/12/2026 09:05");
        v.priority = QStringLiteral("Normal");
        v.body = QString(3000, u'x');
        // Sixty documents with bodies of 3000 characters each, all in group 1.
        for (int i = 0; i < 60; ++i) {
            v.title = QStringLiteral("d%1").arg(i);
            QVERIFY(db.addDocument(1, v));
        }
    }
    // Scribble over one of the documents' pages, wherever the layout puts it.
    const qint64 offset = test::documentsPageOffset(path);
    QVERIFY(offset > 0);
    QByteArray bytes = bytesOf(path);
    // Writes one byte value over 8000 bytes starting at that offset, then writes the whole array
    // back.
    for (qsizetype i = offset; i < offset + 8000; ++i) bytes[i] = char(0x5A);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    const QString folder = backups::folderFor(AutomaticBackups::defaultBaseFolder(), path);
    Harness h(lockFolder());
    // One Cancel is queued for the offer, which is how the offer is refused.
    h.prompts.messageAnswers.enqueue(MsgResult::Cancel);
    // load() still returns true: the file opens and the damage shows only in its pages.
    QVERIFY(h.window->load({path}));
    h.window->automaticBackups()->waitForFinished();
    QCoreApplication::processEvents();
    QCOMPARE(h.prompts.asked.size(), 1);
    QCOMPARE(h.prompts.asked.first().title, QStringLiteral("Base de Datos dañada"));
    // A yes/no/cancel choice, and its text must mention Reparar.
    QCOMPARE(h.prompts.asked.first().buttons, MsgButtons::YesNoCancel);
    QVERIFY(h.prompts.asked.first().text.contains(QStringLiteral("Reparar")));
    // Said once, in Spanish: the engine's words are in the log only.
    QCOMPARE(h.prompts.asked.first().text.count(QStringLiteral("dañada")), 1);
    QVERIFY(!h.prompts.asked.first().text.contains(QLatin1String("btree")));
    QVERIFY(!h.prompts.asked.first().text.contains(QLatin1String("database")));
    // After the refusal the file's bytes are exactly those written above, and no automatic copy
    // was taken.
    QCOMPARE(bytesOf(path), bytes);
    QVERIFY(backups::list(folder).isEmpty());
}

void MainWindowTest::startupWithoutFile() {
    Harness h(lockFolder());
    const QString missing = dir_.filePath(QStringLiteral("no existe.qbx"));
    // load() returns true for a path that does not exist. The path is kept in the store but
    // nothing opens, nothing is asked and the file is not created.
    QVERIFY(h.window->load({missing}));
    QCOMPARE(h.state.store.path(), missing);
    QVERIFY(!h.state.store.isOpen());
    QVERIFY(!h.window->initialSelectionPending());
    // Without an open file only new and open stay enabled among these actions.
    QVERIFY(!h.window->actions().backUpDatabase->isEnabled());
    QVERIFY(!h.window->actions().newGroup->isEnabled());
    QVERIFY(h.window->actions().newDatabase->isEnabled());
    QVERIFY(h.window->actions().openDatabase->isEnabled());
    QVERIFY(h.prompts.asked.isEmpty());
    QVERIFY(!QFile::exists(missing));

    // Without a command line the setting names the file.
    Harness fromSetting(lockFolder());
    // The setting is stored after the second harness is built but before its load(). Passing an
    // empty argument list therefore makes load() take the path from the Database setting.
    storeSetting(QStringLiteral("Database"), missing + QStringLiteral("2"));
    QVERIFY(fromSetting.window->load({}));
    QCOMPARE(fromSetting.state.store.path(), missing + QStringLiteral("2"));
}

void MainWindowTest::startupOpensCreatedFile() {
    const QString path = newDatabase("abre ñ.qbx");
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    QVERIFY(h.state.store.isOpen());
    // A file that opens leaves the initial selection pending until the window is activated, which
    // startupWithoutFile shows does not happen without a file.
    QVERIFY(h.window->initialSelectionPending());
    const MainWindowActions& a = h.window->actions();
    // Before the initial selection: the file commands only.
    for (QAction* on : {a.backUpDatabase, a.newGroup, a.setPassword, a.repairDatabase})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QAction* off : {a.deleteGroup, a.renameGroup, a.newDocument, a.editDocument,
                         a.deleteDocument, a.moveDocument})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    // Closes the database along with the window, so the store reports closed afterwards.
    h.window->closeDatabaseAndWindow();
    QVERIFY(!h.state.store.isOpen());
}

void MainWindowTest::startupOnForeignFileIsSilent() {
    const QString path = dir_.filePath(QStringLiteral("texto.qbx"));
    // A text file with the database extension and no database inside.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("esto no es una base de datos\n");
    f.close();
    Harness h(lockFolder());
    // load() still succeeds, but the store stays closed, nothing is asked and the file commands
    // stay off.
    QVERIFY(h.window->load({path}));
    QVERIFY(!h.state.store.isOpen());
    QVERIFY(h.prompts.asked.isEmpty());
    QVERIFY(!h.window->actions().backUpDatabase->isEnabled());
    QVERIFY(!h.window->actions().repairDatabase->isEnabled());
    // The foreign file must keep its exact bytes.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("esto no es una base de datos\n"));

    // A folder passes the existence test and then fails to open, silently.
    Harness folder(lockFolder());
    // The temporary folder itself is given as the path.
    QVERIFY(folder.window->load({dir_.path()}));
    QVERIFY(!folder.state.store.isOpen());
    QVERIFY(folder.prompts.asked.isEmpty());
}

void MainWindowTest::startupWithPassword_data() {
    // An empty value means the prompt is closed instead of answered.
    QTest::addColumn<QString>("typed");  // empty: the prompt is closed
    QTest::addColumn<bool>("opens");
    // The entry has spaces around the stored password and is still expected to open the file.
    QTest::newRow("right password") << " secreto " << true;
    QTest::newRow("prompt closed") << "" << false;
}

void MainWindowTest::startupWithPassword() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    const QString path = newDatabase("clave.qbx");
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.addGroup(QStringLiteral("Privado")));
        QVERIFY(db.setPassword(QStringLiteral("secreto")));
        db.close();
    }
    Harness h(lockFolder());
    // Set inside the callback, so it records whether the window was visible at the moment the
    // prompt appeared.
    bool shownForPrompt = false;
    // The callback runs once the modal password prompt is up. It either closes the prompt, or
    // types into txtPws and clicks cmdOK, while load() waits on that prompt.
    const auto prompt = whenModal([&](QWidget* prompt) {
        shownForPrompt = h.window->isVisible();
        if (typed.isEmpty()) {
            prompt->close();
            return;
        }
        prompt->findChild<QLineEdit*>(QStringLiteral("txtPws"))->setText(typed);
        QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QVERIFY(h.window->load({path}));
    QVERIFY(prompt.seen());
    QVERIFY(shownForPrompt);  // the prompt shows over the window
    // Both rows expect storedPassword to be non-empty after load, whether or not the prompt was
    // answered.
    QVERIFY(!h.state.storedPassword.isEmpty());
    QCOMPARE(h.state.store.isOpen(), opens);
    QCOMPARE(h.window->groupTree()->nodeCount(), opens ? 3 : 0);  // root, group, trash
    QCOMPARE(h.window->actions().newGroup->isEnabled(), opens);
    QCOMPARE(h.window->actions().backUpDatabase->isEnabled(), opens);
    // The initial selection runs once the window is up, prompt or not.
    QTRY_VERIFY(!h.window->initialSelectionPending());
}

void MainWindowTest::secondInstanceOnlyShowsMessage() {
    const QString folder = lockFolder();
    // Held on the same lock folder the harness will use, so the harness's load finds another
    // instance running.
    InstanceLock running(QStringLiteral("/usr/bin/folia"), folder);
    QVERIFY(!running.anotherInstanceRunning());
    // Stored so that, if load read the settings, toolbarHidden would become non-zero; the last
    // check catches that.
    storeSetting(QStringLiteral("Toolbar"), QStringLiteral("1"));
    const QString path = newDatabase("segunda.qbx");
    Harness h(folder);
    // load() returns false and asks once with an information box and an OK button.
    QVERIFY(!h.window->load({path}));
    QCOMPARE(h.prompts.asked.size(), 1);
    QCOMPARE(h.prompts.asked[0].text, QStringLiteral("Una instancia de Folia ya está abierta."));
    QCOMPARE(h.prompts.asked[0].title, QStringLiteral("Folia"));
    QCOMPARE(h.prompts.asked[0].icon, MsgIcon::Information);
    QCOMPARE(h.prompts.asked[0].buttons, MsgButtons::Ok);
    // Nothing was read or opened.
    QVERIFY(h.state.store.path().isEmpty());
    QVERIFY(!h.state.store.isOpen());
    // toolbarHidden is still 0, so the stored Toolbar value was never read.
    QCOMPARE(h.state.settings.toolbarHidden, qint16(0));
}

void MainWindowTest::viewTogglesFollowSettings() {
    storeSetting(QStringLiteral("Toolbar"), QStringLiteral("1"));
    // NotesBar drives the group pane: the non-zero value 7 hides it, and it is written back as
    // "1".
    storeSetting(QStringLiteral("NotesBar"), QStringLiteral("7"));
    Harness h(lockFolder());
    // A missing file: the view settings apply without any database open.
    QVERIFY(h.window->load({dir_.filePath("ninguna.qbx")}));
    // Visibility checks below need the window shown, since children of a hidden window never count
    // as visible.
    h.window->show();
    const MainWindowActions& a = h.window->actions();
    QVERIFY(!h.window->mainToolBar()->isVisible());
    QVERIFY(!a.showToolbar->isChecked());
    QVERIFY(!h.window->groupTree()->isVisible());
    QVERIFY(!h.window->groupTitleBar()->isVisible());
    QVERIFY(!a.showGroupPane->isChecked());
    QVERIFY(h.window->statusBarWidget()->isVisible());
    QVERIFY(a.showStatusBar->isChecked());
    QVERIFY(h.window->preview()->isVisible());
    QVERIFY(a.showPreview->isChecked());
    // Hidden stays stored as hidden ("1"); shown is stored as "0".
    QCOMPARE(storedSetting("Toolbar"), QStringLiteral("1"));
    QCOMPARE(storedSetting("NotesBar"), QStringLiteral("1"));
    // StatusBar was never stored. Shown by default, it is written as "0" during load.
    QCOMPARE(storedSetting("StatusBar"), QStringLiteral("0"));

    // A click on the entry shows the toolbar again and stores it at once.
    a.showToolbar->trigger();
    QVERIFY(h.window->mainToolBar()->isVisible());
    QCOMPARE(storedSetting("Toolbar"), QStringLiteral("0"));
}

void MainWindowTest::readOnlyFileRestoredAtExit() {
    const QString path = newDatabase("solo lectura.qbx");
    // The database is made read-only (0444) before loading.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    {
        Harness h(lockFolder());
        QVERIFY(h.window->load({path}));
        QVERIFY(h.state.store.isOpen());
        // While open, the file has the owner write bit, so the window must have added it for the
        // run.
        QVERIFY(fileMode(path) & S_IWUSR);  // writable for the run
        // Closing the window closes the store and puts the file's original 0444 mode back.
        h.window->close();
        QVERIFY(!h.state.store.isOpen());
    }
    QCOMPARE(fileMode(path), mode_t(0444));

    // A writable file keeps its exact mode.
    const QString other = newDatabase("normal.qbx");
    // 0640 already has the owner write bit, and must come back exactly as 0640, not with any other
    // bits changed.
    QVERIFY(::chmod(QFile::encodeName(other).constData(), 0640) == 0);
    {
        Harness h(lockFolder());
        QVERIFY(h.window->load({other}));
        h.window->close();
    }
    QCOMPARE(fileMode(other), mode_t(0640));
}

void MainWindowTest::fileDeletedMeanwhileIsNotTouched() {
    const QString path = newDatabase("borrada.qbx");
    // Read-only, so the window changes its mode at load and has that mode to restore at close.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    // The store is closed and the file removed behind the window's back before close().
    h.state.store.close();
    QVERIFY(QFile::remove(path));
    h.window->close();
    // close() must not bring the file back, for example while restoring its mode.
    QVERIFY(!QFile::exists(path));
}

void MainWindowTest::quickExit_data() {
    QTest::addColumn<QString>("setting");
    // "press" sends a press and then a release. "release" sends only the release. "repeat" sends a
    // press and a release, both marked auto-repeated.
    QTest::addColumn<QString>("keys");  // "press", "release", "repeat" (auto-repeated press)
    QTest::addColumn<bool>("closes");
    // Only the value "1" enables quick exit; "0" and "2" both leave Esc doing nothing.
    QTest::newRow("QuickExit 1: Esc press in the window quits") << "1"
                                                                << "press" << true;
    QTest::newRow("release alone (pressed in a window now gone) is ignored") << "1"
                                                                             << "release" << false;
    QTest::newRow("auto-repeat of an Esc held since a dialog is ignored") << "1"
                                                                          << "repeat" << false;
    QTest::newRow("QuickExit 0 ignores Esc") << "0"
                                             << "press" << false;
    QTest::newRow("QuickExit 2 ignores Esc (only 1 enables it)") << "2"
                                                                 << "press" << false;
}

void MainWindowTest::quickExit() {
    QFETCH(QString, setting);
    QFETCH(QString, keys);
    QFETCH(bool, closes);
    storeSetting(QStringLiteral("QuickExit"), setting);
    const QString path = newDatabase("rapida.qbx");
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    QVERIFY(activate(*h.window));
    // Keys go to the group tree, as the widget holding focus, rather than to the window itself.
    h.window->groupTree()->setFocus();
    if (keys == QLatin1String("press")) sendKey(h.window->groupTree(), QEvent::KeyPress);
    if (keys == QLatin1String("repeat")) sendKey(h.window->groupTree(), QEvent::KeyPress, true);
    // Sent in every row, carrying the auto-repeat flag only in the "repeat" row.
    sendKey(h.window->groupTree(), QEvent::KeyRelease, keys == QLatin1String("repeat"));
    if (closes) {
        QTRY_VERIFY(!h.window->isVisible());
    } else {
        // A short wait so that a close triggered by the key would have shown up before visibility
        // is checked.
        QTest::qWait(50);
        QVERIFY(h.window->isVisible());
    }
    // Quitting closes the database too: the store is closed exactly in the rows where the window
    // closes.
    QCOMPARE(!h.state.store.isOpen(), closes);
}

void MainWindowTest::escClosingADialogDoesNotExit_data() {
    // Each row opens one modal dialog: three through actions, and one real question box.
    QTest::addColumn<QString>("command");  // an action, or "question" for a message box
    QTest::newRow("Buscar Documentos") << "searchDocuments";
    QTest::newRow("Nuevo Grupo") << "newGroup";
    QTest::newRow("Opciones") << "options";
    QTest::newRow("question box (Eliminar Grupo)") << "question";
}

// The press closes the dialog; the release then reaches the main window, which is active
// again. Neither may end the program.
void MainWindowTest::escClosingADialogDoesNotExit() {
    QFETCH(QString, command);
    storeSetting(QStringLiteral("QuickExit"), QStringLiteral("1"));
    const QString path = newDatabase("dialogos.qbx");
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        // One group, so the window has a group selected and the rows' dialogs have something to
        // act on.
        QVERIFY(db.addGroup(QStringLiteral("Casa")));
    }
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    QVERIFY(activate(*h.window));
    // Waits until the initial selection has run, so it cannot interfere with the dialog or the
    // keys that follow.
    QTRY_VERIFY(!h.window->initialSelectionPending());
    h.window->groupTree()->setFocus();

    bool closedByPress = false;
    const auto dialog = whenModal([&](QWidget* d) {
        // The press goes to the dialog's focused child, or to the dialog itself if none has focus.
        // closedByPress records whether the dialog hid because of that press.
        sendKey(d->focusWidget() ? d->focusWidget() : d, QEvent::KeyPress);
        closedByPress = !d->isVisible();
    });
    if (command == QLatin1String("question")) {
        // A real message box rather than the scripted prompts, so whenModal sees a genuine modal
        // question box.
        QtPrompts real;
        real.message(QStringLiteral("¿Desea eliminar el grupo 'Casa'?"),
                     QStringLiteral("Eliminar Grupo"), MsgIcon::Question, MsgButtons::YesNo);
    } else {
        actionsByName(*h.window).value(command)->trigger();
    }
    QVERIFY(dialog.seen());
    QVERIFY(closedByPress);
    // No modal widget may remain once the press has closed the dialog.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QVERIFY(activate(*h.window));
    QWidget* focus = QApplication::focusWidget();
    // The release of the same keystroke now reaches the active main window, and must not quit it.
    sendKey(focus ? focus : h.window.get(), QEvent::KeyRelease);
    QTest::qWait(50);
    QVERIFY(h.window->isVisible());
    QVERIFY(h.state.store.isOpen());

    // Esc in the window itself still quits.
    sendKey(focus ? focus : h.window.get(), QEvent::KeyPress);
    QTRY_VERIFY(!h.window->isVisible());
    QVERIFY(!h.state.store.isOpen());
}

// Esc that takes the menu bar out of its keyboard mode belongs to the menu bar.
void MainWindowTest::escLeavingTheMenuBarDoesNotExit() {
    storeSetting(QStringLiteral("QuickExit"), QStringLiteral("1"));
    Harness h(lockFolder());
    // A missing file is enough here, since only key handling is under test.
    QVERIFY(h.window->load({dir_.filePath("ninguna.qbx")}));
    QVERIFY(activate(*h.window));
    h.window->menuBar()->setFocus();
    // Waits until the menu bar really holds focus, so both keys below go to it.
    QTRY_COMPARE(QApplication::focusWidget(), h.window->menuBar());
    sendKey(h.window->menuBar(), QEvent::KeyPress);
    sendKey(h.window->menuBar(), QEvent::KeyRelease);
    // The window must still be visible after the wait.
    QTest::qWait(50);
    QVERIFY(h.window->isVisible());
}

void MainWindowTest::initialSelectionRunsOnceOnActivation() {
    // The font stored before load must be applied to the group tree at activation. Only its family
    // and bold flag are checked.
    storeSetting(QStringLiteral("GroupFont"), QStringLiteral("Tahoma,10,1,0,0,0,255"));
    const QString path = newDatabase("activa.qbx");
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    // Pending after load, before the window has ever been activated.
    QVERIFY(h.window->initialSelectionPending());
    int runs = 0;
    // Connected before the first activation, so every run of the initial selection is counted.
    connect(h.window.get(), &MainWindow::initialSelectionDone, [&] { ++runs; });
    h.window->show();
    QApplication::setActiveWindow(h.window.get());
    QTRY_VERIFY(!h.window->initialSelectionPending());
    QCOMPARE(h.window->groupTree()->font().family(), QStringLiteral("Tahoma"));
    QVERIFY(h.window->groupTree()->font().bold());
    // Later activations do nothing.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(h.window.get());
    QTest::qWait(20);
    QCOMPARE(runs, 1);
}

void MainWindowTest::addNoteOpensTheEditor() {
    const QString path = newDatabase("editor.qbx");
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.addGroup(QStringLiteral("Notas")));
    }
    Harness h(lockFolder());
    QVERIFY(h.window->load({path}));
    h.window->show();
    QApplication::setActiveWindow(h.window.get());
    QTRY_VERIFY(!h.window->initialSelectionPending());

    // The editor, once it is up: a title and OK.
    QString shown;
    // The callback fills txtTitle and clicks cmdOK. If either field is missing it closes the
    // dialog instead, so the test fails on the checks below rather than waiting on an open modal.
    const auto editor = whenModal([&](QWidget* modal) {
        shown = modal->objectName();
        auto* title = modal->findChild<QLineEdit*>(QStringLiteral("txtTitle"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("cmdOK"));
        if (!title || !ok) {
            modal->close();
            return;
        }
        title->setText(QStringLiteral("Primera"));
        ok->click();
    });
    // With the group selected by the initial selection, the new document goes into that group.
    h.window->actions().newDocument->trigger();
    QVERIFY(editor.seen());
    QCOMPARE(shown, QStringLiteral("frmAddNote"));
    // The new document is the list's only row, it is selected, the organizer's current document
    // has the typed title, and the count label shows the singular-or-plural form for one.
    QCOMPARE(h.window->documentList()->count(), 1);
    QCOMPARE(h.window->documentList()->selectedRow(), 0);
    QCOMPARE(h.window->organizer()->currentDocument().title, QStringLiteral("Primera"));
    QCOMPARE(h.window->itemCountLabel()->text(), QStringLiteral("1 Documento(s)"));
}

FOLIA_TEST(MainWindowTest)

#include "tst_main_window.moc"
