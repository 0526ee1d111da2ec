// The document list over lists far longer than a screen: the model reads pages on demand and
// must show exactly what the whole list in memory showed, while the commands that hold a row
// by its position keep working far from the top.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "organizer/move_dialog.h"
#include "organizer_fixture.h"
#include "store/document_store_testing.h"

using namespace folia;
using namespace folia::test;

namespace {

constexpr int kDocuments = 3000;

// A file with two groups: "Grande" with most documents, "Pequeño" with a few. Titles, stamps
// and priorities repeat, so that every sort has long runs of equal texts.
QString makeLargeFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("grande.qbx"));
    if (!DocumentStore::createFile(path)) return {};
    DocumentStore db;
    if (!db.open(path)) return {};
    DocumentStoreTesting::exec(db, "PRAGMA synchronous = OFF");
    if (!db.addGroup(QStringLiteral("Grande")) || !db.addGroup(QStringLiteral("Pequeño")))
        return {};
    const QStringList words{QStringLiteral("Árbol"), QStringLiteral("arbol"),
                            QStringLiteral("Ñu"),    QStringLiteral("nube"),
                            QStringLiteral("10"),    QStringLiteral("9"),
                            QStringLiteral("éxito"), QStringLiteral("Zorro")};
    const QStringList priorities{QStringLiteral("Alta"), QStringLiteral("Normal"),
                                 QStringLiteral("Baja"), QStringLiteral("Debajo de lo Normal")};
    QRandomGenerator rnd(42);
    DocumentStoreTesting::exec(db, "BEGIN");
    for (int i = 0; i < kDocuments; ++i) {
        DocumentValues v;
        v.title = words[int(rnd.bounded(words.size()))] + u' ' + QString::number(rnd.bounded(50));
        v.created = QStringLiteral("%1/12/2026 10:%2")
                        .arg(1 + rnd.bounded(28), 2, 10, QLatin1Char('0'))
                        .arg(rnd.bounded(60), 2, 10, QLatin1Char('0'));
        v.updated = v.created;
        v.priority = priorities[int(rnd.bounded(priorities.size()))];
        v.icon = qint16(1 + rnd.bounded(24));
        v.color = qint32(rnd.bounded(0x1000000));
        v.body = QStringLiteral("{\\rtf1 documento %1}").arg(i);
        if (!db.addDocument(i % 100 == 0 ? 2 : 1, v)) return {};
    }
    DocumentStoreTesting::exec(db, "COMMIT");
    return path;
}

QStringList allTexts(const DocumentModel& m, int column, int role = Qt::DisplayRole) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.index(i, column).data(role).toString();
    return out;
}

}  // namespace

class DocumentPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void modelPassesTheItemModelTester();
    void sameRowsAsTheWholeListInMemory();
    void keysAndScrollBarReachEveryRow();
    void commandsFarFromTheTop();
    void anotherWriterWhileShown();

private:
    QTemporaryDir dir_;
    QString path_;
};

void DocumentPagesTest::initTestCase() {
    path_ = makeLargeFile(dir_);
    QVERIFY(!path_.isEmpty());
}

void DocumentPagesTest::modelPassesTheItemModelTester() {
    DocumentStore db;
    QVERIFY(db.open(path_));
    DocumentModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DocumentListQuery q;
    model.setQuery(&db, q);
    QCOMPARE(model.rowCount(), kDocuments);
    for (int column = 0; column < DocumentModel::kColumns; ++column) {
        model.sort(column, Qt::AscendingOrder);
        model.sort(column, Qt::DescendingOrder);
    }
    q.scope = DocumentListQuery::Scope::Group;
    q.groupId = 2;
    model.setQuery(&db, q);
    QCOMPARE(model.rowCount(), kDocuments / 100);
    q.scope = DocumentListQuery::Scope::TitleSearch;
    q.titlePart = QStringLiteral("ARBOL");
    model.setQuery(&db, q);
    QVERIFY(model.rowCount() > 0);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

// Every column in both directions, for a group and for the root: the store's pages show the
// rows, texts, colours and icons in the order the in-memory list sorted them.
void DocumentPagesTest::sameRowsAsTheWholeListInMemory() {
    DocumentStore db;
    QVERIFY(db.open(path_));
    for (const qint32 group : {DocumentStore::kAllGroups, qint32(1)}) {
        DocumentModel paged, whole;
        DocumentListQuery q;
        q.scope = group == DocumentStore::kAllGroups ? DocumentListQuery::Scope::AllGroups
                                                     : DocumentListQuery::Scope::Group;
        q.groupId = group;
        for (int column = 0; column < DocumentModel::kColumns; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                paged.setQuery(&db, q);
                whole.setRecords(db.documents(group).value());
                paged.sort(column, order);
                whole.sort(column, order);
                QCOMPARE(paged.rowCount(), whole.rowCount());
                for (const int role : {int(Qt::DisplayRole), int(DocumentModel::IdRole),
                                       int(Qt::ForegroundRole), int(DocumentModel::TagRole)})
                    for (int c = 0; c < DocumentModel::kColumns; ++c)
                        QCOMPARE(allTexts(paged, c, role), allTexts(whole, c, role));
                QVERIFY(paged.cachedPages() <= DocumentModel::kCachedPages);
            }
        }
    }
}

// Home, End and Page Down, and the scroll bar dragged to the end and back to the middle, show
// and select the rows the whole list had there.
void DocumentPagesTest::keysAndScrollBarReachEveryRow() {
    Panes win;
    QVERIFY(win.start(path_));
    win.clickNode(1);  // the root
    QCOMPARE(win.list()->count(), kDocuments);
    QCOMPARE(win.views.itemCountLabel->text(), QStringLiteral("%1 Documento(s)").arg(kDocuments));
    const QList<NoteRecord> all = win.state.store.documents(DocumentStore::kAllGroups).value();
    QTreeView* view = win.list()->reportView();
    view->setFocus();
    win.org().selectDocumentItem(1);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(win.list()->selectedRow(), kDocuments - 1);
    QCOMPARE(win.org().selection().currentDocumentId, all.last().id);
    QCOMPARE(win.views.documentCaption->text(),
             QStringLiteral(" Información de ") + all.last().title);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(win.list()->selectedRow(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    const int afterPage = win.list()->selectedRow();
    QVERIFY(afterPage > 1);
    QCOMPARE(win.org().selection().currentDocumentId, all[afterPage].id);

    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCOMPARE(view->indexAt(QPoint(2, view->viewport()->height() - 3)).data().toString(),
             all.last().title);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    QVERIFY(top.row() > 100);
    QCOMPARE(top.data(DocumentModel::IdRole).toInt(), all[top.row()].id);
    QVERIFY(win.model()->cachedPages() <= DocumentModel::kCachedPages);
}

// Edit, delete and move hold the selected row by its position; far from the top that row is
// on a page read on demand.
void DocumentPagesTest::commandsFarFromTheTop() {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copia.qbx"));
    QVERIFY(QFile::copy(path_, copy));
    Panes win;
    QVERIFY(win.start(copy));
    win.clickNode(2);  // Grande, sorted by title as at start-up
    const int far = win.list()->count() - 40;
    win.org().selectDocumentItem(far + 1);
    const qint32 edited = win.org().selection().currentDocumentId;
    QCOMPARE(win.model()->row(far).id, edited);

    // Edit: the row at the same place is selected again, with the edited document's values.
    win.org().setEditor([&](QWidget*, const std::optional<DocumentValues>& editing) {
        DocumentValues written = editing.value();
        written.priority = QStringLiteral("Alta");
        return std::optional<DocumentValues>(written);
    });
    win.org().editDocument();
    QCOMPARE(win.list()->selectedRow(), far);
    QCOMPARE(win.model()->row(far).id, edited);
    QCOMPARE(win.model()->row(far).priority, QStringLiteral("Alta"));
    QCOMPARE(win.org().selection().currentDocumentId, edited);

    // Delete the selected row: it leaves the list for the trash.
    const int before = win.list()->count();
    win.clickNode(2);
    win.org().selectDocumentItem(far + 1);
    const qint32 deleted = win.org().selection().currentDocumentId;
    const QString deletedTitle = win.model()->row(far).title;
    win.prompts.messageAnswers.enqueue(MsgResult::Yes);
    win.org().deleteDocument();
    QVERIFY(win.prompts.asked.last().text.startsWith(
        QStringLiteral("¿Está seguro que desea eliminar '") + deletedTitle +
        QStringLiteral("'?\r\n")));
    QCOMPARE(win.list()->count(), before - 1);
    const QList<TrashRecord> trashed = win.state.store.trash().value();
    QVERIFY(std::any_of(trashed.begin(), trashed.end(),
                        [&](const TrashRecord& t) { return t.note.id == deleted; }));

    // Move the row at the same place to the small group.
    win.org().selectDocumentItem(far + 1);
    const qint32 moved = win.org().selection().currentDocumentId;
    auto seen = whenModal<MoveDialog>([](MoveDialog* d) {
        d->groupCombo()->setCurrentIndex(0);  // Pequeño
        d->okButton()->click();
    });
    win.org().moveDocument();
    QVERIFY(seen.seen());
    QCOMPARE(win.list()->count(), before - 2);
    QCOMPARE(win.state.store.document(moved).value().groupId, 2);
}

// Another program (foliactl) adds and deletes documents while the list is shown: rows already
// read stay, rows read afterwards are whatever the file holds (never a crash), and the next
// selection of the node shows the file as it is.
void DocumentPagesTest::anotherWriterWhileShown() {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copia.qbx"));
    QVERIFY(QFile::copy(path_, copy));
    Panes win;
    QVERIFY(win.start(copy));
    win.clickNode(1);
    const int shown = win.list()->count();
    {
        DocumentStore other;
        QVERIFY(other.open(copy));
        QVERIFY(DocumentStoreTesting::exec(other, "DELETE FROM Notes WHERE ID % 3 = 0"));
        DocumentValues added;
        added.title = QStringLiteral("Nuevo");
        added.created = added.updated = QStringLiteral("17/12/2026 05:00");
        added.priority = QStringLiteral("Normal");
        QVERIFY(other.addDocument(1, added));
    }
    // Reading every row now meets pages that have changed under the list.
    for (int i = 0; i < shown; i += 97) (void)win.model()->index(i, 0).data();
    (void)win.model()->index(shown - 1, 0).data();
    win.clickNode(1);
    QCOMPARE(win.list()->count(),
             int(win.state.store.countDocuments(DocumentListQuery{}).value()));
    QVERIFY(win.list()->count() < shown);
}

FOLIA_TEST(DocumentPagesTest)
#include "tst_document_pages.moc"
