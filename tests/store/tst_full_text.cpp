/*
 * Checks the store's full-text content search from end to end: how typed queries match sample RTF
 * documents, how hits are marked and excerpts cut, how kept text blobs unpack, and how the index
 * stays in step through writes, injected faults, damage, repair and schema upgrades. The helpers
 * in the anonymous namespace build files in two ways. sampleFile goes through the store itself,
 * while makeVersion1File writes the first schema straight through SQLite. userVersion and hasTable
 * inspect a file over their own SQLite connection, outside any store. Each test makes its own
 * Folder, so no file carries over between tests or data rows.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "common/test_main.h"
#include "store/document_store.h"
#include "store/document_store_testing.h"
#include "store/full_text.h"
#include "store/schema.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

// One sample document, given as UTF-8 C strings; sampleFile turns both fields into QString with
// fromUtf8 before adding them.
struct Doc {
    const char* title;
    const char* body;  // RTF
};

// Titles and bodies that the matching rules are checked against. The last one goes to the
// trash (its group is taken away), so no search may find it.
const Doc kDocs[] = {
    {"Información general", "{\\rtf1\\ansi Datos del presupuesto anual.\\par Sin m\\'e1s.}"},
    {"Niños", "{\\rtf1\\ansi El ni\\'f1o juega en el parque.}"},
    {"Reunión mensual", "{\\rtf1 Orden del d\\'eda.}"},
    {"Acta", "{\\rtf1\\ansi Resumen de la reuni\\'f3n y otros temas largos del mes.}"},
    {"Cabeceras", "{\\rtf1{\\header Encabezamiento secreto}Cuerpo visible.}"},
    {"Comillas", "{\\rtf1 Dice \"hola\" y O'Neil responde; a-b c*d.}"},
    {"Tirado", "{\\rtf1 Papelera olvidada.}"},
};
// Index of "Tirado" in kDocs, the document sampleFile takes out of its group. Because it is the
// last of seven, the same number also counts the live documents, which
// otherExtractorVersionIsAnUpgrade relies on.
constexpr int kTrashed = 6;

// An extractor whose output has changed since the files were indexed: the RTF one's text and
// one word more.
class LaterExtractor : public BodyTextExtractor {
public:
    // One past the first version, so a file indexed with the default extractor counts as indexed
    // by another version.
    int version() const override { return kFirstBodyTextVersion + 1; }
    // Any error from the default extractor is passed on unchanged. Otherwise the text gains the
    // word "añadido", so a search for that word shows which extractor built the index.
    StoreResult<QString> text(const QString& body) const override {
        StoreResult<QString> t = defaultBodyTextExtractor()->text(body);
        if (!t) return t;
        return *t + QStringLiteral(" añadido");
    }
};

// -1 when the store reports no indexed version at all.
int indexedVersion(DocumentStore& db) {
    return fulltext::indexedTextVersion(DocumentStoreTesting::database(db)).value_or(-1);
}

// Keeps the rows' order, so comparing the result checks ranking as well as membership.
QStringList titlesOf(const QList<NoteRecord>& rows) {
    QStringList out;
    for (const NoteRecord& r : rows) out << r.title;
    return out;
}

// A file with the documents above in two groups; the last one without a group.
std::unique_ptr<DocumentStore> sampleFile(const QString& path, QList<qint32>* ids = nullptr) {
    // The two groups are made first because the loop below names them by number, 1 and 2.
    auto db = createOpen(path);
    if (!db || !db->addGroup(QStringLiteral("a")) || !db->addGroup(QStringLiteral("b")))
        return nullptr;
    int i = 0;
    for (const Doc& d : kDocs) {
        // i % 2 alternates the groups: documents 0, 2, 4 and 6 go to group 1, and 1, 3 and 5 go to
        // group 2. For example "Niños" (i = 1) lands in group 2.
        const auto id = db->addDocument(1 + i++ % 2, document(QString::fromUtf8(d.title),
                                                              QString::fromUtf8(d.body)));
        if (!id) return nullptr;
        if (ids) ids->append(*id);
    }
    // The document is taken out of its group with raw SQL that bypasses the store's write paths.
    // Its title is spliced into the statement as it stands.
    const QByteArray trash =
        "UPDATE Notes SET nGroupID = NULL WHERE nNoteTitle = '" + QByteArray(kDocs[kTrashed].title) +
        "'";
    if (!execSql(*db, trash.constData())) return nullptr;
    return db;
}

qint64 userVersion(const QString& path) {
    sqlite3* db = nullptr;
    qint64 v = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

// Looks the name up in sqlite_schema, so it finds tables and any other schema object of that name.
// The name is bound as a parameter; SQLITE_STATIC is enough because the caller's string outlives
// the statement. Any failure to open or prepare reads as "not found".
bool hasTable(const QString& path, const char* name) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE name = ?1", -1, &s,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
            found = sqlite3_step(s) == SQLITE_ROW;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return found;
}

// A file as the first schema version made it: the three tables, `documents` documents with a
// few words each, no full-text index.
bool makeVersion1File(const QString& path, int documents) {
    // The whole file is written by one sqlite3_exec script. page_size comes before any table
    // exists, because SQLite only applies it to a database that has no content yet.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return false;
    QByteArray sql = "PRAGMA page_size = 16384; PRAGMA application_id = 1181707369; "
                     "PRAGMA user_version = 1; BEGIN; ";
    // The rows go in between BEGIN and COMMIT, so the documents are added in a single transaction.
    sql += schema::createStatements();
    // A recursive CTE counts i from 1 to `documents` and adds one note per number, all in group 1.
    // Inside the SQL literal, each doubled quote becomes the single quote of an RTF \'xx escape,
    // so the bodies read "número i de la migración". The row after them has no group; with 600
    // documents it is id 601, which version1FileIsUpgraded reads back.
    sql += "INSERT INTO Groups (vGroupName) VALUES ('Antiguos'); "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           QByteArray::number(documents) +
           ") INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
           "nColor, nNote) SELECT 'Documento ' || i, '01/02/2020 10:00', '01/02/2020 10:00', "
           "'Normal', 1, 1, '0', '{\\rtf1\\ansi Texto n\\''famero ' || i || ' de la "
           "migraci\\''f3n.}' FROM n; "
           "INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
           "nColor, nNote) VALUES ('Sin grupo', '01/02/2020 10:00', '01/02/2020 10:00', "
           "'Normal', 1, NULL, '0', '{\\rtf1 migraci\\''f3n perdida}'); COMMIT;";
    // Succeeds only if every statement in the script ran.
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

// QTest runs each slot in turn; a slot ending in _data supplies the rows for the slot of the same
// name.
class FullTextTest : public QObject {
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void hostileQueries_data();
    void hostileQueries();
    void highlightedRanges_data();
    void highlightedRanges();
    void excerptAroundFirstHit();
    void excerptAtTheIndexsWord_data();
    void excerptAtTheIndexsWord();
    void firstRowsAreTheBestOfTheWholeList();
    void keptTextPacking_data();
    void keptTextPacking();
    void indexKeepsInStep();
    void damagedKeptTextRefusesChangesUntilRepair_data();
    void damagedKeptTextRefusesChangesUntilRepair();
    void failedWritesLeaveIndexInStep_data();
    void failedWritesLeaveIndexInStep();
    void checkFindsIndexOutOfStepAndRepairMendsIt_data();
    void checkFindsIndexOutOfStepAndRepairMendsIt();
    void version1FileIsUpgraded();
    void killDuringUpgradeLeavesFileAsItWas();
    void canceledUpgradeLeavesFileAsItWas_data();
    void canceledUpgradeLeavesFileAsItWas();
    void readOnlyOlderFileOpensUnchanged();
    void otherExtractorVersionIsAnUpgrade();
    void withoutExtractorBodiesAreRefused();
};

// ---- matching -------------------------------------------------------------------------------

void FullTextTest::matching_data() {
    QTest::addColumn<QString>("typed");
    // Titles are listed in rank order, so each row also checks the order of the results.
    QTest::addColumn<QStringList>("found");  // best first
    QTest::newRow("accents ignored") << "informacion" << QStringList{"Información general"};
    QTest::newRow("upper case and an escaped ñ") << "NIÑO" << QStringList{"Niños"};
    QTest::newRow("word start") << "presu" << QStringList{"Información general"};
    QTest::newRow("phrase") << "\"presupuesto anual\"" << QStringList{"Información general"};
    QTest::newRow("phrase words out of order") << "\"anual presupuesto\"" << QStringList{};
    QTest::newRow("phrase is whole words") << "\"presu anual\"" << QStringList{};
    QTest::newRow("every word needed") << "presupuesto niño" << QStringList{};
    QTest::newRow("title and body words together")
        << "informacion presupuesto" << QStringList{"Información general"};
    QTest::newRow("title counts more than body")
        << "reunion" << QStringList{"Reunión mensual", "Acta"};
    // "más" comes after \par, with its accent written as the escape \'e1.
    QTest::newRow("second paragraph") << "mas" << QStringList{"Información general"};
    QTest::newRow("page header text") << "secreto" << QStringList{"Cabeceras"};
    QTest::newRow("control words are not text") << "ansi" << QStringList{};
    QTest::newRow("header control word is not text") << "header" << QStringList{};
    QTest::newRow("document in the trash left out") << "papelera" << QStringList{};
    // Pure punctuation yields no words, so the result is an empty list and not an error.
    QTest::newRow("nothing to search") << " ¡¿?! " << QStringList{};
}

// searchContent and visitContentResults have to agree on both the set of rows and their order.
void FullTextTest::matching() {
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    Folder dir;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const StoreResult<QList<NoteRecord>> rows = db->searchContent(typed);
    QVERIFY2(rows, qPrintable(rows.error()));
    QCOMPARE(titlesOf(*rows), found);
    QStringList visited;
    // Returning true from the visitor asks for the next row; the text view and the integer are not
    // used here.
    QVERIFY(db->visitContentResults(typed, [&](const NoteRowView& row, QUtf8StringView, int) {
        visited << row.title.toString();
        return true;
    }));
    QCOMPARE(visited, found);
}

// Every row shows that query syntax typed by a user is taken as plain words, or dropped, and never
// reaches the engine as operators.
void FullTextTest::hostileQueries_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("lone quote") << "\"" << QStringList{};
    // The unpaired quote is dropped, and the word still matches.
    QTest::newRow("unpaired quote before words") << "\"presupuesto" << QStringList{"Información general"};
    QTest::newRow("quoted word in text") << "\"hola\"" << QStringList{"Comillas"};
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"Comillas"};
    // The words of "a-b" stand together in the text, those of "b-a" do not.
    QTest::newRow("words joined by a hyphen stay together") << "b-a" << QStringList{};
    // AND, OR and NOT count as words that must all appear, and no sample holds them, so the query
    // finds nothing.
    QTest::newRow("operator words are words") << "presupuesto AND OR NOT" << QStringList{};
    QTest::newRow("NEAR group") << "NEAR(hola dice)" << QStringList{};
    // "title" is searched as a word like any other, not as a column name, so "Acta" is not found.
    QTest::newRow("column filter") << "title:acta" << QStringList{};
    QTest::newRow("colon after a word") << "resumen:" << QStringList{"Acta"};
    // The punctuation splits the query into the words "c" and "d", which stand next to each other
    // in "c*d" in the text.
    QTest::newRow("asterisk and caret") << "^c*d" << QStringList{"Comillas"};
    QTest::newRow("minus and parentheses") << "-(a-b)" << QStringList{"Comillas"};
    QTest::newRow("plus and braces") << "{hola} + dice" << QStringList{"Comillas"};
    // The backslash is dropped and "par" is matched as the start of "parque".
    QTest::newRow("backslash is no control word") << "\\par" << QStringList{"Niños"};
    QTest::newRow("NUL character") << QString(QChar(0)) + "hola" << QStringList{"Comillas"};
    // A lone surrogate gives no word, and the search still succeeds.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringList{};
    QTest::newRow("one word many times")
        << QStringLiteral("hola ").repeated(5000) << QStringList{"Comillas"};
    QString many;
    for (int i = 0; i < 3000; ++i) many += QStringLiteral("p%1 ").arg(i);
    // 3000 different words from p0 to p2999, none of which is in any text; the query has to come
    // back empty and not fail.
    QTest::newRow("many different words") << many << QStringList{};
}

void FullTextTest::hostileQueries() {
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    Folder dir;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const StoreResult<QList<NoteRecord>> rows = db->searchContent(typed);
    QVERIFY2(rows, qPrintable(rows.error()));
    QCOMPARE(titlesOf(*rows), found);
    QVERIFY(db->check());  // nothing typed changed the file
}

// These rows exercise the matcher on plain text, with no store involved.
void FullTextTest::highlightedRanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("every occurrence, any case and accent")
        << "Niño y NIÑOS, nino." << "nino" << QStringList{"Niño", "NIÑOS", "nino"};
    QTest::newRow("word start only") << "presupuesto, supuesto" << "supu" << QStringList{"supuesto"};
    QTest::newRow("phrase as one mark")
        << "el presupuesto anual, anual" << "\"presupuesto anual\""
        << QStringList{"presupuesto anual"};
    // The phrase may span a line end, and the newline stays inside the single mark.
    QTest::newRow("phrase across a line end")
        << "presupuesto\nanual" << "\"presupuesto anual\"" << QStringList{"presupuesto\nanual"};
    // The mark covers the base letter and its combining accent, so it is all 8 code units long.
    QTest::newRow("decomposed accent in the text")
        << "Reunio\u0301n" << "reunion" << QStringList{"Reunio\u0301n"};
    QTest::newRow("nothing typed") << "texto" << "" << QStringList{};
}

// start and length count QString code units, so mid() returns exactly the marked text.
void FullTextTest::highlightedRanges() {
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QStringList, marked);
    QStringList got;
    for (const fulltext::TextMatch& m : fulltext::findMatches(text, fulltext::parseQuery(typed)))
        got << text.mid(m.start, m.length);
    QCOMPARE(got, marked);
    // The first match read alone (for excerpts) is the first of them all.
    const QList<fulltext::TextMatch> first =
        fulltext::firstMatch(text, fulltext::parseQuery(typed));
    // marked.value(0) gives an empty QString when the list is empty, which matches the branch for
    // no first match.
    QCOMPARE(first.isEmpty() ? QString() : text.mid(first[0].start, first[0].length),
             marked.value(0));
}

// The hit comes after ten 19-character fillers, 190 characters in all, so the 60-character excerpt
// has to cut on both sides.
void FullTextTest::excerptAroundFirstHit() {
    const QString text = QStringLiteral("Al principio nada. ").repeated(10) +
                         QStringLiteral("Aquí está el presupuesto del año\ncon más texto. ") +
                         QStringLiteral("Relleno final. ").repeated(10);
    const QString piece = fulltext::excerpt(text, fulltext::parseQuery(QStringLiteral("presu")), 60);
    QVERIFY2(piece.contains(QStringLiteral("el presupuesto del año con")), qPrintable(piece));
    // Both ends were cut, so each carries an ellipsis.
    QVERIFY(piece.startsWith(u'…') && piece.endsWith(u'…'));
    // 60 characters of text plus the two ellipsis characters.
    QVERIFY(piece.size() <= 62);
    // The line end inside the excerpt becomes a space, which is why "año con" reads on one line
    // above.
    QVERIFY(!piece.contains(u'\n'));
    // Without a hit, the start of the text.
    QCOMPARE(fulltext::excerpt(QStringLiteral("Corto."), {}), QStringLiteral("Corto."));
}

// The filler is "uno dos, tres. " repeated 12 times: 3 words each, 36 words in all.
void FullTextTest::excerptAtTheIndexsWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("typed");
    const QString filler = QStringLiteral("uno dos, tres. ").repeated(12);
    const QString text = filler + QStringLiteral("Aquí el Ñandú del presupuesto; ") + filler +
                         QStringLiteral("otro presupuesto al final.");
    // 36 words of filler, then "Aquí" (36), "el", "Ñandú" (38), "del", "presupuesto" (40).
    QTest::newRow("the hit's own word") << text << 40 << "presu";
    QTest::newRow("an accented hit") << text << 38 << "nandu";
    QTest::newRow("a phrase") << text << 38 << "\"nandu del\"";
    // The index and the text disagree: the excerpt is still around the first hit.
    QTest::newRow("a word that is no hit") << text << 5 << "presu";
    // The word number is far past the last word, so the excerpt has to fall back to looking for
    // the first hit.
    QTest::newRow("past the end") << text << 5000 << "presu";
    QTest::newRow("no word given") << text << -1 << "presu";
}

// The excerpt at the word the index names is the one found by looking word by word.
void FullTextTest::excerptAtTheIndexsWord() {
    QFETCH(QString, text);
    QFETCH(int, word);
    QFETCH(QString, typed);
    const QList<fulltext::QueryTerm> terms = fulltext::parseQuery(typed);
    // excerptAtWord must give exactly what excerpt gives by scanning, both when the word number is
    // right and when it is unusable.
    QCOMPARE(fulltext::excerptAtWord(text, word, terms, 40), fulltext::excerpt(text, terms, 40));
}

// A page of the content search is the first rows of the whole list, in its order, documents in
// the trash left out even where they would rank best.
void FullTextTest::firstRowsAreTheBestOfTheWholeList() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QList<qint32> ids;
    for (int i = 0; i < 12; ++i) {
        // Document i holds 1 + (i * 5) % 12 copies of "cedro". Because 5 and 12 have no common
        // factor, the twelve counts are 1 to 12, each once: for example i = 2 has 11 copies and i
        // = 5 has 2. Every fourth document also has the word in its title.
        QString body = QStringLiteral("{\\rtf1 cedro");
        for (int k = 0; k < (i * 5) % 12; ++k) body += QStringLiteral(" cedro");
        body += u'}';
        const QString title =
            i % 4 == 0 ? QStringLiteral("Cedro %1").arg(i) : QStringLiteral("Nota %1").arg(i);
        const auto id = db->addDocument(1, document(title, body));
        QVERIFY(id);
        ids << *id;
    }
    // The best two go to the trash.
    const QList<NoteRecord> before = db->searchContent(QStringLiteral("cedro")).value();
    QCOMPARE(before.size(), 12);
    // Deleting sends a document to the trash; the two best-ranked are trashed so that a page of
    // results must skip them.
    QVERIFY(db->deleteDocument(before[0].id));
    QVERIFY(db->deleteDocument(before[1].id));
    const QList<NoteRecord> whole = db->searchContent(QStringLiteral("cedro")).value();
    QCOMPARE(titlesOf(whole), titlesOf(before.mid(2)));
    // Limits 11 and 12 ask for more than the 10 rows that remain, and still have to return exactly
    // those 10.
    for (int limit = 1; limit <= 12; ++limit) {
        const StoreResult<QList<NoteRecord>> page =
            db->searchContent(QStringLiteral("cedro"), limit);
        QVERIFY2(page, qPrintable(page.error()));
        QCOMPARE(titlesOf(*page), titlesOf(whole.mid(0, limit)));
    }
    // Asked to stop, the search says so rather than handing out part of the list.
    const StoreResult<QList<NoteRecord>> stopped =
        db->searchContent(QStringLiteral("cedro"), -1, [] { return true; });
    QVERIFY(!stopped);
    QCOMPARE(*stopped.errorKind(), StoreErrorKind::Canceled);
}

// ---- the kept texts ------------------------------------------------------------------------

void FullTextTest::keptTextPacking_data() {
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");
    // 25 characters repeated 400 times gives 10000 characters, long enough for the packing to
    // matter.
    const QString long_ = QStringLiteral("Información del niño, €. ").repeated(400);
    // Gives three rows, named for 0, 5 and 10000 characters.
    for (const QString& t : {QString(), QStringLiteral("ñandú"), long_})
        QTest::newRow(qPrintable(QStringLiteral("round trip of %1 characters").arg(t.size())))
            << fulltext::packedText(t) << true << t;
    const QByteArray good = fulltext::packedText(long_);
    QTest::newRow("cut short") << good.left(good.size() / 2) << false << QString();
    // The first four bytes hold the length, so this blob carries a length but no stream behind it.
    QTest::newRow("length without its stream") << good.left(4) << false << QString();
    QTest::newRow("shorter than a length") << QByteArray("\0\0", 2) << false << QString();
    QTest::newRow("no blob") << QByteArray() << false << QString();
    QByteArray huge = good;
    huge[0] = char(0x7f);  // claims about 2 GB: refused before anything is allocated
    QTest::newRow("length beyond what zlib packs") << huge << false << QString();
    QByteArray wrongLength = good;
    // Flipping one bit of the last length byte makes the claimed length disagree with the stream,
    // while the stream itself stays intact.
    wrongLength[3] = char(wrongLength[3] ^ 1);
    QTest::newRow("length that is not the stream's") << wrongLength << false << QString();
    QByteArray garbage = good;
    // Every third byte from offset 8 on is overwritten, which damages the stream but leaves the
    // length as it was.
    for (qsizetype i = 8; i < garbage.size(); i += 3) garbage[i] = char(0xA5);
    QTest::newRow("damaged stream") << garbage << false << QString();
}

void FullTextTest::keptTextPacking() {
    QFETCH(QByteArray, packed);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    const std::optional<QByteArray> back =
        fulltext::unpackedTextUtf8(packed.isNull() ? nullptr : packed.constData(), packed.size());
    QCOMPARE(back.has_value(), readable);
    if (readable) QCOMPARE(QString::fromUtf8(*back), text);
}

// ---- the index in step ----------------------------------------------------------------------

void FullTextTest::indexKeepsInStep() {
    Folder dir;
    QList<qint32> ids;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")), &ids);
    QVERIFY(db);
    // Gives the titles found for the query, in rank order; value() assumes the search succeeds.
    auto found = [&](const char* typed) { return titlesOf(db->searchContent(QString::fromUtf8(typed)).value()); };

    const qint32 added = *db->addDocument(
        2, document(QStringLiteral("Nuevo"), QStringLiteral("{\\rtf1 zanahoria}")));
    // A prefix of a word added a moment ago must already find it.
    QCOMPARE(found("zanaho"), QStringList{"Nuevo"});

    QVERIFY(db->updateDocument(
        added, document(QStringLiteral("Cambiado"), QStringLiteral("{\\rtf1 berenjena}"))));
    // The update has to remove the old title and body words as well as add the new ones.
    QCOMPARE(found("zanahoria"), QStringList{});
    QCOMPARE(found("nuevo"), QStringList{});
    QCOMPARE(found("berenjena cambiado"), QStringList{"Cambiado"});

    // Moving the document keeps its index entry, and the row reports the new group.
    QVERIFY(db->moveDocument(added, 1));
    const QList<NoteRecord> moved = db->searchContent(QStringLiteral("berenjena")).value();
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().groupId, 1);

    QVERIFY(db->deleteDocument(added));
    QCOMPARE(found("berenjena"), QStringList{});
    QVERIFY(db->check());

    // Group 1 holds every other sample document.
    QVERIFY(db->deleteGroup(1));
    QCOMPARE(found("informacion"), QStringList{});
    QCOMPARE(found("nino"), QStringList{"Niños"});
    QVERIFY2(db->check(), qPrintable(db->check().error()));
}

void FullTextTest::failedWritesLeaveIndexInStep_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("operation");  // 0 add, 1 update, 2 delete, 3 delete the group
    QTest::newRow("add fails after the row") << "addDocument:stored" << 0;
    QTest::newRow("update fails after the row") << "updateDocument:stored" << 1;
    QTest::newRow("delete fails after the trash record") << "deleteDocument:recorded" << 2;
    QTest::newRow("group delete fails after its documents") << "deleteGroup:documents" << 3;
}

void FullTextTest::failedWritesLeaveIndexInStep() {
    QFETCH(QString, step);
    QFETCH(int, operation);
    Folder dir;
    QList<qint32> ids;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")), &ids);
    QVERIFY(db);
    // The hook answers true only for the named step, so the operation fails right after that step;
    // the failure must undo the partial change to the index as well.
    DocumentStoreTesting::setFaultHook(
        *db, [&](const char* name) { return QString::fromLatin1(name) == step; });
    const DocumentValues changed =
        document(QStringLiteral("Otro"), QStringLiteral("{\\rtf1 zanahoria}"));
    // "Niños" is the second document, in group 2.
    switch (operation) {
        case 0: QVERIFY(!db->addDocument(2, changed)); break;
        case 1: QVERIFY(!db->updateDocument(ids[1], changed)); break;
        case 2: QVERIFY(!db->deleteDocument(ids[1])); break;
        default: QVERIFY(!db->deleteGroup(2));
    }
    // The hook is cleared before the checks, so the searches and check below run without injected
    // faults.
    DocumentStoreTesting::setFaultHook(*db, {});
    // None of the failed writes may leave the new word in the index.
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("zanahoria")).value()), QStringList{});
    // Whether the operation touched "Niños" or not, its old words must still be found after the
    // rollback.
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("parque")).value()), QStringList{"Niños"});
    QVERIFY2(db->check(), qPrintable(db->check().error()));
}

// A document whose kept text cannot be read back cannot leave the index exactly: changing it is
// refused, nothing is lost, and after a repair the change goes through.
void FullTextTest::damagedKeptTextRefusesChangesUntilRepair_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("update") << 0;
    QTest::newRow("empty the trash that holds it") << 1;
}

void FullTextTest::damagedKeptTextRefusesChangesUntilRepair() {
    QFETCH(int, operation);
    Folder dir;
    QList<qint32> ids;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")), &ids);
    QVERIFY(db);
    // The kept text of "Niños" is replaced by bytes that cannot be unpacked, so its old words can
    // no longer be removed from the index exactly.
    const QByteArray damage = "UPDATE NotesTextSource SET body = x'0000010000ff' WHERE ID = " +
                              QByteArray::number(ids[1]);
    QVERIFY(execSql(*db, damage.constData()));
    const DocumentValues changed =
        document(QStringLiteral("Otro"), QStringLiteral("{\\rtf1 zanahoria}"));
    // A deleted document keeps its words in the index while it waits in the trash.
    if (operation == 1) QVERIFY(db->deleteDocument(ids[1]));
    auto change = [&]() -> StoreResult<> {
        if (operation == 0) return db->updateDocument(ids[1], changed);
        const StoreResult<qint64> emptied = db->emptyTrash();
        // Copies the error kind and message of the qint64 result into a StoreResult<>, so both
        // operations are judged the same way.
        if (!emptied) return StoreError{*emptied.errorKind(), emptied.error()};
        return {};
    };
    const StoreResult<> refused = change();
    QVERIFY(!refused);
    QCOMPARE(*refused.errorKind(), StoreErrorKind::Damaged);
    // Once the change is refused, the document and both groups have to be exactly as they were.
    QCOMPARE(db->document(ids[1]).value().title, QStringLiteral("Niños"));
    QVERIFY(db->groups().value().size() == 2);

    // Repair rebuilds the kept text, and the same change then goes through.
    QVERIFY(db->repair());
    const StoreResult<> done = change();
    QVERIFY2(done, qPrintable(done.error()));
    QVERIFY2(db->check(), qPrintable(db->check().error()));
    // "parque" is gone in both cases: the update replaced the body, and emptying the trash removed
    // the document.
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("parque")).value()), QStringList{});
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("zanahoria")).value()),
             operation == 0 ? QStringList{"Otro"} : QStringList{});
}

void FullTextTest::checkFindsIndexOutOfStepAndRepairMendsIt_data() {
    QTest::addColumn<QByteArray>("tamper");
    // The FTS5 'delete' command takes out the words of the values given. With the title passed and
    // an empty body, only the title's words go, and the body's words stay.
    QTest::newRow("entry's title words missing") << QByteArray(
        "INSERT INTO NotesText (NotesText, rowid, title, body) SELECT 'delete', ID, title, '' "
        "FROM NotesTextSource WHERE ID = (SELECT min(ID) FROM Notes)");
    // The rowid 99999 belongs to no document.
    QTest::newRow("entry for no document") << QByteArray(
        "INSERT INTO NotesText (rowid, title, body) VALUES (99999, 'x', 'fantasma')");
    // Adds words to an existing rowid that are in neither the title nor the body of that document.
    QTest::newRow("stray words in an entry") << QByteArray(
        "INSERT INTO NotesText (rowid, title, body) SELECT min(ID), '', 'fantasma' FROM Notes");
    QTest::newRow("kept text missing") << QByteArray(
        "DELETE FROM NotesTextSource WHERE ID = (SELECT min(ID) FROM Notes)");
    // Copies the last document's kept text over the first one's, so the kept text no longer
    // matches its own document.
    QTest::newRow("kept text stale") << QByteArray(
        "UPDATE NotesTextSource SET body = (SELECT body FROM NotesTextSource WHERE ID = "
        "(SELECT max(ID) FROM Notes)) WHERE ID = (SELECT min(ID) FROM Notes)");
    QTest::newRow("kept text unreadable") << QByteArray(
        "UPDATE NotesTextSource SET body = x'00000100ffff' WHERE ID = (SELECT min(ID) FROM Notes)");
    // The document is changed directly in Notes, so the index and the kept text still hold its old
    // text.
    QTest::newRow("document changed behind the index") << QByteArray(
        "UPDATE Notes SET nNote = '{\\rtf1 otra cosa}' WHERE ID = (SELECT min(ID) FROM Notes)");
    QTest::newRow("index dropped") << QByteArray("DROP TABLE NotesText");
    QTest::newRow("kept texts dropped") << QByteArray("DROP TABLE NotesTextSource");
}

void FullTextTest::checkFindsIndexOutOfStepAndRepairMendsIt() {
    QFETCH(QByteArray, tamper);
    Folder dir;
    auto db = sampleFile(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(execSql(*db, tamper.constData()));
    const StoreResult<> checked = db->check();
    QVERIFY(!checked);
    QCOMPARE(*checked.errorKind(), StoreErrorKind::Damaged);
    const StoreResult<> repaired = db->repair();
    QVERIFY2(repaired, qPrintable(repaired.error()));
    QVERIFY2(db->check(), qPrintable(db->check().error()));
    // After repair, the words planted by the tampering are never found, and ordinary words are
    // still found.
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("fantasma")).value()), QStringList{});
    QCOMPARE(titlesOf(db->searchContent(QStringLiteral("parque")).value()), QStringList{"Niños"});
}

// ---- files of the first schema --------------------------------------------------------------

void FullTextTest::version1FileIsUpgraded() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("antiguo.qbx"));
    // 600 documents in group 1 plus the one without a group: 601 rows.
    QVERIFY(makeVersion1File(path, 600));
    QCOMPARE(userVersion(path), 1);

    DocumentStore db;
    qint64 lastDone = -1, lastTotal = -1;
    bool ordered = true;
    const StoreResult<> opened = db.open(path, DocumentStore::ReadPattern::Repeated,
                                         [&](qint64 done, qint64 total) {
                                             // Progress may never go backwards or past the total,
                                             // across every call.
                                             ordered = ordered && done >= lastDone && done <= total;
                                             lastDone = done;
                                             lastTotal = total;
                                         });
    QVERIFY2(opened, qPrintable(opened.error()));
    QVERIFY(ordered);
    // Counted in documents (601), with the list's indexes after them.
    QVERIFY2(lastTotal >= 601, qPrintable(QString::number(lastTotal)));
    // The last report has to reach the total.
    QCOMPARE(lastDone, lastTotal);
    QCOMPARE(userVersion(path), 2);
    QVERIFY2(db.check(), qPrintable(db.check().error()));
    QCOMPARE(titlesOf(db.searchContent(QStringLiteral("\"numero 417\"")).value()),
             QStringList{"Documento 417"});
    // The document without a group is kept, yet no search of live documents shows it.
    QCOMPARE(db.searchContent(QStringLiteral("migracion")).value().size(), 600);
    QCOMPARE(db.document(601).value().title, QStringLiteral("Sin grupo"));
    db.close();

    // Opening again finds nothing to do.
    bool called = false;
    // A second open reports no progress, because the file is already at version 2.
    QVERIFY(db.open(path, DocumentStore::ReadPattern::Repeated,
                    [&](qint64, qint64) { called = true; }));
    QVERIFY(!called);
}

void FullTextTest::killDuringUpgradeLeavesFileAsItWas() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("interrumpido.qbx"));
    // 3000 documents, so the upgrade runs long enough for the child to report mid-way.
    QVERIFY(makeVersion1File(path, 3000));
    const QByteArray before = bytesOf(path);

    // The child opens the file and stops for good in the middle of the upgrade, once it has
    // said how far it got; then it is killed.
    QProcess child;
    // FOLIA_UPGRADE_CHILD names a program provided at build time, and the file's path is its only
    // argument.
    child.setProgram(QStringLiteral(FOLIA_UPGRADE_CHILD));
    child.setArguments({path});
    child.start();
    QVERIFY(child.waitForStarted());
    QByteArray said;
    while (!said.contains("stopped") && child.waitForReadyRead(30000)) said += child.readAll();
    QVERIFY2(said.contains("stopped"), said.constData());
    child.kill();
    QVERIFY(child.waitForFinished());

    // The interrupted transaction left its journal; any reader rolls it back, and the file is
    // then what it was, byte for byte.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));
    // The hot journal is rolled back here, by this first read-write connection. That is why the
    // table and byte checks that follow see the file as it was.
    QCOMPARE(userVersion(path), 1);
    QVERIFY(!hasTable(path, "NotesText"));
    QVERIFY(bytesOf(path) == before);

    // A normal open then runs the whole upgrade from the start.
    DocumentStore db;
    const StoreResult<> opened = db.open(path);
    QVERIFY2(opened, qPrintable(opened.error()));
    QCOMPARE(userVersion(path), 2);
    QVERIFY2(db.check(), qPrintable(db.check().error()));
    QCOMPARE(db.searchContent(QStringLiteral("migracion")).value().size(), 3000);
    QCOMPARE(titlesOf(db.searchContent(QStringLiteral("\"numero 2999\"")).value()),
             QStringList{"Documento 2999"});
}

void FullTextTest::canceledUpgradeLeavesFileAsItWas_data() {
    QTest::addColumn<double>("at");
    // Stops when about a fifth of the total has been reported.
    QTest::newRow("while the texts are read") << 0.2;
    // The list's indexes are sorted by the engine, between two progress reports.
    QTest::newRow("while the list is sorted") << 0.9;
}

// An upgrade on a worker is stopped when asked: the file is what it was, byte for byte, and
// nothing is left beside it; the next upgrade goes through.
void FullTextTest::canceledUpgradeLeavesFileAsItWas() {
    QFETCH(double, at);
    Folder dir;
    const QString path = dir.file(QStringLiteral("cancelado.qbx"));
    QVERIFY(makeVersion1File(path, 3000));
    const QByteArray before = bytesOf(path);
    QCOMPARE(DocumentStore::needsUpgrade(path).value(), true);

    // The cancel callback returns this flag, which the progress callback sets once done reaches
    // the fraction `at` of the total. For example, with at = 0.2 and a total of 3000 it stops at
    // 600 or later.
    bool stop = false;
    qint64 stoppedAt = 0;
    const StoreResult<> canceled = DocumentStore::upgradeFile(
        path,
        [&](qint64 done, qint64 total) {
            if (!stop && done >= qint64(at * double(total))) {
                stop = true;
                stoppedAt = done;
            }
        },
        [&] { return stop; });
    QVERIFY(stop);
    // On failure the message shows how far the upgrade got before it stopped.
    QVERIFY2(!canceled, qPrintable(QString::number(stoppedAt)));
    QCOMPARE(*canceled.errorKind(), StoreErrorKind::Canceled);
    QVERIFY(bytesOf(path) == before);
    // No journal may be left next to the file, so the next reader has nothing to roll back.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    QCOMPARE(DocumentStore::needsUpgrade(path).value(), true);

    // No progress callback this time, and a cancel callback that never stops the upgrade.
    const StoreResult<> upgraded = DocumentStore::upgradeFile(path, {}, [] { return false; });
    QVERIFY2(upgraded, qPrintable(upgraded.error()));
    QCOMPARE(DocumentStore::needsUpgrade(path).value(), false);
    DocumentStore db;
    // Any progress report here would mean the file was upgraded a second time.
    QVERIFY(db.open(path, DocumentStore::ReadPattern::Repeated,
                    [](qint64, qint64) { QFAIL("upgraded twice"); }));
    QVERIFY2(db.check(), qPrintable(db.check().error()));
    QCOMPARE(db.searchContent(QStringLiteral("migracion")).value().size(), 3000);
}

void FullTextTest::readOnlyOlderFileOpensUnchanged() {
    // Permissions do not bind the superuser, so the file could be written anyway.
    if (::geteuid() == 0) QSKIP("the superuser writes any file");
    Folder dir;
    const QString path = dir.file(QStringLiteral("solo lectura.qbx"));
    QVERIFY(makeVersion1File(path, 20));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    // Taking write permission away from the folder as well means no journal or other file can be
    // created next to the file.
    QVERIFY(QFile::setPermissions(dir.path, QFile::ReadOwner | QFile::ExeOwner));
    // Gives the folder its write permission back when the test ends, on every exit path.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const QByteArray before = bytesOf(path);

    // Shown as it is: its lists and the title search work, the content search says why not.
    DocumentStore db;
    const StoreResult<> opened = db.open(path);
    QVERIFY2(opened, qPrintable(opened.error()));
    QCOMPARE(db.documents(1).value().size(), 20);
    QCOMPARE(db.searchDocuments(QStringLiteral("documento 7")).value().size(), 1);
    const StoreResult<QList<NoteRecord>> content = db.searchContent(QStringLiteral("texto"));
    QVERIFY(!content);
    // The version 1 file has no index and cannot get one while it is read-only, so the content
    // search reports ReadOnly instead of empty results.
    QCOMPARE(*content.errorKind(), StoreErrorKind::ReadOnly);
    QVERIFY(db.check());
    db.close();
    QVERIFY(bytesOf(path) == before);
}

// A file indexed by one version of the extractor is neither damaged nor stale for another: a
// check does not hold its texts against the new ones, and the first open for writing reads
// every body again, in either direction.
void FullTextTest::otherExtractorVersionIsAnUpgrade() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("versiones.qbx"));
    {
        auto db = sampleFile(path);
        QVERIFY(db);
        QCOMPARE(indexedVersion(*db), kFirstBodyTextVersion);
    }
    const auto later = std::make_shared<LaterExtractor>();
    const QByteArray before = bytesOf(path);
    {
        DocumentStore db;
        DocumentStoreTesting::setTextExtractor(db, later);
        // A read-only open cannot index again, so the check and the search have to accept the
        // texts of the first version as they are.
        QVERIFY(db.open(path, DocumentStore::ReadPattern::Repeated, {}, /*readOnly=*/true));
        const StoreResult<> checked = db.check();
        QVERIFY2(checked, qPrintable(checked.error()));
        // No "añadido" is found: the index still holds the first version's texts.
        QCOMPARE(db.searchContent(QStringLiteral("añadido")).value().size(), 0);
    }
    QVERIFY(bytesOf(path) == before);

    qint64 steps = 0;
    {
        DocumentStore db;
        DocumentStoreTesting::setTextExtractor(db, later);
        // Opening for writing with the other extractor reads every body again, and reports it as
        // progress.
        QVERIFY(
            db.open(path, DocumentStore::ReadPattern::Repeated, [&](qint64, qint64) { ++steps; }));
        QCOMPARE(indexedVersion(db), later->version());
        // Every live document with its body's new text.
        QCOMPARE(db.searchContent(QStringLiteral("añadido")).value().size(), kTrashed);
        const StoreResult<> checked = db.check();
        QVERIFY2(checked, qPrintable(checked.error()));
    }
    QVERIFY(steps > 0);  // reported as the upgrade it is

    // A file whose index does not say its version was made by the first extractor.
    {
        DocumentStore db;
        // The default extractor is one version behind the index, so this open reads every body
        // again, going back down.
        QVERIFY(db.open(path));
        QCOMPARE(indexedVersion(db), kFirstBodyTextVersion);
        QCOMPARE(db.searchContent(QStringLiteral("añadido")).value().size(), 0);
        // Drops the table that records the version, so the index no longer states one.
        QVERIFY(execSql(db, "DROP TABLE NotesTextVersion"));
        QCOMPARE(indexedVersion(db), kFirstBodyTextVersion);
        QVERIFY(db.check());
    }
    const QByteArray unnumbered = bytesOf(path);
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QVERIFY(db.check());
    }
    // An index without a stated version counts as the first version, so opening with the default
    // extractor reads nothing again.
    QVERIFY(bytesOf(path) == unnumbered);  // nothing to read again
}

// A store given no extractor cannot read a body: it says so instead of indexing nothing.
void FullTextTest::withoutExtractorBodiesAreRefused() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("sin lector.qbx"));
    QVERIFY(sampleFile(path));
    DocumentStore db;
    // A null extractor means the store has no way to read a body.
    DocumentStoreTesting::setTextExtractor(db, nullptr);
    QVERIFY(db.open(path));
    const StoreResult<qint32> added =
        db.addDocument(1, document(QStringLiteral("Nuevo"), QStringLiteral("{\\rtf1 hola}")));
    QVERIFY(!added);
    QCOMPARE(added.error(), QStringLiteral("No se puede leer el texto de los documentos."));
    // A document with an empty body has nothing to read, so adding it succeeds.
    QVERIFY(db.addDocument(1, document(QStringLiteral("Vacío"), QString())));
    // The bodies already in the file cannot be read either, so the check fails with the same
    // message.
    const StoreResult<> checked = db.check();
    QVERIFY(!checked);
    QCOMPARE(checked.error(), QStringLiteral("No se puede leer el texto de los documentos."));
}

FOLIA_TEST(FullTextTest)
FOLIA_TEST_MAIN()
#include "tst_full_text.moc"
