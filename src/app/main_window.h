#pragma once

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "app/file_commands.h"
#include "app/startup.h"
#include "editor/drafts.h"
#include "organizer/organizer.h"
#include "organizer/pane_layout.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QTextEdit;
class QToolBar;

namespace folia {

class DesktopIntegration;
class DraftRecovery;
class EditorRunner;
class DocumentList;
class ExportCommands;
class FileCommands;
class GroupTree;
class InstanceLock;
class Prompts;
class Theme;
class AutomaticBackups;
struct SharedState;

// The main window's commands. Menus, toolbar buttons and pop-up menus share these objects;
// MainWindow::updateActions() enables them.
struct MainWindowActions {
    // "Archivo" and the file buttons of the toolbar; "Salir" also in the tray menu.
    QAction* newDatabase = nullptr;
    QAction* openDatabase = nullptr;
    QAction* backUpDatabase = nullptr;
    // Export and printing act on the selection: the selected document, else its group, else
    // the whole file. "Exportar..." is also in both pop-up menus.
    QAction* exportSelection = nullptr;
    QAction* print = nullptr;
    QAction* printPreview = nullptr;
    QAction* exit = nullptr;
    // "Acción", the group and document buttons of the toolbar and the pop-up menus.
    QAction* searchDocuments = nullptr;
    QAction* editDocument = nullptr;
    QAction* newDocument = nullptr;
    QAction* deleteDocument = nullptr;
    QAction* moveDocument = nullptr;
    QAction* newGroup = nullptr;
    QAction* renameGroup = nullptr;
    QAction* deleteGroup = nullptr;
    // The trash: "Acción" > "Papelera" and its pop-up menu ("Eliminar" there is deleteDocument,
    // which erases a document of the trash for good).
    QAction* restoreFromTrash = nullptr;
    QAction* emptyTrash = nullptr;
    // "Ver": checked while the part is shown.
    QAction* showGroupPane = nullptr;
    QAction* showToolbar = nullptr;
    QAction* showStatusBar = nullptr;
    QAction* showPreview = nullptr;
    QAction* reportLayout = nullptr;
    QAction* iconLayout = nullptr;
    // "Herramientas".
    QAction* setPassword = nullptr;
    QAction* repairDatabase = nullptr;
    QAction* restoreBackup = nullptr;
    QAction* options = nullptr;
    // "Ayuda".
    QAction* readme = nullptr;
    QAction* checkForUpdates = nullptr;
    QAction* visitWebSite = nullptr;
    QAction* contact = nullptr;
    QAction* about = nullptr;
    // The tray menu's own entries.
    QAction* restore = nullptr;
    QAction* trayAbout = nullptr;
};

// The main window's menus: the menu bar's, their submenus, and the pop-up menus.
struct MainWindowMenus {
    QMenu* file = nullptr;          // "&Archivo"
    QMenu* action = nullptr;        // "Acción"
    QMenu* documents = nullptr;     // "&Documentos", in "Acción"
    QMenu* groups = nullptr;        // "Groupos", in "Acción"
    QMenu* trash = nullptr;         // "&Papelera", in "Acción"
    QMenu* view = nullptr;          // "&Ver"
    QMenu* listLayout = nullptr;    // "Diseño", in "Ver"
    QMenu* tools = nullptr;         // "&Herramientas"
    QMenu* help = nullptr;          // "Ayuda"
    QMenu* groupMenu = nullptr;     // pop-up of a group node
    QMenu* documentMenu = nullptr;  // pop-up of the document list
    QMenu* trashMenu = nullptr;     // pop-up of the trash node and its list
    QMenu* trayMenu = nullptr;      // pop-up of the tray icon
};

// The main window: the database file as a tree of groups, the documents of the selected
// group and a preview. It owns the widgets, the actions and the selection state; start-up,
// the initial selection, quick exit, shutdown, the pane layout and the view toggles live
// here, the behaviour of the tree, the list and the commands in the organizer.
class MainWindow : public QMainWindow, public FileCommandsHost {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Folia beta - Base de Datos");

    MainWindow(SharedState& state, Prompts& prompts, InstanceLock& instance,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up. False when another instance runs: the caller then ends the
    // program without showing this window.
    bool load(const QStringList& commandLine);

    const MainWindowActions& actions() const { return actions_; }
    const MainWindowMenus& menus() const { return menus_; }

    bool initialSelectionPending() const { return initialSelectionPending_; }
    const StartupAttributes& startupAttributes() const { return startupAttributes_; }

    Organizer* organizer() const { return organizer_; }
    const SelectionState& selection() const { return organizer_->selection(); }
    Theme* theme() const { return theme_; }
    FileCommands* fileCommands() const { return fileCommands_.get(); }
    DesktopIntegration* desktop() const { return desktop_; }
    // The panes' placement in twips, as the layout last computed it.
    const PaneLayout& paneLayout() const { return layout_; }

    // The widgets. The client area holds the toolbar at its top, the status bar at its bottom
    // and the panes between them.
    QWidget* clientArea() const { return clientArea_; }
    QToolBar* mainToolBar() const { return mainToolBar_; }
    QWidget* groupTitleBar() const { return groupTitleBar_; }
    GroupTree* groupTree() const { return groupTree_; }
    QWidget* listTitleBar() const { return listTitleBar_; }
    QLabel* groupCaption() const { return groupCaption_; }
    DocumentList* documentList() const { return documentList_; }
    QWidget* previewTitleBar() const { return previewTitleBar_; }
    QLabel* infoImage() const { return infoImage_; }
    QLabel* documentCaption() const { return documentCaption_; }
    QTextEdit* preview() const { return preview_; }
    QWidget* statusBarWidget() const { return statusBar_; }
    QLabel* itemCountLabel() const { return itemCountLabel_; }

    // The theme: 0 Cool Blue, anything else Windows 2000.
    void applyTheme(qint16 theme);
    // Gives the tree's nodes a text colour (0x00BBGGRR), now and for nodes added later.
    void setNodeColor(qint32 color);

    // Enables the commands for the file, the tree, the list and the selection as they are now.
    void updateActions() override;
    void fileLoaded() override;
    // The automatic copies taken when a file is opened.
    AutomaticBackups* automaticBackups() const { return automaticBackups_; }
    // Where the editor keeps drafts of unsaved changes (the per-user one unless set).
    void setDraftFolder(const QString& folder) { drafts_ = DraftFolder(folder); }
    const DraftFolder& draftFolder() const { return drafts_; }
    // Offers each draft left of the open file: open it in the editor over the stored
    // document, as a new document, or discard it. Runs by itself after a file opens.
    void offerDrafts();

signals:
    // Raised once, when the initial selection ran.
    void initialSelectionDone();
    // Raised once endProgram() has closed the file and the window: the program may end.
    void programEnded();

public slots:
    // "Salir": closes the file and the window.
    void closeDatabaseAndWindow();
    // Ends the program as "Salir" does, asking nothing, when the session ends or a termination
    // signal comes: every open editor keeps its unsaved changes as a draft, every dialog and
    // message box closes, then the file (a copy under way stops) and the window close.
    void endProgram();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The actions from the window's one table of commands, with the menus and the tool bar.
    void setupActions();
    void setupToolBar();
    void setupPanes();
    void setupCommands();
    void setupDesktop();

    void showGroupMenu(QPoint globalPos);
    void showDocumentMenu(QPoint globalPos);
    void showTrashMenu(QPoint globalPos);
    void setPopupShortcuts(QMenu* menu, bool shown);
    std::optional<DocumentValues> runEditor(QWidget* owner,
                                            const std::optional<DocumentValues>& editing);
    void editOptions();

    // The layout: places the panes for the client area's size.
    void layOutPanes();
    void placePanes();
    void showViewPart(QAction* toggle, const QString& key);
    void applyViewSetting(QAction* toggle, qint16 hidden);
    void setToolbarShown(bool visible);
    void setStatusBarShown(bool visible);
    void setGroupPaneShown(bool visible);
    void setPreviewShown(bool visible);

    // Opens the start-up file (brought up to date first when it was older) and loads it.
    void openStartupFile(const QString& databasePath);
    void runInitialSelection();
    void unload();
    void finishEndingProgram(int outerLevel, int triesLeft);
    bool isQuickExitKey(QObject* watched, const QKeyEvent& key) const;

    SharedState& state_;
    Prompts& prompts_;
    InstanceLock& instance_;
    MainWindowActions actions_;
    MainWindowMenus menus_;
    // The document list's pop-up menu is open: its entries follow the list's rows.
    CommandContext commandContext_ = CommandContext::Window;

    QWidget* clientArea_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QWidget* groupTitleBar_ = nullptr;
    QLabel* groupPaneCaption_ = nullptr;
    GroupTree* groupTree_ = nullptr;
    QWidget* listTitleBar_ = nullptr;
    QLabel* groupCaption_ = nullptr;
    DocumentList* documentList_ = nullptr;
    QWidget* previewTitleBar_ = nullptr;
    QLabel* infoImage_ = nullptr;
    QLabel* documentCaption_ = nullptr;
    QTextEdit* preview_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QLabel* itemCountLabel_ = nullptr;

    // The 24 document icons (image n is icon number n); empty until pictures are loaded.
    QList<QIcon> documentIcons_;
    // The window state to return to from the notification area.
    Qt::WindowStates restoreState_ = Qt::WindowNoState;
    StartupAttributes startupAttributes_;
    PaneLayout layout_;
    Organizer* organizer_ = nullptr;
    Theme* theme_ = nullptr;
    DesktopIntegration* desktop_ = nullptr;
    std::unique_ptr<FileCommands> fileCommands_;
    ExportCommands* exportCommands_ = nullptr;
    AutomaticBackups* automaticBackups_ = nullptr;
    DraftFolder drafts_{DraftFolder::defaultFolder()};
    // Every editor opens through this, drafts kept in drafts_.
    std::unique_ptr<EditorRunner> editorRunner_;
    std::unique_ptr<DraftRecovery> draftRecovery_;
    // The draft of the values last handed to the organizer, removed once the store took them.
    QString handedDraft_;
    bool draftOfferQueued_ = false;
    bool initialSelectionPending_ = false;
    bool unloaded_ = false;
    // Closed while a copy was still stopping: the window goes once it has.
    bool closingWhenIdle_ = false;
    bool ending_ = false;
};

}  // namespace folia
