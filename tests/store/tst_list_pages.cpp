// The paged lists: the store's order is the list's in-memory order, pages join up without
// gaps or repeats from either end, and older files gain the list's indexes.
#include <sqlite3.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <numeric>

#include "common/test_main.h"
#include "store/document_store.h"
#include "store/document_store_testing.h"
#include "store/list_order.h"
#include "store/list_statements.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

using Scope = DocumentListQuery::Scope;

// The order the list had when it sorted its rows in memory: a stable sort of the rows in
// store order by the shown text.
QList<NoteRecord> sortedInMemory(QList<NoteRecord> rows, const DocumentListQuery& q) {
    // A negative sort column means the list keeps the rows in store order, so the rows come back
    // untouched.
    if (q.sortColumn < 0) return rows;
    // Each row's key is computed once, as sortText of the store's own sort key, so this order
    // compares exactly what the list compared in memory.
    std::vector<QString> keys;
    for (const NoteRecord& r : rows) keys.push_back(sortText(DocumentStore::sortKey(q, r)));
    std::vector<int> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    // Indexes are sorted rather than rows, and the sort is stable so equal keys keep store order.
    // Descending swaps the operands instead of reversing the result, so ties still keep store
    // order: two rows with the same key stay first-then-second in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return q.descending ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
    });
    QList<NoteRecord> out;
    for (int i : order) out << rows[i];
    return out;
}

// Pulls out just the ids, so list comparisons and failure messages deal in ids rather than whole
// records.
QList<qint32> ids(const QList<NoteRecord>& rows) {
    QList<qint32> out;
    for (const NoteRecord& r : rows) out << r.id;
    return out;
}

// Reads the whole list a page at a time, following the anchors, from the top or the bottom.
QList<NoteRecord> walk(DocumentStore& db, const DocumentListQuery& q, bool backward, int pageSize) {
    // Each page's last row becomes the anchor for the next request. The guard bounds the loop
    // should anchors ever stop advancing.
    QList<NoteRecord> out;
    DocumentPageRequest page;
    page.backward = backward;
    page.limit = pageSize;
    for (int guard = 0; guard < 10000; ++guard) {
        const StoreResult<QList<NoteRecord>> rows = db.documentPage(q, page);
        // A failed read or an empty page ends the walk; an empty page means the anchor was the
        // last row.
        if (!rows || rows->isEmpty()) break;
        out += *rows;
        // The anchor carries both the id and the sort key, since many rows share a key and only
        // the id tells ties apart.
        page.hasAnchor = true;
        page.anchorId = rows->last().id;
        page.anchorKey = DocumentStore::sortKey(q, rows->last());
    }
    // A backward walk gathers rows bottom-up, page after page, so one reverse puts the whole list
    // back in top-down order.
    if (backward) std::reverse(out.begin(), out.end());
    return out;
}

// Reduces any comparison result to -1, 0 or 1, because the compare functions may return any
// magnitude: sign(-7) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

class ListPagesTest : public QObject {
    Q_OBJECT

private slots:
    void comparison_data();
    void comparison();
    void pagesFollowTheMemoryOrder();
    void titleIndexFollowsChanges_data();
    void titleIndexFollowsChanges();
    void upgradeAddsIndexes();
    void failedUpgradeLeavesVersion1();
    void plainReadersStillReadTheTables();
    void sqliteShellWithTheExtension();
};

// Each row is a pair of texts and the expected sign of comparing the first with the second.
void ListPagesTest::comparison_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("case does not count") << QStringLiteral("Casa") << QStringLiteral("casa") << 0;
    // Case only counts after letters: "B" still sorts after "a".
    QTest::newRow("case does not decide before letters")
        << QStringLiteral("B") << QStringLiteral("a") << 1;
    QTest::newRow("accent sorts with its letter") << QStringLiteral("éb") << QStringLiteral("ec")
                                                  << -1;
    QTest::newRow("accent alone is no difference") << QStringLiteral("Él") << QStringLiteral("el")
                                                   << 0;
    QTest::newRow("composed and decomposed accents")
        << QStringLiteral("e\u0301a") << QStringLiteral("éa") << 0;
    QTest::newRow("lone mark folds to nothing") << QStringLiteral("ab\u0301")
                                                << QStringLiteral("ab") << 0;
    // "ña" sorts after "nz" because ñ follows every plain n, not just the n it is built on.
    QTest::newRow("ñ after every other n") << QStringLiteral("ña") << QStringLiteral("nz") << 1;
    QTest::newRow("Ñ like ñ") << QStringLiteral("Ñu") << QStringLiteral("ñu") << 0;
    QTest::newRow("ñ before o") << QStringLiteral("ñ") << QStringLiteral("o") << -1;
    QTest::newRow("umlaut before z") << QStringLiteral("ärbol") << QStringLiteral("zeta") << -1;
    // Digits compare as characters, so "1" before "9" puts "10 notas" first.
    QTest::newRow("digits as text") << QStringLiteral("10 notas") << QStringLiteral("9 notas")
                                    << -1;
    // An empty text sorts before any other, and two empty texts are equal.
    QTest::newRow("empty first") << QString() << QStringLiteral("a") << -1;
    QTest::newRow("both empty") << QString() << QString() << 0;
    QTest::newRow("beginning first") << QStringLiteral("abc") << QStringLiteral("abcd") << -1;
    QTest::newRow("ascii beginning then accent")
        << QStringLiteral("abcé") << QStringLiteral("abcf") << -1;
    // Dates are plain text, so "02/…" beats "01/…" whatever the years.
    QTest::newRow("dates by their text, day first")
        << QStringLiteral("02/01/2025 09:00") << QStringLiteral("01/12/2026 10:00") << 1;
    QTest::newRow("dates same day by hour")
        << QStringLiteral("14/12/2026 09:05") << QStringLiteral("14/12/2026 10:00") << -1;
    QTest::newRow("punctuation below letters") << QStringLiteral("_a") << QStringLiteral("a")
                                               << -1;
    // Priorities sort by their label's letters, not by rank.
    QTest::newRow("priorities by label") << QStringLiteral("Alta") << QStringLiteral("Normal")
                                         << -1;
    // The list compares UTF-16 code units: a character outside the basic plane comes before
    // the last characters of the plane, as it always did.
    QTest::newRow("outside the basic plane by code units")
        << QStringLiteral("a😀") << QStringLiteral("a\uFF21") << -1;
}

// The collation the store sorts with gives the in-memory comparison, on the bytes as stored.
void ListPagesTest::comparison() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // The in-memory order: both texts through sortText, then a plain UTF-16 comparison.
    const int memory = sign(QStringView(sortText(a)).compare(sortText(b)));
    QCOMPARE(memory, expected);
    // The QString overload of compareListText must give the same sign.
    QCOMPARE(compareListText(a, b), expected);
    // The byte overload works on UTF-8 as the store holds it; it is checked both ways round, so
    // swapping the operands must flip the sign.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    QCOMPARE(sign(compareListText(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
             expected);
    QCOMPARE(sign(compareListText(ub.constData(), int(ub.size()), ua.constData(), int(ua.size()))),
             -expected);
}

// Generated documents with many ties and awkward texts: every scope, column and direction
// reads, page by page from either end, the rows in the order the list sorted them in memory.
void ListPagesTest::pagesFollowTheMemoryOrder() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("uno")));
    QVERIFY(db->addGroup(QStringLiteral("dos")));
    // Words chosen to tie or nearly tie: case, accents, ñ against n, digits and a decomposed é.
    const QStringList words{QStringLiteral("árbol"), QStringLiteral("Arbol"),
                            QStringLiteral("niño"),  QStringLiteral("nino"),
                            QStringLiteral("Ñandú"), QStringLiteral("10"),
                            QStringLiteral("9"),     QStringLiteral("zeta"),
                            QStringLiteral("e\u0301"), QStringLiteral("casa")};
    const QStringList priorities{QStringLiteral("Alta"), QStringLiteral("Normal"),
                                 QStringLiteral("Baja"), QStringLiteral("Sobre lo Normal")};
    // A fixed seed makes every run build the same 400 documents, so a failure can be reproduced.
    QRandomGenerator rnd(20261217);
    // The 400 inserts go into one transaction.
    QVERIFY(execSql(*db, "BEGIN"));
    for (int i = 0; i < 400; ++i) {
        DocumentValues v = document(words[int(rnd.bounded(words.size()))] + u' ' +
                                    words[int(rnd.bounded(words.size()))]);
        // Day 01–03, month 01–12 and minute 00 or 30 leave few distinct dates, for example
        // "03/11/2026 10:30", so the date columns have many ties.
        v.created = QStringLiteral("%1/%2/2026 10:%3")
                        .arg(1 + rnd.bounded(3), 2, 10, QLatin1Char('0'))
                        .arg(1 + rnd.bounded(12), 2, 10, QLatin1Char('0'))
                        .arg(rnd.bounded(2) * 30, 2, 10, QLatin1Char('0'));
        // Every third document (i a multiple of 3) shares one fixed update time; the rest copy
        // their creation time.
        v.updated = i % 3 ? v.created : QStringLiteral("17/12/2026 05:00");
        v.priority = priorities[int(rnd.bounded(priorities.size()))];
        // Each document goes to group 1 or 2 at random.
        QVERIFY(db->addDocument(1 + qint32(rnd.bounded(2)), v));
    }
    QVERIFY(execSql(*db, "COMMIT"));
    // A document in the trash is in no list.
    QVERIFY(execSql(*db, "UPDATE Notes SET nGroupID = NULL WHERE ID IN (5, 77)"));

    // A part of three characters goes through the title index, a shorter one reads every title.
    const std::pair<Scope, QString> lists[] = {{Scope::Group, {}},
                                               {Scope::AllGroups, {}},
                                               {Scope::TitleSearch, QStringLiteral("ÁRB")},
                                               {Scope::TitleSearch, QStringLiteral("Ñ")}};
    // The store order comes from the plain reads that take no sort, the order the list started
    // from in memory.
    for (const auto& [scope, part] : lists) {
        QList<NoteRecord> storeOrder;
        if (scope == Scope::Group)
            storeOrder = *db->documents(2);
        else if (scope == Scope::AllGroups)
            storeOrder = *db->documents(DocumentStore::kAllGroups);
        else
            storeOrder = *db->searchDocuments(part);
        // Documents 5 and 77, moved out of every group, must appear in no list.
        QVERIFY(!ids(storeOrder).contains(5) && !ids(storeOrder).contains(77));
        // Column -1 stands for no sort; the rest run up to kSortColumns - 1.
        for (int column = -1; column < DocumentListQuery::kSortColumns; ++column) {
            for (const bool descending : {false, true}) {
                DocumentListQuery q;
                q.scope = scope;
                // groupId 2 is set for every scope; the Group scope reads group 2, as storeOrder
                // did.
                q.groupId = 2;
                q.titlePart = part;
                q.sortColumn = column;
                q.descending = descending;
                // A label naming scope, part, column and direction, so a failing check says which
                // list broke.
                const QByteArray what = QByteArray::number(int(scope)) + part.toUtf8() + " column " +
                                        QByteArray::number(column) + (descending ? " desc" : "");
                const QList<qint32> expected = ids(sortedInMemory(storeOrder, q));
                // An empty expected list would let every later check pass trivially.
                QVERIFY2(!expected.isEmpty(), what);
                QVERIFY2(db->countDocuments(q).value() == expected.size(), what);
                // Different page sizes from each end put the page boundaries in different places.
                QVERIFY2(ids(walk(*db, q, false, 37)) == expected, what);
                QVERIFY2(ids(walk(*db, q, true, 23)) == expected, what);
                // Jumps: pages that start a number of rows from either end.
                for (const int skip : {0, 1, int(expected.size()) / 2, int(expected.size()) - 3}) {
                    DocumentPageRequest page;
                    page.skip = skip;
                    page.limit = 5;
                    const QList<qint32> fromTop = ids(db->documentPage(q, page).value());
                    QVERIFY2(fromTop == expected.mid(skip, 5), what);
                    page.backward = true;
                    // A backward page skips from the bottom and comes back bottom-up, so it is
                    // reversed. With 100 rows and skip 1, end is 99 and the page is rows 94–98;
                    // with skip 97, end is 3 and it is rows 0–2.
                    QList<qint32> fromBottom = ids(db->documentPage(q, page).value());
                    std::reverse(fromBottom.begin(), fromBottom.end());
                    const int end = int(expected.size()) - skip;
                    QVERIFY2(fromBottom == expected.mid(std::max(0, end - 5), std::min(5, end)),
                             what);
                }
                // Where a row stands, for the selection to follow it.
                const QList<NoteRecord> all = sortedInMemory(storeOrder, q);
                // Every thirteenth row's position must equal its index in the in-memory order.
                for (int i = 0; i < all.size(); i += 13)
                    QVERIFY2(db->documentPosition(q, all[i]).value() == i, what);
            }
        }
    }
}

void ListPagesTest::titleIndexFollowsChanges_data() {
    QTest::addColumn<QString>("part");
    QTest::newRow("accented capitals") << QStringLiteral("ÁRBOL");
    QTest::newRow("decomposed accent in the part") << QStringLiteral("a\u0301rb");
    // The Kelvin sign folds to a plain k, so "Kil" must find "Kilo" and "kilómetro".
    QTest::newRow("kelvin sign folds to k") << QStringLiteral("\u212Ail");
    QTest::newRow("quote is a character") << QStringLiteral("o \"c");
    // Quote, OR and * must match as plain characters, as they stand in the titles.
    QTest::newRow("fts syntax is a character") << QStringLiteral("OR *");
    QTest::newRow("renamed title") << QStringLiteral("nuevo");
    QTest::newRow("outside the basic plane") << QStringLiteral("😀 n");
    // A trailing NUL must find nothing, and no read may fail on it.
    QTest::newRow("NUL never matches, never fails") << QStringLiteral("árb") + QChar(0);
}

// After every kind of change the indexed search finds what reading every title finds.
void ListPagesTest::titleIndexFollowsChanges() {
    QFETCH(QString, part);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const qint32 a = db->addGroup(QStringLiteral("a")).value();
    const qint32 b = db->addGroup(QStringLiteral("b")).value();
    const QStringList titles{QStringLiteral("Árbol grande"), QStringLiteral("a\u0301rbol chico"),
                             QStringLiteral("Kilo"),         QStringLiteral("kilómetro"),
                             QStringLiteral("dijo \"corre\""), QStringLiteral("A OR * B"),
                             QStringLiteral("😀 nada"),      QStringLiteral("otro")};
    QList<qint32> ids;
    // Documents alternate between groups: even positions go to b, odd ones to a.
    for (const QString& t : titles) ids << db->addDocument(ids.size() % 2 ? a : b, document(t)).value();
    DocumentListQuery q;
    q.scope = Scope::TitleSearch;
    q.titlePart = part;
    // Compares the search that reads every title with the indexed paged walk (two rows a page) and
    // with the count, after each change.
    auto same = [&](const char* step) {
        // The qualified ::ids names the helper, which the local list called ids would otherwise
        // hide.
        const QList<qint32> scanned = ::ids(db->searchDocuments(part).value());
        const QList<qint32> indexed = ::ids(walk(*db, q, false, 2));
        QVERIFY2(db->countDocuments(q).ok(), step);
        QVERIFY2(indexed == scanned, step);
        QVERIFY2(db->countDocuments(q).value() == scanned.size(), step);
    };
    same("added");
    // Each part but these finds something before the changes.
    QVERIFY(!db->searchDocuments(part).value().isEmpty() || part == QStringLiteral("nuevo") ||
            part.contains(QChar(0)));
    DocumentValues renamed = document(QStringLiteral("Nuevo árbol"));
    // The last title "otro" becomes "Nuevo árbol", so the part "nuevo" finds something only from
    // here on.
    QVERIFY(db->updateDocument(ids[7], renamed));
    same("renamed");
    // The first document moves from b to a before b is deleted.
    QVERIFY(db->moveDocument(ids[0], a));
    same("moved");
    QVERIFY(db->deleteDocument(ids[1]));
    same("deleted");
    QVERIFY(db->deleteGroup(b));
    same("group deleted");
    // Another program renames a title behind the index; a repair builds the index again.
    const QByteArray behind = "UPDATE Notes SET nNoteTitle = 'otro árbol kilo' WHERE ID = " +
                              QByteArray::number(ids[3]);
    QVERIFY(execSql(*db, behind.constData()));
    QVERIFY(db->repair());
    same("repaired after another writer");
}

void ListPagesTest::upgradeAddsIndexes() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("v1.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("Zeta"))));
        QVERIFY(db->addDocument(1, document(QStringLiteral("álamo"))));
        // The file is turned back to the first schema, so the next open must upgrade it.
        QVERIFY(backToFirstSchema(*db));
    }
    DocumentStore db;
    QVERIFY(db.open(path));
    sqlite3* h = DocumentStoreTesting::connection(db);
    int count = 0;
    const char* const* statements = sql::listIndexStatements(&count);
    for (int i = 0; i < count; ++i) {
        // The index name is taken as the third space-separated word of each statement.
        const QByteArray name = QByteArray(statements[i]).split(' ').at(2);
        sqlite3_stmt* s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1",
                                    -1, &s, nullptr),
                 SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite copy the name, so the temporary buffer may go.
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QVERIFY2(sqlite3_step(s) == SQLITE_ROW, name.constData());
        sqlite3_finalize(s);
    }
    DocumentListQuery q;
    q.sortColumn = 0;
    DocumentPageRequest page;
    // Sorted by the first column, "álamo" comes before "Zeta"; in plain byte order the uppercase
    // ASCII Z would come first.
    QCOMPARE(db.documentPage(q, page).value().first().title, QStringLiteral("álamo"));
    QVERIFY(db.check());
    db.close();
    // Bytes 60–63 of an SQLite file header hold user_version, big-endian; after the upgrade it
    // reads 2.
    QCOMPARE(bytesOf(path).mid(60, 4), QByteArray::fromHex("00000002"));
}

// An upgrade that cannot finish leaves the file at the first schema, byte for byte.
void ListPagesTest::failedUpgradeLeavesVersion1() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("v1.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("uno"))));
        QVERIFY(backToFirstSchema(*db));
        // A table under the title index's name makes the last step fail, after every list
        // index was made.
        QVERIFY(execSql(*db, "CREATE TABLE NotesTitleSearch (x)"));
    }
    // A byte snapshot of the first-schema file, taken before the failing open.
    const QByteArray before = bytesOf(path);
    DocumentStore db;
    QVERIFY(!db.open(path));
    // Identical bytes show that the indexes made before the failure were rolled back as well.
    QCOMPARE(bytesOf(path), before);
}

// Another reader without the store's collation still reads the three tables.
void ListPagesTest::plainReadersStillReadTheTables() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("uno"))));
    }
    sqlite3* h = nullptr;
    // A plain read-only connection that knows nothing of the store's collation.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY,
                             nullptr),
             SQLITE_OK);
    for (const char* query : {"SELECT count(*) FROM Notes", "SELECT nNoteTitle FROM Notes",
                              "SELECT vGroupName FROM Groups ORDER BY vGroupName",
                              "SELECT * FROM Notes WHERE nGroupID = 1 ORDER BY nNoteTitle"}) {
        sqlite3_stmt* s = nullptr;
        QVERIFY2(sqlite3_prepare_v2(h, query, -1, &s, nullptr) == SQLITE_OK, sqlite3_errmsg(h));
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
}

// Debian's sqlite3 shell, with the extension Folia installs loaded, checks a Folia file and
// writes a document into it that Folia then lists in its place; without it both fail.
void ListPagesTest::sqliteShellWithTheExtension() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("shell.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        for (const char* title : {"Zeta", "nube", "Oso", "álamo"})
            QVERIFY(db->addDocument(1, document(QString::fromUtf8(title))));
    }
    // Runs the sqlite3 shell on the file with -batch and -bail and returns the exit code (-1 if
    // the shell did not exit normally) and stdout plus stderr.
    const auto shell = [&](const QStringList& commands) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-batch"),
                                                       QStringLiteral("-bail"), path} +
                                               commands);
        p.waitForFinished(60000);
        return std::pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                         QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const QString check = QStringLiteral("PRAGMA integrity_check;");
    // A title after "nube" and before "Oso" only as the list compares ("ñ" after every "n").
    const QString insert = QStringLiteral(
        "INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
        "nColor, nNote) VALUES ('Ñandú', '14/12/2026 09:05', '14/12/2026 09:05', 'Alta', 1, 1, "
        "'0', '');");

    auto [code, output] = shell({check});
    // Without the extension the integrity check fails, and its output names folia_list.
    QVERIFY2(code != 0 && output.contains(QLatin1String("folia_list")), qPrintable(output));
    std::tie(code, output) = shell({insert});
    // The insert fails the same way.
    QVERIFY2(code != 0 && output.contains(QLatin1String("folia_list")), qPrintable(output));

    // The extension's path comes from FOLIA_SQLITE_EXTENSION, given when the test is built.
    const QString load = QStringLiteral(".load '%1'").arg(QStringLiteral(FOLIA_SQLITE_EXTENSION));
    std::tie(code, output) = shell({load, check, insert, check});
    QVERIFY2(code == 0, qPrintable(output));
    // Each integrity check prints "ok" and the insert prints nothing, so the whole output is two
    // lines.
    QCOMPARE(output, QStringLiteral("ok\nok\n"));

    DocumentStore db;
    QVERIFY(db.open(path));
    DocumentListQuery q;
    q.sortColumn = 0;
    QStringList titles;
    // Reading two rows a page crosses the new row's place at a page boundary.
    for (const NoteRecord& r : walk(db, q, false, 2)) titles << r.title;
    QCOMPARE(titles, (QStringList{QStringLiteral("álamo"), QStringLiteral("nube"),
                                  QStringLiteral("Ñandú"), QStringLiteral("Oso"),
                                  QStringLiteral("Zeta")}));
}

FOLIA_TEST(ListPagesTest)
#include "tst_list_pages.moc"
