/*
 * Connects the group tree and the document list to the document store: clicks and keys on the
 * views become selection changes, list loads and commands. The selection_ record holds which node,
 * group and document are selected, the last mouse button pressed in each view and the sort
 * direction; every handler shares it, and commandStates reads it to decide which commands are
 * enabled. Commands ask through prompts or dialogs, change the store, then reload the tree or list
 * and select a node again, which runs nodeClicked and refreshes the caption, list and count. A
 * content search shows its first rows at once and reads the rest in a worker job, which is
 * abandoned whenever the list is loaded again.
 */
#include "organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>

#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_name_dialog.h"
#include "organizer/group_tree.h"
#include "organizer/logging.h"
#include "organizer/move_dialog.h"
#include "organizer/preview.h"
#include "organizer/search_dialog.h"
#include "settings/app_settings.h"
#include "settings/bgr_color.h"
#include "settings/paths.h"
#include "store/document_rules.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kNewGroupTitle = QStringLiteral("Nuevo Grupo");
const QString kDeleteGroupTitle = QStringLiteral("Eliminar Grupo");
const QString kNewNoteTitle = QStringLiteral("Nuevo Documento");
const QString kEditNoteTitle = QStringLiteral("Editar Documento");
const QString kDeleteNoteTitle = QStringLiteral("Eliminar Documento");
const QString kRenameTitle = QStringLiteral("Renombrar Grupo");
const QString kTrashName = QStringLiteral("Papelera");
const QString kRestoreTitle = QStringLiteral("Restaurar");
const QString kEmptyTrashTitle = QStringLiteral("Vaciar Papelera");
// Deleting a document or a group can be undone: the questions say where things go.
const QString kGoesToTrash =
    QStringLiteral("El documento irá a la Papelera, desde donde puede restaurarse.");
const QString kGroupGoesToTrash = QStringLiteral(
    "Los documentos irán a la Papelera, desde donde pueden restaurarse con su grupo.");

const QString kCannotReadDocument = QStringLiteral("No se pudo leer el documento.");
const QString kSearchFailed = QStringLiteral("No se ha podido realizar la búsqueda.");

// Used by both newGroup and renameGroup when the typed name is already taken; the name is quoted
// exactly as it was typed.
QString duplicateGroupText(const QString& name) {
    return QStringLiteral("El grupo '") + name + QStringLiteral("' ") +
           QStringLiteral("ya existe en la lista.") + kCrLf +
           QStringLiteral("Favor de intentar otro nombre.");
}
}  // namespace

// A pure function of its inputs, so it can be tested without any views. The context decides
// whether flags depend on the list's row count (the list's own menu) or on a clicked document (any
// other context). For example, with the root selected and three rows shown, the list's menu
// enables new, edit, delete and move, while any other context enables none of the four.
CommandStates commandStates(const SelectionState& selection, bool fileUsable, int treeNodes,
                            int listRows, CommandContext context, bool readOnly) {
    CommandStates s;
    s.fileUsable = fileUsable;
    // With a read-only file only fileUsable is set; every other flag stays as CommandStates starts
    // it.
    if (readOnly) return s;
    s.fileWritable = fileUsable;
    // treeNodes counts the root, so a new group needs the tree to be loaded, not groups that
    // already exist.
    s.newGroup = fileUsable && treeNodes > 0;
    if (selection.node == SelectedNode::Trash) {
        // Documents in the trash are only looked at, given back or erased for good.
        s.restoreFromTrash = s.deleteDocument =
            context == CommandContext::DocumentMenu ? listRows > 0 : selection.documentSelected;
        s.emptyTrash = listRows > 0;
        return s;
    }
    const bool group = selection.node == SelectedNode::Group;
    s.renameGroup = group;
    s.deleteGroup = group;
    if (context == CommandContext::DocumentMenu) {
        // The list's menu adds to the current group even with the root selected, and offers
        // the document commands whenever the list shows rows.
        s.newDocument = true;
        s.editDocument = s.deleteDocument = s.moveDocument = listRows > 0;
    } else {
        s.newDocument = group;
        s.editDocument = s.deleteDocument = s.moveDocument = selection.documentSelected;
    }
    return s;
}

// Each view may be null, and its signals are connected only when it exists. Every handler below
// therefore checks its view again before using it.
Organizer::Organizer(SharedState& state, Prompts& prompts, const OrganizerViews& views,
                     QObject* parent)
    : QObject(parent), state_(state), prompts_(prompts), views_(views) {
    if (GroupTree* tree = views_.groupTree) {
        // GroupTree emits pressed before nodeClicked, so treeMouseButton is already set when
        // nodeClicked checks for a right click.
        connect(tree, &GroupTree::pressed, this, [this](int b) { selection_.treeMouseButton = b; });
        connect(tree, &GroupTree::nodeClicked, this, &Organizer::nodeClicked);
        connect(tree, &GroupTree::doubleClicked, this, &Organizer::treeDoubleClicked);
        connect(tree, &GroupTree::keyPressed, this, &Organizer::treeKeyPressed);
        connect(tree, &GroupTree::menuKeyPressed, this, &Organizer::treeMenuKeyPressed);
    }
    if (DocumentList* list = views_.documentList) {
        connect(list, &DocumentList::pressed, this,
                [this](int b) { selection_.listMouseButton = b; });
        connect(list, &DocumentList::rowClicked, this, &Organizer::rowClicked);
        connect(list, &DocumentList::contextRequested, this, &Organizer::listContextMenu);
        connect(list, &DocumentList::doubleClicked, this, &Organizer::listDoubleClicked);
        connect(list, &DocumentList::keyPressed, this, &Organizer::listKeyPressed);
        connect(list, &DocumentList::menuKeyPressed, this, &Organizer::listContextMenu);
        // The header reports 0-based columns, but sortByColumn takes 1-based ones, hence the + 1.
        connect(list, &DocumentList::headerClicked, this, [this](int c) { sortByColumn(c + 1); });
    }
}

// Fills in the counts from the views and the read-only state from the store, leaving only the file
// state and the context to the caller.
CommandStates Organizer::commandStates(bool fileUsable, CommandContext context) const {
    return folia::commandStates(selection_, fileUsable, treeNodeCount(), listRowCount(), context,
                                readOnly());
}

bool Organizer::readOnly() const {
    // A file that is not open does not count as read-only; the commands are then limited by
    // fileUsable alone.
    return state_.store.isOpen() && state_.store.isReadOnly();
}

void Organizer::warn(const QString& text, const QString& title) {
    prompts_.message(text, title, MsgIcon::Exclamation, MsgButtons::Ok);
}

// ---- Group tree ---------------------------------------------------------------------------------

QIcon Organizer::nodeIcon(int image) const {
    // Images given to setTreeImages take precedence, by 1-based position: 1 is the file, 2 a
    // closed folder, 3 an open folder. An image missing from that list falls back to a style icon,
    // so with two images given, image 3 uses SP_DirOpenIcon.
    if (image >= 1 && image <= treeImages_.size()) return treeImages_[image - 1];
    const QStyle* style = views_.groupTree ? views_.groupTree->style() : QApplication::style();
    switch (image) {
        case 1:
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        case 2:
            return style->standardIcon(QStyle::SP_DirClosedIcon);
        default:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
    }
}

void Organizer::setTreeImages(const QList<QIcon>& images) {
    treeImages_ = images;
}

// Rebuilds the whole tree, and clear() deletes every old node, so no node pointer survives this
// call. selection_ keeps its node index, which callers use to select the same position again.
void Organizer::loadGroups() {
    GroupTree* tree = views_.groupTree;
    if (!tree) return;
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, fileNameOf(state_.store.path()));
    root->setData(0, GroupTree::KeyRole, GroupTree::kRootKey);
    root->setIcon(0, nodeIcon(1));

    const StoreResult<QList<GroupRecord>> groups = state_.store.groups();
    // A group node shows a closed folder, and an open one while it is selected.
    QIcon folder;
    const QSize size = tree->iconSize();
    folder.addPixmap(nodeIcon(2).pixmap(size), QIcon::Normal);
    folder.addPixmap(nodeIcon(3).pixmap(size), QIcon::Selected);
    QList<QTreeWidgetItem*> children;
    children.reserve(groups->size());
    for (const GroupRecord& g : *groups) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, g.name);
        // The key is "k" followed by the ID, which GroupTree::groupId reads back.
        item->setData(0, GroupTree::KeyRole, QStringLiteral("k") + QString::number(g.id));
        item->setIcon(0, folder);
        children << item;
    }
    // The trash is always appended last, after every group. treeNodeCount and selectTrashNode rely
    // on it being the last child.
    if (groups || state_.store.isOpen()) {
        auto* trash = new QTreeWidgetItem;
        trash->setText(0, kTrashName);
        trash->setData(0, GroupTree::KeyRole, GroupTree::kTrashKey);
        trash->setIcon(0, tree->style()->standardIcon(QStyle::SP_TrashIcon));
        children << trash;
    }
    root->addChildren(children);
    // nodeColor_ is set by setNodeColor, so the chosen color also applies to a tree that has just
    // been rebuilt.
    if (nodeColor_) {
        const QBrush brush(colorFromBgr(*nodeColor_));
        root->setForeground(0, brush);
        for (QTreeWidgetItem* c : children) c->setForeground(0, brush);
    }
    // Expanded so the groups are visible right away, without a click on the root.
    root->setExpanded(true);
    // Without an open file, failing to read groups is expected and stays silent.
    if (!groups && state_.store.isOpen()) {
        qCWarning(lcOrganizer) << "groups not read:" << groups.error();
        warn(withReason(QStringLiteral("No se han podido leer los grupos de la Base de Datos."),
                        groups.error()),
             QStringLiteral("Error"));
    }
}

// Calls nodeClicked directly, because setCurrentItem alone does not emit GroupTree::nodeClicked,
// which is sent only for mouse and key input. An index that names no node only clears the preview
// and leaves the list as it was. In both cases focus goes to the tree.
void Organizer::selectGroupNode(int index) {
    GroupTree* tree = views_.groupTree;
    if (!tree) return;
    if (QTreeWidgetItem* node = tree->node(index)) {
        if (QTreeWidgetItem* root = tree->root()) root->setExpanded(true);
        tree->setCurrentItem(node);
        tree->scrollToItem(node);
        nodeClicked(node);
    } else {
        clearPreview();
    }
    tree->setFocus();
}

// Only the root's children are checked, with the trash skipped, so the file name shown on the root
// never counts as a group name.
bool Organizer::groupNameExists(const QString& name) const {
    const QTreeWidgetItem* root = views_.groupTree ? views_.groupTree->root() : nullptr;
    if (!root) return false;
    for (int i = 0; i < root->childCount(); ++i)
        if (GroupTree::key(root->child(i)) != GroupTree::kTrashKey &&
            rules::sameGroupName(root->child(i)->text(0), name))
            return true;
    return false;
}

void Organizer::selectTrashNode() {
    GroupTree* tree = views_.groupTree;
    QTreeWidgetItem* root = tree ? tree->root() : nullptr;
    if (!root) return;
    // The search runs from the end because the trash is appended last.
    for (int i = root->childCount() - 1; i >= 0; --i)
        if (GroupTree::key(root->child(i)) == GroupTree::kTrashKey)
            return selectGroupNode(tree->indexOf(root->child(i)));
}

// Every node, including the root and the trash, gets the brush; the value is stored so the next
// loadGroups uses it too.
void Organizer::setNodeColor(qint32 color) {
    nodeColor_ = color;
    if (!views_.groupTree) return;
    const QBrush brush(colorFromBgr(color));
    for (QTreeWidgetItemIterator it(views_.groupTree); *it; ++it) (*it)->setForeground(0, brush);
}

void Organizer::clearPreview() {
    if (views_.preview) views_.preview->clear();
    if (views_.documentCaption) views_.documentCaption->clear();
    if (views_.infoImage) views_.infoImage->hide();
}

void Organizer::showDocumentCount() {
    if (views_.documentList) folia::showDocumentCount(views_.itemCountLabel, listRowCount());
}

// Every selection of a node goes through here, from clicks, keys or selectGroupNode. The caption,
// selection_ fields and list are set from the node's key: the trash loads the trash, a group loads
// its documents and the root loads all documents. Any document selection is dropped.
void Organizer::nodeClicked(QTreeWidgetItem* node) {
    GroupTree* tree = views_.groupTree;
    if (!node || !tree) return;
    clearPreview();
    if (views_.groupCaption) {
        views_.groupCaption->setText(node->text(0));
        views_.groupCaption->adjustSize();
    }
    selection_.documentSelected = false;
    selection_.selectedNodeIndex = tree->indexOf(node);
    const QString key = GroupTree::key(node);
    if (key == GroupTree::kTrashKey) {
        selection_.node = SelectedNode::Trash;
        loadTrash();
        emit selectionChanged();
        // The button is reset before the menu signal, so a command from that menu that selects a
        // node again sees button 1 and does not open a second menu.
        if (selection_.treeMouseButton == 2) {
            selection_.treeMouseButton = 1;
            emit trashMenuRequested(QCursor::pos());
        }
    } else if (key != GroupTree::kRootKey) {
        selection_.node = SelectedNode::Group;
        selection_.currentGroupName = node->text(0);
        selection_.currentGroupId = GroupTree::groupId(key);
        loadDocuments(selection_.currentGroupId);
        emit selectionChanged();
        if (selection_.treeMouseButton == 2) {
            // The command chosen here runs before the menu closes; it may reload the tree and
            // select a node again, which is then a selection of its own and shows no menu.
            selection_.treeMouseButton = 1;
            emit groupMenuRequested(QCursor::pos());
        }
    } else {
        selection_.node = SelectedNode::Root;
        // The root lists the documents of every group.
        loadDocuments(DocumentStore::kAllGroups);
        emit selectionChanged();
    }
    // Reset after each click, so a later keyboard or programmatic selection is never taken for a
    // right click.
    selection_.treeMouseButton = 1;
    showDocumentCount();
}

void Organizer::treeKeyPressed(int key) {
    QTreeWidgetItem* node = views_.groupTree ? views_.groupTree->currentItem() : nullptr;
    // Only a group node reacts; on the root or the trash both keys are ignored. Delete goes
    // straight to deleteGroup, which checks the read-only state itself.
    if (!node || selection_.node != SelectedNode::Group) return;
    if (key == Qt::Key_Delete)
        deleteGroup();
    else if (key == Qt::Key_F2 && commandStates(state_.store.isOpen()).renameGroup)
        renameGroup();
}

// The menu key and Shift+F10 open the menu a right click on the selected node would.
void Organizer::treeMenuKeyPressed(QPoint globalPos) {
    if (selection_.node == SelectedNode::Group)
        emit groupMenuRequested(globalPos);
    else if (selection_.node == SelectedNode::Trash)
        emit trashMenuRequested(globalPos);
}

void Organizer::treeDoubleClicked() {
    QTreeWidgetItem* node = views_.groupTree ? views_.groupTree->currentItem() : nullptr;
    // Only a left double click on a group renames it, and only when renaming is enabled.
    if (node && selection_.node == SelectedNode::Group && selection_.treeMouseButton == 1 &&
        commandStates(state_.store.isOpen()).renameGroup)
        renameGroup();
}

// ---- Document list ------------------------------------------------------------------------------

void Organizer::loadDocuments(qint32 groupId) {
    DocumentListQuery query;
    // kAllGroups asks for every group; any other value asks for that one group.
    if (groupId == DocumentStore::kAllGroups) {
        query.scope = DocumentListQuery::Scope::AllGroups;
    } else {
        query.scope = DocumentListQuery::Scope::Group;
        query.groupId = groupId;
    }
    showList(query,
             QStringLiteral("No se han podido leer los documentos de la Base de Datos."),
             QStringLiteral("Error"));
}

// Rows come in the store's order; a previous sort does not carry over (the arrow stays). The
// model reads the rows the views show, as they show them.
void Organizer::showList(const DocumentListQuery& query, const QString& failure,
                         const QString& title) {
    DocumentList* list = views_.documentList;
    if (!list) return;
    // Abandons a running content search so its remaining rows are not added to the new list.
    // Clearing shownTerms_ keeps rows from this list from being highlighted with old search terms.
    stopContentSearch();
    shownTerms_.clear();
    list->model()->setQuery(&state_.store, query);
    showDocumentCount();
    const QString why = list->model()->lastError();
    // Without a file the list is merely empty; a search says it could not run.
    if (!why.isEmpty() &&
        (state_.store.isOpen() || query.scope == DocumentListQuery::Scope::TitleSearch)) {
        qCWarning(lcOrganizer) << "list not read:" << why;
        prompts_.message(withReason(failure, why), title, MsgIcon::Exclamation, MsgButtons::Ok);
    }
}

// Each call flips the direction, even when a different column is clicked. The column is 1-based,
// so column 1 sorts model column 0. Only the sorted column shows its arrow, with order 1 for
// descending and 0 for ascending.
void Organizer::sortByColumn(int column) {
    DocumentList* list = views_.documentList;
    if (!list) return;
    selection_.sortDescending = !selection_.sortDescending;
    const int order = selection_.sortDescending ? 1 : 0;
    const int sortColumn = column - 1;
    list->model()->sort(sortColumn,
                        selection_.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    for (int i = 0; i < DocumentModel::kColumns; ++i)
        list->header()->setIndicator(i, i == sortColumn ? order : 0, i == sortColumn);
}

// The index is 1-based, so listRowCount() selects the last row. An index of 0 or past the end
// selects nothing but still moves focus to the list.
void Organizer::selectDocumentItem(int index) {
    DocumentList* list = views_.documentList;
    if (!list) return;
    const int row = index - 1;
    if (row >= 0 && row < list->count()) {
        list->selectRow(row);
        rowClicked(row);
    }
    list->setFocus();
}

// Copies the row into currentDocument_, which editDocument later passes to the editor. The body is
// read from the store separately, because the row does not hold it.
void Organizer::rowClicked(int row) {
    DocumentList* list = views_.documentList;
    if (!list || row < 0 || row >= list->count()) return;
    const DocumentModel::Row r = list->model()->row(row);
    selection_.selectedItemIndex = row + 1;
    selection_.currentDocumentId = r.id;
    selection_.documentSelected = true;
    DocumentValues& doc = currentDocument_;
    doc.title = r.title;
    doc.created = r.created;
    doc.updated = r.updated;
    doc.priority = r.priority;
    doc.color = r.color;
    doc.icon = r.icon;
    // A body that cannot be read (a busy file, a damaged page) is said so, never shown empty.
    const StoreResult<QString> body = state_.store.documentBody(r.id);
    doc.body = body.value();
    // editDocument treats a non-empty bodyReadError_ as a body that was never read.
    bodyReadError_ = body.error();
    if (body) {
        folia::showDocumentBody(views_.preview, doc.body);
        // Rows shown by a content search highlight the search terms in the preview.
        if (!shownTerms_.isEmpty()) highlightMatches(views_.preview, shownTerms_);
    } else {
        qCWarning(lcOrganizer) << "body of document" << r.id << "not read:" << bodyReadError_;
        if (views_.preview)
            views_.preview->setPlainText(kCannotReadDocument + u'\n' + bodyReadError_);
    }
    if (views_.documentCaption) {
        views_.documentCaption->setText(QStringLiteral(" Información de ") + doc.title);
        views_.documentCaption->adjustSize();
    }
    if (views_.infoImage) views_.infoImage->show();
    emit selectionChanged();
}

// Delete and Enter, Return or F2 act only when commandStates allows them for the file's current
// open state.
void Organizer::listKeyPressed(int key) {
    const CommandStates can = commandStates(state_.store.isOpen());
    if (key == Qt::Key_Delete) {
        if (can.deleteDocument) deleteDocument();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        if (can.editDocument) editDocument();
    }
}

// A double click in the trash never opens the editor, and in a group only a left double click on a
// non-empty list does.
void Organizer::listDoubleClicked() {
    if (selection_.node == SelectedNode::Trash) return;
    if (selection_.listMouseButton == 1 && listRowCount() > 0) editDocument();
}

void Organizer::listContextMenu(QPoint globalPos) {
    if (selection_.node == SelectedNode::Trash && views_.documentList) {
        emit trashMenuRequested(globalPos);
        return;
    }
    // treeNodeCount counts the root and the groups but not the trash, so this needs at least one
    // group to exist.
    if (treeNodeCount() <= 1 || !views_.documentList) return;
    emit documentMenuRequested(globalPos);
}

void Organizer::setListLayout(int value) {
    if (views_.documentList) views_.documentList->setListLayout(value);
}

void Organizer::showReportLayout() {
    setListLayout(DocumentList::ReportLayout);
    saveSetting(QStringLiteral("ListView"), QStringLiteral("3"));
}

void Organizer::showIconLayout() {
    setListLayout(DocumentList::IconLayout);
    saveSetting(QStringLiteral("ListView"), QStringLiteral("0"));
}

void Organizer::setDocumentIcons(const QList<QIcon>& icons) {
    if (views_.documentList) views_.documentList->model()->setIcons(icons);
}

// A content search runs only when inContent is set and the text parses into at least one term.
// Otherwise, including content mode with no terms, the text is matched against titles.
void Organizer::showSearchResults(const QString& text, bool inContent) {
    const QList<fulltext::QueryTerm> terms =
        inContent ? fulltext::parseQuery(text) : QList<fulltext::QueryTerm>();
    if (!terms.isEmpty()) {
        // Content matches come best first, ranked by the index: the list holds them whole.
        DocumentList* list = views_.documentList;
        if (!list) return;
        stopContentSearch();
        list->model()->clear();
        // The best rows at once: ranking the index alone is quick, reading every row is not.
        StoreResult<QList<NoteRecord>> found = state_.store.searchContent(text, kFirstContentRows);
        const bool ok = found.ok();
        const QString why = found.error();
        // The search is complete if it failed, or if fewer than kFirstContentRows rows came back.
        // A full batch may have more rows behind it, so the worker reads the rest.
        const bool complete = !ok || found->size() < kFirstContentRows;
        list->model()->setRecords(std::move(found).value());
        shownTerms_ = terms;
        showDocumentCount();
        if (!ok) {
            qCWarning(lcOrganizer) << "search failed:" << why;
            prompts_.message(withReason(kSearchFailed, why), QStringLiteral("Buscar"),
                             MsgIcon::Exclamation, MsgButtons::Ok);
        }
        if (complete) {
            emit contentSearchDone();
            return;
        }
        // The "+" marks that more rows are coming; showDocumentCount replaces it once the worker's
        // result arrives.
        if (views_.itemCountLabel) {
            views_.itemCountLabel->setText(QString::number(listRowCount()) +
                                           QStringLiteral("+ Documento(s)"));
            views_.itemCountLabel->adjustSize();
        }
        readRestOfContentSearch(text);
        return;
    }
    DocumentListQuery query;
    query.scope = DocumentListQuery::Scope::TitleSearch;
    query.titlePart = text;
    showList(query, kSearchFailed, QStringLiteral("Buscar"));
}

// The whole list on a worker, with a connection of its own; the rows shown stay (they are its
// first rows) and the rest is added after them.
void Organizer::readRestOfContentSearch(const QString& text) {
    using Found = StoreResult<QList<NoteRecord>>;
    const QString path = state_.store.path();
    // The job captures the path and text by value and opens its own read-only store on that path,
    // so it never touches state_.store from the worker thread.
    contentSearch_ = runJob<Found>(
        this, path,
        [path, text](JobControl& control) -> Found {
            DocumentStore own;
            if (const StoreResult<> opened =
                    own.open(path, DocumentStore::ReadPattern::SinglePass, {}, /*readOnly=*/true);
                !opened)
                return StoreError{*opened.errorKind(), opened.error()};
            // A limit of -1 here, unlike kFirstContentRows above, reads the whole list. The
            // callback stops the search once the job is canceled.
            return own.searchContent(text, -1, [&control] { return control.isCanceled(); });
        },
        [this](const JobResult<Found>& r) {
            // Cleared first, so a later stopContentSearch does nothing to a job that has already
            // finished.
            contentSearch_.clear();
            DocumentList* list = views_.documentList;
            // Another file by now: the rows are not its rows.
            if (!list || r.file != state_.store.path() || !state_.store.isOpen()) return;
            if (!r.value) {
                // The best rows stay; the count says what is shown.
                qCWarning(lcOrganizer) << "rest of the search not read:" << r.value.error();
                showDocumentCount();
                emit contentSearchDone();
                return;
            }
            QList<NoteRecord> all = r.value.value();
            DocumentModel* model = list->model();
            const int shown = model->rowCount();
            // The new rows are appended only if the worker's list starts with exactly the rows
            // already shown. For example, with rows 5, 8, 2 shown and 5, 8, 2, 9 found, only 9 is
            // appended; with 5, 2, 8, 9 found, the whole list is replaced.
            bool samePrefix = all.size() >= shown;
            for (int i = 0; samePrefix && i < shown; ++i)
                samePrefix = model->row(i).id == all[i].id;
            if (samePrefix)
                model->appendRecords(all.mid(shown));
            else
                model->setRecords(std::move(all));  // the shown rows changed meanwhile
            showDocumentCount();
            emit contentSearchDone();
        });
}

void Organizer::stopContentSearch() {
    // Called before every reload of the list, so a worker's rows never arrive in a list the worker
    // did not start from.
    if (contentSearch_) contentSearch_->abandon();
    contentSearch_.clear();
}

// ---- Commands -----------------------------------------------------------------------------------

void Organizer::newGroup() {
    if (readOnly()) return;
    const std::optional<QString> name =
        GroupNameDialog::ask(GroupNameDialog::Purpose::NewGroup, selection_.currentGroupName,
                             prompts_, views_.dialogOwner);
    if (!name || name->isEmpty()) return;
    if (groupNameExists(*name)) {
        warn(duplicateGroupText(*name), kNewGroupTitle);
    } else if (const StoreResult<qint32> added = state_.store.addGroup(*name); added) {
        // The node index is read before loadGroups rebuilds the tree. nodes excludes the trash, so
        // it is the index of the last group. With only the root and the new group (nodes 2), the
        // new group is selected; if the root was selected, the last group is; otherwise the same
        // position is selected again.
        const int before = selection_.selectedNodeIndex;
        loadGroups();
        const int nodes = treeNodeCount();
        if (nodes == 2)
            selectGroupNode(2);
        else if (before == 1)
            selectGroupNode(nodes);
        else
            selectGroupNode(before);
    } else {
        qCWarning(lcOrganizer) << "group not added:" << added.error();
        warn(withReason(QStringLiteral("Se ha producido un error al añadir el nuevo grupo '") +
                            *name + QStringLiteral("'"),
                        added.error()),
             kNewGroupTitle);
    }
}

void Organizer::deleteGroup() {
    if (readOnly()) return;
    const QString text =
        QStringLiteral("Aviso: Está a punto de eliminar el grupo '") + selection_.currentGroupName +
        QStringLiteral("'") + kCrLf + kCrLf +
        QStringLiteral("Si elimina este grupo, también se eliminarán los documentos.") + kCrLf +
        kGroupGoesToTrash + kCrLf + kCrLf + QStringLiteral("¿Está seguro?");
    if (prompts_.message(text, kDeleteGroupTitle, MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    if (const StoreResult<> deleted = state_.store.deleteGroup(selection_.currentGroupId);
        deleted) {
        loadGroups();
        // Fewer than two nodes means only the root is left, so index 1 is selected; otherwise the
        // first group at index 2.
        selectGroupNode(treeNodeCount() < 2 ? 1 : 2);  // the first group, else the root
    } else {
        qCWarning(lcOrganizer) << "group not deleted:" << deleted.error();
        warn(withReason(QStringLiteral("Se ha producido un error al borrar el grupo '") +
                            selection_.currentGroupName + QStringLiteral("'"),
                        deleted.error()),
             kDeleteGroupTitle);
    }
}

// The rows, origins and deletion times are built in the same order and handed over together, so
// entry i of each list describes row i.
void Organizer::loadTrash() {
    DocumentList* list = views_.documentList;
    if (!list) return;
    stopContentSearch();
    list->model()->clear();
    const StoreResult<QList<TrashRecord>> held = state_.store.trash();
    QList<NoteRecord> rows;
    QStringList origins;
    QStringList deleted;
    rows.reserve(held->size());
    for (const TrashRecord& r : *held) {
        rows << r.note;
        origins << r.groupName;
        deleted << r.deleted;
    }
    list->model()->setRecords(std::move(rows));
    list->model()->setOrigins(origins, deleted);
    showDocumentCount();
    if (!held && state_.store.isOpen()) {
        qCWarning(lcOrganizer) << "trash not read:" << held.error();
        warn(withReason(QStringLiteral("No se ha podido leer la Papelera."), held.error()),
             QStringLiteral("Error"));
    }
}

void Organizer::restoreFromTrash() {
    if (readOnly()) return;
    DocumentList* list = views_.documentList;
    // The document is taken from the list's selected row, not from selection_.currentDocumentId.
    const int row = list ? list->selectedRow() : -1;
    if (selection_.node != SelectedNode::Trash || row < 0) return;
    const DocumentModel::Row& r = list->model()->row(row);
    const QString title = r.title;
    if (const StoreResult<qint32> back = state_.store.restoreFromTrash(r.id); back) {
        loadGroups();  // its group may have been made again
        // Selecting the trash again reloads its list without the restored document.
        selectTrashNode();
    } else {
        qCWarning(lcOrganizer) << "document not restored:" << back.error();
        warn(withReason(QStringLiteral("Se ha producido un error al restaurar '") + title +
                            QStringLiteral("'"),
                        back.error()),
             kRestoreTitle);
    }
}

void Organizer::emptyTrash() {
    if (readOnly()) return;
    // Nothing is asked or done when the list is not showing the trash or the trash is empty.
    if (selection_.node != SelectedNode::Trash || listRowCount() == 0) return;
    const QString text =
        QStringLiteral("Los documentos de la Papelera se eliminarán para siempre.") + kCrLf +
        kCrLf + QStringLiteral("¿Está seguro?");
    // What goes here cannot come back: Enter keeps the documents.
    if (prompts_.message(text, kEmptyTrashTitle, MsgIcon::Question, MsgButtons::YesNo,
                         MsgResult::No) != MsgResult::Yes)
        return;
    if (const StoreResult<qint64> erased = state_.store.emptyTrash(); erased) {
        // Selecting the trash again reloads its now empty list.
        selectTrashNode();
    } else {
        qCWarning(lcOrganizer) << "trash not emptied:" << erased.error();
        warn(withReason(QStringLiteral("Se ha producido un error al vaciar la Papelera."),
                        erased.error()),
             kEmptyTrashTitle);
    }
}

// Reached from deleteDocument, which checks the read-only state before calling this.
void Organizer::eraseFromTrash() {
    DocumentList* list = views_.documentList;
    const int row = list ? list->selectedRow() : -1;
    if (row < 0) return;
    const DocumentModel::Row r = list->model()->row(row);
    const QString text = QStringLiteral("'") + r.title +
                         QStringLiteral("' se eliminará para siempre.") + kCrLf + kCrLf +
                         QStringLiteral("¿Está seguro?");
    if (prompts_.message(text, kDeleteNoteTitle, MsgIcon::Question, MsgButtons::YesNo,
                         MsgResult::No) != MsgResult::Yes)
        return;
    if (const StoreResult<bool> erased = state_.store.eraseFromTrash(r.id); erased) {
        selectTrashNode();
        // After the reload, the same position is selected again, or the new last row. For example,
        // erasing row 3 of 4 (0-based) leaves three rows and selects row 2. When no row ends up
        // selected, rowClicked is skipped.
        list->selectRow(std::min(row, list->count() - 1));
        if (list->selectedRow() >= 0) rowClicked(list->selectedRow());
    } else {
        qCWarning(lcOrganizer) << "document not erased:" << erased.error();
        warn(withReason(QStringLiteral("Se ha producido un error al eliminar '") + r.title +
                            QStringLiteral("'"),
                        erased.error()),
             kDeleteNoteTitle);
    }
}

void Organizer::newDocument() {
    if (readOnly()) return;
    const std::optional<DocumentValues> written =
        editor_ ? editor_(views_.dialogOwner, std::nullopt) : std::nullopt;
    if (!written) return;
    if (const StoreResult<qint32> added =
            state_.store.addDocument(selection_.currentGroupId, *written);
        added) {
        // documentStored is emitted before the list is reloaded and the last row is selected.
        emit documentStored();
        loadDocuments(selection_.currentGroupId);
        selectDocumentItem(listRowCount());
    } else {
        qCWarning(lcOrganizer) << "document not added:" << added.error();
        warn(withReason(QStringLiteral("Se ha producido un error al añadir el documento."),
                        added.error()),
             kNewNoteTitle);
    }
}

void Organizer::editDocument() {
    if (readOnly()) return;
    // The editor never opens on a body that could not be read: its OK would store the empty
    // text over the real one. The body is asked for once more before the refusal.
    if (!bodyReadError_.isEmpty()) {
        const StoreResult<QString> body = state_.store.documentBody(selection_.currentDocumentId);
        if (!body) {
            qCWarning(lcOrganizer) << "body still not read, editor not opened:" << body.error();
            warn(withReason(kCannotReadDocument, body.error()), kEditNoteTitle);
            return;
        }
        bodyReadError_.clear();
        currentDocument_.body = *body;
        folia::showDocumentBody(views_.preview, *body);
    }
    const std::optional<DocumentValues> written =
        editor_ ? editor_(views_.dialogOwner, currentDocument_) : std::nullopt;
    if (!written) return;
    if (const StoreResult<> updated =
            state_.store.updateDocument(selection_.currentDocumentId, *written);
        updated) {
        emit documentStored();
        loadDocuments(selection_.currentGroupId);
        GroupTree* tree = views_.groupTree;
        // A document edited with the root selected is shown again in the all-documents list, not
        // in its group's list, before the same row position is selected.
        if (tree && tree->indexOf(tree->currentItem()) == 1) selectGroupNode(1);
        selectDocumentItem(selection_.selectedItemIndex);
    } else {
        qCWarning(lcOrganizer) << "document not updated:" << updated.error();
        warn(withReason(QStringLiteral("Se ha producido un error al editar el documento."),
                        updated.error()),
             kEditNoteTitle);
    }
}

void Organizer::deleteDocument() {
    if (readOnly()) return;
    // In the trash, Delete erases the document for good instead of moving it to the trash.
    if (selection_.node == SelectedNode::Trash) return eraseFromTrash();
    DocumentList* list = views_.documentList;
    const int row = list ? list->selectedRow() : -1;
    if (row < 0) return;
    const QString title = list->model()->row(row).title;
    if (prompts_.message(QStringLiteral("¿Está seguro que desea eliminar '") + title +
                             QStringLiteral("'?") + kCrLf + kCrLf + kGoesToTrash,
                         kDeleteNoteTitle, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (const StoreResult<> deleted = state_.store.deleteDocument(selection_.currentDocumentId);
        deleted) {
        // Selecting the same node again reloads the list without the deleted row and clears the
        // preview.
        selectGroupNode(selection_.selectedNodeIndex);
    } else {
        qCWarning(lcOrganizer) << "document not deleted:" << deleted.error();
        warn(withReason(QStringLiteral("Se ha producido un error al eliminar '") + title +
                            QStringLiteral("'"),
                        deleted.error()),
             kDeleteNoteTitle);
    }
}

void Organizer::moveDocument() {
    if (readOnly()) return;
    const std::optional<qint32> target =
        MoveDialog::ask(views_.groupTree, selection_.currentGroupName, views_.dialogOwner);
    if (!target) return;
    if (const StoreResult<> moved =
            state_.store.moveDocument(selection_.currentDocumentId, *target);
        moved) {
        // Selecting the same node again reloads the list, so the moved document leaves a group's
        // list.
        selectGroupNode(selection_.selectedNodeIndex);
    } else {
        qCWarning(lcOrganizer) << "document not moved:" << moved.error();
        warn(withReason(QStringLiteral("Se ha producido un error al mover el documento."),
                        moved.error()),
             QStringLiteral("Move Note"));
    }
}

void Organizer::renameGroup() {
    if (readOnly()) return;
    const std::optional<QString> name =
        GroupNameDialog::ask(GroupNameDialog::Purpose::Rename, selection_.currentGroupName,
                             prompts_, views_.dialogOwner);
    GroupTree* tree = views_.groupTree;
    QTreeWidgetItem* selected = tree ? tree->currentItem() : nullptr;
    const QString selectedText = selected ? selected->text(0) : QString();
    // Cancel, an empty name, or a name sameGroupName matches with the node's current text changes
    // nothing.
    if (!name || name->isEmpty() || rules::sameGroupName(*name, selectedText)) return;
    // groupNameExists would also match the group itself, but that case has already returned above.
    if (groupNameExists(*name)) {
        warn(duplicateGroupText(*name), QStringLiteral("Añadir Grupo"));
    } else if (const StoreResult<> renamed =
                   state_.store.renameGroup(selection_.currentGroupId, *name);
               renamed) {
        // The node's text is updated in place rather than by reloading the tree, so the selected
        // node and its index stay as they are.
        if (QTreeWidgetItem* node = tree ? tree->node(selection_.selectedNodeIndex) : nullptr)
            node->setText(0, *name);
        selection_.currentGroupName = *name;
        if (views_.groupCaption) {
            views_.groupCaption->setText(*name);
            views_.groupCaption->adjustSize();
        }
    } else {
        qCWarning(lcOrganizer) << "group not renamed:" << renamed.error();
        warn(withReason(QStringLiteral("Se ha producido un error al renombrar '") + selectedText +
                            QStringLiteral("'"),
                        renamed.error()),
             kRenameTitle);
    }
}

void Organizer::searchDocuments() {
    const std::optional<SearchRequest> asked =
        SearchDialog::ask(views_.dialogOwner, state_.settings.searchContent == 1);
    if (!asked) return;
    // The check box is remembered as it was when searching.
    const qint16 remembered = asked->inContent ? 1 : 0;
    if (state_.settings.searchContent != remembered) {
        state_.settings.searchContent = remembered;
        saveSetting(QStringLiteral("SearchContent"), QString::number(remembered));
    }
    showSearchResults(asked->text, asked->inContent);
}

// ---- For the window and its file commands -------------------------------------------------------

void Organizer::clear() {
    // The search is stopped first so no worker rows arrive after the list is cleared.
    // selectionChanged lets command states refresh to match no selection.
    stopContentSearch();
    if (views_.groupTree) views_.groupTree->clear();
    if (views_.documentList) views_.documentList->model()->clear();
    if (views_.groupCaption) views_.groupCaption->clear();
    if (views_.itemCountLabel) views_.itemCountLabel->clear();
    if (views_.preview) views_.preview->clear();
    selection_.node = SelectedNode::None;
    selection_.documentSelected = false;
    emit selectionChanged();
}

int Organizer::treeNodeCount() const {
    const GroupTree* tree = views_.groupTree;
    if (!tree) return 0;
    const QTreeWidgetItem* root = tree->root();
    const int last = root ? root->childCount() - 1 : -1;
    // The trash is skipped only when it is the last child. For example, a root, two groups and the
    // trash make four nodes, which counts as 3.
    const bool trashShown = last >= 0 && GroupTree::key(root->child(last)) == GroupTree::kTrashKey;
    return tree->nodeCount() - (trashShown ? 1 : 0);
}

int Organizer::listRowCount() const {
    return views_.documentList ? views_.documentList->count() : 0;
}

}  // namespace folia
