#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "app/automatic_backups.h"
#include "app/draft_recovery.h"
#include "app/editor_runner.h"
#include "app/export_commands.h"
#include "app/logging.h"
#include "app/password_dialogs.h"
#include "appearance/options_dialog.h"
#include "appearance/pictures.h"
#include "appearance/theme.h"
#include "desktop/desktop_integration.h"
#include "editor/document_editor.h"
#include "organizer/document_list.h"
#include "organizer/group_tree.h"
#include "settings/font_spec.h"
#include "settings/instance_lock.h"
#include "settings/paths.h"
#include "settings/twips.h"
#include "store/document_rules.h"
#include "ui/apply_font_spec.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kProduct = QStringLiteral("Folia");
const QString kAlreadyRunning = QStringLiteral("Una instancia de Folia ya está abierta.");
constexpr int kWidthTwips = 10575;
constexpr int kHeightTwips = 6915;

// The keys the pop-up menus name. The tree and the list handle these keys themselves; the
// actions carry them only while their pop-up menu is open, so that only there they show.
struct PopupKey {
    QAction* MainWindowActions::*action;
    QKeySequence key;
};
const PopupKey kGroupMenuKeys[] = {{&MainWindowActions::renameGroup, QKeySequence(Qt::Key_F2)},
                                   {&MainWindowActions::deleteGroup, QKeySequence(Qt::Key_Delete)}};
const PopupKey kDocumentMenuKeys[] = {
    {&MainWindowActions::editDocument, QKeySequence(Qt::CTRL | Qt::Key_O)},
    {&MainWindowActions::deleteDocument, QKeySequence(Qt::CTRL | Qt::Key_D)}};
// In the trash the list's Delete erases the selected document for good.
const PopupKey kTrashMenuKeys[] = {
    {&MainWindowActions::deleteDocument, QKeySequence(Qt::Key_Delete)}};
const QString kReadOnlyMark = QStringLiteral(" (solo lectura)");
const QString kDeleteDocument = QStringLiteral("Eliminar");
const QString kEraseForGood = QStringLiteral("Eliminar para siempre");
const QString kStoppingCopy = QStringLiteral("Deteniendo la copia de seguridad automática...");

QFont titleFont() {
    QFont f = arialFont(11.25);
    f.setBold(true);
    return f;
}

QPoint twipsPoint(int left, int top) {
    return QPoint(twipsToPixels(left), twipsToPixels(top));
}

// A bar of the window: a plain surface that the themes paint.
QWidget* newBar(QWidget* parent, const char* name) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Button);
    return bar;
}

QLabel* newTitleLabel(QWidget* bar, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(titleFont());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(at);
    label->adjustSize();
    return label;
}
}  // namespace

MainWindow::MainWindow(SharedState& state, Prompts& prompts, InstanceLock& instance,
                       QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts), instance_(instance) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(kCaption);
    setWindowIcon(pictures::programIcon());

    // The panes first: the tool bar's buttons come with the actions.
    setupPanes();
    setupActions();

    OrganizerViews views;
    views.dialogOwner = this;
    views.groupTree = groupTree_;
    views.documentList = documentList_;
    views.preview = preview_;
    views.groupCaption = groupCaption_;
    views.documentCaption = documentCaption_;
    views.infoImage = infoImage_;
    views.itemCountLabel = itemCountLabel_;
    organizer_ = new Organizer(state_, prompts_, views, this);
    organizer_->setEditor([this](QWidget* owner, const std::optional<DocumentValues>& editing) {
        return runEditor(owner, editing);
    });
    organizer_->setTreeImages(
        {pictures::treeImage(1), pictures::treeImage(2), pictures::treeImage(3)});
    connect(organizer_, &Organizer::selectionChanged, this, &MainWindow::updateActions);
    connect(organizer_, &Organizer::groupMenuRequested, this, &MainWindow::showGroupMenu);
    connect(organizer_, &Organizer::documentMenuRequested, this, &MainWindow::showDocumentMenu);
    connect(organizer_, &Organizer::trashMenuRequested, this, &MainWindow::showTrashMenu);
    editorRunner_ = std::make_unique<EditorRunner>(prompts_, documentIcons_, drafts_);
    draftRecovery_ = std::make_unique<DraftRecovery>(state_, prompts_, drafts_, *editorRunner_,
                                                     *organizer_, this);
    connect(organizer_, &Organizer::documentStored, this, [this] {
        drafts_.remove(handedDraft_);
        handedDraft_.clear();
    });

    // The file commands of "Archivo" and "Herramientas", and the access password.
    fileCommands_ = std::make_unique<FileCommands>(state_, prompts_, *organizer_, *this, this);
    setupCommands();

    // Themes and pictures.
    theme_ = new Theme(this);
    theme_->setTitleBars(groupTitleBar_, listTitleBar_, previewTitleBar_);
    theme_->setTitleLabels(groupPaneCaption_, groupCaption_, documentCaption_);
    theme_->setStatusBar(statusBar_);
    theme_->setToolbar(mainToolBar_);
    connect(theme_, &Theme::layoutRequested, this, &MainWindow::layOutPanes);
    infoImage_->setPixmap(pictures::infoImage().pixmap(16, 16));

    setupDesktop();
    resize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    updateActions();
    // Key preview: the window sees Esc before its controls do.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

// ---- Actions, menus and tool bar --------------------------------------------------------------

namespace {

// Where the window's commands show: the menus of the menu bar, their submenus, the pop-up
// menus and the tool bar.
enum class Bar {
    MenuBar,
    File,
    Action,
    Documents,
    Groups,
    Trash,
    View,
    ListLayout,
    Tools,
    Help,
    GroupMenu,
    DocumentMenu,
    TrashMenu,
    TrayMenu,
    ToolBar
};

// A place on a bar: the tens give the section, the units the order within it. A separator
// parts two sections.
struct Place {
    Bar bar;
    int at;
};

// A tool bar button's own look: its key (the button's name), tool-tip (also its name for
// screen readers) and the standard picture used when the tool bar's own is missing.
struct ButtonLook {
    const char* key = nullptr;
    const char* tip = nullptr;
    QStyle::StandardPixmap fallback = QStyle::SP_CustomBase;
};

// One command of the window.
struct ActionSpec {
    QAction* MainWindowActions::*member;
    const char* name;  // what outside tools find it by
    QString caption;
    QKeySequence shortcut;
    QList<Place> places = {};
    std::function<void()> run = {};  // none: another part of the window connects it
    ButtonLook button = {};
    bool checkable = false;
    bool visible = true;
};

// A menu: a pop-up menu when it has no place.
struct MenuSpec {
    QMenu* MainWindowMenus::*member;
    Bar bar;
    const char* name;
    QString title;
    std::optional<Place> place;
};

using M = MainWindowMenus;
// One line a menu.
// clang-format off
const MenuSpec kMenus[] = {
    {&M::file, Bar::File, "mnuFile", QStringLiteral("&Archivo"), Place{Bar::MenuBar, 11}},
    {&M::action, Bar::Action, "mnuAction", QStringLiteral("Acción"), Place{Bar::MenuBar, 12}},
    {&M::documents, Bar::Documents, "mnuNotes", QStringLiteral("&Documentos"), Place{Bar::Action, 12}},
    {&M::groups, Bar::Groups, "mnuGroups", QStringLiteral("Groupos"), Place{Bar::Action, 13}},
    {&M::trash, Bar::Trash, "mnuPapelera", QStringLiteral("&Papelera"), Place{Bar::Action, 14}},
    {&M::view, Bar::View, "mnuView", QStringLiteral("&Ver"), Place{Bar::MenuBar, 13}},
    {&M::listLayout, Bar::ListLayout, "mnuLayout", QStringLiteral("Diseño"), Place{Bar::View, 21}},
    {&M::tools, Bar::Tools, "mnuTools", QStringLiteral("&Herramientas"), Place{Bar::MenuBar, 14}},
    {&M::help, Bar::Help, "mnuHelp", QStringLiteral("Ayuda"), Place{Bar::MenuBar, 15}},
    {&M::groupMenu, Bar::GroupMenu, "mnuGroup", QStringLiteral("Menú de Grupo"), std::nullopt},
    {&M::documentMenu, Bar::DocumentMenu, "mnuNote", QStringLiteral("Nota de Grupo"), std::nullopt},
    {&M::trashMenu, Bar::TrashMenu, "mnuTrash", QStringLiteral("Papelera"), std::nullopt},
    {&M::trayMenu, Bar::TrayMenu, "mnuTray", QStringLiteral("Tray"), std::nullopt},
};
// clang-format on

// An entry of a bar as it is built: an action or a submenu's, at its place.
struct Entry {
    int at;
    QAction* action;
    const ButtonLook* look;  // the tool bar's
};

void addToolButton(QToolBar* toolBar, QAction* action, const ButtonLook& look) {
    const QString key = QString::fromLatin1(look.key);
    // The button's name for screen readers is its tool-tip.
    action->setIconText(QString::fromUtf8(look.tip));
    action->setToolTip(QString::fromUtf8(look.tip));
    toolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    if (!button) return;
    button->setObjectName(key);
    // The picture belongs to the button, not to the shared action: a menu makes room for an
    // icon beside every entry as soon as one of its actions has one. The button takes the
    // action's (empty) icon again on every change of the action, so it gets its picture back
    // each time.
    QIcon picture = pictures::toolbarIcon(key);
    if (picture.isNull()) picture = toolBar->style()->standardIcon(look.fallback);
    button->setIcon(picture);
    QObject::connect(action, &QAction::changed, button,
                     [button, picture] { button->setIcon(picture); });
}

// Makes the menus and puts every action, submenu and menu where the table places it.
void buildBars(const QList<ActionSpec>& table, const MainWindowActions& actions,
               MainWindowMenus& menus, QMainWindow* window, QToolBar* toolBar) {
    std::map<Bar, QMenu*> menuOf;
    std::map<Bar, QList<Entry>> entries;
    for (const MenuSpec& m : kMenus) {
        auto* menu = new QMenu(m.title, window);
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        menus.*m.member = menu;
        menuOf[m.bar] = menu;
        if (m.place) entries[m.place->bar].append({m.place->at, menu->menuAction(), nullptr});
    }
    for (const ActionSpec& spec : table)
        for (const Place& p : spec.places)
            entries[p.bar].append({p.at, actions.*spec.member, &spec.button});

    for (auto& [bar, list] : entries) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Entry& x, const Entry& y) { return x.at < y.at; });
        if (bar == Bar::MenuBar) {
            for (const Entry& e : list) window->menuBar()->addMenu(e.action->menu());
            continue;
        }
        int section = list.isEmpty() ? 0 : list.first().at / 10;
        bool sectionShown = false;
        for (const Entry& e : list) {
            if (e.at / 10 != section) {
                section = e.at / 10;
                if (bar == Bar::ToolBar)
                    toolBar->addSeparator();
                else  // parting nothing visible, the separator hides too
                    menuOf[bar]->addSeparator()->setVisible(sectionShown);
                sectionShown = false;
            }
            sectionShown = sectionShown || e.action->isVisible();
            if (bar == Bar::ToolBar)
                addToolButton(toolBar, e.action, *e.look);
            else
                menuOf[bar]->addAction(e.action);
        }
    }
}

}  // namespace

// Every command of the window in one table: caption, keys, where it shows (menus, pop-up
// menus, tool bar) and what it runs. The actions, the menus and the tool bar are built from it
// alone; updateActions() enables them.
void MainWindow::setupActions() {
    using A = MainWindowActions;
    // The commands' owners exist once the window is built; the table's slots reach them then.
    // The calls go through std::invoke: GCC 12's -O0 code for a call through a member
    // pointer inside the sanitizers' checks loses the object's address.
    const auto file = [this](void (FileCommands::*command)()) {
        return [this, command] { std::invoke(command, fileCommands_.get()); };
    };
    const auto organizer = [this](void (Organizer::*command)()) {
        return [this, command] { std::invoke(command, organizer_); };
    };
    const auto exporting = [this](void (ExportCommands::*command)(qint32, qint32)) {
        return [this, command] {
            // The document selected in the list (if any), its group, or the whole file when
            // the root is selected.
            const SelectionState& s = organizer_->selection();
            const qint32 group = s.node == SelectedNode::Group ? s.currentGroupId : 0;
            const qint32 document =
                s.documentSelected && documentList_->count() > 0 ? s.currentDocumentId : 0;
            std::invoke(command, exportCommands_, group, document);
        };
    };
    const auto viewPart = [this](QAction* A::*toggle, const char* key) {
        return [this, toggle, key] { showViewPart(actions_.*toggle, QString::fromLatin1(key)); };
    };
    const auto key = [](QKeyCombination k) { return QKeySequence(k); };
    using B = Bar;
    using S = QStyle;

    // clang-format off
    const QList<ActionSpec> table = {
        // "Archivo" and the file buttons of the tool bar; "Salir" also in the tray menu.
        {&A::newDatabase, "mnuNew", QStringLiteral("Nuevo..."), key(Qt::CTRL | Qt::Key_N),
         {{B::File, 11}, {B::ToolBar, 11}}, file(&FileCommands::createDatabase),
         {"NEW", "Nueva Base de Datos", S::SP_FileIcon}},
        {&A::openDatabase, "mnuOpen", QStringLiteral("&Abrir..."), {},
         {{B::File, 12}, {B::ToolBar, 12}}, file(&FileCommands::openDatabase),
         {"OPEN", "Abrir Base de Datos", S::SP_DirOpenIcon}},
        {&A::backUpDatabase, "mnuBackup", QStringLiteral("Copia de Seguridad"), {},
         {{B::File, 13}, {B::ToolBar, 13}}, file(&FileCommands::backUpDatabase),
         {"BACKUP", "Copia de Seguridad de la Base de Datos", S::SP_DriveHDIcon}},
        // Export and printing act on the selection.
        {&A::exportSelection, "mnuExport", QStringLiteral("Exportar..."), {},
         {{B::File, 21}, {B::GroupMenu, 31}, {B::DocumentMenu, 22}},
         exporting(&ExportCommands::exportSelection)},
        {&A::print, "mnuPrint", QStringLiteral("Imprimir..."), key(Qt::CTRL | Qt::Key_P),
         {{B::File, 22}}, exporting(&ExportCommands::print)},
        {&A::printPreview, "mnuPrintPreview", QStringLiteral("Vista preliminar..."), {},
         {{B::File, 23}}, exporting(&ExportCommands::printPreview)},
        {&A::exit, "mnuExit", QStringLiteral("Salir"), {}, {{B::File, 31}, {B::TrayMenu, 21}},
         [this] { closeDatabaseAndWindow(); }},

        // "Acción": documents.
        {&A::searchDocuments, "buscardoc", QStringLiteral("Buscar Documentos..."),
         key(Qt::CTRL | Qt::Key_F), {{B::Action, 11}}, organizer(&Organizer::searchDocuments)},
        {&A::editDocument, "mnuEdit1", QStringLiteral("Editar"), {},
         {{B::DocumentMenu, 11}, {B::Documents, 11}, {B::ToolBar, 32}},
         organizer(&Organizer::editDocument),
         {"EDIT_NOTE", "Editar Documento", S::SP_FileDialogDetailedView}},
        {&A::newDocument, "mnuNewNote1", QStringLiteral("Nuevo Documento"), {},
         {{B::GroupMenu, 11}, {B::DocumentMenu, 12}, {B::Documents, 12}, {B::ToolBar, 31}},
         organizer(&Organizer::newDocument),
         {"ADD_NOTE", "Nuevo Documento", S::SP_FileDialogContentsView}},
        // In the trash it erases the selected document for good (and says so).
        {&A::deleteDocument, "mnuDelete2", kDeleteDocument, {},
         {{B::DocumentMenu, 13},
          {B::Documents, 13},
          {B::Trash, 12},
          {B::TrashMenu, 12},
          {B::ToolBar, 33}},
         organizer(&Organizer::deleteDocument),
         {"DEL_NOTE", "Eliminar Documento", S::SP_TrashIcon}},
        {&A::moveDocument, "mnuMove1", QStringLiteral("Mover"), {},
         {{B::DocumentMenu, 21}, {B::Documents, 21}}, organizer(&Organizer::moveDocument)},

        // "Acción": groups and the trash.
        {&A::newGroup, "mnuNew1", QStringLiteral("Nuevo Grupo"), {},
         {{B::GroupMenu, 21}, {B::Groups, 11}, {B::ToolBar, 21}}, organizer(&Organizer::newGroup),
         {"ADD_GROUP", "Añadir Grupo", S::SP_FileDialogNewFolder}},
        {&A::renameGroup, "mnuRename1", QStringLiteral("Renombrar"), {},
         {{B::GroupMenu, 22}, {B::Groups, 12}}, organizer(&Organizer::renameGroup)},
        {&A::deleteGroup, "mnuDelete1", QStringLiteral("&Eliminar"), {},
         {{B::GroupMenu, 23}, {B::Groups, 13}, {B::ToolBar, 22}},
         organizer(&Organizer::deleteGroup),
         {"DELETE_GROUP", "Eliminar Grupo", S::SP_DialogDiscardButton}},
        {&A::restoreFromTrash, "mnuRestoreTrash", QStringLiteral("Restaurar"), {},
         {{B::Trash, 11}, {B::TrashMenu, 11}}, organizer(&Organizer::restoreFromTrash)},
        {&A::emptyTrash, "mnuEmptyTrash", QStringLiteral("Vaciar Papelera"), {},
         {{B::Trash, 21}, {B::TrashMenu, 21}}, organizer(&Organizer::emptyTrash)},

        // "Ver": checked while the part is shown; the settings key keeps it.
        {&A::showGroupPane, "mnuMyNotes", QStringLiteral("Mis Grupos"), {}, {{B::View, 11}},
         viewPart(&A::showGroupPane, "NotesBar"), {}, true},
        {&A::showToolbar, "mnuToolbar", QStringLiteral("Barra de Herramientas"), {},
         {{B::View, 12}}, viewPart(&A::showToolbar, "Toolbar"), {}, true},
        {&A::showStatusBar, "mnuStatusbar", QStringLiteral("Barra de Estado"), {},
         {{B::View, 13}}, viewPart(&A::showStatusBar, "StatusBar"), {}, true},
        {&A::showPreview, "mnuNoteInfo", QStringLiteral("Información de Documentos"), {},
         {{B::View, 14}}, viewPart(&A::showPreview, "NoteInfo"), {}, true},
        {&A::reportLayout, "mnuReport", QStringLiteral("Reporte"), {}, {{B::ListLayout, 11}},
         organizer(&Organizer::showReportLayout)},
        {&A::iconLayout, "mnuIcons", QStringLiteral("Iconos"), {}, {{B::ListLayout, 12}},
         organizer(&Organizer::showIconLayout)},

        // "Herramientas".
        {&A::setPassword, "mnuPws", QStringLiteral("Crear Contraseña"), {}, {{B::Tools, 11}},
         [this] { changeAccessPassword(state_, prompts_, this); }},
        {&A::repairDatabase, "mnuCompact", QStringLiteral("Reparar Base de Datos"), {},
         {{B::Tools, 12}}, [this] { fileCommands_->repairDatabase(); }},
        {&A::restoreBackup, "mnuRestoreBackup", QStringLiteral("Restaurar Copia de Seguridad..."),
         {}, {{B::Tools, 13}},
         [this] { fileCommands_->restoreBackup(AutomaticBackups::defaultBaseFolder()); }},
        {&A::options, "mnuOptions", QStringLiteral("&Opciones..."), {}, {{B::Tools, 21}},
         [this] { editOptions(); }},

        // "Ayuda" and the tray menu's own entries: the desktop integration runs them.
        {&A::readme, "mnuReadme", QStringLiteral("Leeme"), {}, {{B::Help, 11}}, {}, {}, false,
         false},
        {&A::checkForUpdates, "mnuUpdate", QStringLiteral("Revisar Actualizaciones"), {},
         {{B::Help, 21}}, {}, {}, false, false},
        // Its caption gets the web site's name from the desktop settings.
        {&A::visitWebSite, "mnuVisit", QStringLiteral("Visita "), {}, {{B::Help, 31}}},
        {&A::contact, "mnuContact", QStringLiteral("Contacto"), {}, {{B::Help, 32}}},
        {&A::about, "mnuAbout", QStringLiteral("Sobre..."), {}, {{B::Help, 41}}},
        {&A::restore, "mnuRestore", QStringLiteral("Restaurar"), {}, {{B::TrayMenu, 11}}},
        {&A::trayAbout, "mnuAbout1", QStringLiteral("Sobre"), {}, {{B::TrayMenu, 12}}},
    };
    // clang-format on

    for (const ActionSpec& spec : table) {
        auto* action = new QAction(spec.caption, this);
        action->setObjectName(QString::fromLatin1(spec.name));
        action->setShortcut(spec.shortcut);
        action->setCheckable(spec.checkable);
        action->setVisible(spec.visible);
        if (spec.run) connect(action, &QAction::triggered, this, spec.run);
        actions_.*spec.member = action;
    }
    buildBars(table, actions_, menus_, this, mainToolBar_);

    for (QMenu* popup : {menus_.groupMenu, menus_.documentMenu, menus_.trashMenu}) {
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            if (popup == menus_.documentMenu) commandContext_ = CommandContext::DocumentMenu;
            setPopupShortcuts(popup, true);
            updateActions();
        });
        // The command chosen in the menu runs just after the menu hides, while its action is
        // still enabled; the actions follow the window's state again once it has run.
        connect(popup, &QMenu::aboutToHide, this, [this, popup] {
            if (popup == menus_.documentMenu) commandContext_ = CommandContext::Window;
            setPopupShortcuts(popup, false);
            QMetaObject::invokeMethod(this, &MainWindow::updateActions, Qt::QueuedConnection);
        });
    }
}

void MainWindow::setPopupShortcuts(QMenu* popup, bool shown) {
    auto apply = [this, shown](const auto& keys) {
        for (const PopupKey& k : keys) {
            QAction* action = actions_.*k.action;
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcut(shown ? k.key : QKeySequence());
        }
    };
    if (popup == menus_.groupMenu) apply(kGroupMenuKeys);
    if (popup == menus_.documentMenu) apply(kDocumentMenuKeys);
    if (popup == menus_.trashMenu) apply(kTrashMenuKeys);
}

void MainWindow::setupToolBar() {
    mainToolBar_ = new QToolBar(QStringLiteral("Toolbar1"), clientArea_);
    mainToolBar_->setObjectName(QStringLiteral("Toolbar1"));
    mainToolBar_->setMovable(false);
    mainToolBar_->setFloatable(false);
    mainToolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    mainToolBar_->setIconSize(QSize(16, 16));
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void MainWindow::setupCommands() {
    // Export and printing of the selection.
    exportCommands_ = new ExportCommands(state_.store, prompts_, this);
    // The automatic check and copy of each file opened; the file commands react to them.
    automaticBackups_ = new AutomaticBackups(AutomaticBackups::defaultBaseFolder(), {}, this);
    fileCommands_->watchAutomaticBackups(automaticBackups_, AutomaticBackups::defaultBaseFolder());
}

void MainWindow::setupDesktop() {
    desktop_ = new DesktopIntegration(this, prompts_);
    DesktopActions desktopActions;
    desktopActions.readme = actions_.readme;
    desktopActions.checkForUpdates = actions_.checkForUpdates;
    desktopActions.visitWebSite = actions_.visitWebSite;
    desktopActions.contact = actions_.contact;
    desktopActions.about = actions_.about;
    desktopActions.restore = actions_.restore;
    desktopActions.trayAbout = actions_.trayAbout;
    desktopActions.trayMenu = menus_.trayMenu;
    desktop_->attachActions(desktopActions);
    desktop_->useRestoreState([this] { return restoreState_; });
}

void MainWindow::fileLoaded() {
    if (state_.store.isReadOnly()) return;  // a copy opened to look at
    // The drafts are offered once the window is up and the file's first group is listed.
    if (!draftOfferQueued_) {
        draftOfferQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            draftOfferQueued_ = false;
            // At start-up the window first shows its first group, then asks.
            if (initialSelectionPending_ && isVisible())
                connect(this, &MainWindow::initialSelectionDone, this, &MainWindow::offerDrafts,
                        Qt::SingleShotConnection);
            else
                offerDrafts();
        });
    }
}

void MainWindow::updateActions() {
    const CommandStates can = organizer_->commandStates(state_.store.isOpen(), commandContext_);
    const MainWindowActions& a = actions_;
    a.backUpDatabase->setEnabled(can.fileUsable);
    for (QAction* exporting : {a.exportSelection, a.print, a.printPreview})
        exporting->setEnabled(can.fileUsable);
    a.setPassword->setEnabled(can.fileWritable);
    a.repairDatabase->setEnabled(can.fileWritable);
    // A file that cannot be opened (damaged) can still be replaced by a copy of it; one opened
    // read-only (a copy looked at) cannot.
    const bool readOnly = state_.store.isOpen() && state_.store.isReadOnly();
    a.restoreBackup->setEnabled(!state_.store.path().isEmpty() && !readOnly);
    a.newGroup->setEnabled(can.newGroup);
    a.renameGroup->setEnabled(can.renameGroup);
    a.deleteGroup->setEnabled(can.deleteGroup);
    a.newDocument->setEnabled(can.newDocument);
    a.editDocument->setEnabled(can.editDocument);
    a.deleteDocument->setEnabled(can.deleteDocument);
    a.moveDocument->setEnabled(can.moveDocument);
    a.restoreFromTrash->setEnabled(can.restoreFromTrash);
    a.emptyTrash->setEnabled(can.emptyTrash);
    // In the trash "Eliminar" erases for good, and says so.
    a.deleteDocument->setText(
        organizer_->selection().node == SelectedNode::Trash ? kEraseForGood : kDeleteDocument);
    setWindowTitle(readOnly ? kCaption + kReadOnlyMark : kCaption);
}

// ---- Pop-up menus, editor and options ---------------------------------------------------------

void MainWindow::showGroupMenu(QPoint globalPos) {
    menus_.groupMenu->exec(globalPos);
}

void MainWindow::showDocumentMenu(QPoint globalPos) {
    menus_.documentMenu->exec(globalPos);
}

void MainWindow::showTrashMenu(QPoint globalPos) {
    menus_.trashMenu->exec(globalPos);
}

std::optional<DocumentValues> MainWindow::runEditor(QWidget* owner,
                                                    const std::optional<DocumentValues>& editing) {
    const SelectionState& selection = organizer_->selection();
    const DraftKey key{state_.store.path(), editing ? selection.currentDocumentId : 0,
                       selection.currentGroupId};
    EditorRunner::Outcome edited = editorRunner_->run(owner, editing, key);
    handedDraft_ = edited.confirmed ? edited.draftFile : QString();
    return edited.confirmed;
}

void MainWindow::offerDrafts() {
    draftRecovery_->offer();
}

void MainWindow::editOptions() {
    folia::editOptions(
        this, state_, prompts_, [this](qint16 theme) { applyTheme(theme); }, groupTree_,
        [this](qint32 color) { setNodeColor(color); }, documentList_);
}

// ---- Panes ------------------------------------------------------------------------------------

void MainWindow::setupPanes() {
    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("client"));
    setCentralWidget(clientArea_);
    clientArea_->installEventFilter(this);

    setupToolBar();

    groupTitleBar_ = newBar(clientArea_, "pTitle1");
    groupPaneCaption_ =
        newTitleLabel(groupTitleBar_, "lblTitle", QStringLiteral("Grupos"), twipsPoint(75, 60));
    groupTree_ = new GroupTree(clientArea_);

    listTitleBar_ = newBar(clientArea_, "pTitle2");
    groupCaption_ = newTitleLabel(listTitleBar_, "lblGroup", QString(), twipsPoint(60, 60));
    documentList_ = new DocumentList(clientArea_);

    previewTitleBar_ = newBar(clientArea_, "pTitle3");
    infoImage_ = new QLabel(previewTitleBar_);
    infoImage_->setObjectName(QStringLiteral("imgInfo"));
    infoImage_->setGeometry(
        QRect(twipsPoint(60, 75), QSize(twipsToPixels(240), twipsToPixels(240))));
    infoImage_->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(16, 16));
    infoImage_->hide();
    documentCaption_ =
        newTitleLabel(previewTitleBar_, "lblNoteTitle", QString(), twipsPoint(345, 60));

    preview_ = new QTextEdit(clientArea_);
    preview_->setObjectName(QStringLiteral("txtNote"));
    preview_->setReadOnly(true);
    preview_->setUndoRedoEnabled(false);
    preview_->setAccessibleName(QStringLiteral("Vista previa"));

    statusBar_ = newBar(clientArea_, "sBar1");
    itemCountLabel_ = new QLabel(statusBar_);
    itemCountLabel_->setObjectName(QStringLiteral("lblItems"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    itemCountLabel_->setFont(verdana);
    itemCountLabel_->setAttribute(Qt::WA_TranslucentBackground);
    itemCountLabel_->move(twipsPoint(90, 45));
}

void MainWindow::layOutPanes() {
    if (!clientArea_) return;
    if (isMinimized()) {
        if (state_.settings.minimizeToTray != 0 && desktop_) desktop_->minimizeToTray();
    } else {
        restoreState_ = windowState() & Qt::WindowMaximized;
    }
    layout_.resize(clientArea_->width() * 15.0, clientArea_->height() * 15.0);
    placePanes();
    // In Cool Blue the layout's last step paints the title bars again.
    if (theme_) theme_->repaintTitleBars();
}

void MainWindow::placePanes() {
    const int width = clientArea_->width();
    const int height = clientArea_->height();
    mainToolBar_->setGeometry(0, 0, width, twipsToPixels(int(PaneLayout::kToolbarHeight)));
    const int statusHeight = twipsToPixels(int(layout_.statusBarHeight));
    statusBar_->setGeometry(0, height - statusHeight, width, statusHeight);
    const std::pair<QWidget*, const PaneLayout::Pane*> panes[] = {
        {groupTitleBar_, &layout_.groupTitle},     {groupTree_, &layout_.groupTree},
        {listTitleBar_, &layout_.listTitle},       {documentList_, &layout_.documentList},
        {previewTitleBar_, &layout_.previewTitle}, {preview_, &layout_.preview}};
    for (const auto& [widget, pane] : panes) widget->setGeometry(PaneLayout::toPixels(*pane));
}

void MainWindow::setToolbarShown(bool visible) {
    mainToolBar_->setVisible(visible);
    layout_.showToolbar(visible);
    layOutPanes();
}

void MainWindow::setStatusBarShown(bool visible) {
    statusBar_->setVisible(visible);
    layout_.showStatusBar(visible);
    layOutPanes();
}

void MainWindow::setGroupPaneShown(bool visible) {
    groupTitleBar_->setVisible(visible);
    groupTree_->setVisible(visible);
    layout_.showGroupPane(visible);
    layOutPanes();
}

void MainWindow::setPreviewShown(bool visible) {
    previewTitleBar_->setVisible(visible);
    preview_->setVisible(visible);
    layout_.showPreview(visible);
    layOutPanes();
}

void MainWindow::showViewPart(QAction* toggle, const QString& key) {
    // The click has inverted the check mark already: a mark means shown.
    const bool shown = toggle->isChecked();
    if (toggle == actions_.showToolbar)
        setToolbarShown(shown);
    else if (toggle == actions_.showStatusBar)
        setStatusBarShown(shown);
    else if (toggle == actions_.showGroupPane)
        setGroupPaneShown(shown);
    else if (toggle == actions_.showPreview)
        setPreviewShown(shown);
    saveSetting(key, shown ? QStringLiteral("0") : QStringLiteral("1"));
}

void MainWindow::applyViewSetting(QAction* toggle, qint16 hidden) {
    // The stored value says "hidden"; the click inverts the mark and shows or hides the part.
    toggle->setChecked(hidden != 0);
    toggle->trigger();
}

// ---- Theme and tree colour --------------------------------------------------------------------

void MainWindow::setNodeColor(qint32 color) {
    organizer_->setNodeColor(color);
}

void MainWindow::applyTheme(qint16 theme) {
    theme_->setTheme(theme);
}

// ---- Start-up and shutdown --------------------------------------------------------------------

bool MainWindow::load(const QStringList& commandLine) {
    // One instance per user and program.
    if (instance_.anotherInstanceRunning()) {
        qCInfo(lcApp) << "another instance runs: this one ends";
        prompts_.message(kAlreadyRunning, kProduct, MsgIcon::Information, MsgButtons::Ok);
        return false;
    }

    state_.settings = loadSettings();
    const Settings& s = state_.settings;
    appendDocumentIcons(documentIcons_);
    organizer_->setDocumentIcons(documentIcons_);

    // The list starts sorted by its title column, as after one click on that header: the
    // arrow points up and the first click of the user sorts ascending.
    organizer_->sortByColumn(1);
    organizer_->setListLayout(s.listLayout);

    if (s.startMaximized != 0) setWindowState(windowState() | Qt::WindowMaximized);
    applyFontSpec(s.listFont, documentList_);
    theme_->createMenuBrush();
    applyTheme(s.theme);
    desktop_->setTrayIdentity(windowTitle(), windowIcon());

    documentCaption_->clear();
    groupCaption_->clear();
    itemCountLabel_->clear();

    DocumentStore& store = state_.store;
    const QString databasePath =
        commandLine.isEmpty() ? s.database : databasePathFromCommandLine(commandLine);

    applyViewSetting(actions_.showToolbar, s.toolbarHidden);
    applyViewSetting(actions_.showStatusBar, s.statusBarHidden);
    applyViewSetting(actions_.showGroupPane, s.groupPaneHidden);
    applyViewSetting(actions_.showPreview, s.previewHidden);

    // A missing file is no error: the window runs without a database, the path still named.
    if (!fileExists(databasePath)) {
        qCInfo(lcApp) << "no database file at" << databasePath;
        // The store keeps the path it was asked for, and refuses since the file is missing.
        if (const StoreResult<> opened = store.open(databasePath); !opened)
            qCInfo(lcApp) << "not opened:" << opened.error();
        updateActions();
        return true;
    }

    startupAttributes_.capture(databasePath);
    // A file of an older schema is brought up to date while the window shows, empty; it is
    // opened once that is done. After "Cancelar" the window runs without a file, as after a
    // failed open, and the file is as it was.
    if (fileCommands_->upgradeThenOpen(databasePath,
                                       [this, databasePath] { openStartupFile(databasePath); })) {
        updateActions();
        return true;
    }
    openStartupFile(databasePath);
    return true;
}

void MainWindow::openStartupFile(const QString& databasePath) {
    DocumentStore& store = state_.store;
    if (const StoreResult<> opened = store.open(databasePath); opened) {
        // The prompt of a protected file shows over the window.
        const StoreResult<QString> password = store.password();
        state_.storedPassword = password.value();
        if (password && !state_.storedPassword.isEmpty()) show();
        fileCommands_->unlockAndLoad();
    } else {
        qCWarning(lcApp) << "database" << databasePath << "not opened:" << opened.error();
        // A file refused as damaged (cut short, say) gets the offer to repair it.
        if (opened.errorKind() == StoreErrorKind::Damaged) fileCommands_->openPath(databasePath);
    }
    updateActions();

    initialSelectionPending_ = true;
    // A window already shown for the password prompt may get no activation later.
    if (isVisible())
        QMetaObject::invokeMethod(this, &MainWindow::runInitialSelection, Qt::QueuedConnection);
}

void MainWindow::runInitialSelection() {
    if (!initialSelectionPending_) return;
    applyFontSpec(state_.settings.groupFont, groupTree_, [this](qint32 c) { setNodeColor(c); });
    organizer_->selectGroupNode(organizer_->treeNodeCount() == 1 ? 1 : 2);
    if (documentList_->count() >= 1) organizer_->selectDocumentItem(1);
    initialSelectionPending_ = false;
    emit initialSelectionDone();
}

bool MainWindow::event(QEvent* e) {
    // The first activation runs the initial selection; the first showing does too, since
    // a desktop without a window manager never activates the window.
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) &&
        initialSelectionPending_) {
        // After the activation is through, so that focus changes stick.
        QMetaObject::invokeMethod(this, &MainWindow::runInitialSelection, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == clientArea_ && e->type() == QEvent::Resize) {
        layOutPanes();
        return false;
    }
    if (e->type() == QEvent::KeyPress && isQuickExitKey(watched, *static_cast<QKeyEvent*>(e))) {
        QMetaObject::invokeMethod(this, &MainWindow::closeDatabaseAndWindow, Qt::QueuedConnection);
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// Quick exit acts on the Esc press in this window alone. A press that closes a dialog, a
// message box, a menu or the menu bar's keyboard mode belongs to them; its release then
// reaches this window only because they are gone, so a release never counts.
bool MainWindow::isQuickExitKey(QObject* watched, const QKeyEvent& key) const {
    if (state_.settings.quickExit != 1 || key.key() != Qt::Key_Escape || key.isAutoRepeat())
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (QApplication::activeWindow() != this) return false;
    const QWidget* focus = QApplication::focusWidget();
    return !focus || (focus->window() == this && !qobject_cast<const QMenuBar*>(focus));
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Minimising does not resize the client area, yet the layout decides about the tray.
    if (e->type() == QEvent::WindowStateChange) layOutPanes();
}

void MainWindow::closeDatabaseAndWindow() {
    // A copy under way stops at once; the next open takes it.
    automaticBackups_->cancel();
    state_.store.close();
    close();
}

void MainWindow::endProgram() {
    if (ending_) return;
    ending_ = true;
    // Drafts first: closing an editor below discards nothing, but a draft not yet written
    // would be lost with the program.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<DocumentEditor*>(top); editor && editor->isVisible())
            editor->saveDraft();
    // Menus and dialogs run event loops of their own: each one closed ends one of them.
    int loopsEnding = 0;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (popup->isVisible()) break;
        ++loopsEnding;
    }
    // Innermost first; done() leaves each dialog's exec() without asking anything.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (modal->isVisible()) break;  // one that refuses to close: the window still goes
        ++loopsEnding;
    }
    const int outerLevel = std::max(0, int(QThread::currentThread()->loopLevel()) - loopsEnding);
    finishEndingProgram(outerLevel, 300);
}

// The dialogs' event loops return one by one; the file closes once the code that opened them
// has run to its end (or after a few seconds, for a dialog that was not in a loop of its own).
void MainWindow::finishEndingProgram(int outerLevel, int triesLeft) {
    if (int(QThread::currentThread()->loopLevel()) > outerLevel && triesLeft > 0) {
        QTimer::singleShot(10, this, [this, outerLevel, triesLeft] {
            finishEndingProgram(outerLevel, triesLeft - 1);
        });
        return;
    }
    closeDatabaseAndWindow();
    emit programEnded();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    unload();
    // A copy cut short clears its temporary file before it ends, which may take a slice of
    // its work: the window says so and closes once it has, never waiting for it. A second
    // close, or the end of the session, does not wait even for that.
    if (automaticBackups_->isBusy() && !ending_ && !closingWhenIdle_) {
        closingWhenIdle_ = true;
        itemCountLabel_->setText(kStoppingCopy);
        itemCountLabel_->adjustSize();
        // The file is closed: nothing in the window works on it meanwhile.
        clientArea_->setEnabled(false);
        menuBar()->setEnabled(false);
        connect(automaticBackups_, &AutomaticBackups::idle, this, &QWidget::close,
                Qt::SingleShotConnection);
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void MainWindow::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    automaticBackups_->cancel();
    // Quitting never waits for an upgrade, a repair or a backup: the upgrade is rolled back
    // on its worker, the others end on their own with the file whole.
    fileCommands_->cancelUpgrade();
    fileCommands_->abandonFileJobs();
    state_.store.close();
    startupAttributes_.restore();
    updateActions();
}

}  // namespace folia
