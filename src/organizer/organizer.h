#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "store/full_text.h"
#include "store/job.h"
#include "store/list_query.h"
#include "store/records.h"

class QLabel;
class QTextEdit;
class QTreeWidgetItem;
class QWidget;

namespace folia {

class DocumentList;
class GroupTree;
class Prompts;
struct SharedState;

// The main window's panes that the organizer fills.
struct OrganizerViews {
    QWidget* dialogOwner = nullptr;
    GroupTree* groupTree = nullptr;
    DocumentList* documentList = nullptr;
    QTextEdit* preview = nullptr;
    QLabel* groupCaption = nullptr;     // the list's title bar: the selected node's text
    QLabel* documentCaption = nullptr;  // the preview's title bar: " Información de " + title
    QLabel* infoImage = nullptr;        // the picture beside the document caption
    QLabel* itemCountLabel = nullptr;   // the status bar: "n Documento(s)"
};

// Which kind of node the tree has selected.
enum class SelectedNode { None, Root, Group, Trash };

// What the window remembers of the selection; the commands act on it.
struct SelectionState {
    SelectedNode node = SelectedNode::None;
    qint32 currentGroupId = 0;  // the group node last selected (the root does not change it)
    QString currentGroupName;
    int selectedNodeIndex = 0;  // 1-based, the root is 1
    // A document row was selected since the last node selection; its ID and 1-based row.
    bool documentSelected = false;
    qint32 currentDocumentId = 0;
    int selectedItemIndex = 0;
    int treeMouseButton = 0;  // 1 left, 2 right; back to 1 after every node selection
    int listMouseButton = 0;
    bool sortDescending = false;  // flipped by every column header click
};

// Where a command is chosen: the window's menus and toolbar, or the document list's pop-up
// menu, whose entries follow the list's rows rather than the selection.
enum class CommandContext { Window, DocumentMenu };

// Which commands can run now.
struct CommandStates {
    bool fileUsable = false;    // backup, export, printing: they only read the file
    bool fileWritable = false;  // password, repair, a copy restored into the file
    bool newGroup = false;
    bool renameGroup = false;
    bool deleteGroup = false;
    bool newDocument = false;
    bool editDocument = false;
    bool deleteDocument = false;
    bool moveDocument = false;
    bool restoreFromTrash = false;
    bool emptyTrash = false;
};

// The one rule for enabling the commands: a function of the file, the tree, the list and the
// selection. A file opened read-only (a copy looked at, a file that cannot be written) only
// reads: every command that would change it is off.
CommandStates commandStates(const SelectionState& selection, bool fileUsable, int treeNodes,
                            int listRows, CommandContext context = CommandContext::Window,
                            bool readOnly = false);

// The behaviour of the group tree, the document list with its preview, and the commands on
// groups and documents, with the selection they act on. The window owns the widgets and the
// actions that run the commands (it connects them to the slots below); this works on them.
class Organizer : public QObject {
    Q_OBJECT

public:
    // Opens the document editor modally over `owner`, for a new document when `editing` is
    // empty, else showing `editing`. Returns the values the user confirmed, or nothing.
    using EditorLauncher = std::function<std::optional<DocumentValues>(
        QWidget* owner, const std::optional<DocumentValues>& editing)>;

    Organizer(SharedState& state, Prompts& prompts, const OrganizerViews& views,
              QObject* parent = nullptr);

    // What is selected in the tree and the list, on which the commands act. Only the
    // organizer changes it, as the user selects.
    const SelectionState& selection() const { return selection_; }

    // ---- Group tree ----
    // Fills the tree: the file as the root, its groups below, the trash last.
    void loadGroups();
    // Selects the trash node as a click would.
    void selectTrashNode();
    // Selects node `index` (1-based) as a click would; out of range, clears the preview.
    void selectGroupNode(int index);
    bool groupNameExists(const QString& name) const;
    // Gives the tree's nodes a text colour (0x00BBGGRR), now and for nodes added later.
    void setNodeColor(qint32 color);

    // ---- Document list and preview ----
    // Fills the list with the documents of `groupId` (DocumentStore::kAllGroups: every one).
    void loadDocuments(qint32 groupId);
    // Selects row `index` (1-based) as a click would.
    void selectDocumentItem(int index);
    // A click on the header of `column` (1-based): flips the order and sorts by it.
    void sortByColumn(int column);
    void setListLayout(int value);  // 0 icons, 3 report
    // Shows the documents of every group whose title contains `text` in place of the rows;
    // `inContent`: those holding its words in title or text, best first, and the preview
    // marks the words in each one selected. Text without any word searches the titles. A
    // content search shows its best kFirstContentRows at once and the rest, with the full
    // count, once a worker has read them (contentSearchDone()).
    void showSearchResults(const QString& text, bool inContent = false);
    static constexpr int kFirstContentRows = 100;
    // Whether the rest of a content search is still being read.
    bool isSearching() const { return !contentSearch_.isNull(); }
    // The selected document's values, with its body; kept until the next row is selected.
    const DocumentValues& currentDocument() const { return currentDocument_; }

    // ---- What other parts of the window hand in ----
    void setEditor(EditorLauncher launcher) { editor_ = std::move(launcher); }
    // The 24 document icons, numbered from 1 (empty: rows show no icon).
    void setDocumentIcons(const QList<QIcon>& icons);
    // The tree's pictures: database, closed folder, open folder (empty: standard icons).
    void setTreeImages(const QList<QIcon>& images);

    // ---- For the window and its file commands ----
    // Empties the tree, the list and the preview and clears the group and count captions.
    void clear();
    int treeNodeCount() const;  // the root and the groups; the trash node is not counted
    int listRowCount() const;
    CommandStates commandStates(bool fileUsable,
                                CommandContext context = CommandContext::Window) const;

public slots:
    void newGroup();
    void renameGroup();
    void deleteGroup();
    void newDocument();
    void editDocument();
    // In the trash: erases the selected document for good, after a question.
    void deleteDocument();
    void moveDocument();
    void searchDocuments();
    // Gives the selected document of the trash back to its group.
    void restoreFromTrash();
    // Erases what the trash holds, after a question.
    void emptyTrash();
    void showReportLayout();
    void showIconLayout();

signals:
    // The selection changed: the window enables its commands again.
    void selectionChanged();
    // A right click chose a group node, or asked for the list's menu.
    void groupMenuRequested(QPoint globalPos);
    void documentMenuRequested(QPoint globalPos);
    // A right click on the trash node or on the trash's list. The menu key and Shift+F10 ask
    // for these menus too.
    void trashMenuRequested(QPoint globalPos);
    // The store took the values that the editor handed back (a new or an edited document).
    void documentStored();
    // The rest of a content search is in the list, with the full count.
    void contentSearchDone();

private:
    void nodeClicked(QTreeWidgetItem* node);
    void rowClicked(int row);
    void treeKeyPressed(int key);
    void treeDoubleClicked();
    void treeMenuKeyPressed(QPoint globalPos);
    void listKeyPressed(int key);
    void listDoubleClicked();
    void listContextMenu(QPoint globalPos);

    // A file opened read-only: commands that would change it do nothing.
    bool readOnly() const;
    void eraseFromTrash();
    void showList(const DocumentListQuery& query, const QString& failure, const QString& title);
    void readRestOfContentSearch(const QString& text);
    void stopContentSearch();
    void clearPreview();
    void loadTrash();
    void showDocumentCount();
    void warn(const QString& text, const QString& title);
    QIcon nodeIcon(int image) const;

    SharedState& state_;
    Prompts& prompts_;
    OrganizerViews views_;
    SelectionState selection_;
    EditorLauncher editor_;
    DocumentValues currentDocument_;
    std::optional<qint32> nodeColor_;
    QList<QIcon> treeImages_;
    // The words of the content search whose results the list shows; none otherwise.
    QList<fulltext::QueryTerm> shownTerms_;
    // The rest of a content search, read on a worker while the list shows its best rows.
    QPointer<Job> contentSearch_;
    // Why the selected document's body could not be read; empty when it was.
    QString bodyReadError_;
};

}  // namespace folia
