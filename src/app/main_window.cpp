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

#include "app/automatic_backups.h"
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

    setupFileActions();
    setupDocumentActions();
    setupGroupActions();
    setupViewActions();
    setupToolsActions();
    setupHelpActions();
    setupMenus();
    setupPanes();

    OrganizerViews views;
    views.dialogOwner = this;
    views.groupTree = groupTree_;
    views.documentList = documentList_;
    views.preview = preview_;
    views.groupCaption = groupCaption_;
    views.documentCaption = documentCaption_;
    views.infoImage = infoImage_;
    views.itemCountLabel = itemCountLabel_;
    organizer_ = new Organizer(state_, prompts_, views, selection_, this);
    organizer_->setEditor([this](QWidget* owner, const std::optional<DocumentValues>& editing) {
        return runEditor(owner, editing);
    });
    organizer_->setTreeImages(
        {pictures::treeImage(1), pictures::treeImage(2), pictures::treeImage(3)});
    connect(organizer_, &Organizer::selectionChanged, this, &MainWindow::updateActions);
    connect(organizer_, &Organizer::groupMenuRequested, this, &MainWindow::showGroupMenu);
    connect(organizer_, &Organizer::documentMenuRequested, this, &MainWindow::showDocumentMenu);
    connect(organizer_, &Organizer::trashMenuRequested, this, &MainWindow::showTrashMenu);
    connect(organizer_, &Organizer::documentStored, this, [this] {
        drafts_.remove(handedDraft_);
        handedDraft_.clear();
    });

    // The file commands of "Archivo" and "Herramientas", and the access password.
    fileCommands_ = std::make_unique<FileCommands>(state_, prompts_, *organizer_, *this, this);
    connectActions();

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

// ---- Actions ----------------------------------------------------------------------------------

QAction* MainWindow::newAction(const QString& name, const QString& text) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    return action;
}

void MainWindow::setupFileActions() {
    MainWindowActions& a = actions_;
    a.newDatabase = newAction(QStringLiteral("mnuNew"), QStringLiteral("Nuevo..."));
    a.newDatabase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    a.openDatabase = newAction(QStringLiteral("mnuOpen"), QStringLiteral("&Abrir..."));
    a.backUpDatabase = newAction(QStringLiteral("mnuBackup"), QStringLiteral("Copia de Seguridad"));
    a.exportSelection = newAction(QStringLiteral("mnuExport"), QStringLiteral("Exportar..."));
    a.print = newAction(QStringLiteral("mnuPrint"), QStringLiteral("Imprimir..."));
    a.print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    a.printPreview =
        newAction(QStringLiteral("mnuPrintPreview"), QStringLiteral("Vista preliminar..."));
    a.exit = newAction(QStringLiteral("mnuExit"), QStringLiteral("Salir"));
}

void MainWindow::setupDocumentActions() {
    MainWindowActions& a = actions_;
    a.searchDocuments =
        newAction(QStringLiteral("buscardoc"), QStringLiteral("Buscar Documentos..."));
    a.searchDocuments->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    a.editDocument = newAction(QStringLiteral("mnuEdit1"), QStringLiteral("Editar"));
    a.newDocument = newAction(QStringLiteral("mnuNewNote1"), QStringLiteral("Nuevo Documento"));
    a.deleteDocument = newAction(QStringLiteral("mnuDelete2"), kDeleteDocument);
    a.moveDocument = newAction(QStringLiteral("mnuMove1"), QStringLiteral("Mover"));
}

void MainWindow::setupGroupActions() {
    MainWindowActions& a = actions_;
    a.newGroup = newAction(QStringLiteral("mnuNew1"), QStringLiteral("Nuevo Grupo"));
    a.renameGroup = newAction(QStringLiteral("mnuRename1"), QStringLiteral("Renombrar"));
    a.deleteGroup = newAction(QStringLiteral("mnuDelete1"), QStringLiteral("&Eliminar"));
    a.restoreFromTrash = newAction(QStringLiteral("mnuRestoreTrash"), QStringLiteral("Restaurar"));
    a.emptyTrash = newAction(QStringLiteral("mnuEmptyTrash"), QStringLiteral("Vaciar Papelera"));
}

void MainWindow::setupViewActions() {
    MainWindowActions& a = actions_;
    a.showGroupPane = newAction(QStringLiteral("mnuMyNotes"), QStringLiteral("Mis Grupos"));
    a.showToolbar =
        newAction(QStringLiteral("mnuToolbar"), QStringLiteral("Barra de Herramientas"));
    a.showStatusBar = newAction(QStringLiteral("mnuStatusbar"), QStringLiteral("Barra de Estado"));
    a.showPreview =
        newAction(QStringLiteral("mnuNoteInfo"), QStringLiteral("Información de Documentos"));
    for (QAction* toggle : {a.showGroupPane, a.showToolbar, a.showStatusBar, a.showPreview})
        toggle->setCheckable(true);
    a.reportLayout = newAction(QStringLiteral("mnuReport"), QStringLiteral("Reporte"));
    a.iconLayout = newAction(QStringLiteral("mnuIcons"), QStringLiteral("Iconos"));
}

void MainWindow::setupToolsActions() {
    MainWindowActions& a = actions_;
    a.setPassword = newAction(QStringLiteral("mnuPws"), QStringLiteral("Crear Contraseña"));
    a.repairDatabase =
        newAction(QStringLiteral("mnuCompact"), QStringLiteral("Reparar Base de Datos"));
    a.restoreBackup = newAction(QStringLiteral("mnuRestoreBackup"),
                                QStringLiteral("Restaurar Copia de Seguridad..."));
    a.options = newAction(QStringLiteral("mnuOptions"), QStringLiteral("&Opciones..."));
}

void MainWindow::setupHelpActions() {
    MainWindowActions& a = actions_;
    a.readme = newAction(QStringLiteral("mnuReadme"), QStringLiteral("Leeme"));
    a.readme->setVisible(false);
    a.checkForUpdates =
        newAction(QStringLiteral("mnuUpdate"), QStringLiteral("Revisar Actualizaciones"));
    a.checkForUpdates->setVisible(false);
    // Its caption gets the web site's name from the desktop settings.
    a.visitWebSite = newAction(QStringLiteral("mnuVisit"), QStringLiteral("Visita "));
    a.contact = newAction(QStringLiteral("mnuContact"), QStringLiteral("Contacto"));
    a.about = newAction(QStringLiteral("mnuAbout"), QStringLiteral("Sobre..."));
    a.restore = newAction(QStringLiteral("mnuRestore"), QStringLiteral("Restaurar"));
    a.trayAbout = newAction(QStringLiteral("mnuAbout1"), QStringLiteral("Sobre"));
}

void MainWindow::setupMenus() {
    const MainWindowActions& a = actions_;
    MainWindowMenus& m = menus_;
    auto menu = [this](QMenu* parentMenu, const char* name, const QString& title) {
        QMenu* created = parentMenu ? parentMenu->addMenu(title) : new QMenu(title, this);
        created->setObjectName(QString::fromLatin1(name));
        created->menuAction()->setObjectName(QString::fromLatin1(name));
        return created;
    };
    auto top = [&](const char* name, const QString& title) {
        QMenu* created = menu(nullptr, name, title);
        menuBar()->addMenu(created);
        return created;
    };

    m.file = top("mnuFile", QStringLiteral("&Archivo"));
    m.file->addActions({a.newDatabase, a.openDatabase, a.backUpDatabase});
    m.file->addSeparator();
    m.file->addActions({a.exportSelection, a.print, a.printPreview});
    m.file->addSeparator();
    m.file->addAction(a.exit);

    // Pop-up menus: never in the menu bar.
    m.groupMenu = menu(nullptr, "mnuGroup", QStringLiteral("Menú de Grupo"));
    m.groupMenu->addAction(a.newDocument);
    m.groupMenu->addSeparator();
    m.groupMenu->addActions({a.newGroup, a.renameGroup, a.deleteGroup});
    m.groupMenu->addSeparator();
    m.groupMenu->addAction(a.exportSelection);
    m.documentMenu = menu(nullptr, "mnuNote", QStringLiteral("Nota de Grupo"));
    m.documentMenu->addActions({a.editDocument, a.newDocument, a.deleteDocument});
    m.documentMenu->addSeparator();
    m.documentMenu->addActions({a.moveDocument, a.exportSelection});
    m.trashMenu = menu(nullptr, "mnuTrash", QStringLiteral("Papelera"));
    m.trashMenu->addActions({a.restoreFromTrash, a.deleteDocument});
    m.trashMenu->addSeparator();
    m.trashMenu->addAction(a.emptyTrash);
    for (QMenu* popup : {m.groupMenu, m.documentMenu, m.trashMenu}) {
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

    m.action = top("mnuAction", QStringLiteral("Acción"));
    m.action->addAction(a.searchDocuments);
    m.documents = menu(m.action, "mnuNotes", QStringLiteral("&Documentos"));
    m.documents->addActions({a.editDocument, a.newDocument, a.deleteDocument});
    m.documents->addSeparator();
    m.documents->addAction(a.moveDocument);
    m.groups = menu(m.action, "mnuGroups", QStringLiteral("Groupos"));
    m.groups->addActions({a.newGroup, a.renameGroup, a.deleteGroup});
    // The trash's commands, also in its pop-up menu.
    m.trash = menu(m.action, "mnuPapelera", QStringLiteral("&Papelera"));
    m.trash->addActions({a.restoreFromTrash, a.deleteDocument});
    m.trash->addSeparator();
    m.trash->addAction(a.emptyTrash);

    m.view = top("mnuView", QStringLiteral("&Ver"));
    m.view->addActions({a.showGroupPane, a.showToolbar, a.showStatusBar, a.showPreview});
    m.view->addSeparator();
    m.listLayout = menu(m.view, "mnuLayout", QStringLiteral("Diseño"));
    m.listLayout->addActions({a.reportLayout, a.iconLayout});

    m.tools = top("mnuTools", QStringLiteral("&Herramientas"));
    m.tools->addActions({a.setPassword, a.repairDatabase, a.restoreBackup});
    m.tools->addSeparator();
    m.tools->addAction(a.options);

    m.help = top("mnuHelp", QStringLiteral("Ayuda"));
    m.help->addAction(a.readme);
    m.help->addSeparator()->setVisible(false);
    m.help->addAction(a.checkForUpdates);
    m.help->addSeparator()->setVisible(false);
    m.help->addActions({a.visitWebSite, a.contact});
    m.help->addSeparator();
    m.help->addAction(a.about);

    m.trayMenu = menu(nullptr, "mnuTray", QStringLiteral("Tray"));
    m.trayMenu->addActions({a.restore, a.trayAbout});
    m.trayMenu->addSeparator();
    m.trayMenu->addAction(a.exit);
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
    const MainWindowActions& a = actions_;
    const struct {
        QAction* action;  // null: a separator
        const char* key;
        const char* tip;
        QStyle::StandardPixmap fallback;  // when the toolbar's own picture is missing
    } buttons[] = {
        {a.newDatabase, "NEW", "Nueva Base de Datos", QStyle::SP_FileIcon},
        {a.openDatabase, "OPEN", "Abrir Base de Datos", QStyle::SP_DirOpenIcon},
        {a.backUpDatabase, "BACKUP", "Copia de Seguridad de la Base de Datos",
         QStyle::SP_DriveHDIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {a.newGroup, "ADD_GROUP", "Añadir Grupo", QStyle::SP_FileDialogNewFolder},
        {a.deleteGroup, "DELETE_GROUP", "Eliminar Grupo", QStyle::SP_DialogDiscardButton},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {a.newDocument, "ADD_NOTE", "Nuevo Documento", QStyle::SP_FileDialogContentsView},
        {a.editDocument, "EDIT_NOTE", "Editar Documento", QStyle::SP_FileDialogDetailedView},
        {a.deleteDocument, "DEL_NOTE", "Eliminar Documento", QStyle::SP_TrashIcon}};
    for (const auto& b : buttons) {
        if (!b.action) {
            mainToolBar_->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        // The button's name for screen readers is its tool-tip.
        b.action->setIconText(QString::fromUtf8(b.tip));
        b.action->setToolTip(QString::fromUtf8(b.tip));
        mainToolBar_->addAction(b.action);
        auto* button = qobject_cast<QToolButton*>(mainToolBar_->widgetForAction(b.action));
        if (!button) continue;
        button->setObjectName(key);
        // The picture belongs to the button, not to the shared action: a menu makes room for
        // an icon beside every entry as soon as one of its actions has one. The button takes
        // the action's (empty) icon again on every change of the action, so it gets its
        // picture back each time.
        QIcon picture = pictures::toolbarIcon(key);
        if (picture.isNull()) picture = style()->standardIcon(b.fallback);
        button->setIcon(picture);
        connect(b.action, &QAction::changed, button,
                [button, picture] { button->setIcon(picture); });
    }
}

void MainWindow::connectActions() {
    const MainWindowActions& a = actions_;
    FileCommands* files = fileCommands_.get();
    connect(a.newDatabase, &QAction::triggered, this, [files] { files->createDatabase(); });
    connect(a.openDatabase, &QAction::triggered, this, [files] { files->openDatabase(); });
    connect(a.backUpDatabase, &QAction::triggered, this, [files] { files->backUpDatabase(); });
    connect(a.repairDatabase, &QAction::triggered, this, [files] { files->repairDatabase(); });
    connect(a.restoreBackup, &QAction::triggered, this,
            [files] { files->restoreBackup(AutomaticBackups::defaultBaseFolder()); });

    // Export and printing: the document selected in the list (if any), its group, or the whole
    // file when the root is selected.
    exportCommands_ = new ExportCommands(state_.store, prompts_, this);
    automaticBackups_ = new AutomaticBackups(AutomaticBackups::defaultBaseFolder(), {}, this);
    connect(automaticBackups_, &AutomaticBackups::failed, this, [this](const QString& why) {
        prompts_.message(QStringLiteral("No se ha podido hacer la copia de seguridad automática.") +
                             QStringLiteral("\r\n") + why,
                         QStringLiteral("Copia de Seguridad"), MsgIcon::Exclamation,
                         MsgButtons::Ok);
    });
    connect(automaticBackups_, &AutomaticBackups::damaged, this, [this](const QString& why) {
        const MsgResult answer = prompts_.message(
            QStringLiteral("La Base de Datos está dañada.") + QStringLiteral("\r\n") + why +
                QStringLiteral("\r\n\r\n") +
                QStringLiteral("Sí: Reparar la Base de Datos.\r\nNo: restaurar una copia de "
                               "seguridad."),
            QStringLiteral("Base de Datos dañada"), MsgIcon::Exclamation, MsgButtons::YesNoCancel);
        if (answer == MsgResult::Yes)
            fileCommands_->repairDatabase();
        else if (answer == MsgResult::No)
            fileCommands_->restoreBackup(AutomaticBackups::defaultBaseFolder());
    });
    const auto selectedGroup = [this] {
        return selection_.node == SelectedNode::Group ? selection_.currentGroupId : 0;
    };
    const auto selectedDocument = [this] {
        return selection_.documentSelected && documentList_->count() > 0
                   ? selection_.currentDocumentId
                   : 0;
    };
    connect(a.exportSelection, &QAction::triggered, this,
            [=, this] { exportCommands_->exportSelection(selectedGroup(), selectedDocument()); });
    connect(a.print, &QAction::triggered, this,
            [=, this] { exportCommands_->print(selectedGroup(), selectedDocument()); });
    connect(a.printPreview, &QAction::triggered, this,
            [=, this] { exportCommands_->printPreview(selectedGroup(), selectedDocument()); });
    connect(a.exit, &QAction::triggered, this, &MainWindow::closeDatabaseAndWindow);
    connect(a.setPassword, &QAction::triggered, this,
            [this] { changeAccessPassword(state_, prompts_, this); });
    connect(a.options, &QAction::triggered, this, &MainWindow::editOptions);

    Organizer* org = organizer_;
    connect(a.searchDocuments, &QAction::triggered, org, &Organizer::searchDocuments);
    connect(a.newDocument, &QAction::triggered, org, &Organizer::newDocument);
    connect(a.editDocument, &QAction::triggered, org, &Organizer::editDocument);
    connect(a.deleteDocument, &QAction::triggered, org, &Organizer::deleteDocument);
    connect(a.moveDocument, &QAction::triggered, org, &Organizer::moveDocument);
    connect(a.newGroup, &QAction::triggered, org, &Organizer::newGroup);
    connect(a.renameGroup, &QAction::triggered, org, &Organizer::renameGroup);
    connect(a.deleteGroup, &QAction::triggered, org, &Organizer::deleteGroup);
    connect(a.restoreFromTrash, &QAction::triggered, org, &Organizer::restoreFromTrash);
    connect(a.emptyTrash, &QAction::triggered, org, &Organizer::emptyTrash);
    connect(a.reportLayout, &QAction::triggered, org, &Organizer::showReportLayout);
    connect(a.iconLayout, &QAction::triggered, org, &Organizer::showIconLayout);

    const struct {
        QAction* toggle;
        const char* key;
    } toggles[] = {{a.showGroupPane, "NotesBar"},
                   {a.showToolbar, "Toolbar"},
                   {a.showStatusBar, "StatusBar"},
                   {a.showPreview, "NoteInfo"}};
    for (const auto& t : toggles) {
        const QString key = QString::fromLatin1(t.key);
        QAction* toggle = t.toggle;
        connect(toggle, &QAction::triggered, this,
                [this, toggle, key] { showViewPart(toggle, key); });
    }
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
    automaticBackups_->startIfDue(state_.store.path(),
                                  AutomaticBackups::policyFrom(state_.settings));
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
    a.deleteDocument->setText(selection_.node == SelectedNode::Trash ? kEraseForGood
                                                                     : kDeleteDocument);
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
    DocumentEditor editor(editing ? DocumentEditor::Mode::Edit : DocumentEditor::Mode::Add,
                          editing.value_or(DocumentValues{}), prompts_, documentIcons_, owner,
                          pictures::editorImages());
    editor.setWindowIcon(pictures::editorWindowIcon());
    DraftKey key{state_.store.path(), editing ? selection_.currentDocumentId : 0,
                 selection_.currentGroupId};
    editor.keepDrafts(drafts_, key);
    editor.exec();
    handedDraft_ = editor.confirmedDocument() ? editor.draftFile() : QString();
    return editor.confirmedDocument();
}

// ---- Drafts of unsaved edits --------------------------------------------------------------------

namespace {
const QString kRecoverTitle = QStringLiteral("Recuperar Documento");
const QString kDraftFound = QStringLiteral("Se encontró un documento sin guardar...");
const QString kAskRecover = QStringLiteral(
    "¿Desea recuperarlo? Sí lo abre en el editor, No lo descarta y Cancelar lo deja para el "
    "próximo inicio.");
const QString kAskOverStored = QStringLiteral(
    "¿Desea abrirlo en el editor sobre el documento guardado? No lo abre como un documento "
    "nuevo.");
const QString kDamagedDrafts =
    QStringLiteral("No se pueden leer estos borradores; se han apartado en la carpeta '%1':");
const QString kNoGroupForDraft =
    QStringLiteral("No hay ningún grupo en el que añadir el documento recuperado.");
}  // namespace

void MainWindow::offerDrafts() {
    DocumentStore& store = state_.store;
    if (!store.isOpen() || store.isReadOnly()) return;
    const QString path = store.path();
    const DraftFolder::Found found = drafts_.draftsOf(path);
    if (!found.damaged.isEmpty())
        prompts_.message(kDamagedDrafts.arg(drafts_.folder()) + QStringLiteral("\r\n") +
                             found.damaged.join(QStringLiteral("\r\n")),
                         kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
    for (const Draft& draft : found.drafts) {
        // A file opened from inside a recovery ends the offer for this one.
        if (!store.isOpen() || store.path() != path) return;
        const QString text = kDraftFound + QStringLiteral("\r\n\r\n") + draft.values.title +
                             QStringLiteral("\r\n") + rules::documentStamp(draft.saved) +
                             QStringLiteral("\r\n\r\n") + kAskRecover;
        switch (prompts_.message(text, kRecoverTitle, MsgIcon::Question, MsgButtons::YesNoCancel)) {
            case MsgResult::Yes:
                recoverDraft(draft);
                break;
            case MsgResult::No:
                drafts_.remove(draft.file);
                break;
            default:
                break;  // kept for the next start
        }
    }
}

void MainWindow::recoverDraft(const Draft& draft) {
    DocumentStore& store = state_.store;
    std::optional<NoteRecord> stored;
    if (!draft.key.isNewDocument()) {
        // A document in the trash (no group) is not written over where nobody would see it.
        if (StoreResult<NoteRecord> found = store.document(draft.key.documentId);
            found && found->groupId > 0)
            stored = *found;
    }
    bool overStored = false;
    if (stored)
        overStored = prompts_.message(kAskOverStored, kRecoverTitle, MsgIcon::Question,
                                      MsgButtons::YesNo) == MsgResult::Yes;

    std::optional<DocumentValues> shown;
    DraftKey key{store.path(), 0, 0};
    if (overStored) {
        const StoreResult<QString> body = store.documentBody(stored->id);
        if (!body) {
            qCWarning(lcApp) << "stored body not read, draft kept:" << body.error();
            prompts_.message(
                withReason(QStringLiteral("No se puede leer el documento."), body.error()),
                kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
            return;
        }
        DocumentValues v;
        v.title = stored->title;
        v.created = stored->created;
        v.updated = stored->updated;
        v.priority = stored->priority;
        v.icon = stored->icon;
        v.color = stored->color.toInt();
        v.body = *body;
        shown = v;
        key.documentId = stored->id;
        key.groupId = stored->groupId;
    } else {
        // A new document goes to the group it was meant for, or the stored one's, or else
        // the first group.
        const StoreResult<QList<GroupRecord>> groups = store.groups();
        const qint32 wanted = stored ? stored->groupId : draft.key.groupId;
        if (groups && !groups->isEmpty()) {
            key.groupId = groups->first().id;
            for (const GroupRecord& g : *groups)
                if (g.id == wanted) key.groupId = wanted;
        }
        if (key.groupId == 0) {
            prompts_.message(kNoGroupForDraft, kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
            return;
        }
    }

    DocumentEditor editor(shown ? DocumentEditor::Mode::Edit : DocumentEditor::Mode::Add,
                          shown.value_or(DocumentValues{}), prompts_, documentIcons_, this,
                          pictures::editorImages());
    editor.setWindowIcon(pictures::editorWindowIcon());
    editor.showRecoveredValues(draft.values);
    editor.keepDrafts(drafts_, key);
    editor.exec();
    const std::optional<DocumentValues>& written = editor.confirmedDocument();
    if (!written) {
        // Closed without the values: a deliberate discard.
        drafts_.remove(draft.file);
        return;
    }
    StoreResult<> result;
    if (shown) {
        result = store.updateDocument(key.documentId, *written);
    } else if (const StoreResult<qint32> added = store.addDocument(key.groupId, *written); !added) {
        result = StoreError{StoreErrorKind::Failed, added.error()};
    }
    if (!result) {
        // Both drafts stay: the typing is offered again at the next start.
        qCWarning(lcApp) << "recovered document not stored:" << result.error();
        prompts_.message(withReason(QStringLiteral("Se ha producido un error al guardar el "
                                                   "documento recuperado."),
                                    result.error()),
                         kRecoverTitle, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    drafts_.remove(editor.draftFile());
    if (draft.file != editor.draftFile()) drafts_.remove(draft.file);
    organizer_->loadDocuments(selection_.currentGroupId);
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
    QMainWindow::closeEvent(e);
}

void MainWindow::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    automaticBackups_->cancel();
    // Quitting never waits for an upgrade: it is rolled back on its worker.
    fileCommands_->cancelUpgrade();
    state_.store.close();
    startupAttributes_.restore();
}

}  // namespace folia
