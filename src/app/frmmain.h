#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include "app/startup.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTextEdit;
class QToolBar;
class QTreeView;
class QTreeWidget;

namespace folia {

class InstanceLock;
class Prompts;
struct SharedState;

// The main window: the database file as a tree of groups, the documents of the
// selected group and a preview. It owns the widgets and the selection state;
// start-up, the initial selection, quick exit and shutdown live here.
class frmmain : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Folia beta - Base de Datos");

    frmmain(SharedState& state, Prompts& prompts, InstanceLock& instance, QWidget* parent = nullptr);
    ~frmmain() override;

    // Start-up. False when another instance runs: the caller then ends the
    // program without showing this window.
    bool Load(const QStringList& commandLine);

    // A menu entry, submenu or pop-up menu by its name ("mnuBackup", "mnuGroup").
    QAction* menuEntry(const QString& name) const { return entries_.value(name); }
    QMenu* menu(const QString& name) const { return menus_.value(name); }
    // A toolbar button by its key ("ADD_NOTE") or by its 1-based position.
    QAction* toolbarButton(const QString& key) const { return buttons_.value(key); }
    QAction* toolbarButton(int index) const;

    bool initialSelectionPending() const { return InitialSelectionPending; }
    const StartupAttributes& startupAttributes() const { return startupAttributes_; }

    // The widgets the other parts of the window work on.
    QToolBar* Toolbar1 = nullptr;
    QTreeWidget* tv1 = nullptr;
    QTreeView* LstV = nullptr;
    QTextEdit* txtNote = nullptr;
    QLabel* lblGroup = nullptr;
    QLabel* lblNoteTitle = nullptr;
    QLabel* lblItems = nullptr;
    QLabel* imgInfo = nullptr;
    QWidget* groupPane = nullptr;
    QWidget* infoBar = nullptr;

    // Window state the commands act on.
    qint32 CurrentGroupID = 0;
    QString CurrentGroupName;
    int SelectedNodeIndex = 0;
    qint32 CurrentDocumentID = 0;
    int SelectedItemIndex = 0;

    // Gives the tree's nodes a text colour (0x00BBGGRR), now and for nodes added later.
    void SetNodeColor(qint32 color);

signals:
    // Raised once, when the initial selection ran.
    void initialSelectionDone();

public slots:
    void mnuExit_Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPanes();
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption,
                      const QKeySequence& shortcut = {});
    QMenu* addMenu(QMenu* parentMenu, const QString& name, const QString& caption);
    void setViewToggle(const QString& entry, const QString& key, qint16 value);
    void toggleView(const QString& entry, const QString& key);
    void InitialSelection();
    void Unload();

    SharedState& state_;
    Prompts& prompts_;
    InstanceLock& instance_;
    QHash<QString, QAction*> entries_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QAction*> buttons_;
    QList<QAction*> buttonOrder_;
    StartupAttributes startupAttributes_;
    bool InitialSelectionPending = false;
    bool unloaded_ = false;
    qint32 nodeColor_ = 0;
};

}  // namespace folia
