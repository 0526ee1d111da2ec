/*
 * Drives the organizer through the Panes fixture with Qt Test. Each test builds a small database
 * file in the test object's temporary directory, opens it with Panes::start, then acts through
 * clicks, keys or the organizer's slots and checks the widgets, the store and what ScriptedPrompts
 * recorded. Modal dialogs are answered by whenModal callbacks set up before the command that opens
 * them. Message boxes take answers from prompts.messageAnswers and, with none queued, fall to
 * their default button. init empties the settings store before each test, so a remembered search
 * choice never carries over. The last tests check the small dialogs alone and PaneLayout's
 * arithmetic with no window.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolBar>

#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "organizer/group_name_dialog.h"
#include "organizer/move_dialog.h"
#include "organizer/pane_layout.h"
#include "organizer/preview.h"
#include "organizer/search_dialog.h"
#include "organizer_fixture.h"
#include "settings/bgr_color.h"
#include "store/document_rules.h"
#include "store/document_store_testing.h"

using namespace folia;
using namespace folia::test;

namespace {

// The line break inside every multi-line prompt text compared below: the organizer's message boxes
// join their lines with CR LF, not a lone LF.
const QString kCrLf = QStringLiteral("\r\n");

// Group names in the store's own order, so a test can check that the tree and the file agree after
// a command.
QStringList groupNamesInStore(DocumentStore& db) {
    QStringList out;
    for (const GroupRecord& g : db.groups().value()) out << g.name;
    return out;
}

// Types a name into the group name dialog and presses OK.
DialogWatch answerRename(const QString& name, QString* caption = nullptr,
                                   QString* shown = nullptr) {
    // The callback runs later, when the organizer opens the dialog, so it captures by value: the
    // name is copied, while caption and shown must point at strings that outlive the command.
    // Either pointer may be null to skip recording it.
    return whenModal<GroupNameDialog>([=](GroupNameDialog* d) {
        if (caption) *caption = d->windowTitle();
        if (shown) *shown = d->nameEdit()->text();
        d->nameEdit()->setText(name);
        // OK after setText goes through the dialog's own acceptance, trimming and empty-name check
        // included, as a user's OK would.
        d->okButton()->click();
    });
}

// Records the group name dialog's caption and text, then closes it with its close box.
DialogWatch closeRename(QString* caption, QString* shown) {
    // Both pointers are written without a check, so callers must pass real strings.
    return whenModal<GroupNameDialog>([=](GroupNameDialog* d) {
        *caption = d->windowTitle();
        *shown = d->nameEdit()->text();
        // close() leaves by the close box rather than Cancel; the caller then checks that the
        // stored name is unchanged.
        d->close();
    });
}

}  // namespace

// Each slot is a test function; a slot ending in _data fills the rows for the slot of the same
// name without the suffix, and Qt Test runs that slot once per row.
class OrganizerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function.
    void init();

    // Group tree and enabling
    void enablingAfterSelection_data();
    void enablingAfterSelection();
    void fileWithoutGroups();
    void groupsInStoreOrderWithKeys();
    void groupNameExists_data();
    void groupNameExists();
    void selectGroupNodeOutOfRange();
    void nodeColourSurvivesReload();

    // Group commands
    void addGroupSelects_data();
    void addGroupSelects();
    void duplicateNameRefused_data();
    void duplicateNameRefused();
    void renameKeepsTreeAndCaseOnlyIsIgnored();
    void deleteGroupReselects_data();
    void deleteGroupReselects();

    // Document list, preview and document commands
    void rowsColoursAndPreview();
    void priorityColours_data();
    void priorityColours();
    void sortByTextAndArrow();
    void sortTextIgnoresCaseAndAccents();
    void sortArrowImages();
    void deleteDocument();
    void trashNodeRestoresAndEmpties();
    void deleteInTheTrashErasesForGood();
    void deleteQuestionsNameTheTrash_data();
    void deleteQuestionsNameTheTrash();
    void menuKeysOpenTheMenus_data();
    void menuKeysOpenTheMenus();
    void readOnlyFileOffersNoChange();
    void longFileNameStaysWholeInTheTree();
    void moveDocument();
    void moveFailureIsReported();
    void addAndEditThroughEditor();
    void storeRefusalsTellTheReason_data();
    void storeRefusalsTellTheReason();
    void unreadableBodyIsReportedAndNotEdited();
    void listKeysAndDoubleClick();
    void rightClicksAskForTheirMenus();

    // Search
    void search_data();
    void search();
    void searchResultsWorkLikeRows();
    void contentSearchMarksEveryMatch();
    void searchTabOrderFollowsThePlaces();
    void contentSearchShowsBestRowsThenTheRest();

    // Small dialogs
    void renameDialog();
    void renameShowsLongNameWhole();
    void moveDialogLists();

    // Layout
    void layoutNumbers_data();
    void layoutNumbers();
    void smallClientKeepsSizes();

private:
    // Makes a database file with the given groups and documents under dir_; an empty result means
    // the file could not be made, as the callers that check it assume.
    QString db(const QString& name, const QStringList& groups, const QList<Doc>& docs = {}) {
        return makeDatabase(dir_.filePath(name), groups, docs);
    }
    // The usual file: Notas with two documents, Viajes with one, Vacío with none.
    QString usual();

    // Lives as long as the test object, so every file made during the run stays until the end;
    // names must differ wherever a test needs a fresh file.
    QTemporaryDir dir_;
    // Bumped before use by usual() and addGroupSelects, so the first usual file is usual1.qbx and
    // each later call gets a new name.
    int files_ = 0;
};

// Clearing and then syncing the settings store gives every test the default settings;
// contentSearchMarksEveryMatch relies on the content box starting unchecked.
void OrganizerTest::init() {
    auto store = openSettingsStore();
    store->clear();
    store->sync();
}

// A new file on every call, since many tests change it. Agenda is the one document with its own
// date, priority Alta and colour, so the colour and sort checks lean on it.
QString OrganizerTest::usual() {
    return db(QStringLiteral("usual%1.qbx").arg(++files_),
              {QStringLiteral("Notas"), QStringLiteral("Viajes"), QStringLiteral("Vacío")},
              {{QStringLiteral("Notas"), QStringLiteral("Compra")},
               {QStringLiteral("Viajes"), QStringLiteral("Roma")},
               {QStringLiteral("Notas"), QStringLiteral("Agenda"),
                QStringLiteral("02/01/2027 09:00"), QStringLiteral("Alta"), 0xFF0000}});
}

// ---- Group tree and enabling -------------------------------------------------------------------

// The command names of CommandStates, for the rows below.
static QStringList enabledCommands(const CommandStates& c) {
    // The array fixes the order of the names, so each expected list must follow it: file commands,
    // then group, document and trash commands.
    QStringList on;
    const std::pair<const char*, bool> all[] = {
        {"fileUsable", c.fileUsable},     {"fileWritable", c.fileWritable},
        {"newGroup", c.newGroup},         {"renameGroup", c.renameGroup},
        {"deleteGroup", c.deleteGroup},   {"newDocument", c.newDocument},
        {"editDocument", c.editDocument}, {"deleteDocument", c.deleteDocument},
        {"moveDocument", c.moveDocument}, {"restoreFromTrash", c.restoreFromTrash},
        {"emptyTrash", c.emptyTrash}};
    // Only enabled commands are listed, so a comparison fails both on a command that is on too
    // many and on one that is missing.
    for (const auto& [name, enabled] : all)
        if (enabled) on << QString::fromLatin1(name);
    return on;
}

// The expected sets are concatenations of the three lists below; each row name says which set must
// stay off.
void OrganizerTest::enablingAfterSelection_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("on");
    const QStringList file{"fileUsable", "fileWritable", "newGroup"};
    const QStringList group{"renameGroup", "deleteGroup", "newDocument"};
    const QStringList document{"editDocument", "deleteDocument", "moveDocument"};
    QTest::newRow("group node: no document command before a row") << "group" << file + group;
    QTest::newRow("root: no group command") << "root" << file;
    // "row" clicks node 2, Notas, then its second row; "group" clicks node 3, Viajes.
    QTest::newRow("row in a group") << "row" << file + group + document;
    // A row under the root: the document commands come on, the group commands stay off.
    QTest::newRow("row under the root: no group command") << "root row" << file + document;
    // The row steps run first, then Viajes is clicked: selecting a group must switch the document
    // commands off again although a document was current.
    QTest::newRow("group after a row: the document commands go off")
        << "row, group" << file + group;
}

// Steps are split on ", " and run in order, through real clicks, so the organizer sees the events
// the window would.
void OrganizerTest::enablingAfterSelection() {
    QFETCH(QString, action);
    QFETCH(QStringList, on);
    Panes win;
    QVERIFY(win.start(usual()));
    // Connected after start, so only the clicks of the steps are counted.
    int changes = 0;
    connect(win.organizer.get(), &Organizer::selectionChanged, [&] { ++changes; });
    for (const QString& step : action.split(QStringLiteral(", "))) {
        if (step == QLatin1String("group")) win.clickNode(3);
        if (step == QLatin1String("root")) win.clickNode(1);
        if (step == QLatin1String("row")) {
            win.clickNode(2);
            win.clickRow(1);
        }
        if (step == QLatin1String("root row")) {
            win.clickNode(1);
            win.clickRow(0);
        }
    }
    QCOMPARE(enabledCommands(win.can()), on);
    // The window hears of every change, so that its actions follow.
    QVERIFY(changes >= 1);
    // The status count follows the list.
    QCOMPARE(win.views.itemCountLabel->text(),
             QString::number(win.list()->count()) + " Documento(s)");
}

// A file with no group: the tree holds only the root, which start selects because treeNodeCount()
// is 1.
void OrganizerTest::fileWithoutGroups() {
    const QString path = db(QStringLiteral("vacía.qbx"), {});
    Panes win;
    QVERIFY(win.start(path));
    QCOMPARE(win.nodes(), QStringList{"vacía.qbx"});
    QCOMPARE(win.selectedNode(), QStringLiteral("vacía.qbx"));
    QCOMPARE(win.views.groupCaption->text(), QStringLiteral("vacía.qbx"));
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("0 Documento(s)"));
    // Only the file commands and newGroup are on: there is no group to rename or delete and no
    // document to edit.
    QCOMPARE(enabledCommands(win.can()), (QStringList{"fileUsable", "fileWritable", "newGroup"}));

    // Delete, F2, double-click and a right click on the root do nothing at all.
    int menus = 0;
    // Both menu signals are counted, and after the input the prompts and the active modal widget
    // are checked too, so any reaction to the keys, the double click or the right click on the
    // root would show.
    connect(win.organizer.get(), &Organizer::groupMenuRequested, [&] { ++menus; });
    connect(win.organizer.get(), &Organizer::documentMenuRequested, [&] { ++menus; });
    win.tree()->setFocus();
    QTest::keyClick(win.tree(), Qt::Key_Delete);
    QTest::keyClick(win.tree(), Qt::Key_F2);
    QTest::mouseDClick(win.tree()->viewport(), Qt::LeftButton, {},
                       win.tree()->visualItemRect(win.tree()->node(1)).center());
    win.clickNode(1, Qt::RightButton);
    // The short wait lets queued events run before the counts are read.
    QTest::qWait(30);
    QCOMPARE(menus, 0);
    QVERIFY(win.prompts.asked.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Groups made as b then a: the tree follows the store's order, not the alphabet.
void OrganizerTest::groupsInStoreOrderWithKeys() {
    const QString path = db(QStringLiteral("orden.qbx"), {"b", "a"});
    Panes win;
    QVERIFY(win.start(path));
    QCOMPARE(win.nodes(), (QStringList{"orden.qbx", "b", "a"}));
    DocumentStore& store = win.state.store;
    const QList<GroupRecord> groups = store.groups().value();
    // Node keys: M_TOP for the root, k followed by the store ID for a group; GroupTree::groupId
    // reads such a key back in moveFailureIsReported.
    QCOMPARE(GroupTree::key(win.tree()->node(1)), QStringLiteral("M_TOP"));
    QCOMPARE(GroupTree::key(win.tree()->node(2)), QStringLiteral("k%1").arg(groups[0].id));
    QCOMPARE(GroupTree::key(win.tree()->node(3)), QStringLiteral("k%1").arg(groups[1].id));
    // Start-up selected the first group.
    QCOMPARE(win.org().selection().currentGroupId, groups[0].id);
    QCOMPARE(win.org().selection().currentGroupName, QStringLiteral("b"));
    QCOMPARE(win.org().selection().selectedNodeIndex, 2);
    // Start-up leaves the keyboard focus in the tree.
    QVERIFY(win.tree()->hasFocus());
}

// All rows use one file, made by the first row. Existence ignores letter case, accented capitals
// included, yet needs the whole name, and the root's file name does not count as a group.
void OrganizerTest::groupNameExists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("other letter case") << "NOTAS" << true;
    QTest::newRow("same") << "Viajes" << true;
    QTest::newRow("accented letter in other case") << "VACÍO" << true;
    QTest::newRow("only the root bears it") << "existe.qbx" << false;
    QTest::newRow("a part of a name") << "Nota" << false;
}

void OrganizerTest::groupNameExists() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    // Made only once; the later rows reuse the file since none of them writes to it.
    const QString path = dir_.filePath(QStringLiteral("existe.qbx"));
    if (!QFile::exists(path))
        QVERIFY(!makeDatabase(path, {"Notas", "Viajes", "Vacío"}, {}).isEmpty());
    Panes win;
    QVERIFY(win.start(path));
    QCOMPARE(win.org().groupNameExists(name), exists);
}

// Node 7 lies beyond the usual tree's nodes.
void OrganizerTest::selectGroupNodeOutOfRange() {
    Panes win;
    QVERIFY(win.start(usual()));
    win.clickRow(0);
    // A clicked row shows text or the information image, so the emptiness checked later is a real
    // change.
    QVERIFY(!win.preview()->toPlainText().isEmpty() || win.views.infoImage->isVisible());
    win.preview()->setFocus();
    // Focus is on the preview before the call; afterwards Notas is the selected node, the preview
    // and document caption are empty and the tree has focus.
    win.org().selectGroupNode(7);
    QCOMPARE(win.selectedNode(), QStringLiteral("Notas"));
    QVERIFY(win.preview()->toPlainText().isEmpty());
    QVERIFY(win.views.documentCaption->text().isEmpty());
    QVERIFY(win.tree()->hasFocus());
}

// The colour is set before newGroup, so node 6, made by the add, must carry it along with the
// root, the three groups and the trash.
void OrganizerTest::nodeColourSurvivesReload() {
    Panes win;
    QVERIFY(win.start(usual()));
    win.org().setNodeColor(255);  // red as 0x00BBGGRR
    auto seen = answerRename(QStringLiteral("Nuevo"));
    win.org().newGroup();
    QVERIFY(seen.seen());
    QCOMPARE(win.tree()->nodeCount(), 6);  // with the trash
    // Every node's column 0 foreground is the set colour.
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(win.tree()->node(i)->foreground(0).color(), QColor(255, 0, 0));
}

// ---- Group commands
// ------------------------------------------------------------------------------

void OrganizerTest::addGroupSelects_data() {
    // selectBefore is a 1-based node index: 1 is the root, 3 in the second row is B. selectedAfter
    // is the node selected once Viajes is added.
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("selectBefore");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("root selected: the new group") << QStringList{"A", "B"} << 1 << "Viajes";
    QTest::newRow("second of three: stays") << QStringList{"A", "B", "C"} << 3 << "B";
    // An empty file: only the root exists, and the new group becomes the selection as from the
    // root in the first row.
    QTest::newRow("first group of the file") << QStringList{} << 1 << "Viajes";
}

void OrganizerTest::addGroupSelects() {
    QFETCH(QStringList, groups);
    QFETCH(int, selectBefore);
    QFETCH(QString, selectedAfter);
    // Each data row adds a group, so each gets its own file through the counter.
    const QString path = db(QStringLiteral("añadir%1.qbx").arg(++files_), groups);
    Panes win;
    QVERIFY(win.start(path));
    win.clickNode(selectBefore);
    QString caption, shown;
    auto seen = answerRename(QStringLiteral("Viajes"), &caption, &shown);
    win.org().newGroup();
    QVERIFY(seen.seen());
    // The new-group dialog opens empty with its own caption, while rename shows the current name.
    QCOMPARE(caption, QStringLiteral("Nuevo Grupo"));
    QVERIFY(shown.isEmpty());
    QCOMPARE(win.nodes().last(), QStringLiteral("Viajes"));
    // The new group goes at the end of both the tree and the store's list.
    QCOMPARE(groupNamesInStore(win.state.store), groups + QStringList{"Viajes"});
    QCOMPARE(win.selectedNode(), selectedAfter);
    // Only when the new, empty group was selected does the list empty; with B kept selected its
    // list is left as it was.
    if (selectedAfter == QLatin1String("Viajes")) QCOMPARE(win.list()->count(), 0);
}

// Both commands meet the same existence check; the message box titles they show are the ones given
// here.
void OrganizerTest::duplicateNameRefused_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("title");
    QTest::newRow("new group") << false << "Nuevo Grupo";
    QTest::newRow("rename") << true << "Añadir Grupo";
}

void OrganizerTest::duplicateNameRefused() {
    QFETCH(bool, rename);
    QFETCH(QString, title);
    Panes win;
    QVERIFY(win.start(usual()));
    // Vacío is selected so that the name typed belongs to another group, Viajes, written in lower
    // case.
    win.clickNode(4);  // Vacío
    auto seen = answerRename(QStringLiteral("viajes"));
    if (rename)
        win.org().renameGroup();
    else
        win.org().newGroup();
    QVERIFY(seen.seen());
    // Exactly one message, the refusal; the store and the tree keep their three groups.
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.prompts.asked[0].text,
             "El grupo 'viajes' ya existe en la lista." + kCrLf + "Favor de intentar otro nombre.");
    QCOMPARE(win.prompts.asked[0].title, title);
    QCOMPARE(win.prompts.asked[0].icon, MsgIcon::Exclamation);
    QCOMPARE(groupNamesInStore(win.state.store), (QStringList{"Notas", "Viajes", "Vacío"}));
    QCOMPARE(win.nodes().mid(1), (QStringList{"Notas", "Viajes", "Vacío"}));
}

void OrganizerTest::renameKeepsTreeAndCaseOnlyIsIgnored() {
    Panes win;
    QVERIFY(win.start(usual()));
    // A change of letter case alone is not applied, and nothing is said.
    auto same = answerRename(QStringLiteral("NOTAS"));
    // Renames Notas, the start-up selection; NOTAS differs only in case, so it is neither stored
    // nor reported.
    win.org().renameGroup();
    QVERIFY(same.seen());
    QVERIFY(win.prompts.asked.isEmpty());
    QCOMPARE(groupNamesInStore(win.state.store).first(), QStringLiteral("Notas"));

    // F2 in the tree renames; the node changes in place, the tree is not reloaded.
    QTreeWidgetItem* node = win.tree()->node(2);
    QString caption, shown;
    // Blanks around the name are trimmed before storing: the tree, the caption and the store all
    // show Trabajo.
    auto renamed = answerRename(QStringLiteral("  Trabajo "), &caption, &shown);
    win.tree()->setFocus();
    QTest::keyClick(win.tree(), Qt::Key_F2);
    QVERIFY(renamed.seen());
    QCOMPARE(caption, QStringLiteral("Renombrar Grupo"));
    QCOMPARE(shown, QStringLiteral("Notas"));
    QCOMPARE(win.tree()->node(2), node);
    QCOMPARE(node->text(0), QStringLiteral("Trabajo"));
    QCOMPARE(win.views.groupCaption->text(), QStringLiteral("Trabajo"));
    QCOMPARE(groupNamesInStore(win.state.store).first(), QStringLiteral("Trabajo"));

    // The next rename shows the new name; the delete question names it too.
    auto again = closeRename(&caption, &shown);
    // A double click on a group node opens the rename dialog too; closing it keeps Trabajo.
    QTest::mouseDClick(win.tree()->viewport(), Qt::LeftButton, {},
                       win.tree()->visualItemRect(node).center());
    QVERIFY(again.seen());
    QCOMPARE(shown, QStringLiteral("Trabajo"));
    QCOMPARE(groupNamesInStore(win.state.store).first(), QStringLiteral("Trabajo"));
    // No is queued, so the delete question is asked and the group kept.
    win.prompts.messageAnswers.enqueue(MsgResult::No);
    QTest::keyClick(win.tree(), Qt::Key_Delete);
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.prompts.asked[0].text,
             "Aviso: Está a punto de eliminar el grupo 'Trabajo'" + kCrLf + kCrLf +
                 "Si elimina este grupo, también se eliminarán los documentos." + kCrLf +
                 "Los documentos irán a la Papelera, desde donde pueden restaurarse con su "
                 "grupo." +
                 kCrLf + kCrLf + "¿Está seguro?");
    QCOMPARE(win.prompts.asked[0].title, QStringLiteral("Eliminar Grupo"));
    QCOMPARE(win.prompts.asked[0].buttons, MsgButtons::YesNo);
    // treeNodeCount is still 4, the root and three groups as at start, so No deleted nothing.
    QCOMPARE(win.org().treeNodeCount(), 4);
}

// The first row's file name must be known in the data, because after its only group goes the root,
// named after the file, is selected.
void OrganizerTest::deleteGroupReselects_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("deleteNode");
    QTest::addColumn<QStringList>("nodesAfter");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("the only group: the root")
        << QStringList{"Solo"} << 2 << QStringList{} << "borrar0.qbx";
    QTest::newRow("others exist: the first group")
        << QStringList{"A", "B", "C"} << 3 << QStringList{"A", "C"} << "A";
}

void OrganizerTest::deleteGroupReselects() {
    QFETCH(QStringList, groups);
    QFETCH(int, deleteNode);
    QFETCH(QStringList, nodesAfter);
    QFETCH(QString, selectedAfter);
    // The tag "the only group: the root" starts with t and gives borrar0.qbx, matching the data;
    // the other row gets borrar1.qbx.
    const QString name =
        QStringLiteral("borrar%1.qbx").arg(QTest::currentDataTag()[0] == 't' ? 0 : 1);
    // Dentro goes into the group to delete: node n shows group n - 2 of the list, node 1 being the
    // root. Example: deleteNode 3 puts it in B.
    const QString path = db(name, groups, {{groups[deleteNode - 2], "Dentro"}});
    Panes win;
    QVERIFY(win.start(path));
    win.clickNode(deleteNode);
    // No answer is queued, so the question's default, Yes, deletes the group.
    win.org().deleteGroup();
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.nodes().mid(1), nodesAfter);
    QCOMPARE(groupNamesInStore(win.state.store), nodesAfter);
    // Dentro left the live documents with its group.
    QVERIFY(win.state.store.documents(DocumentStore::kAllGroups).value().isEmpty());
    QCOMPARE(win.selectedNode(), selectedAfter);
}

// ---- Document list, preview and document commands ----------------------------------------------

void OrganizerTest::rowsColoursAndPreview() {
    Panes win;
    QVERIFY(win.start(usual()));
    // Start-up showed the first group's rows in store order and previewed the first.
    QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda"}));
    QCOMPARE(win.list()->selectedRow(), 0);
    QCOMPARE(win.views.documentCaption->text(), QStringLiteral(" Información de Compra"));
    QVERIFY(win.views.infoImage->isVisibleTo(&win.window));
    // A row's key is k plus the document ID, the same form as a group node's key.
    QCOMPARE(win.model()->key(0),
             QStringLiteral("k%1").arg(win.org().selection().currentDocumentId));

    // Row 1 is Agenda. Columns 0 and 2 take the document's stored colour through colorFromBgr,
    // while column 3, the priority, takes the priority colour: pure red for Alta.
    win.clickRow(1);
    const QModelIndex title = win.model()->index(1, 0);
    QCOMPARE(title.data(Qt::ForegroundRole).value<QColor>(), colorFromBgr(0xFF0000));
    QCOMPARE(win.model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>(),
             colorFromBgr(0xFF0000));
    QCOMPARE(win.model()->index(1, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // Column 1 shows the creation text as stored.
    QCOMPARE(win.model()->index(1, 1).data().toString(), QStringLiteral("02/01/2027 09:00"));

    // The current document holds the row's values and the body read from the store.
    const DocumentValues& doc = win.org().currentDocument();
    QCOMPARE(doc.title, QStringLiteral("Agenda"));
    QCOMPARE(doc.created, QStringLiteral("02/01/2027 09:00"));
    QCOMPARE(doc.priority, QStringLiteral("Alta"));
    QCOMPARE(doc.color, 0xFF0000);
    QCOMPARE(doc.icon, qint16(3));
    QVERIFY(doc.body.contains(QStringLiteral("Cuerpo de Agenda")));
    // selectedItemIndex counts from 1: row 1 gives 2.
    QCOMPARE(win.org().selection().selectedItemIndex, 2);
    QCOMPARE(win.views.documentCaption->text(), QStringLiteral(" Información de Agenda"));

    // A body that is not RTF shows as plain text.
    showDocumentBody(win.preview(), QStringLiteral("solo texto"));
    QCOMPARE(win.preview()->toPlainText(), QStringLiteral("solo texto"));

    // Selecting a group clears the preview and the document commands.
    win.clickNode(3);
    QVERIFY(win.preview()->toPlainText().isEmpty());
    QVERIFY(win.views.documentCaption->text().isEmpty());
    QVERIFY(!win.views.infoImage->isVisibleTo(&win.window));
    QCOMPARE(win.org().currentDocument().title,
             QStringLiteral("Agenda"));  // kept until the next row
}

// Names match in Spanish or English, ignoring letter case but not as part of a longer word;
// anything unknown, the empty text included, is black.
void OrganizerTest::priorityColours_data() {
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Alta") << "Alta" << QColor(255, 0, 0);
    QTest::newRow("high, other case") << "HIGH" << QColor(255, 0, 0);
    QTest::newRow("Sobre lo Normal") << "sobre lo normal" << QColor(255, 128, 0);
    QTest::newRow("above normal") << "Above Normal" << QColor(255, 128, 0);
    QTest::newRow("Normal") << "Normal" << QColor(0, 128, 0);
    QTest::newRow("Debajo de lo Normal") << "Debajo de lo Normal" << QColor(128, 128, 128);
    QTest::newRow("below normal") << "below normal" << QColor(128, 128, 128);
    QTest::newRow("Baja") << "Baja" << QColor(0, 0, 0);
    QTest::newRow("empty") << "" << QColor(0, 0, 0);
    QTest::newRow("a part is not enough") << "Normalmente" << QColor(0, 0, 0);
}

// priorityColor is a free function, checked without any window.
void OrganizerTest::priorityColours() {
    QFETCH(QString, priority);
    QFETCH(QColor, colour);
    QCOMPARE(priorityColor(priority), colour);
}

// Three rows in G whose created texts sort differently as text than as dates; H gives a second
// group to refill from.
void OrganizerTest::sortByTextAndArrow() {
    const QString path = db(QStringLiteral("orden fechas.qbx"), {"G", "H"},
                            {{"G", "b", "14/12/2026 11:46", "Normal"},
                             {"G", "c", "02/01/2027 09:00", "Alta"},
                             {"G", "a", "20/05/2025 10:00", "Baja"},
                             {"H", "otra"}});
    Panes win;
    QVERIFY(win.start(path));
    // indicatorOrder returns a Qt::SortOrder value: 0 ascending, 1 descending.
    SortHeader* header = win.list()->header();
    // Start-up ran one click on "Titulo": the arrow points up, rows are in store order.
    QVERIFY(win.org().selection().sortDescending);
    QVERIFY(header->indicatorShown(0));
    QCOMPARE(header->indicatorOrder(0), 1);
    QCOMPARE(win.titles(), (QStringList{"b", "c", "a"}));

    // The first click sorts ascending by the shown text, dates included.
    win.clickHeader(1);
    // Sorting compares the shown text: "02/01/2027" < "14/12/2026" < "20/05/2025" by their first
    // characters, which here is newest date first.
    QCOMPARE(win.column(1),
             (QStringList{"02/01/2027 09:00", "14/12/2026 11:46", "20/05/2025 10:00"}));
    QVERIFY(header->indicatorShown(1));
    QCOMPARE(header->indicatorOrder(1), 0);
    QVERIFY(!header->indicatorShown(0));
    // A second click on the same column sorts descending by text: a (20/05/2025), b (14/12/2026),
    // c (02/01/2027).
    win.clickHeader(1);
    QCOMPARE(win.titles(), (QStringList{"a", "b", "c"}));
    QCOMPARE(header->indicatorOrder(1), 1);

    // Every click flips the order, whichever column; the selection follows its row.
    win.clickRow(win.rowOf("c"));
    // The order flips from the last one whatever column is clicked: after descending on column 1,
    // column 3 comes ascending. Alta, Baja, Normal is alphabetical, not by importance.
    win.clickHeader(3);
    QCOMPARE(win.column(3), (QStringList{"Alta", "Baja", "Normal"}));
    QCOMPARE(header->indicatorOrder(3), 0);
    QVERIFY(!header->indicatorShown(1));
    // The selection moved with its document, c.
    QCOMPARE(win.titles()[win.list()->selectedRow()], QStringLiteral("c"));

    // A refill brings store order back; the arrow stays.
    win.clickNode(3);
    win.clickNode(2);
    QCOMPARE(win.titles(), (QStringList{"b", "c", "a"}));
    QVERIFY(header->indicatorShown(3));
}

// sortText gives a key in which case and accents do not count, while Ñ keeps its own place after
// n: "nube" precedes "Ñu" although "nu" is a prefix of "nube", and "ábaco" precedes "abeja" as
// abac precedes abej.
void OrganizerTest::sortTextIgnoresCaseAndAccents() {
    QStringList words{"Zorro", "árbol", "Ñu", "nube", "abeja", "Oso", "ábaco"};
    // stable_sort keeps equal keys in input order; no two keys are equal here.
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return sortText(a) < sortText(b); });
    QCOMPARE(words, (QStringList{"ábaco", "abeja", "árbol", "nube", "Ñu", "Oso", "Zorro"}));
}

// Two 7-by-4 arrow images: image 0 has its widest line on top, image 1 is the same mirrored top to
// bottom.
void OrganizerTest::sortArrowImages() {
    const QRgb grey = qRgb(128, 128, 128);
    for (int image : {0, 1}) {
        const QImage img = sortArrowImage(image).toImage();
        QCOMPARE(img.size(), QSize(7, 4));
        for (int line = 0; line < 4; ++line) {
            const int y = image == 0 ? line : 3 - line;  // down: 7, 5, 3, 1 from the top
            QString row;
            for (int x = 0; x < 7; ++x) row += qAlpha(img.pixel(x, y)) ? u'#' : u'.';
            QCOMPARE(row, QString(line, u'.') + QString(7 - 2 * line, u'#') + QString(line, u'.'));
            // Pixel 3 is opaque on every line; OR-ing in full alpha compares its colour alone with
            // grey 128.
            QCOMPARE(img.pixel(3, y) | 0xFF000000, grey);
        }
    }
}

void OrganizerTest::deleteDocument() {
    Panes win;
    QVERIFY(win.start(usual()));
    win.clickNode(2);
    // No row selected: nothing is asked.
    win.org().deleteDocument();
    QVERIFY(win.prompts.asked.isEmpty());

    // Row 1 is Agenda; No is queued, so the question is asked and nothing deleted.
    win.clickRow(1);
    win.prompts.messageAnswers.enqueue(MsgResult::No);
    win.org().deleteDocument();
    QCOMPARE(win.prompts.asked.last().text,
             QStringLiteral("¿Está seguro que desea eliminar 'Agenda'?") + kCrLf + kCrLf +
                 QStringLiteral("El documento irá a la Papelera, desde donde puede restaurarse."));
    QCOMPARE(win.prompts.asked.last().title, QStringLiteral("Eliminar Documento"));
    QCOMPARE(win.list()->count(), 2);

    // Focus goes to the list so the Delete key below reaches its view and runs the same deletion
    // as the command.
    win.list()->setFocus();
    QTest::keyClick(win.list()->reportView(), Qt::Key_Delete);  // Yes
    // After the deletion no row is selected, so the preview is empty and edit and delete are off.
    QCOMPARE(win.titles(), QStringList{"Compra"});
    QCOMPARE(win.selectedNode(), QStringLiteral("Notas"));
    QVERIFY(win.preview()->toPlainText().isEmpty());
    QVERIFY(!win.can().editDocument);
    QVERIFY(!win.can().deleteDocument);
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("1 Documento(s)"));
    // Two of the three live documents remain; Agenda left them for the trash.
    QCOMPARE(win.state.store.documents(DocumentStore::kAllGroups).value().size(), 2);
}

// Deleted documents and groups wait in the trash, the last node, with the group each came
// from; they come back into their group (made again when it went too) or go for good.
void OrganizerTest::trashNodeRestoresAndEmpties() {
    Panes win;
    QVERIFY(win.start(usual()));
    // nodeCount counts every item, the trash included, so the last index is the trash node.
    QTreeWidgetItem* trash = win.tree()->node(win.tree()->nodeCount());
    QCOMPARE(trash->text(0), QStringLiteral("Papelera"));
    QCOMPARE(GroupTree::key(trash), GroupTree::kTrashKey);
    // groupNameExists does not match the trash node's text in any case.
    QVERIFY(!win.org().groupNameExists(QStringLiteral("papelera")));  // not a group's name

    // Agenda goes first, then Viajes with its document Roma, each confirmed with Yes.
    win.clickRow(win.rowOf("Agenda"));
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    win.org().deleteDocument();
    win.clickNode(3);  // Viajes
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    win.org().deleteGroup();
    // Viajes is gone from the tree while Roma waits in the trash.
    QCOMPARE(win.nodes().mid(1), (QStringList{"Notas", "Vacío"}));

    win.clickNode(win.tree()->nodeCount());
    QCOMPARE(win.selectedNode(), QStringLiteral("Papelera"));
    // Column 4 names the group each came from: Viajes for Roma, Notas for Agenda.
    QCOMPARE(win.titles(), (QStringList{"Roma", "Agenda"}));
    QCOMPARE(win.column(4), (QStringList{"Viajes", "Notas"}));
    // When each went, as foliactl's trash list says it.
    QCOMPARE(win.model()->headerData(5, Qt::Horizontal).toString(),
             QStringLiteral("Eliminado en:"));
    // Each deletion time must parse as day/month/year hours:minutes; isValid is false for anything
    // else.
    for (const QString& when : win.column(5))
        QVERIFY2(QDateTime::fromString(when, QStringLiteral("dd/MM/yyyy HH:mm")).isValid(),
                 qPrintable(when));
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("2 Documento(s)"));
    // Only looking, giving back and emptying: no edit, move or new document here.
    QCOMPARE(enabledCommands(win.can()),
             (QStringList{"fileUsable", "fileWritable", "newGroup", "emptyTrash"}));
    win.clickRow(0);  // a left press: a double click on a row now would open the editor
    // "Eliminar" on a document of the trash erases it for good.
    QCOMPARE(enabledCommands(win.can()),
             (QStringList{"fileUsable", "fileWritable", "newGroup", "deleteDocument",
                          "restoreFromTrash", "emptyTrash"}));
    QVERIFY(!win.preview()->toPlainText().isEmpty());
    // listMouseButton 1 records the left button of that press.
    QCOMPARE(win.org().selection().listMouseButton, 1);
    QTest::mouseDClick(win.list()->reportView()->viewport(), Qt::LeftButton, {}, win.rowPoint(0));
    // Still only the two deletion questions: the double click asked nothing.
    QVERIFY(win.prompts.asked.size() == 2);  // a double click opens no editor

    win.org().restoreFromTrash();  // Roma: Viajes is made again, with its ID and place
    // Viajes is back in its old place between Notas and Vacío.
    QCOMPARE(win.nodes().mid(1), (QStringList{"Notas", "Viajes", "Vacío"}));
    // The trash stays selected and now lists only Agenda.
    QCOMPARE(win.selectedNode(), QStringLiteral("Papelera"));
    QCOMPARE(win.titles(), QStringList{"Agenda"});
    win.clickNode(3);
    QCOMPARE(win.titles(), QStringList{"Roma"});

    win.clickNode(win.tree()->nodeCount());
    win.org().emptyTrash();  // Enter answers No: nothing goes
    QCOMPARE(win.prompts.asked.last().title, QStringLiteral("Vaciar Papelera"));
    // The default button of the empty question is No.
    QCOMPARE(win.prompts.asked.last().defaultButton, MsgResult::No);
    QCOMPARE(win.titles(), QStringList{"Agenda"});
    // Yes empties the trash in the list and in the store.
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    win.org().emptyTrash();
    QVERIFY(win.titles().isEmpty());
    QVERIFY(win.state.store.trash().value().isEmpty());
    // The root lists the live documents: Compra and the restored Roma; Agenda went for good.
    win.clickNode(1);
    QCOMPARE(win.titles(), (QStringList{"Compra", "Roma"}));
}

// Delete on a document of the trash offers to erase that one for good; Enter keeps it.
void OrganizerTest::deleteInTheTrashErasesForGood() {
    Panes win;
    QVERIFY(win.start(usual()));
    // IDs are read while both rows are still in Notas' list.
    const QList<qint32> trashed{win.model()->row(win.rowOf("Compra")).id,
                                win.model()->row(win.rowOf("Agenda")).id};
    // Deleted through the store, skipping the prompts, so the only question later is the erase
    // one.
    for (qint32 id : trashed) QVERIFY(win.state.store.deleteDocument(id));
    win.org().selectTrashNode();
    QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda"}));
    win.clickRow(1);
    QTest::keyClick(win.list()->reportView(), Qt::Key_Delete);  // unanswered: Enter
    QCOMPARE(win.prompts.asked.size(), 1);
    const ScriptedPrompts::Asked asked = win.prompts.asked.last();
    QCOMPARE(asked.title, QStringLiteral("Eliminar Documento"));
    QVERIFY2(asked.text.contains(QStringLiteral("'Agenda' se eliminará para siempre")),
             qPrintable(asked.text));
    QCOMPARE(asked.buttons, MsgButtons::YesNo);
    // Enter keeps the document: the default is No, and the trash still holds both.
    QCOMPARE(asked.defaultButton, MsgResult::No);
    QCOMPARE(win.state.store.trash().value().size(), 2);

    // Yes erases Agenda from the trash and from the file.
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    QTest::keyClick(win.list()->reportView(), Qt::Key_Delete);
    QCOMPARE(win.titles(), QStringList{"Compra"});
    QCOMPARE(win.selectedNode(), QStringLiteral("Papelera"));
    // The next row is selected, ready for the next key.
    QCOMPARE(win.list()->selectedRow(), 0);
    QCOMPARE(win.org().currentDocument().title, QStringLiteral("Compra"));
    QCOMPARE(win.state.store.trash().value().size(), 1);
    // document() gives an empty result for an erased ID.
    QVERIFY(!win.state.store.document(trashed[1]));
    // The live documents stay, and the other one can still come back.
    QCOMPARE(win.state.store.documents(DocumentStore::kAllGroups).value().size(), 1);
    // Compra comes back to the live documents, so the next call is made on a live one.
    QVERIFY(win.state.store.restoreFromTrash(trashed[0]));
    // Only a document of the trash is erased by it.
    QCOMPARE(win.state.store.eraseFromTrash(trashed[0]).value(), false);
    QVERIFY(win.state.store.document(trashed[0]));
}

// Deleting a document or a group can be undone from the trash, and the question says so;
// emptying the trash cannot, and Enter there keeps everything.
void OrganizerTest::deleteQuestionsNameTheTrash_data() {
    // enterAnswers is the default button each question offers: Yes for the two deletions that go
    // to the trash, No for emptying it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("says");
    QTest::addColumn<MsgResult>("enterAnswers");
    QTest::newRow("document") << "document"
                              << "Eliminar Documento"
                              << "El documento irá a la Papelera, desde donde puede restaurarse."
                              << MsgResult::Yes;
    QTest::newRow("group") << "group"
                           << "Eliminar Grupo"
                           << "Los documentos irán a la Papelera, desde donde pueden restaurarse"
                           << MsgResult::Yes;
    QTest::newRow("empty the trash") << "empty"
                                     << "Vaciar Papelera"
                                     << "se eliminarán para siempre" << MsgResult::No;
}

void OrganizerTest::deleteQuestionsNameTheTrash() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, says);
    QFETCH(MsgResult, enterAnswers);
    Panes win;
    QVERIFY(win.start(usual()));
    // No is queued for every row, so each command asks but changes nothing.
    win.prompts.messageAnswers.enqueue(MsgResult::No);
    if (command == QLatin1String("document")) {
        win.clickRow(0);
        win.org().deleteDocument();
    } else if (command == QLatin1String("group")) {
        // The group asked about is Notas, selected at start.
        win.org().deleteGroup();
    } else {
        // Row 0 goes to the trash through the store first, so the trash holds a document when
        // emptyTrash asks.
        QVERIFY(win.state.store.deleteDocument(win.model()->row(0).id));
        win.org().selectTrashNode();
        win.org().emptyTrash();
    }
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.prompts.asked[0].title, title);
    QVERIFY2(win.prompts.asked[0].text.contains(says), qPrintable(win.prompts.asked[0].text));
    QCOMPARE(win.prompts.asked[0].defaultButton, enterAnswers);
}

// The menu key and Shift+F10 open the menu a right click would, for what is selected.
void OrganizerTest::menuKeysOpenTheMenus_data() {
    QTest::addColumn<QString>("where");  // "tree" or "list"
    QTest::addColumn<int>("node");       // the node selected first; 0: the trash
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menu");  // the menu asked for; empty: none
    // Keys and modifiers travel through the data table as ints and are cast back when pressed.
    const int menuKey = Qt::Key_Menu, f10 = Qt::Key_F10;
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
    QTest::newRow("group node, menu key") << "tree" << 3 << menuKey << none << "group";
    QTest::newRow("group node, Shift+F10") << "tree" << 3 << f10 << shift << "group";
    // The trash node asks for the trash menu, not the group menu.
    QTest::newRow("trash node") << "tree" << 0 << f10 << shift << "trash";
    QTest::newRow("root: no menu, as for a right click") << "tree" << 1 << menuKey << none << "";
    QTest::newRow("F10 alone is no menu key") << "tree" << 3 << f10 << none << "";
    QTest::newRow("list of a group, menu key") << "list" << 2 << menuKey << none << "document";
    QTest::newRow("list of a group, Shift+F10") << "list" << 2 << f10 << shift << "document";
    // A row of the trash's list asks for the trash menu too.
    QTest::newRow("list of the trash") << "list" << 0 << menuKey << none << "trash";
}

void OrganizerTest::menuKeysOpenTheMenus() {
    QFETCH(QString, where);
    QFETCH(int, node);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menu);
    Panes win;
    QVERIFY(win.start(usual()));
    // Compra goes to the trash so that the trash's list has a row 0 to select.
    QVERIFY(win.state.store.deleteDocument(win.model()->row(0).id));
    QStringList asked;
    QList<QPoint> at;
    // record makes one slot per signal; each stores the signal's name and the point it carries,
    // which the check below compares with the selected item's rectangle.
    const auto record = [&](const char* name) {
        return [&asked, &at, name](QPoint p) {
            asked << QString::fromLatin1(name);
            at << p;
        };
    };
    connect(win.organizer.get(), &Organizer::groupMenuRequested, record("group"));
    connect(win.organizer.get(), &Organizer::documentMenuRequested, record("document"));
    connect(win.organizer.get(), &Organizer::trashMenuRequested, record("trash"));
    if (node == 0)
        win.org().selectTrashNode();
    else
        win.clickNode(node);
    // Cleared so only the key press counts, not any request made while selecting.
    asked.clear();
    QWidget* target = win.tree();
    // The rectangle of the tree's current node; for the list the first row's rectangle replaces
    // it.
    QRect near = win.tree()->visualItemRect(win.tree()->currentItem());
    if (where == QLatin1String("list")) {
        win.clickRow(0);
        target = win.list()->reportView();
        near = win.list()->reportView()->visualRect(win.model()->index(0, 0));
    }
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(asked, menu.isEmpty() ? QStringList() : QStringList{menu});
    // The menu shows by the selected row or node, not wherever the pointer happens to be.
    if (!menu.isEmpty()) {
        QWidget* viewport = where == QLatin1String("list") ? win.list()->reportView()->viewport()
                                                           : win.tree()->viewport();
        // One extra pixel right and below accepts a point on the rectangle's outer edge, since
        // QRect's right() and bottom() stop one short of left + width and top + height.
        QVERIFY(near.adjusted(0, 0, 1, 1).contains(viewport->mapFromGlobal(at[0])));
    }
    // No prompt opens on the way.
    QVERIFY(win.prompts.asked.isEmpty());
}

// A file opened only to look (a copy, read-only media): no command that would change it runs,
// whether from a menu, a key, a double click or the list's pop-up menu.
void OrganizerTest::readOnlyFileOffersNoChange() {
    const QString path = usual();
    Panes win;
    // readOnly opens the file for reading only; isReadOnly confirms the store took it that way.
    QVERIFY(win.start(path, /*readOnly=*/true));
    QVERIFY(win.state.store.isReadOnly());
    int opened = 0;
    // Counts editor openings; none may happen.
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>&) {
        ++opened;
        return std::optional<DocumentValues>(DocumentValues{});
    });
    win.clickRow(0);
    QVERIFY(win.org().currentDocument().title.size() > 0);  // still shown
    // Only fileUsable is on, for the window and the document menu alike, and then for the root and
    // the trash.
    QCOMPARE(enabledCommands(win.can()), QStringList{"fileUsable"});
    QCOMPARE(enabledCommands(win.org().commandStates(true, CommandContext::DocumentMenu)),
             QStringList{"fileUsable"});
    win.clickNode(1);
    QCOMPARE(enabledCommands(win.can()), QStringList{"fileUsable"});
    win.org().selectTrashNode();
    QCOMPARE(enabledCommands(win.can()), QStringList{"fileUsable"});

    // Keys, a double click and the commands called directly do nothing.
    win.clickNode(2);
    win.clickRow(0);
    // Delete, Return and F2 on a selected row; on a writable file they delete, edit and edit.
    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Return, Qt::Key_F2})
        QTest::keyClick(win.list()->reportView(), k);
    QCOMPARE(win.org().selection().listMouseButton, 1);
    QTest::mouseDClick(win.list()->reportView()->viewport(), Qt::LeftButton, {}, win.rowPoint(0));
    win.tree()->setFocus();
    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_F2}) QTest::keyClick(win.tree(), k);
    Organizer& org = win.org();
    // Each command slot is called directly, bypassing the enabling, so the organizer must refuse
    // each one itself.
    for (void (Organizer::*command)() :
         {&Organizer::newGroup, &Organizer::renameGroup, &Organizer::deleteGroup,
          &Organizer::newDocument, &Organizer::editDocument, &Organizer::deleteDocument,
          &Organizer::moveDocument, &Organizer::restoreFromTrash, &Organizer::emptyTrash})
        (org.*command)();
    QCOMPARE(opened, 0);
    // On failure the message lists every text asked, to show which command spoke.
    QVERIFY2(win.prompts.asked.isEmpty(), qPrintable(win.prompts.messages().join(u'|')));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The tree and the store are as the file was made.
    QCOMPARE(win.nodes().mid(1), (QStringList{"Notas", "Viajes", "Vacío"}));
    QCOMPARE(win.state.store.documents(DocumentStore::kAllGroups).value().size(), 3);
}

// The root bears the file's name: a long one is shown whole, the tree scrolls sideways.
void OrganizerTest::longFileNameStaysWholeInTheTree() {
    // A name long enough to overflow a 160-pixel tree.
    const QString name = QStringLiteral("db 2026-12-17 0750 copia automática de la mañana.qbx");
    const QString path = db(name, {QStringLiteral("Notas")});
    Panes win;
    QVERIFY(win.start(path));
    win.tree()->setFixedWidth(160);
    // QTRY_VERIFY waits for the resize to take effect before anything is measured.
    QTRY_VERIFY(win.tree()->width() == 160);
    QTreeWidgetItem* root = win.tree()->node(1);
    QCOMPARE(root->text(0), name);
    const QRect shown = win.tree()->visualItemRect(root);
    const int textWidth = win.tree()->fontMetrics().horizontalAdvance(name);
    // The item must be wider than its text plus its icon, so the text is not cut.
    QVERIFY2(shown.width() > textWidth + win.tree()->iconSize().width(),
             qPrintable(QStringLiteral("%1 <= %2").arg(shown.width()).arg(textWidth)));
    // A sideways scroll range above zero lets the tree reach the rest of the name.
    QTRY_VERIFY(win.tree()->horizontalScrollBar()->maximum() > 0);
}

void OrganizerTest::moveDocument() {
    Panes win;
    QVERIFY(win.start(usual()));
    win.clickRow(win.rowOf("Agenda"));
    QStringList offered;
    auto seen = whenModal<MoveDialog>([&](MoveDialog* d) {
        // The offered groups are read before choosing: the current group, Notas, is left out.
        for (int i = 0; i < d->groupCombo()->count(); ++i) offered << d->groupCombo()->itemText(i);
        d->groupCombo()->setCurrentIndex(1);  // Vacío
        d->okButton()->click();
    });
    win.org().moveDocument();
    QVERIFY(seen.seen());
    QCOMPARE(offered, (QStringList{"Viajes", "Vacío"}));
    // Agenda leaves Notas' list; Notas stays selected.
    QCOMPARE(win.titles(), QStringList{"Compra"});
    QCOMPARE(win.selectedNode(), QStringLiteral("Notas"));
    win.clickNode(4);
    QCOMPARE(win.titles(), QStringList{"Agenda"});

    // Cancel moves nothing.
    win.clickRow(0);
    // Cancel from the dialog opened on Agenda, now in Vacío.
    auto cancelled = whenModal<MoveDialog>([](MoveDialog* d) { d->cancelButton()->click(); });
    win.org().moveDocument();
    QVERIFY(cancelled.seen());
    QCOMPARE(win.titles(), QStringList{"Agenda"});
}

void OrganizerTest::moveFailureIsReported() {
    Panes win;
    QVERIFY(win.start(usual()));
    win.clickRow(0);
    // The target group goes away behind the window's back.
    const qint32 target = GroupTree::groupId(GroupTree::key(win.tree()->node(3)));
    QVERIFY(win.state.store.deleteGroup(target));
    // The dialog's first entry, Viajes, is accepted as offered.
    auto seen = whenModal<MoveDialog>([](MoveDialog* d) { d->okButton()->click(); });
    win.org().moveDocument();
    QVERIFY(seen.seen());
    QCOMPARE(win.prompts.asked.size(), 1);
    QCOMPARE(win.prompts.asked[0].text,
             QStringLiteral("Se ha producido un error al mover el documento.") + kCrLf +
                 QStringLiteral("El documento o el grupo de destino no existe."));
    QCOMPARE(win.prompts.asked[0].title, QStringLiteral("Move Note"));
    // Nothing moved: Notas still lists both documents.
    QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda"}));
}

void OrganizerTest::addAndEditThroughEditor() {
    Panes win;
    QVERIFY(win.start(usual()));
    // A stand-in editor: OK with new values, or closed without OK.
    int opened = 0;
    bool lastAdding = false;
    bool ok = true;
    QString newTitle;
    // The editor function gets the parent and the values being edited, empty when adding, and
    // returns the values to store or nothing for a cancel. This one copies currentDocument and
    // changes title, priority and dates.
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>& editing)
                            -> std::optional<DocumentValues> {
        ++opened;
        lastAdding = !editing;
        if (!ok) return std::nullopt;
        DocumentValues written = win.org().currentDocument();
        written.title = newTitle;
        written.priority = QStringLiteral("Alta");
        written.created = written.updated = QStringLiteral("01/01/2027 10:00");
        return written;
    });

    // Add from the root through the list's menu, which offers it there: the document goes to
    // the current group, shown and selected last.
    win.clickNode(1);
    newTitle = QStringLiteral("Nueva");
    bool offered = false;
    // Connected only around the right click and then removed, so later menu requests add nothing.
    const QMetaObject::Connection menu =
        connect(win.organizer.get(), &Organizer::documentMenuRequested, [&] {
            // The document menu's own enabling decides whether newDocument is offered under the
            // root.
            offered = win.org().commandStates(true, CommandContext::DocumentMenu).newDocument;
            if (offered) win.org().newDocument();
        });
    win.clickRow(0, Qt::RightButton);
    disconnect(menu);
    QVERIFY(offered);
    QCOMPARE(opened, 1);
    QVERIFY(lastAdding);
    QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda", "Nueva"}));
    QCOMPARE(win.list()->selectedRow(), 2);
    QCOMPARE(win.views.documentCaption->text(), QStringLiteral(" Información de Nueva"));
    QCOMPARE(win.selectedNode(), win.nodes().first());

    // Closed without OK: nothing stored.
    ok = false;
    win.clickNode(2);
    win.org().newDocument();
    QCOMPARE(opened, 2);
    // Four documents: the three of the usual file plus Nueva; the editor closed without OK stored
    // nothing.
    QCOMPARE(win.state.store.documents(DocumentStore::kAllGroups).value().size(), 4);

    // Edit while sorted by priority: reloaded in store order, same position selected.
    ok = true;
    // Agenda and Nueva are Alta and Compra Normal, so with this sort Compra is row 2.
    win.clickHeader(3);
    QCOMPARE(win.column(3), (QStringList{"Alta", "Alta", "Normal"}));
    win.clickRow(2);  // Compra
    newTitle = QStringLiteral("Compra editada");
    // Return edits the selected row.
    QTest::keyClick(win.list()->reportView(), Qt::Key_Return);
    QCOMPARE(opened, 3);
    QVERIFY(!lastAdding);
    // After the edit the list is in store order again, and row 2, selected by position, now holds
    // Nueva.
    QCOMPARE(win.titles(), (QStringList{"Compra editada", "Agenda", "Nueva"}));
    QCOMPARE(win.list()->selectedRow(), 2);
    QCOMPARE(win.org().currentDocument().title, QStringLiteral("Nueva"));

    // A store failure is reported with the command's own title and the store's reason.
    QVERIFY(win.state.store.deleteGroup(win.org().selection().currentGroupId));
    win.org().newDocument();
    QCOMPARE(win.prompts.asked.last().text,
             QStringLiteral("Se ha producido un error al añadir el documento.") + kCrLf +
                 QStringLiteral("El grupo no existe."));
    QCOMPARE(win.prompts.asked.last().title, QStringLiteral("Nuevo Documento"));
}

// When the store refuses, the user reads the command's message and, on the next line, why.
// Another program changing the file meanwhile, or a write the file refuses, is what makes the
// store say no after the window's own checks passed.
void OrganizerTest::storeRefusalsTellTheReason_data() {
    // text is the whole message, the command's line and the store's reason joined by CR LF; title
    // is the command's message box title.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("new group taken meanwhile by another program")
        << "add group"
        << "Se ha producido un error al añadir el nuevo grupo 'Casa'\r\nEl grupo «Casa» ya existe."
        << "Nuevo Grupo";
    QTest::newRow("rename to a name taken meanwhile")
        << "rename"
        << "Se ha producido un error al renombrar 'Notas'\r\nEl grupo «Casa» ya existe."
        << "Renombrar Grupo";
    QTest::newRow("edit a document deleted meanwhile")
        << "edit"
        << "Se ha producido un error al editar el documento.\r\nEl documento no existe."
        << "Editar Documento";
    // The store refuses titles over 50 characters; the editor returns 51.
    QTest::newRow("edited title too long for the file")
        << "edit long"
        << "Se ha producido un error al editar el documento.\r\nEl título tiene más de 50 "
           "caracteres."
        << "Editar Documento";
    // The file refuses through a temporary trigger whose error text the store passes on as its
    // reason.
    QTest::newRow("document the file refuses to delete")
        << "delete"
        << "Se ha producido un error al eliminar 'Compra'\r\nValor no permitido (sin espacio)."
        << "Eliminar Documento";
    QTest::newRow("group the file refuses to delete")
        << "delete group"
        << "Se ha producido un error al borrar el grupo 'Notas'\r\nValor no permitido (sin "
           "espacio)."
        << "Eliminar Grupo";
}

void OrganizerTest::storeRefusalsTellTheReason() {
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, title);
    Panes win;
    QVERIFY(win.start(usual()));
    win.clickNode(2);  // Notas
    win.clickRow(0);   // Compra
    const QStringList nodes = win.nodes();
    const QStringList rows = win.titles();
    // A second DocumentStore on the same path plays the other program; its writes land after the
    // organizer's own checks.
    DocumentStore other;  // another program on the same file
    QVERIFY(other.open(win.state.store.path()));
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>& editing) {
        // value_or covers the add command, where no values are being edited.
        DocumentValues written = editing.value_or(DocumentValues{});
        if (command == QLatin1String("edit long"))
            written.title = QString(51, u't');
        return std::optional<DocumentValues>(written);
    });
    if (command == QLatin1String("add group")) {
        // Casa exists only in the file, not in the tree, so the organizer's own duplicate check
        // passes and the store refuses.
        QVERIFY(other.addGroup(QStringLiteral("Casa")));
        auto seen = answerRename(QStringLiteral("Casa"));
        win.org().newGroup();
        QVERIFY(seen.seen());
    } else if (command == QLatin1String("rename")) {
        QVERIFY(other.addGroup(QStringLiteral("Casa")));
        auto seen = answerRename(QStringLiteral("Casa"));
        win.org().renameGroup();
        QVERIFY(seen.seen());
    } else if (command.startsWith(QLatin1String("edit"))) {
        // Plain edit: the document is deleted under the organizer; edit long keeps it and lets the
        // title length fail.
        if (command == QLatin1String("edit"))
            QVERIFY(other.deleteDocument(win.org().selection().currentDocumentId));
        win.org().editDocument();
    } else if (command == QLatin1String("delete")) {
        // A TEMP trigger lives in this connection only; aborting every UPDATE of Notes makes
        // deleteDocument fail, since deleting a document writes through an UPDATE of its row.
        QVERIFY(DocumentStoreTesting::exec(
            win.state.store,
            "CREATE TEMP TRIGGER full BEFORE UPDATE ON Notes BEGIN SELECT RAISE(ABORT, "
            "'sin espacio'); END"));
        win.prompts.messageAnswers.enqueue(MsgResult::Yes);
        win.org().deleteDocument();
    } else if (command == QLatin1String("delete group")) {
        // The same with DELETE on Groups, for the group command.
        QVERIFY(DocumentStoreTesting::exec(
            win.state.store,
            "CREATE TEMP TRIGGER full BEFORE DELETE ON Groups BEGIN SELECT RAISE(ABORT, "
            "'sin espacio'); END"));
        win.prompts.messageAnswers.enqueue(MsgResult::Yes);
        win.org().deleteGroup();
    }
    // The last message is the failure, after any confirmation the command asked.
    QVERIFY(!win.prompts.asked.isEmpty());
    QCOMPARE(win.prompts.asked.last().text, text);
    QCOMPARE(win.prompts.asked.last().title, title);
    QCOMPARE(win.prompts.asked.last().icon, MsgIcon::Exclamation);
    // The window stays as it was.
    QCOMPARE(win.nodes(), nodes);
    QCOMPARE(win.titles(), rows);
}

// A body that cannot be read is never shown as an empty document, and the editor never opens
// on it: its OK would store the empty text over the real body.
void OrganizerTest::unreadableBodyIsReportedAndNotEdited() {
    Panes win;
    QVERIFY(win.start(usual()));
    int opened = 0;
    QString bodyInEditor;
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>& editing) {
        ++opened;
        bodyInEditor = editing ? editing->body : QString();
        return editing;  // OK without a change
    });
    win.clickNode(2);
    bool failing = true;
    // The fault hook is asked at each named store step, and true makes that step fail; here only
    // reading a body fails, and only while failing is true.
    DocumentStoreTesting::setFaultHook(win.state.store, [&](const char* step) {
        return failing && qstrcmp(step, "documentBody") == 0;
    });
    win.clickRow(0);
    const QString preview = win.preview()->toPlainText();
    QVERIFY2(preview.startsWith(QStringLiteral("No se pudo leer el documento.\n")),
             qPrintable(preview));
    // The preview names the failing step, given by the store as its reason.
    QVERIFY(preview.contains(QStringLiteral("documentBody")));  // the store's reason

    // Editing reads the body again; with the fault still on, the editor stays closed and a message
    // explains.
    win.org().editDocument();
    QCOMPARE(opened, 0);
    QCOMPARE(win.prompts.asked.size(), 1);
    QVERIFY(win.prompts.asked[0].text.startsWith(QStringLiteral("No se pudo leer el documento.") +
                                                 kCrLf));
    QCOMPARE(win.prompts.asked[0].title, QStringLiteral("Editar Documento"));
    const qint32 id = win.org().selection().currentDocumentId;
    failing = false;
    // The file still holds the body: nothing was written over it.
    QVERIFY(win.state.store.documentBody(id)->contains(QStringLiteral("Cuerpo de Compra")));

    // Once the file answers again, Editar reads the body and opens on it.
    win.org().editDocument();
    // The editor opened once, on the real body.
    QCOMPARE(opened, 1);
    QVERIFY(bodyInEditor.contains(QStringLiteral("Cuerpo de Compra")));
    QVERIFY(win.state.store.documentBody(id)->contains(QStringLiteral("Cuerpo de Compra")));
}

void OrganizerTest::listKeysAndDoubleClick() {
    Panes win;
    QVERIFY(win.start(usual()));
    int opened = 0;
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>&) {
        ++opened;
        return std::optional<DocumentValues>();
    });
    // Right after a group selection no row is selected: F2, Enter and Delete do nothing.
    win.clickNode(2);
    win.list()->setFocus();
    // Pressed on the view that holds the rows.
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_Return, Qt::Key_Delete})
        QTest::keyClick(win.list()->reportView(), k);
    QCOMPARE(opened, 0);
    QVERIFY(win.prompts.asked.isEmpty());

    // Keys move the selection like clicks.
    win.clickRow(0);
    // Down from Compra moves to Agenda, which becomes the current document.
    QTest::keyClick(win.list()->reportView(), Qt::Key_Down);
    QCOMPARE(win.org().currentDocument().title, QStringLiteral("Agenda"));
    QCOMPARE(win.org().selection().selectedItemIndex, 2);
    QTest::keyClick(win.list()->reportView(), Qt::Key_F2);
    QCOMPARE(opened, 1);
    // A double click on row 0 edits it as F2 did.
    QTest::mouseDClick(win.list()->reportView()->viewport(), Qt::LeftButton, {}, win.rowPoint(0));
    QCOMPARE(opened, 2);

    // An empty group: double-click does nothing.
    win.clickNode(4);
    // An empty list: the point hits no row.
    QTest::mouseDClick(win.list()->reportView()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(opened, 2);

    // Keys in the tree move the selection like clicks.
    win.tree()->setFocus();
    // Up from Vacío selects Viajes and lists Roma.
    QTest::keyClick(win.tree(), Qt::Key_Up);
    QCOMPARE(win.selectedNode(), QStringLiteral("Viajes"));
    QCOMPARE(win.titles(), QStringList{"Roma"});
}

// A right click selects what it hits and then asks the window for the menu that goes with it.
void OrganizerTest::rightClicksAskForTheirMenus() {
    Panes win;
    QVERIFY(win.start(usual()));
    QStringList asked;
    connect(win.organizer.get(), &Organizer::groupMenuRequested,
            [&] { asked << QStringLiteral("group ") + win.selectedNode(); });
    connect(win.organizer.get(), &Organizer::documentMenuRequested,
            [&] { asked << QStringLiteral("document ") + win.org().currentDocument().title; });

    // Right click on a group: selected and listed before its menu.
    win.clickNode(3, Qt::RightButton);
    QCOMPARE(asked, QStringList{"group Viajes"});
    QCOMPARE(win.titles(), QStringList{"Roma"});
    QCOMPARE(win.org().selection().treeMouseButton, 1);
    // The count label follows the group's list before the menu is asked for.
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("1 Documento(s)"));

    // Right click on a row: that row is selected, then the document menu, every entry on.
    win.clickRow(0, Qt::RightButton);
    QCOMPARE(asked.last(), QStringLiteral("document Roma"));
    // In the document menu's context every group and document command is on for a row in a group.
    QCOMPARE(enabledCommands(win.org().commandStates(true, CommandContext::DocumentMenu)),
             (QStringList{"fileUsable", "fileWritable", "newGroup", "renameGroup", "deleteGroup",
                          "newDocument", "editDocument", "deleteDocument", "moveDocument"}));

    // An empty list: the menu offers only "Nuevo Documento" among the document commands.
    win.clickNode(4);
    // A right click on blank space of the empty list still asks for the document menu, the third
    // request.
    QTest::mouseClick(win.list()->reportView()->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(asked.size(), 3);
    const CommandStates empty = win.org().commandStates(true, CommandContext::DocumentMenu);
    QVERIFY(empty.newDocument);
    QVERIFY(!empty.editDocument && !empty.deleteDocument && !empty.moveDocument);

    // Right click on the root: all documents, no menu.
    win.clickNode(1, Qt::RightButton);
    QTest::qWait(30);
    QCOMPARE(asked.size(), 3);
    // The root's list holds all three documents; no fourth request came.
    QCOMPARE(win.list()->count(), 3);
}

// ---- Search ------------------------------------------------------------------------------------

void OrganizerTest::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Search covers every group and ignores letter case, INFORMÁTICA included.
    QTest::newRow("letter case ignored, any group")
        << "inf" << QStringList{"Informe 2026", "Datos de INFORMÁTICA"};
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"Carta de O'Neil"};
    // Apostrophe, double quote and percent are matched as typed.
    QTest::newRow("double quote and percent") << "50% \"x\"" << QStringList{"Rebaja 50% \"x\""};
    // Rows come in store order across groups.
    QTest::newRow("empty: every document")
        << ""
        << QStringList{"Informe 2026", "Carta de O'Neil", "Datos de INFORMÁTICA",
                       "Rebaja 50% \"x\""};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void OrganizerTest::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const QString path = dir_.filePath(QStringLiteral("buscar.qbx"));
    // Made once; the data rows only read it.
    if (!QFile::exists(path))
        QVERIFY(!makeDatabase(path, {"Uno", "Dos"},
                              {{"Uno", "Informe 2026"},
                               {"Uno", "Carta de O'Neil"},
                               {"Dos", "Datos de INFORMÁTICA"},
                               {"Dos", "Rebaja 50% \"x\""}})
                     .isEmpty());
    Panes win;
    QVERIFY(win.start(path));
    const QString previewBefore = win.preview()->toPlainText();
    // Enter in the text box searches.
    auto seen = whenModal<SearchDialog>([&](SearchDialog* d) {
        QTest::keyClicks(d->textEdit(), text);
        QTest::keyClick(d->textEdit(), Qt::Key_Return);
    });
    win.org().searchDocuments();
    QVERIFY(seen.seen());
    // Enter searched and closed the dialog: no modal is left.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(win.titles(), found);
    QCOMPARE(win.views.itemCountLabel->text(), QString::number(found.size()) + " Documento(s)");
    QVERIFY(win.prompts.asked.isEmpty());
    // Tree, group caption and preview keep what they showed.
    QCOMPARE(win.selectedNode(), QStringLiteral("Uno"));
    QCOMPARE(win.views.groupCaption->text(), QStringLiteral("Uno"));
    QCOMPARE(win.preview()->toPlainText(), previewBefore);
}

void OrganizerTest::searchResultsWorkLikeRows() {
    Panes win;
    QVERIFY(win.start(usual()));
    // "Cerrar" and Escape leave the list as it was.
    for (bool escape : {false, true}) {
        // Each pass sets a text and leaves without searching.
        auto closed = whenModal<SearchDialog>([escape](SearchDialog* d) {
            d->textEdit()->setText(QStringLiteral("Roma"));
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->closeButton()->click();
        });
        win.org().searchDocuments();
        QVERIFY(closed.seen());
        QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda"}));
    }

    auto seen = whenModal<SearchDialog>([](SearchDialog* d) {
        d->textEdit()->setText(QStringLiteral("o"));
        // "o" matches Compra and Roma, not Agenda.
        d->searchButton()->click();
    });
    win.org().searchDocuments();
    QVERIFY(seen.seen());
    QCOMPARE(win.titles(), (QStringList{"Compra", "Roma"}));
    win.clickRow(1);
    QCOMPARE(win.views.documentCaption->text(), QStringLiteral(" Información de Roma"));
    QVERIFY(win.can().editDocument);
    QVERIFY(win.can().deleteDocument);
    // Deleting a result reloads the documents of the node selected in the tree.
    win.org().deleteDocument();
    QCOMPARE(win.titles(), (QStringList{"Compra", "Agenda"}));
    // Roma left the live documents: no answer was queued, so the question's default, Yes, applied.
    QCOMPARE(win.state.store.documents(DocumentStore::kAllGroups).value().size(), 2);
}

// A content search with more hits than the first page shows the best rows at once, in the
// exact order of the whole list, while the rest is read on a worker; then the rest follows
// after them, the selection staying on its document, and the full count.
void OrganizerTest::contentSearchShowsBestRowsThenTheRest() {
    QList<Doc> docs;
    constexpr int kDocs = 260;
    for (int i = 0; i < kDocs; ++i) {
        // Every document holds the word in its text, some of them many times, some of them in
        // the title too: the ranking mixes title and body hits.
        QString body = QStringLiteral("{\\rtf1 Texto %1:").arg(i);
        // Document i has i % 13 copies of almendra, 0 to 12, plus almendro, so every body matches
        // almendr a different number of times.
        for (int k = 0; k < i % 13; ++k) body += QStringLiteral(" almendra");
        body += QStringLiteral(" almendro.}");
        // Every ninth title, i = 0, 9, 18 and so on, holds Almendra, mixing title hits into the
        // ranking.
        const QString title =
            i % 9 == 0 ? QStringLiteral("Almendra %1").arg(i) : QStringLiteral("Nota %1").arg(i);
        docs << Doc{QStringLiteral("Uno"),    title, QStringLiteral("14/12/2026 11:46"),
                    QStringLiteral("Normal"), 0,     body};
    }
    const QString path = db(QStringLiteral("muchos.qbx"), {QStringLiteral("Uno")}, docs);
    QStringList expected;
    {
        // The whole ranked list, read straight from a store, is the order the organizer's rows
        // must match.
        DocumentStore whole;
        QVERIFY(whole.open(path));
        for (const NoteRecord& r : whole.searchContent(QStringLiteral("almendr")).value())
            expected << r.title;
    }
    QCOMPARE(expected.size(), kDocs);
    Panes win;
    QVERIFY(win.start(path));

    // true asks for a content search; only the first kFirstContentRows of the ranking show at
    // once, the count marked with +.
    win.org().showSearchResults(QStringLiteral("almendr"), true);
    QVERIFY(win.org().isSearching());
    QCOMPARE(win.titles(), expected.mid(0, Organizer::kFirstContentRows));
    QCOMPARE(win.views.itemCountLabel->text(),
             QStringLiteral("%1+ Documento(s)").arg(Organizer::kFirstContentRows));
    win.clickRow(3);
    const QString chosen = expected[3];

    // The spy is made after the first rows; wait allows the worker 30 seconds.
    QSignalSpy done(&win.org(), &Organizer::contentSearchDone);
    QVERIFY(done.wait(30000));
    QVERIFY(!win.org().isSearching());
    QCOMPARE(win.titles(), expected);
    // Row 3 keeps its document: the rest was added after the first rows.
    QCOMPARE(win.list()->selectedRow(), 3);
    QCOMPARE(win.model()->row(3).title, chosen);
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("%1 Documento(s)").arg(kDocs));

    // A new list while the rest is read: the worker's rows never reach it.
    win.org().showSearchResults(QStringLiteral("almendr"), true);
    QVERIFY(win.org().isSearching());
    // Selecting the root ends the search: no done signal follows within half a second, and the
    // list keeps the root's 260 rows.
    win.clickNode(1);
    QVERIFY(!win.org().isSearching());
    QVERIFY(!done.wait(500));
    QCOMPARE(win.list()->count(), kDocs);
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("%1 Documento(s)").arg(kDocs));
}

void OrganizerTest::contentSearchMarksEveryMatch() {
    QString longBody = QStringLiteral("{\\rtf1\\ansi Lista de la compra.\\par ");
    for (int i = 0; i < 60; ++i) {
        longBody += QStringLiteral("L\\'ednea %1").arg(i);
        if (i == 40) longBody += QStringLiteral(" con el Presupuesto revisado");
        if (i == 50) longBody += QStringLiteral(" y los PRESUPUESTOS viejos");
        longBody += QStringLiteral("\\par ");
    }
    longBody += u'}';
    const QString path = db(QStringLiteral("contenido.qbx"), {QStringLiteral("Uno"), QStringLiteral("Dos")},
                            {{QStringLiteral("Uno"), QStringLiteral("Compras"),
                              QStringLiteral("14/12/2026 11:46"), QStringLiteral("Normal"), 0,
                              longBody},
                             {QStringLiteral("Dos"), QStringLiteral("Presupuesto 2027")},
                             {QStringLiteral("Dos"), QStringLiteral("Otro")}});
    Panes win;
    QVERIFY(win.start(path));
    // Opens the dialog through whenModal, records the content box as found, sets the text and,
    // when content has a value, the box, then presses Buscar; nullopt leaves the box as
    // remembered.
    auto search = [&](const QString& text, std::optional<bool> content, bool* boxWas) {
        auto seen = whenModal<SearchDialog>([&](SearchDialog* d) {
            *boxWas = d->contentBox()->isChecked();
            d->textEdit()->setText(text);
            if (content) d->contentBox()->setChecked(*content);
            d->searchButton()->click();
        });
        win.org().searchDocuments();
        QVERIFY(seen.seen());
    };

    // Off at first: the titles only.
    bool boxWas = true;
    search(QStringLiteral("presupuesto"), std::nullopt, &boxWas);
    QVERIFY(!boxWas);
    QCOMPARE(win.titles(), QStringList{"Presupuesto 2027"});

    // On: the text too, a title match first; the box is remembered.
    search(QStringLiteral("presupuesto"), true, &boxWas);
    QCOMPARE(win.titles(), (QStringList{"Presupuesto 2027", "Compras"}));
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("2 Documento(s)"));
    // The checked box is saved to the settings as 1.
    QCOMPARE(loadSettings().searchContent, qint16(1));
    search(QStringLiteral("zzz"), std::nullopt, &boxWas);
    // The next dialog opens with the box checked.
    QVERIFY(boxWas);
    QCOMPARE(win.titles(), QStringList{});

    // A result shows with every match marked, the first one scrolled into view.
    search(QStringLiteral("presupuesto"), std::nullopt, &boxWas);
    // Row 1 is Compras, found by its body.
    win.clickRow(1);
    const QList<QTextEdit::ExtraSelection> marks = win.preview()->extraSelections();
    // Both matches are marked in text order whatever their case; the second mark covers the whole
    // word PRESUPUESTOS, one letter past the searched text.
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks[0].cursor.selectedText(), QStringLiteral("Presupuesto"));
    QCOMPARE(marks[1].cursor.selectedText(), QStringLiteral("PRESUPUESTOS"));
    // The text cursor sits at the first mark, and the scroll bar has left the top.
    QCOMPARE(win.preview()->textCursor().position(), marks[0].cursor.selectionStart());
    QVERIFY(win.preview()->verticalScrollBar()->value() > 0);

    // The next list of a group shows no marks.
    win.clickNode(2);
    win.clickRow(0);
    QCOMPARE(win.views.documentCaption->text(), QStringLiteral(" Información de Compras"));
    QVERIFY(win.preview()->extraSelections().isEmpty());
}

// ---- Small dialogs -----------------------------------------------------------------------------

// Tab goes through the dialog as its controls stand: the text, the check box on the left,
// then "Buscar" and "Cerrar".
void OrganizerTest::searchTabOrderFollowsThePlaces() {
    SearchDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.textEdit()->setFocus();
    // The geometry confirms the box lies left of Buscar, the place the tab order follows.
    QVERIFY(dialog.contentBox()->geometry().right() < dialog.searchButton()->geometry().left());
    QStringList order;
    // Four Tabs from the text box visit the box and the two buttons and come back to the text;
    // object names are compared as they stand.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"chkContenido", "Command1", "Command2", "Text1"}));
}

void OrganizerTest::renameDialog() {
    ScriptedPrompts prompts;
    {
        // NewGroup ignores the name passed in and opens empty.
        GroupNameDialog add(GroupNameDialog::Purpose::NewGroup, QStringLiteral("Notas"), prompts);
        QCOMPARE(add.windowTitle(), QStringLiteral("Nuevo Grupo"));
        QVERIFY(add.nameEdit()->text().isEmpty());
        QCOMPARE(add.size(), QSize(298, 93));
        // The box takes what the store keeps in a name.
        QCOMPARE(add.nameEdit()->maxLength(), rules::kGroupNameMaxLength);
        // Sixty typed characters leave 50, so the limit is 50.
        QTest::keyClicks(add.nameEdit(), QString(60, u'x'));
        QCOMPARE(add.nameEdit()->text().size(), 50);
    }
    GroupNameDialog d(GroupNameDialog::Purpose::Rename, QStringLiteral("Notas"), prompts);
    QCOMPARE(d.windowTitle(), QStringLiteral("Renombrar Grupo"));
    QCOMPARE(d.nameEdit()->text(), QStringLiteral("Notas"));
    d.show();

    // Three blanks: beep and light blue, the dialog stays; a click turns the box white again.
    d.nameEdit()->setText(QStringLiteral("   "));
    QTest::keyClick(d.nameEdit(), Qt::Key_Return);
    QCOMPARE(prompts.beeps, 1);
    QVERIFY(d.isVisible());
    QCOMPARE(d.nameEdit()->palette().color(QPalette::Base), QColor(191, 219, 255));
    QCOMPARE(d.nameEdit()->text(), QStringLiteral("   "));  // Enter inserted nothing
    // name() gives the trimmed text, empty for blanks.
    QVERIFY(d.name().isEmpty());
    QTest::mouseClick(d.nameEdit(), Qt::LeftButton);
    QCOMPARE(d.nameEdit()->palette().color(QPalette::Base), QColor(Qt::white));

    // The keypad Enter accepts too; the name comes back trimmed.
    d.nameEdit()->setText(QStringLiteral("  Casa "));
    QTest::keyClick(d.nameEdit(), Qt::Key_Enter);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.name(), QStringLiteral("Casa"));
}

// A name of 31 to 50 characters, stored by foliactl, is shown whole, and OK without an edit
// leaves it as it is.
void OrganizerTest::renameShowsLongNameWhole() {
    const QString longName = QStringLiteral("Proyectos del segundo semestre de 2026 - ñandú");
    // 46 characters, within the store's 50.
    QCOMPARE(longName.size(), 46);
    const QString path = db(QStringLiteral("largo.qbx"), {QStringLiteral("Notas"), longName});
    Panes win;
    QVERIFY(win.start(path));
    win.clickNode(3);
    QString shown;
    auto seen = whenModal<GroupNameDialog>([&](GroupNameDialog* d) {
        shown = d->nameEdit()->text();
        d->okButton()->click();
    });
    // OK on the shown name asks nothing and leaves the store and the node as they were.
    win.org().renameGroup();
    QVERIFY(seen.seen());
    QCOMPARE(shown, longName);
    QVERIFY(win.prompts.asked.isEmpty());
    QCOMPARE(groupNamesInStore(win.state.store), (QStringList{"Notas", longName}));
    QCOMPARE(win.tree()->node(3)->text(0), longName);
}

void OrganizerTest::moveDialogLists() {
    const QString path = db(QStringLiteral("mover.qbx"), {"A", "B", "C"});
    {
        // Another writer may have left a namesake in another letter case.
        DocumentStore other;
        QVERIFY(other.open(path));
        // Raw SQL bypasses the store's duplicate check and leaves b beside B.
        QVERIFY(DocumentStoreTesting::exec(other, "INSERT INTO Groups (vGroupName) VALUES ('b')"));
    }
    Panes win;
    QVERIFY(win.start(path));
    // Groups in store order: A, B, C, then b.
    const QList<GroupRecord> groups = win.state.store.groups().value();
    // The dialog reads its groups from the tree; B is named as the current group.
    MoveDialog d(win.tree(), QStringLiteral("B"), &win.window);
    // The current group and its namesake in another letter case are left out.
    QCOMPARE(d.groupCombo()->count(), 2);
    QCOMPARE(d.groupCombo()->itemText(0), QStringLiteral("A"));
    QCOMPARE(d.groupCombo()->itemText(1), QStringLiteral("C"));
    QCOMPARE(d.groupCombo()->currentIndex(), 0);
    // targetGroupId maps the combo's choice back to an ID: A is groups[0], C groups[2].
    QCOMPARE(d.targetGroupId(), std::optional<qint32>(groups[0].id));
    QVERIFY(d.okButton()->isEnabled());
    d.groupCombo()->setCurrentIndex(1);
    QCOMPARE(d.targetGroupId(), std::optional<qint32>(groups[2].id));
    QCOMPARE(d.windowTitle(), QStringLiteral("Mover"));

    // One group only: nothing to choose, OK disabled.
    MoveDialog lone(win.tree(), QStringLiteral("X"), nullptr);
    // X names no group, so all four are offered.
    QCOMPARE(lone.groupCombo()->count(), 4);
    const QString single = db(QStringLiteral("uno.qbx"), {"Solo"});
    Panes one;
    QVERIFY(one.start(single));
    // The current name solo matches Solo only by case, yet Solo is left out: no entry, OK off, no
    // target.
    MoveDialog none(one.tree(), QStringLiteral("solo"), nullptr);
    QCOMPARE(none.groupCombo()->count(), 0);
    QVERIFY(!none.okButton()->isEnabled());
    QCOMPARE(none.targetGroupId(), std::nullopt);
}

// ---- Layout ------------------------------------------------------------------------------------

void OrganizerTest::layoutNumbers_data() {
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("statusBar");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<bool>("info");
    // Expected: pTitle2 left, top, width; LstV top, height; tv1 height; pTitle3 top;
    // txtNote top, height.
    QTest::addColumn<QList<double>>("expected");
    // All values are in the layout's own units for a 10500 by 6000 client.
    QTest::newRow("all shown (10500 x 6000)")
        << true << true << true << true
        << QList<double>{2505, 345, 7995, 750, 2475, 4950, 3255, 3625, 2075};
    QTest::newRow("toolbar and groups hidden")
        << false << true << false << true
        << QList<double>{15, 0, 10485, 390, 2655, 5310, 3075, 3445, 2255};
    // With the information pane hidden the list height equals the tree's, 4950, and the preview
    // height is not compared.
    QTest::newRow("information pane hidden: list reaches the status bar")
        << true << true << true << false
        << QList<double>{2505, 345, 7995, 750, 4950, 4950, 5730, 6100, 0};
    QTest::newRow("status bar hidden")
        << true << false << true << true
        << QList<double>{2505, 345, 7995, 750, 2625, 5250, 3405, 3775, 2225};
    QTest::newRow("toolbar hidden: bar still 30 below the list")
        << false << true << true << true
        << QList<double>{2505, 0, 7995, 390, 2655, 5310, 3075, 3445, 2255};
}

void OrganizerTest::layoutNumbers() {
    QFETCH(bool, toolbar);
    QFETCH(bool, statusBar);
    QFETCH(bool, groups);
    QFETCH(bool, info);
    QFETCH(QList<double>, expected);
    PaneLayout l;
    // The visibility settings come before resize, which computes the panes.
    l.showToolbar(toolbar);
    l.showStatusBar(statusBar);
    l.showGroupPane(groups);
    l.showPreview(info);
    l.resize(10500, 6000);
    const QList<double> got{l.listTitle.left,   l.listTitle.top,       l.listTitle.width,
                            l.documentList.top, l.documentList.height, l.groupTree.height,
                            l.previewTitle.top, l.preview.top,         info ? l.preview.height : 0};
    QCOMPARE(got, expected);
    // The right-hand panes share the list title's left and width.
    for (const PaneLayout::Pane* p : {&l.previewTitle, &l.documentList, &l.preview}) {
        QCOMPARE(p->width, l.listTitle.width);
        QCOMPARE(p->left, l.listTitle.left);
    }
    // Tree and list start at the same height.
    QCOMPARE(l.groupTree.top, l.documentList.top);
}

void OrganizerTest::smallClientKeepsSizes() {
    PaneLayout l;
    l.resize(10500, 6000);
    // Smaller than the fixed offsets: the sizes that would be negative stay as they were.
    l.resize(2000, 900);
    // These are the values of the 10500 by 6000 layout, the first row of layoutNumbers.
    QCOMPARE(l.listTitle.width, 7995.0);
    QCOMPARE(l.groupTree.height, 4950.0);
    QCOMPARE(l.documentList.height, 2475.0);
    QCOMPARE(l.previewTitle.top, 3255.0);
    QCOMPARE(l.preview.height, 2075.0);
}

FOLIA_TEST(OrganizerTest)
FOLIA_TEST_MAIN()
#include "tst_organizer.moc"
