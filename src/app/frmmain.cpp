#include "app/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/font_spec.h"
#include "settings/tools.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kProduct = QStringLiteral("Folia");
const QString kAlreadyRunning = QStringLiteral("Una instancia de Folia ya está abierta.");
const QString kWebSiteName = QStringLiteral("la web de Folia");
constexpr int kWidthTwips = 10575;
constexpr int kHeightTwips = 6915;
}  // namespace

frmmain::frmmain(SharedState& state, Prompts& prompts, InstanceLock& instance, QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts), instance_(instance) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(kCaption);
    buildMenus();
    buildToolbar();
    buildPanes();
    resize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Key preview: the window sees Esc before its controls do.
    qApp->installEventFilter(this);
}

frmmain::~frmmain() {
    if (qApp) qApp->removeEventFilter(this);
}

QMenu* frmmain::addMenu(QMenu* parentMenu, const QString& name, const QString& caption) {
    QMenu* m = parentMenu ? parentMenu->addMenu(caption) : new QMenu(caption, this);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_.insert(name, m);
    return m;
}

QAction* frmmain::addEntry(QMenu* menu, const QString& name, const QString& caption,
                           const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // The pop-up menus only show their shortcut texts; the tree's and the
        // list's own key handling acts on those keys.
        const QString owner = menu->objectName();
        if (owner == QLatin1String("mnuGroup") || owner == QLatin1String("mnuNote"))
            a->setShortcutContext(Qt::WidgetShortcut);
    }
    entries_.insert(name, a);
    return a;
}

void frmmain::buildMenus() {
    QMenuBar* bar = menuBar();
    auto top = [&](const QString& name, const QString& caption) {
        QMenu* m = addMenu(nullptr, name, caption);
        bar->addMenu(m);
        return m;
    };

    QMenu* file = top(QStringLiteral("mnuFile"), QStringLiteral("&Archivo"));
    addEntry(file, QStringLiteral("mnuNew"), QStringLiteral("Nuevo..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    addEntry(file, QStringLiteral("mnuOpen"), QStringLiteral("&Abrir..."));
    addEntry(file, QStringLiteral("mnuBackup"), QStringLiteral("Copia de Seguridad"))->setEnabled(false);
    file->addSeparator();
    connect(addEntry(file, QStringLiteral("mnuExit"), QStringLiteral("Salir")), &QAction::triggered,
            this, &frmmain::mnuExit_Click);

    // Pop-up menus: never in the menu bar.
    QMenu* group = addMenu(nullptr, QStringLiteral("mnuGroup"), QStringLiteral("Menú de Grupo"));
    addEntry(group, QStringLiteral("mnuNewNote3"), QStringLiteral("Nuevo Documento"));
    group->addSeparator();
    addEntry(group, QStringLiteral("mnuNewGroup"), QStringLiteral("Nuevo Grupo"));
    addEntry(group, QStringLiteral("mnuRename"), QStringLiteral("Renombrar"), QKeySequence(Qt::Key_F2));
    addEntry(group, QStringLiteral("mnuDelete"), QStringLiteral("Eliminar"), QKeySequence(Qt::Key_Delete));

    QMenu* note = addMenu(nullptr, QStringLiteral("mnuNote"), QStringLiteral("Nota de Grupo"));
    addEntry(note, QStringLiteral("mnuEditNote"), QStringLiteral("Editar"), QKeySequence(Qt::CTRL | Qt::Key_O));
    addEntry(note, QStringLiteral("mnuNewNote"), QStringLiteral("Nuevo Documento"));
    addEntry(note, QStringLiteral("mnuDel"), QStringLiteral("Eliminar"), QKeySequence(Qt::CTRL | Qt::Key_D));
    note->addSeparator();
    addEntry(note, QStringLiteral("mnuMove"), QStringLiteral("Mover"));

    QMenu* action = top(QStringLiteral("mnuAction"), QStringLiteral("Acción"));
    addEntry(action, QStringLiteral("buscardoc"), QStringLiteral("Buscar Documentos..."));
    QMenu* notes = addMenu(action, QStringLiteral("mnuNotes"), QStringLiteral("&Documentos"));
    addEntry(notes, QStringLiteral("mnuEdit1"), QStringLiteral("Editar"))->setEnabled(false);
    addEntry(notes, QStringLiteral("mnuNewNote1"), QStringLiteral("Nuevo Documento"))->setEnabled(false);
    addEntry(notes, QStringLiteral("mnuDelete2"), QStringLiteral("Eliminar"))->setEnabled(false);
    notes->addSeparator();
    addEntry(notes, QStringLiteral("mnuMove1"), QStringLiteral("Mover"))->setEnabled(false);
    QMenu* groups = addMenu(action, QStringLiteral("mnuGroups"), QStringLiteral("Groupos"));
    addEntry(groups, QStringLiteral("mnuNew1"), QStringLiteral("Nuevo Grupo"));
    addEntry(groups, QStringLiteral("mnuRename1"), QStringLiteral("Renombrar"));
    addEntry(groups, QStringLiteral("mnuDelete1"), QStringLiteral("&Eliminar"));

    QMenu* view = top(QStringLiteral("mnuView"), QStringLiteral("&Ver"));
    const struct {
        const char* entry;
        const char* caption;
        const char* key;
    } toggles[] = {{"mnuMyNotes", "Mis Grupos", "NotesBar"},
                   {"mnuToolbar", "Barra de Herramientas", "Toolbar"},
                   {"mnuStatusbar", "Barra de Estado", "StatusBar"},
                   {"mnuNoteInfo", "Información de Documentos", "NoteInfo"}};
    for (const auto& t : toggles) {
        QAction* a = addEntry(view, QString::fromLatin1(t.entry), QString::fromUtf8(t.caption));
        a->setCheckable(true);
        const QString entry = QString::fromLatin1(t.entry);
        const QString key = QString::fromLatin1(t.key);
        connect(a, &QAction::triggered, this, [this, entry, key] { toggleView(entry, key); });
    }
    view->addSeparator();
    QMenu* layout = addMenu(view, QStringLiteral("mnuLayout"), QStringLiteral("Diseño"));
    addEntry(layout, QStringLiteral("mnuReport"), QStringLiteral("Reporte"));
    addEntry(layout, QStringLiteral("mnuIcons"), QStringLiteral("Iconos"));

    QMenu* tools = top(QStringLiteral("mnuTools"), QStringLiteral("&Herramientas"));
    addEntry(tools, QStringLiteral("mnuPws"), QStringLiteral("Crear Contraseña"));
    addEntry(tools, QStringLiteral("mnuCompact"), QStringLiteral("Reparar Base de Datos"));
    tools->addSeparator();
    addEntry(tools, QStringLiteral("mnuOptions"), QStringLiteral("&Opciones..."));

    QMenu* help = top(QStringLiteral("mnuHelp"), QStringLiteral("Ayuda"));
    addEntry(help, QStringLiteral("mnuReadme"), QStringLiteral("Leeme"))->setVisible(false);
    help->addSeparator()->setVisible(false);
    addEntry(help, QStringLiteral("mnuUpdate"), QStringLiteral("Revisar Actualizaciones"))->setVisible(false);
    help->addSeparator()->setVisible(false);
    addEntry(help, QStringLiteral("mnuVisit"), QStringLiteral("Visita ") + kWebSiteName);
    addEntry(help, QStringLiteral("mnuContact"), QStringLiteral("Contacto"));
    help->addSeparator();
    addEntry(help, QStringLiteral("mnuAbout"), QStringLiteral("Sobre..."));

    QMenu* tray = addMenu(nullptr, QStringLiteral("mnuTray"), QStringLiteral("Tray"));
    addEntry(tray, QStringLiteral("mnuRestore"), QStringLiteral("Restaurar"));
    addEntry(tray, QStringLiteral("mnuAbout1"), QStringLiteral("Sobre"));
    tray->addSeparator();
    connect(addEntry(tray, QStringLiteral("mnuExit1"), QStringLiteral("Salir")), &QAction::triggered,
            this, &frmmain::mnuExit_Click);
}

void frmmain::buildToolbar() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    Toolbar1->setIconSize(QSize(16, 16));
    const struct {
        const char* key;
        const char* tip;
    } buttons[] = {{"NEW", "Nueva Base de Datos"},
                   {"OPEN", "Abrir Base de Datos"},
                   {"BACKUP", "Copia de Seguridad de la Base de Datos"},
                   {nullptr, nullptr},
                   {"ADD_GROUP", "Añadir Grupo"},
                   {"DELETE_GROUP", "Eliminar Grupo"},
                   {nullptr, nullptr},
                   {"ADD_NOTE", "Nuevo Documento"},
                   {"EDIT_NOTE", "Editar Documento"},
                   {"DEL_NOTE", "Eliminar Documento"}};
    for (const auto& b : buttons) {
        QAction* a = b.key ? Toolbar1->addAction(QString::fromUtf8(b.tip)) : Toolbar1->addSeparator();
        if (b.key) {
            a->setObjectName(QString::fromLatin1(b.key));
            a->setToolTip(QString::fromUtf8(b.tip));
            buttons_.insert(QString::fromLatin1(b.key), a);
        }
        a->setData(int(buttonOrder_.size()) + 1);
        buttonOrder_.append(a);
    }
}

QAction* frmmain::toolbarButton(int index) const {
    return index >= 1 && index <= buttonOrder_.size() ? buttonOrder_[index - 1] : nullptr;
}

void frmmain::buildPanes() {
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitter"));
    split->setChildrenCollapsible(false);

    groupPane = new QWidget(split);
    groupPane->setObjectName(QStringLiteral("groupPane"));
    auto* left = new QVBoxLayout(groupPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    lblGroup = new QLabel(groupPane);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    tv1 = new QTreeWidget(groupPane);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setAccessibleName(QStringLiteral("Mis Grupos"));
    left->addWidget(lblGroup);
    left->addWidget(tv1);

    auto* right = new QSplitter(Qt::Vertical, split);
    LstV = new QTreeView(right);
    LstV->setObjectName(QStringLiteral("LstV"));
    LstV->setAccessibleName(QStringLiteral("Documentos"));
    LstV->setRootIsDecorated(false);

    auto* info = new QWidget(right);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(0);
    infoBar = new QWidget(info);
    infoBar->setObjectName(QStringLiteral("infoBar"));
    auto* infoRow = new QHBoxLayout(infoBar);
    infoRow->setContentsMargins(4, 2, 4, 2);
    imgInfo = new QLabel(infoBar);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    lblNoteTitle = new QLabel(infoBar);
    lblNoteTitle->setObjectName(QStringLiteral("lblNoteTitle"));
    infoRow->addWidget(imgInfo);
    infoRow->addWidget(lblNoteTitle, 1);
    txtNote = new QTextEdit(info);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setReadOnly(true);
    txtNote->setAccessibleName(QStringLiteral("Vista previa"));
    infoLayout->addWidget(infoBar);
    infoLayout->addWidget(txtNote, 1);

    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({TwipsToPixels(2700), TwipsToPixels(7800)});
    setCentralWidget(split);

    lblItems = new QLabel(this);
    lblItems->setObjectName(QStringLiteral("lblItems"));
    statusBar()->addWidget(lblItems, 1);
}

void frmmain::SetNodeColor(qint32 color) {
    nodeColor_ = color;
    const QBrush brush(ColorFromBgr(color));
    for (QTreeWidgetItemIterator it(tv1); *it; ++it) (*it)->setForeground(0, brush);
}

void frmmain::toggleView(const QString& entry, const QString& key) {
    QAction* a = entries_.value(entry);
    const bool shown = a->isChecked();
    if (key == QLatin1String("Toolbar")) Toolbar1->setVisible(shown);
    else if (key == QLatin1String("StatusBar")) statusBar()->setVisible(shown);
    else if (key == QLatin1String("NotesBar")) groupPane->setVisible(shown);
    else if (key == QLatin1String("NoteInfo")) {
        infoBar->setVisible(shown);
        txtNote->setVisible(shown);
    }
    SaveSetting(key, shown ? QStringLiteral("0") : QStringLiteral("1"));
}

void frmmain::setViewToggle(const QString& entry, const QString& key, qint16 value) {
    Q_UNUSED(key);
    QAction* a = entries_.value(entry);
    // The mark says "hidden"; the click inverts it and shows or hides the element.
    a->setChecked(value != 0);
    a->trigger();
}

bool frmmain::Load(const QStringList& commandLine) {
    // One instance per user and program.
    if (instance_.IsPrevInstance()) {
        prompts_.message(kAlreadyRunning, kProduct, MsgIcon::Information, MsgButtons::Ok);
        return false;
    }

    for (const char* key : {"BACKUP", "ADD_GROUP", "DELETE_GROUP", "ADD_NOTE", "EDIT_NOTE", "DEL_NOTE"})
        buttons_.value(QString::fromLatin1(key))->setEnabled(false);
    for (const char* name : {"mnuNew1", "mnuRename1", "mnuDelete1", "mnuPws", "mnuCompact"})
        entries_.value(QString::fromLatin1(name))->setEnabled(false);

    state_.AppSettings = LoadSettings();
    const Settings& s = state_.AppSettings;

    if (s.Maxsized != 0) setWindowState(windowState() | Qt::WindowMaximized);
    ApplyFontSpec(s.RecordFont, LstV);

    lblNoteTitle->clear();
    lblGroup->clear();
    lblItems->clear();

    DBase& store = state_.Store;
    store.CurrentDatabasePath =
        commandLine.isEmpty() ? s.Database : DatabasePathFromCommandLine(commandLine);

    setViewToggle(QStringLiteral("mnuToolbar"), QStringLiteral("Toolbar"), s.Toolbar);
    setViewToggle(QStringLiteral("mnuStatusbar"), QStringLiteral("StatusBar"), s.StatusBar);
    setViewToggle(QStringLiteral("mnuMyNotes"), QStringLiteral("NotesBar"), s.NotesBar);
    setViewToggle(QStringLiteral("mnuNoteInfo"), QStringLiteral("NoteInfo"), s.NoteInfo);

    // A missing file is no error: the window runs without a database.
    if (!FileExists(store.CurrentDatabasePath)) return true;

    startupAttributes_.capture(store.CurrentDatabasePath);
    store.OpenCurrentDatabase();
    if (store.DatabaseIsOpen) {
        state_.StoredPassword = store.GetPassword();
        if (!state_.StoredPassword.isEmpty()) {
            // Without the access password prompt the file stays closed to this run.
            store.DatabaseIsOpen = false;
        }
    }

    const bool usable = store.DatabaseIsOpen;
    buttons_.value(QStringLiteral("BACKUP"))->setEnabled(usable);
    buttons_.value(QStringLiteral("ADD_GROUP"))->setEnabled(usable);
    for (const char* name : {"mnuBackup", "mnuNew1", "mnuPws", "mnuCompact"})
        entries_.value(QString::fromLatin1(name))->setEnabled(usable);

    InitialSelectionPending = true;
    return true;
}

void frmmain::InitialSelection() {
    if (!InitialSelectionPending) return;
    ApplyFontSpec(state_.AppSettings.GroupFont, tv1, [this](qint32 c) { SetNodeColor(c); });
    InitialSelectionPending = false;
    emit initialSelectionDone();
}

bool frmmain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && InitialSelectionPending) {
        // After the activation is through, so that focus changes stick.
        QMetaObject::invokeMethod(this, &frmmain::InitialSelection, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

bool frmmain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && widget &&
            widget->window() == this && !QApplication::activeModalWidget() &&
            QApplication::activePopupWidget() == nullptr && state_.AppSettings.QuickExit == 1) {
            QMetaObject::invokeMethod(this, &frmmain::mnuExit_Click, Qt::QueuedConnection);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmmain::mnuExit_Click() {
    state_.Store.CloseCurrentDatabase();
    close();
}

void frmmain::closeEvent(QCloseEvent* e) {
    Unload();
    QMainWindow::closeEvent(e);
}

void frmmain::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    state_.Store.CloseCurrentDatabase();
    startupAttributes_.restore();
}

}  // namespace folia
