#include "organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>

#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/search_dialog.h"
#include "organizer/move_dialog.h"
#include "organizer/group_name_dialog.h"
#include "organizer/group_tree.h"
#include "organizer/preview.h"
#include "settings/app_settings.h"
#include "settings/paths.h"
#include "settings/bgr_color.h"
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

const QString kCannotReadDocument = QStringLiteral("No se pudo leer el documento.");

// A message with the store's reason on the line after it.
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + kCrLf + reason;
}

QString duplicateGroupText(const QString& name) {
    return QStringLiteral("El grupo '") + name + QStringLiteral("' ") +
           QStringLiteral("ya existe en la lista.") + kCrLf +
           QStringLiteral("Favor de intentar otro nombre.");
}
}  // namespace

Organizer::Organizer(SharedState& state, Prompts& prompts, CommandSurface& surface,
                     const OrganizerWidgets& widgets, SelectionState& selection, QObject* parent)
    : QObject(parent),
      state_(state),
      prompts_(prompts),
      surface_(surface),
      w_(widgets),
      sel_(selection) {
    // The toolbar: every button runs its command through ClickToolbarButton.
    for (int i = 1; i <= 10; ++i) {
        QAction* button = surface_.toolbarButton(i);
        if (button && !button->isSeparator())
            connect(button, &QAction::triggered, this, [this, i] { ClickToolbarButton(i); });
    }
    // Menu entries that reach the same commands.
    connectEntry("mnuNewNote3", [this] { ClickToolbarButton(8); });
    connectEntry("mnuNewGroup", [this] { ClickToolbarButton(5); });
    connectEntry("mnuRename", [this] { mnuRename_Click(); });
    connectEntry("mnuDelete", [this] { ClickToolbarButton(6); });
    connectEntry("mnuEditNote", [this] { ClickToolbarButton(9); });
    connectEntry("mnuNewNote", [this] { ClickToolbarButton(8); });
    connectEntry("mnuDel", [this] { ClickToolbarButton(10); });
    connectEntry("mnuMove", [this] { mnuMove_Click(); });
    connectEntry("buscardoc", [this] { buscardoc_Click(); });
    connectEntry("mnuEdit1", [this] { ClickToolbarButton(9); });
    connectEntry("mnuNewNote1", [this] { ClickToolbarButton(8); });
    connectEntry("mnuDelete2", [this] { ClickToolbarButton(10); });
    connectEntry("mnuMove1", [this] { mnuMove_Click(); });
    connectEntry("mnuNew1", [this] { ClickToolbarButton(5); });
    connectEntry("mnuRename1", [this] { mnuRename_Click(); });
    connectEntry("mnuDelete1", [this] { ClickToolbarButton(6); });
    connectEntry("mnuReport", [this] { mnuReport_Click(); });
    connectEntry("mnuIcons", [this] { mnuIcons_Click(); });

    if (w_.tv1) {
        connect(w_.tv1, &GroupTree::mouseDown, this, [this](int b) { sel_.TreeMouseButton = b; });
        connect(w_.tv1, &GroupTree::nodeClick, this, &Organizer::NodeClick);
        connect(w_.tv1, &GroupTree::dblClick, this, &Organizer::treeDblClick);
        connect(w_.tv1, &GroupTree::keyDown, this, &Organizer::treeKeyDown);
    }
    if (w_.LstV) {
        connect(w_.LstV, &DocumentList::mouseDown, this,
                [this](int b) { sel_.ListMouseButton = b; });
        connect(w_.LstV, &DocumentList::itemClick, this, &Organizer::ItemClick);
        connect(w_.LstV, &DocumentList::contextRequested, this, &Organizer::listContextMenu);
        connect(w_.LstV, &DocumentList::dblClick, this, &Organizer::listDblClick);
        connect(w_.LstV, &DocumentList::keyDown, this, &Organizer::listKeyDown);
        connect(w_.LstV, &DocumentList::columnClick, this, [this](int c) { ColumnClick(c + 1); });
    }
}

void Organizer::connectEntry(const char* name, std::function<void()> run) {
    if (QAction* a = surface_.menuEntry(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
}

// ---- Enabling ---------------------------------------------------------------------------------

void Organizer::enable(const char* name, bool on) {
    setCommandEnabled(QString::fromLatin1(name), on);
}

bool Organizer::isEnabled(const char* name) const {
    const QString n = QString::fromLatin1(name);
    if (QAction* a = surface_.toolbarButton(n)) return a->isEnabled();
    if (QAction* a = surface_.menuEntry(n)) return a->isEnabled();
    return false;
}

void Organizer::setCommandEnabled(const QString& name, bool enabled) {
    if (QAction* a = surface_.toolbarButton(name))
        a->setEnabled(enabled);
    else if (QAction* e = surface_.menuEntry(name))
        e->setEnabled(enabled);
}

void Organizer::applyGroupSelected() {
    for (const char* n : {"ADD_GROUP", "DELETE_GROUP", "ADD_NOTE", "mnuRename1", "mnuDelete1",
                          "mnuNewNote1", "mnuMove"})
        enable(n, true);
    for (const char* n : {"EDIT_NOTE", "DEL_NOTE", "mnuEdit1", "mnuDelete2", "mnuMove1"})
        enable(n, false);
}

void Organizer::applyRootSelected() {
    for (const char* n :
         {"DELETE_GROUP", "ADD_NOTE", "EDIT_NOTE", "DEL_NOTE", "mnuRename1", "mnuDelete1",
          "mnuNewNote1", "mnuEdit1", "mnuDelete2", "mnuMove1", "mnuMove"})
        enable(n, false);
}

void Organizer::applyRowSelected() {
    for (const char* n : {"EDIT_NOTE", "DEL_NOTE", "mnuEdit1", "mnuDelete2", "mnuMove1"})
        enable(n, true);
}

void Organizer::warn(const QString& text, const QString& title) {
    prompts_.message(text, title, MsgIcon::Exclamation, MsgButtons::Ok);
}

// ---- Group tree
// ----------------------------------------------------------------------------------

QIcon Organizer::nodeIcon(int image) const {
    if (image >= 1 && image <= treeImages_.size()) return treeImages_[image - 1];
    const QStyle* style = w_.tv1 ? w_.tv1->style() : QApplication::style();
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

void Organizer::LoadGroups(GroupTree* tree) {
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
        item->setData(0, GroupTree::KeyRole, QStringLiteral("k") + QString::number(g.id));
        item->setIcon(0, folder);
        children << item;
    }
    root->addChildren(children);
    if (nodeColor_) {
        const QBrush brush(colorFromBgr(*nodeColor_));
        root->setForeground(0, brush);
        for (QTreeWidgetItem* c : children) c->setForeground(0, brush);
    }
    root->setExpanded(true);
    if (!groups && state_.store.isOpen())
        warn(withReason(QStringLiteral("No se han podido leer los grupos de la Base de Datos."),
                        groups.error()),
             QStringLiteral("Error"));
}

void Organizer::SelectGroupNode(int index) {
    GroupTree* tree = w_.tv1;
    if (!tree) return;
    if (QTreeWidgetItem* node = tree->node(index)) {
        if (QTreeWidgetItem* root = tree->root()) root->setExpanded(true);
        tree->setCurrentItem(node);
        tree->scrollToItem(node);
        NodeClick(node);
    } else {
        clearPreview();
    }
    tree->setFocus();
}

bool Organizer::GroupNameExists(const QString& name) const {
    const QTreeWidgetItem* root = w_.tv1 ? w_.tv1->root() : nullptr;
    if (!root) return false;
    for (int i = 0; i < root->childCount(); ++i)
        if (rules::sameGroupName(root->child(i)->text(0), name)) return true;
    return false;
}

void Organizer::SetNodeColor(qint32 color) {
    nodeColor_ = color;
    if (!w_.tv1) return;
    const QBrush brush(colorFromBgr(color));
    for (QTreeWidgetItemIterator it(w_.tv1); *it; ++it) (*it)->setForeground(0, brush);
}

void Organizer::clearPreview() {
    if (w_.txtNote) w_.txtNote->clear();
    if (w_.lblNoteTitle) w_.lblNoteTitle->clear();
    if (w_.imgInfo) w_.imgInfo->hide();
}

void Organizer::NodeClick(QTreeWidgetItem* node) {
    if (!node || !w_.tv1) return;
    clearPreview();
    if (w_.lblGroup) {
        w_.lblGroup->setText(node->text(0));
        w_.lblGroup->adjustSize();
    }
    enable("EDIT_NOTE", false);
    enable("DEL_NOTE", false);
    sel_.SelectedNodeIndex = w_.tv1->indexOf(node);
    const QString key = GroupTree::key(node);
    if (key != GroupTree::kRootKey) {
        sel_.CurrentGroupName = node->text(0);
        applyGroupSelected();
        sel_.CurrentGroupID = GroupTree::groupId(key);
        LoadDocuments(w_.LstV, sel_.CurrentGroupID);
        if (sel_.TreeMouseButton == 2) {
            // The command chosen here runs before the menu closes; it may reload the tree and
            // select a node again, which is then a selection of its own and shows no menu.
            sel_.TreeMouseButton = 1;
            if (QMenu* m = surface_.menu(QStringLiteral("mnuGroup"))) m->exec(QCursor::pos());
        }
    } else {
        LoadDocuments(w_.LstV, -1);
        applyRootSelected();
    }
    sel_.TreeMouseButton = 1;
    if (w_.LstV) ShowDocumentCount(w_.lblItems, w_.LstV->count());
}

void Organizer::treeKeyDown(int key) {
    QTreeWidgetItem* node = w_.tv1 ? w_.tv1->currentItem() : nullptr;
    if (!node || GroupTree::key(node) == GroupTree::kRootKey) return;
    if (key == Qt::Key_Delete)
        ClickToolbarButton(6);
    else if (key == Qt::Key_F2 && isEnabled("mnuRename1"))
        mnuRename_Click();
}

void Organizer::treeDblClick() {
    QTreeWidgetItem* node = w_.tv1 ? w_.tv1->currentItem() : nullptr;
    if (node && GroupTree::key(node) != GroupTree::kRootKey && sel_.TreeMouseButton == 1 &&
        isEnabled("mnuRename1"))
        mnuRename_Click();
}

// ---- Document list ------------------------------------------------------------------------------

void Organizer::LoadDocuments(DocumentList* list, qint32 groupID) {
    if (!list) return;
    // Rows come in the store's order; a previous sort does not carry over (the arrow stays).
    list->model()->clear();
    StoreResult<QList<NoteRecord>> rows = state_.store.documents(groupID);
    const bool ok = rows.ok();
    const QString why = rows.error();
    list->model()->setRecords(std::move(rows).value());
    if (list == w_.LstV) ShowDocumentCount(w_.lblItems, list->count());
    if (!ok && state_.store.isOpen())
        warn(withReason(QStringLiteral("No se han podido leer los documentos de la Base de Datos."),
                        why),
             QStringLiteral("Error"));
}

void Organizer::SetSortIndicator(DocumentList* list, int column, int order, bool show) {
    if (list) list->header()->setIndicator(column, order, show);
}

void Organizer::ColumnClick(int column) {
    DocumentList* list = w_.LstV;
    if (!list) return;
    sel_.SortDescending = !sel_.SortDescending;
    const int order = sel_.SortDescending ? 1 : 0;
    const int sortColumn = column - 1;
    list->model()->sort(sortColumn, sel_.SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    for (int i = 0; i < DocumentModel::kColumns; ++i) {
        if (i == sortColumn)
            SetSortIndicator(list, i, order, true);
        else
            SetSortIndicator(list, i, 0, false);
    }
}

void Organizer::SelectDocumentItem(int index) {
    DocumentList* list = w_.LstV;
    if (!list) return;
    const int row = index - 1;
    if (row >= 0 && row < list->count()) {
        list->selectRow(row);
        ItemClick(row);
    }
    list->setFocus();
}

void Organizer::ItemClick(int row) {
    DocumentList* list = w_.LstV;
    if (!list || row < 0 || row >= list->count()) return;
    const DocumentModel::Row& r = list->model()->row(row);
    sel_.SelectedItemIndex = row + 1;
    sel_.CurrentDocumentID = r.id;
    DocumentValues& doc = state_.CurrentDocument;
    doc.title = r.title;
    doc.created = r.added;
    doc.updated = r.updated;
    doc.priority = r.priority;
    doc.color = r.color;
    doc.icon = r.icon;
    // A body that cannot be read (a busy file, a damaged page) is said so, never shown empty.
    const StoreResult<QString> body = state_.store.documentBody(r.id);
    doc.body = body.value();
    bodyReadError_ = body.error();
    if (body)
        ShowDocumentBody(w_.txtNote, doc.body);
    else if (w_.txtNote)
        w_.txtNote->setPlainText(kCannotReadDocument + u'\n' + bodyReadError_);
    if (w_.lblNoteTitle) {
        w_.lblNoteTitle->setText(QStringLiteral(" Información de ") + doc.title);
        w_.lblNoteTitle->adjustSize();
    }
    if (w_.imgInfo) w_.imgInfo->show();
    applyRowSelected();
}

void Organizer::listKeyDown(int key) {
    if (key == Qt::Key_Delete) {
        if (isEnabled("DEL_NOTE")) ClickToolbarButton(10);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        if (isEnabled("EDIT_NOTE")) ClickToolbarButton(9);
    }
}

void Organizer::listDblClick() {
    if (sel_.ListMouseButton == 1 && w_.LstV && w_.LstV->count() > 0) ClickToolbarButton(9);
}

void Organizer::listContextMenu(QPoint globalPos) {
    if (!w_.tv1 || w_.tv1->nodeCount() <= 1 || !w_.LstV) return;
    const bool rows = w_.LstV->count() > 0;
    for (const char* n : {"mnuEditNote", "mnuDel", "mnuMove"}) enable(n, rows);
    if (QMenu* m = surface_.menu(QStringLiteral("mnuNote"))) m->exec(globalPos);
}

void Organizer::SetListLayout(int value) {
    if (w_.LstV) w_.LstV->setListLayout(value);
}

void Organizer::mnuReport_Click() {
    SetListLayout(DocumentList::ReportLayout);
    saveSetting(QStringLiteral("ListView"), QStringLiteral("3"));
}

void Organizer::mnuIcons_Click() {
    SetListLayout(DocumentList::IconLayout);
    saveSetting(QStringLiteral("ListView"), QStringLiteral("0"));
}

void Organizer::setDocumentIcons(const QList<QIcon>& icons) {
    if (w_.LstV) w_.LstV->model()->setIcons(icons);
}

// ---- Commands -----------------------------------------------------------------------------------

void Organizer::ClickToolbarButton(int index) {
    QAction* button = surface_.toolbarButton(index);
    if (!button || button->isSeparator()) return;
    const QString key = button->objectName();
    if (key == QLatin1String("NEW") || key == QLatin1String("OPEN") ||
        key == QLatin1String("BACKUP"))
        emit fileCommand(key);
    else if (key == QLatin1String("ADD_GROUP"))
        addGroup();
    else if (key == QLatin1String("DELETE_GROUP"))
        deleteGroup();
    else if (key == QLatin1String("ADD_NOTE"))
        addNote();
    else if (key == QLatin1String("EDIT_NOTE"))
        editNote();
    else if (key == QLatin1String("DEL_NOTE"))
        deleteNote();
    state_.DialogResult = 2;
}

void Organizer::addGroup() {
    state_.AddingGroup = true;
    state_.DialogResult = 2;
    {
        GroupNameDialog dialog(state_, prompts_, sel_.CurrentGroupName, w_.window);
        dialog.exec();
    }
    const QString name = state_.EnteredGroupName;
    if (state_.DialogResult == 1 && !name.isEmpty()) {
        if (GroupNameExists(name)) {
            warn(duplicateGroupText(name), kNewGroupTitle);
        } else if (const StoreResult<qint32> added = state_.store.addGroup(name); added) {
            const int before = sel_.SelectedNodeIndex;
            LoadGroups(w_.tv1);
            const int nodes = treeNodeCount();
            if (nodes == 2)
                SelectGroupNode(2);
            else if (before == 1)
                SelectGroupNode(nodes);
            else
                SelectGroupNode(before);
        } else {
            warn(withReason(QStringLiteral("Se ha producido un error al añadir el nuevo grupo '") +
                                name + QStringLiteral("'"),
                            added.error()),
                 kNewGroupTitle);
        }
    }
    state_.AddingGroup = false;
    state_.DialogResult = 2;
}

void Organizer::deleteGroup() {
    const QString text =
        QStringLiteral("Aviso: Está a punto de eliminar el grupo '") + sel_.CurrentGroupName +
        QStringLiteral("'") + kCrLf + kCrLf +
        QStringLiteral("Si elimina este grupo, también se eliminarán los documentos.") + kCrLf +
        kCrLf + QStringLiteral("¿Está seguro?");
    if (prompts_.message(text, kDeleteGroupTitle, MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    if (const StoreResult<> deleted = state_.store.deleteGroup(sel_.CurrentGroupID); deleted) {
        LoadGroups(w_.tv1);
        SelectGroupNode(treeNodeCount() < 2 ? 1 : 2);
    } else {
        warn(withReason(QStringLiteral("Se ha producido un error al borrar el grupo '") +
                            sel_.CurrentGroupName + QStringLiteral("'"),
                        deleted.error()),
             kDeleteGroupTitle);
    }
}

void Organizer::addNote() {
    const std::optional<DocumentValues> written =
        editor_ ? editor_(w_.window, std::nullopt) : std::nullopt;
    if (!written) return;
    if (const StoreResult<qint32> added = state_.store.addDocument(sel_.CurrentGroupID, *written);
        added) {
        LoadDocuments(w_.LstV, sel_.CurrentGroupID);
        SelectDocumentItem(listRowCount());
    } else {
        warn(withReason(QStringLiteral("Se ha producido un error al añadir el documento."),
                        added.error()),
             kNewNoteTitle);
    }
}

void Organizer::editNote() {
    // The editor never opens on a body that could not be read: its OK would store the empty
    // text over the real one. The body is asked for once more before the refusal.
    if (!bodyReadError_.isEmpty()) {
        const StoreResult<QString> body = state_.store.documentBody(sel_.CurrentDocumentID);
        if (!body) {
            warn(withReason(kCannotReadDocument, body.error()), kEditNoteTitle);
            return;
        }
        bodyReadError_.clear();
        state_.CurrentDocument.body = *body;
        ShowDocumentBody(w_.txtNote, *body);
    }
    const std::optional<DocumentValues> written =
        editor_ ? editor_(w_.window, state_.CurrentDocument) : std::nullopt;
    if (!written) return;
    if (const StoreResult<> updated = state_.store.updateDocument(sel_.CurrentDocumentID, *written);
        updated) {
        LoadDocuments(w_.LstV, sel_.CurrentGroupID);
        if (w_.tv1 && w_.tv1->indexOf(w_.tv1->currentItem()) == 1) SelectGroupNode(1);
        SelectDocumentItem(sel_.SelectedItemIndex);
    } else {
        warn(withReason(QStringLiteral("Se ha producido un error al editar el documento."),
                        updated.error()),
             kEditNoteTitle);
    }
}

void Organizer::deleteNote() {
    const int row = w_.LstV ? w_.LstV->selectedRow() : -1;
    if (row < 0) return;
    const QString title = w_.LstV->model()->row(row).title;
    if (prompts_.message(
            QStringLiteral("¿Está seguro que desea eliminar '") + title + QStringLiteral("'?"),
            kDeleteNoteTitle, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (const StoreResult<> deleted = state_.store.deleteDocument(sel_.CurrentDocumentID); deleted)
        SelectGroupNode(sel_.SelectedNodeIndex);
    else
        warn(withReason(QStringLiteral("Se ha producido un error al eliminar '") + title +
                            QStringLiteral("'"),
                        deleted.error()),
             kDeleteNoteTitle);
}

void Organizer::mnuMove_Click() {
    state_.DialogResult = 2;
    {
        MoveDialog dialog(state_, w_.tv1, sel_.CurrentGroupName, w_.window);
        dialog.exec();
    }
    if (state_.DialogResult == 1) {
        if (const StoreResult<> moved =
                state_.store.moveDocument(sel_.CurrentDocumentID, state_.MoveTargetGroupID);
            moved)
            SelectGroupNode(sel_.SelectedNodeIndex);
        else
            warn(withReason(QStringLiteral("Se ha producido un error al mover el documento."),
                            moved.error()),
                 QStringLiteral("Move Note"));
    }
    state_.DialogResult = 2;
}

void Organizer::mnuRename_Click() {
    state_.AddingGroup = false;
    state_.DialogResult = 2;
    {
        GroupNameDialog dialog(state_, prompts_, sel_.CurrentGroupName, w_.window);
        dialog.exec();
    }
    const QString name = state_.EnteredGroupName;
    QTreeWidgetItem* selected = w_.tv1 ? w_.tv1->currentItem() : nullptr;
    const QString selectedText = selected ? selected->text(0) : QString();
    if (state_.DialogResult == 1 && !name.isEmpty() && !rules::sameGroupName(name, selectedText)) {
        if (GroupNameExists(name)) {
            warn(duplicateGroupText(name), QStringLiteral("Añadir Grupo"));
        } else if (const StoreResult<> renamed =
                       state_.store.renameGroup(sel_.CurrentGroupID, name);
                   renamed) {
            if (QTreeWidgetItem* node = w_.tv1 ? w_.tv1->node(sel_.SelectedNodeIndex) : nullptr)
                node->setText(0, name);
            sel_.CurrentGroupName = name;
            if (w_.lblGroup) {
                w_.lblGroup->setText(name);
                w_.lblGroup->adjustSize();
            }
        } else {
            warn(withReason(QStringLiteral("Se ha producido un error al renombrar '") +
                                selectedText + QStringLiteral("'"),
                            renamed.error()),
                 kRenameTitle);
        }
    }
    state_.DialogResult = 2;
}

void Organizer::buscardoc_Click() {
    SearchDialog dialog(state_.store, prompts_, w_.LstV, w_.lblItems, w_.window);
    dialog.exec();
}

// ---- For the file commands ----------------------------------------------------------------------

void Organizer::clearOrganizer() {
    if (w_.tv1) w_.tv1->clear();
    if (w_.LstV) w_.LstV->model()->clear();
    if (w_.lblGroup) w_.lblGroup->clear();
    if (w_.lblItems) w_.lblItems->clear();
    if (w_.txtNote) w_.txtNote->clear();
}

int Organizer::treeNodeCount() const {
    return w_.tv1 ? w_.tv1->nodeCount() : 0;
}

int Organizer::listRowCount() const {
    return w_.LstV ? w_.LstV->count() : 0;
}

}  // namespace folia
