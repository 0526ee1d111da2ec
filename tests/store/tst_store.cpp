/*
 * Exercises DocumentStore and its helper rules through Qt Test. Each store test makes a scratch
 * Folder, usually creates and opens a store with createOpen, drives the public API, then checks
 * both the returned StoreResult and what is really on disk. Raw SQL through execSql and a second
 * sqlite3 handle plant rows, triggers and locks that the API would refuse. DocumentStoreTesting
 * exposes the connection and a fault hook that fails a named internal step, so multi-step writes
 * can be shown to be all-or-nothing. The password, colour, stamp and trim helpers are checked
 * without a store.
 */
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>

#include "common/damaged_file.h"
#include "common/test_main.h"
#include "store/document_rules.h"
#include "store/document_store.h"
#include "store/password_hash_testing.h"
#include "store/document_store_testing.h"
#include "store/password_hash.h"
#include "store/stored_note.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

// Creates a plain SQLite file of another program (no application id of ours).
bool makeForeignSqlite(const QString& path, int applicationId = 0, const char* tables = nullptr) {
    // Built with the raw SQLite API, bypassing DocumentStore. An applicationId of 0 leaves the
    // file unmarked; passing kApplicationId gives a marked file holding only the given tables, or
    // the default one-table layout when tables is null.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return false;
    // sqlite3_exec runs the semicolon-separated statements in order and stops at the first error,
    // which then makes ok false.
    const QByteArray sql =
        "PRAGMA application_id = " + QByteArray::number(applicationId) +
        "; PRAGMA user_version = 1; " +
        (tables ? QByteArray(tables)
                : QByteArray("CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'x');"));
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QString repeat(const QString& s, int n) {
    return s.repeated(n);
}

}  // namespace

// Holds one private slot per test. Qt Test runs the slots in declaration order, and for a slot
// named X it first calls X_data to build the rows, then runs X once per row.
class StoreTest : public QObject {
    Q_OBJECT

private slots:
    // ---- file, schema ----
    void createMakesOurFile();
    void createRefusesExistingPath_data();
    void createRefusesExistingPath();
    void createInMissingFolderLeavesNothing();
    void schemaRefusals_data();
    void schemaRefusals();
    void idsAreNeverReused();
    void openRefusesWithoutChanging_data();
    void openRefusesWithoutChanging();
    void failedOpenKeepsPreviousHandle();
    void closeAndKeptHandle();

    // ---- records ----
    void addDocumentRoundTrip();
    void storedColours_data();
    void storedColours();
    void addDocumentRefusals_data();
    void addDocumentRefusals();
    void titlesCountCharacters();
    void updateDocument();
    void moveDocument();
    void deleteAndRenameOfMissingRowsSucceed();
    void groupNameRules();
    void deleteGroupIsAllOrNothing();
    void deleteGroupOfEmptyGroup();
    void writesInsideCallersTransaction();
    void wideIds();
    void documentBody();
    void failedBodyReadIsReported();
    void recordsNeedAnOpenFile();

    // ---- reads, search ----
    void listsInStoreOrder();
    void search_data();
    void search();

    // ---- trash ----
    void trashRoundTrip_data();
    void trashRoundTrip();
    void trashedDocumentsLeaveListsAndSearch();
    void trashWritesAreAllOrNothing_data();
    void trashWritesAreAllOrNothing();
    void emptyTrashErasesForGood();
    void versionOneFileIsUpgraded();

    // ---- document rules ----
    void trimSpaces_data();
    void trimSpaces();
    void stampIgnoresSystemLocale_data();
    void stampIgnoresSystemLocale();
    void priorities();

    // ---- password ----
    void hashForm();
    void passwordMatches_data();
    void passwordMatches();
    void iterationCountIsCarried();
    void setPasswordStoresHashedForm();
    void failedPasswordWriteKeepsOldValue();

    // ---- file operations ----
    void backupReplacesTarget();
    void backupOntoItselfIsRefused();
    void failedBackupKeepsExistingTarget();
    void repairKeepsEverything();
    void repairReplacesLeftoverTemp();
    void repairOfFileCalledTmpMdb();
    void repairThroughLink();
    void failedRepairLeavesOriginal_data();
    void failedRepairLeavesOriginal();
    void checkFindsDamage();
};

// ---- file, schema ---------------------------------------------------------------------------

namespace {
// Keeps the rows' order, so comparing against a title list also checks the order the store
// returned.
QStringList titlesOf(const QList<NoteRecord>& rows) {
    QStringList out;
    for (const NoteRecord& r : rows) out << r.title;
    return out;
}
}  // namespace

// The file name has a space and non-ASCII letters, so the path must survive encoding to the file
// system. The freshly opened store must report an empty password and no groups.
void StoreTest::createMakesOurFile() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("notas árbol.qbx"));
    QVERIFY(DocumentStore::createFile(path));
    QCOMPARE(dir.entries(), QStringList{QStringLiteral("notas árbol.qbx")});  // no temp left

    DocumentStore db;
    QVERIFY(db.open(path));
    QVERIFY(db.isOpen());
    QCOMPARE(db.path(), path);
    const StoreResult<QString> password = db.password();
    QVERIFY(password);
    QCOMPARE(*password, QString());
    const StoreResult<QList<GroupRecord>> groups = db.groups();
    QVERIFY(groups);
    QVERIFY(groups->isEmpty());

    // Lists each table with its column names joined by commas, ordered by root page so the
    // expected list has a fixed order. Names starting with sqlite_, NotesText or NotesTitleSearch
    // are left out, so only the four designed tables are compared.
    sqlite3_stmt* s = nullptr;
    QCOMPARE(sqlite3_prepare_v2(DocumentStoreTesting::connection(db),
                                "SELECT m.name, group_concat(p.name, ',') FROM sqlite_schema m, "
                                "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT "
                                "LIKE 'sqlite_%' AND m.name NOT LIKE 'NotesText%' AND m.name NOT LIKE 'NotesTitleSearch%' "
                                "GROUP BY m.name ORDER BY m.rootpage",
                                -1, &s, nullptr),
             SQLITE_OK);
    // The design's tables, in their shape (the title index's own tables aside).
    QStringList tables;
    // sqlite3_column_text returns UTF-8 bytes, hence fromUtf8 for both the table name and the
    // joined column list.
    while (sqlite3_step(s) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) +
                      QLatin1Char(':') +
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    QCOMPARE(tables, (QStringList{
                         QStringLiteral("admin:vPassword"),
                         QStringLiteral("Groups:ID,vGroupName"),
                         QStringLiteral("Notes:ID,nNoteTitle,nAddDate,nLastUpdate,nPriority,"
                                        "nIcon,nGroupID,nColor,nNote"),
                         QStringLiteral("Papelera:nNoteID,nGroupID,vGroupName,nDeleteDate"),
                     }));
    // A freshly created file must pass the store's own integrity check.
    QVERIFY(db.check());
    db.close();

    // Marked as ours, in the rollback-journal form: a closed file is the whole database.
    const QByteArray head = bytesOf(path).left(100);
    // In the SQLite header the application id sits at offset 68 and the user version at offset 60,
    // each four bytes big-endian. The byte at offset 18 is the write format version: 1 means the
    // rollback-journal format and 2 means WAL, so this file never switched to WAL.
    QCOMPARE(head.mid(68, 4), QByteArray::fromHex("466F6C69"));
    QCOMPARE(head.mid(60, 4), QByteArray::fromHex("00000002"));
    QCOMPARE(head.at(18), char(1));
    // A single directory entry after close means no -journal, -wal or -shm file stayed beside the
    // database.
    QCOMPARE(dir.entries().size(), 1);
}

// "@link" is not written as content: the test slot turns that row into a symbolic link pointing at
// a name that does not exist.
void StoreTest::createRefusesExistingPath_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("notas importantes\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("dangling link") << QByteArray("@link");
}

void StoreTest::createRefusesExistingPath() {
    QFETCH(QByteArray, content);
    Folder dir;
    const QString path = dir.file(QStringLiteral("existe.qbx"));
    // A dangling link still occupies the path even though QFileInfo::exists reports false for it,
    // because exists follows the link. createFile must treat the link itself as an existing entry.
    if (content == "@link") {
        QVERIFY(QFile::link(dir.file(QStringLiteral("nada")), path));
    } else {
        QVERIFY(writeBytes(path, content));
    }
    const QStringList before = dir.entries();
    const StoreResult<> r = DocumentStore::createFile(path);
    QVERIFY(!r);
    QCOMPARE(r.error(), QStringLiteral("La Base de Datos ya existe."));
    // A second attempt is refused as well, so the first refusal left nothing that would let a
    // retry pass.
    QVERIFY(!DocumentStore::createFile(path));
    // Content is compared only for real files, because reading through a dangling link fails.
    if (content != "@link") QCOMPARE(bytesOf(path), content);
    QCOMPARE(dir.entries(), before);
    // Had createFile written through the link, it would have made the file nada; its absence shows
    // the link was not followed.
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("nada"))));
}

void StoreTest::createInMissingFolderLeavesNothing() {
    Folder dir;
    // The reason names the real cause, not an existing file.
    const StoreResult<> missing =
        DocumentStore::createFile(dir.file(QStringLiteral("no/hay/carpeta.qbx")));
    QVERIFY(!missing);
    QVERIFY2(missing.error().contains(QStringLiteral("no existe")) &&
                 missing.error().contains(QStringLiteral("no/hay")),
             qPrintable(missing.error()));
    // An empty path is refused too, and the folder stays empty after both refusals.
    QVERIFY(!DocumentStore::createFile(QString()));
    QVERIFY(dir.entries().isEmpty());
    if (::geteuid() != 0) {  // the superuser writes anywhere
        // Owner read and execute without write lets the folder be listed but not receive new
        // files.
        QVERIFY(QFile::setPermissions(dir.path, QFile::ReadOwner | QFile::ExeOwner));
        const StoreResult<> denied = DocumentStore::createFile(dir.file(QStringLiteral("f.qbx")));
        // Permissions are restored before any check. A failing QCOMPARE returns from the slot at
        // once and would otherwise leave the folder unwritable.
        QFile::setPermissions(dir.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A permission failure is classified as ReadOnly, not as a generic error, and its message
        // mentions the missing permission.
        QCOMPARE(denied.errorKind(), StoreErrorKind::ReadOnly);
        QVERIFY2(denied.error().contains(QStringLiteral("permiso")), qPrintable(denied.error()));
    }
}

// Each row is a raw statement run on a fresh file, paired with whether the schema's own
// constraints let it through. The limits therefore hold even for writes that skip the API's
// checks.
void StoreTest::schemaRefusals_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    // 'ñ' takes two bytes in UTF-8. Fifty of them pass only if the limit counts characters, and
    // one extra 'a' makes 51 and is refused.
    const QString t50 = repeat(QStringLiteral("ñ"), 50);  // 50 characters, 100 bytes
    QTest::newRow("group name empty") << "INSERT INTO Groups (vGroupName) VALUES ('')" << false;
    // A NULL name is accepted while the empty string is not: the rule refuses empty text but does
    // not require a value.
    QTest::newRow("group name missing") << "INSERT INTO Groups (vGroupName) VALUES (NULL)" << true;
    QTest::newRow("group name 50 ñ")
        << "INSERT INTO Groups (vGroupName) VALUES ('" + t50 + "')" << true;
    QTest::newRow("group name 51")
        << "INSERT INTO Groups (vGroupName) VALUES ('" + t50 + "a')" << false;
    // char(0) embeds a NUL inside the text, which the name rule refuses.
    QTest::newRow("group name with NUL")
        << "INSERT INTO Groups (vGroupName) VALUES ('a' || char(0) || 'b')" << false;
    QTest::newRow("group name blob") << "INSERT INTO Groups (vGroupName) VALUES (x'41')" << false;
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so group IDs must fit in
    // qint32.
    QTest::newRow("group ID beyond 32 bits")
        << "INSERT INTO Groups (ID, vGroupName) VALUES (2147483648, 'a')" << false;
    // %1 takes the eight values in column order: title, added stamp, last update, priority, icon,
    // group, colour and body.
    const QString note =
        "INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, nColor, "
        "nNote) VALUES (%1)";
    const auto row = [&](const char* name, const QString& values, bool ok) {
        QTest::newRow(name) << note.arg(values) << ok;
    };
    row("note valid", "'t', 'd', 'd', 'Normal', 1, 1, '0', '{\\rtf1}'", true);
    row("note body empty", "'t', 'd', 'd', 'Normal', 1, 1, '0', ''", true);
    row("note title empty", "'', 'd', 'd', 'Normal', 1, 1, '0', ''", false);
    // Fifty-one ASCII letters is one past the 50-character title limit.
    row("note title 51", "'" + repeat("a", 51) + "', 'd', 'd', 'Normal', 1, 1, '0', ''", false);
    row("note stamp empty", "'t', '', 'd', 'Normal', 1, 1, '0', ''", false);
    row("note priority empty", "'t', 'd', 'd', '', 1, 1, '0', ''", false);
    row("note colour empty", "'t', 'd', 'd', 'Normal', 1, 1, '', ''", false);
    // An integer colour is accepted; the row name says it is held as text.
    row("note colour as number is text", "'t', 'd', 'd', 'Normal', 1, 1, 255, ''", true);
    // 32767 and -32768 are the qint16 limits, so 32768 and -32769 each fall one step outside, one
    // at each end.
    row("icon 32767", "'t', 'd', 'd', 'Normal', 32767, 1, '0', ''", true);
    row("icon 32768", "'t', 'd', 'd', 'Normal', 32768, 1, '0', ''", false);
    row("icon -32769", "'t', 'd', 'd', 'Normal', -32769, 1, '0', ''", false);
    // Text and fractional icons are refused even though SQLite could hold either value in an
    // untyped column.
    row("icon text", "'t', 'd', 'd', 'Normal', 'uno', 1, '0', ''", false);
    row("icon fraction", "'t', 'd', 'd', 'Normal', 1.5, 1, '0', ''", false);
    // -2147483648 is the smallest qint32 and is accepted, matching the refusal of 2^31 at the top.
    row("group id -2^31", "'t', 'd', 'd', 'Normal', 1, -2147483648, '0', ''", true);
    row("group id 2^31", "'t', 'd', 'd', 'Normal', 1, 2147483648, '0', ''", false);
    // hex(zeroblob(200000)) is a 400000-character text, so the body has no length limit, while a
    // blob body is refused.
    row("body huge", "'t', 'd', 'd', 'Normal', 1, 1, '0', hex(zeroblob(200000))", true);
    row("body blob", "'t', 'd', 'd', 'Normal', 1, 1, '0', x'00'", false);
    // The admin table accepts an empty password but not one past 50 characters.
    QTest::newRow("password empty") << "INSERT INTO admin VALUES ('')" << true;
    QTest::newRow("password 51") << "INSERT INTO admin VALUES ('" + repeat("x", 51) + "')" << false;
}

void StoreTest::schemaRefusals() {
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // execSql reports whether SQLite ran the statement, so a constraint refusal shows as false.
    QCOMPARE(execSql(*db, sql.toUtf8().constData()), accepted);
}

// After group 2 is deleted the next group still gets 3, and a deleted document's ID is not handed
// out again. IDs keep growing past removed rows.
void StoreTest::idsAreNeverReused() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(*db->addGroup(QStringLiteral("uno")), 1);
    QCOMPARE(*db->addGroup(QStringLiteral("dos")), 2);
    QVERIFY(db->deleteGroup(2));
    QCOMPARE(*db->addGroup(QStringLiteral("tres")), 3);
    const StoreResult<qint32> first = db->addDocument(1, document(QStringLiteral("a")));
    QVERIFY(first);
    QVERIFY(db->deleteDocument(*first));
    QVERIFY(*db->addDocument(1, document(QStringLiteral("b"))) > *first);
}

// Each kind names how the bad file is built in the test slot; every kind must be refused with the
// file and folder left untouched.
void StoreTest::openRefusesWithoutChanging_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file named .qbx") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("another program's SQLite file") << "foreign";
    QTest::newRow("our mark but not our tables") << "marked";
    QTest::newRow("our mark, a field missing") << "shape";
    QTest::newRow("newer schema version") << "newer";
    QTest::newRow("truncated database") << "truncated";
    QTest::newRow("damaged header") << "badpage";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "fifo";
}

void StoreTest::openRefusesWithoutChanging() {
    QFETCH(QString, kind);
    Folder dir;
    const QString path = dir.file(QStringLiteral("ajeno ñ.qbx"));
    if (kind == "text") {
        QVERIFY(writeBytes(path, "Esto no es una base de datos.\n"));
    } else if (kind == "empty") {
        QVERIFY(writeBytes(path, {}));
    } else if (kind == "foreign") {
        QVERIFY(makeForeignSqlite(path));
    } else if (kind == "marked") {
        QVERIFY(makeForeignSqlite(path, kApplicationId));
    } else if (kind == "shape") {
        // The file carries our mark and three of the table names, but Notes lacks most of its
        // columns and Papelera is absent. The refusal therefore has to come from the tables'
        // shape, not from the mark.
        QVERIFY(makeForeignSqlite(path, kApplicationId,
                                  "CREATE TABLE admin (vPassword); CREATE TABLE Groups (ID, "
                                  "vGroupName); CREATE TABLE Notes (ID, nNoteTitle);"));
    } else if (kind == "newer" || kind == "truncated" || kind == "badpage") {
        {
            // Forty groups and a 20000-byte body make the file span many pages, so losing its last
            // 4096 bytes cuts off stored data.
            auto db = createOpen(path);
            QVERIFY(db);
            for (int i = 0; i < 40; ++i) QVERIFY(db->addGroup(QStringLiteral("grupo %1").arg(i)));
            QVERIFY(db->addDocument(1, document("doc", QByteArray(20000, 'x'))));
            // A user_version above the program's own schema version must be refused, not read or
            // downgraded.
            if (kind == "newer") QVERIFY(execSql(*db, "PRAGMA user_version = 99"));
        }
        QByteArray bytes = bytesOf(path);
        if (kind == "truncated") bytes.truncate(bytes.size() - 4096);
        // Offset 16 holds the two-byte big-endian page size. A high byte of 3 gives a value from
        // 768 to 1023, and no power-of-two page size falls in that range, so the header is
        // invalid.
        if (kind == "badpage") bytes[16] = 3;
        QVERIFY(writeBytes(path, bytes));
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path).mkdir(QStringLiteral("ajeno ñ.qbx")));
    } else if (kind == "fifo") {
        // A blocking open of a FIFO for reading waits until a writer appears. No writer ever comes
        // here, so the row hangs if the store opens the path that way.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);  // must not block
    }
    // The FIFO is not read for the before-and-after comparison, because reading it would block the
    // same way.
    const QByteArray before = kind == "fifo" ? QByteArray() : bytesOf(path);
    const QStringList entries = dir.entries();

    DocumentStore db;
    const StoreResult<> opened = db.open(path);
    QVERIFY(!opened);
    QVERIFY(!opened.error().isEmpty());
    QVERIFY(!db.isOpen());
    // Even a failed open keeps the requested path in path().
    QCOMPARE(db.path(), path);  // the file asked for, even when it could not be opened
    if (kind != "fifo") QCOMPARE(bytesOf(path), before);
    QCOMPARE(dir.entries(), entries);  // no journal, no -wal, no -shm left beside it
    // After a failed open every write must fail instead of reaching some other file.
    QVERIFY(!db.addGroup(QStringLiteral("x")));
}

// After a refused open the old sqlite3 handle is still held, yet the store counts as closed and
// refuses reads. Opening the first path again makes the store usable.
void StoreTest::failedOpenKeepsPreviousHandle() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("a.qbx")));
    QVERIFY(db);
    sqlite3* previous = DocumentStoreTesting::connection(*db);
    QVERIFY(writeBytes(dir.file(QStringLiteral("b.qbx")), "texto"));
    QVERIFY(!db->open(dir.file(QStringLiteral("b.qbx"))));
    QVERIFY(!db->isOpen());
    QCOMPARE(DocumentStoreTesting::connection(*db), previous);
    QVERIFY(!db->groups());  // kept, but unusable
    // Reopening the previous path works again.
    QVERIFY(db->open(dir.file(QStringLiteral("a.qbx"))));
    QVERIFY(db->isOpen());
}

void StoreTest::closeAndKeptHandle() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("a.qbx")));
    QVERIFY(db);
    // close clears the handle, and a second close finds nothing to do.
    db->close();
    QVERIFY(!db->isOpen());
    QVERIFY(!DocumentStoreTesting::connection(*db));
    db->close();  // twice: nothing
    QVERIFY(!DocumentStoreTesting::connection(*db));

    // A refused password leaves the handle attached but unusable; close keeps it, the next
    // open releases it. Only the password can be read meanwhile.
    QVERIFY(db->open(dir.file(QStringLiteral("a.qbx"))));
    QVERIFY(db->isOpen());
    // lock puts the store into the refused-password state: isOpen turns false while the connection
    // stays attached.
    db->lock();
    QVERIFY(!db->isOpen());
    db->close();
    // Unlike the plain close above, closing a locked store keeps its connection.
    QVERIFY(DocumentStoreTesting::connection(*db));
    const StoreResult<qint32> refused = db->addGroup(QStringLiteral("g"));
    QVERIFY(!refused);
    // A write in this state is refused with the NotOpen kind, the same as on a store with no file.
    QCOMPARE(refused.errorKind(), StoreErrorKind::NotOpen);
    QVERIFY(!db->groups());
    QVERIFY(db->password());
    QVERIFY(DocumentStore::createFile(dir.file(QStringLiteral("b.qbx"))));
    // Opening another file releases the kept connection and leaves the store open on the new one.
    QVERIFY(db->open(dir.file(QStringLiteral("b.qbx"))));
    QVERIFY(db->isOpen());
}

// ---- records -------------------------------------------------------------------------------

void StoreTest::addDocumentRoundTrip() {
    // Every field written comes back. The created stamp is the fixture's fixed stamp, and a new
    // document's update stamp equals it.
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const qint32 group = *db->addGroup(QStringLiteral("Trabajo"));
    DocumentValues v = document(QStringLiteral("Informe ñandú"), QStringLiteral("{\\rtf1 \\'f1}"));
    v.priority = QStringLiteral("Debajo de lo Normal");
    v.icon = 24;
    // 0x00FFDBBF is 0xFF*65536 + 0xDB*256 + 0xBF = 16711680 + 56064 + 191 = 16767935, the decimal
    // text expected in r.color.
    v.color = 0x00FFDBBF;
    const StoreResult<qint32> id = db->addDocument(group, v);
    QVERIFY2(id, qPrintable(id.error()));
    const auto list = db->documents(group).value();
    QCOMPARE(list.size(), 1);
    const NoteRecord& r = list.first();
    QCOMPARE(r.id, *id);
    QCOMPARE(r.title, v.title);
    QCOMPARE(r.created, QStringLiteral("14/12/2026 09:05"));
    QCOMPARE(r.updated, r.created);
    QCOMPARE(r.priority, v.priority);
    QCOMPARE(r.icon, qint16(24));
    QCOMPARE(r.groupId, group);
    QCOMPARE(r.color, QStringLiteral("16767935"));
    // The body is checked through documentBody, a read separate from the listing.
    QCOMPARE(*db->documentBody(*id), v.body);
}

// reason holds a fragment of the expected error text. It is matched with contains, so the rest of
// the message may vary.
void StoreTest::addDocumentRefusals_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("missingGroup");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char* name, const QString& title, const QString& priority, int icon,
                        bool missingGroup, const char* reason) {
        QTest::newRow(name) << title << priority << icon << missingGroup
                            << QString::fromUtf8(reason);
    };
    row("51-character title", repeat("a", 51), "Normal", 3, false, "más de 50 caracteres");
    row("empty title", "", "Normal", 3, false, "vacío");
    // A null QString is the empty text, not a missing value the schema would accept.
    row("null title", QString(), "Normal", 3, false, "vacío");
    row("null priority", "t", QString(), 3, false, "Prioridad desconocida");
    row("priority not one of the labels", "t", "Urgente", 3, false, "Prioridad desconocida");
    row("priority in another letter case", "t", "alta", 3, false, "Prioridad desconocida");
    // Icons 0 and 25 are refused, and 24 is accepted in the round-trip test, so these rows sit
    // just outside both ends of the icon range.
    row("icon 0", "t", "Normal", 0, false, "icono");
    row("icon 25", "t", "Normal", 25, false, "icono");
    // Only group 1 exists, so the test slot passes 99 to name a group that is not there.
    row("group that does not exist", "t", "Normal", 3, true, "El grupo no existe.");
}

void StoreTest::addDocumentRefusals() {
    QFETCH(QString, title);
    QFETCH(QString, priority);
    QFETCH(int, icon);
    QFETCH(bool, missingGroup);
    QFETCH(QString, reason);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("g")));
    DocumentValues v = document(title);
    v.priority = priority;
    v.icon = qint16(icon);
    const StoreResult<qint32> added = db->addDocument(missingGroup ? 99 : 1, v);
    QVERIFY(!added);
    QVERIFY2(added.error().contains(reason), qPrintable(added.error()));
    // No refusal leaves a document behind in any group.
    QVERIFY(db->documents(DocumentStore::kAllGroups)->isEmpty());
}

void StoreTest::titlesCountCharacters() {
    // 50 characters beyond the basic plane are 100 UTF-16 units, and still a valid title.
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // A group name of 50 two-unit characters is accepted as well, so the group name limit also
    // counts characters rather than UTF-16 units.
    QVERIFY(db->addGroup(QStringLiteral("😀").repeated(50)));
    QVERIFY(db->addDocument(1, document(QStringLiteral("𝄞").repeated(50))));
    // Fifty-one such characters are refused even though QString::size would report 102 units.
    QVERIFY(!db->addDocument(1, document(QStringLiteral("𝄞").repeated(51))));
}

void StoreTest::updateDocument() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("g")));
    const qint32 id = *db->addDocument(1, document(QStringLiteral("viejo")));

    DocumentValues v = document(QStringLiteral("nuevo"), QStringLiteral("{\\rtf1 nuevo}"));
    v.created = QStringLiteral("15/12/2026 10:00");  // the editor's OK puts its stamp in both
    v.updated = QString();
    v.icon = 7;
    // After the update the stored created stamp stays the fixture's, and the stored update stamp
    // takes the value passed in created, since updated was left null.
    QVERIFY(db->updateDocument(id, v));
    NoteRecord r = *db->document(id);
    QCOMPARE(r.title, QStringLiteral("nuevo"));
    QCOMPARE(r.created, QStringLiteral("14/12/2026 09:05"));  // creation stays
    QCOMPARE(r.updated, QStringLiteral("15/12/2026 10:00"));
    QCOMPARE(r.icon, qint16(7));
    QCOMPARE(r.groupId, 1);
    QCOMPARE(*db->documentBody(id), QStringLiteral("{\\rtf1 nuevo}"));

    // A refused update leaves the row exactly as it was.
    v.title = repeat("b", 51);
    QVERIFY(!db->updateDocument(id, v));
    QCOMPARE(db->document(id)->title, QStringLiteral("nuevo"));

    QVERIFY(db->deleteDocument(id));
    // Updating a deleted document gives NotFound instead of making a new row, and the all-groups
    // listing stays empty.
    const StoreResult<> gone = db->updateDocument(id, document(QStringLiteral("otra vez")));
    QCOMPARE(gone.errorKind(), StoreErrorKind::NotFound);
    QVERIFY(db->documents(-1).value().isEmpty());
}

void StoreTest::moveDocument() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addGroup(QStringLiteral("b")));
    const qint32 id = *db->addDocument(1, document(QStringLiteral("doc")));
    QVERIFY(!db->moveDocument(id, 42));  // no such group: nothing changes
    QCOMPARE(db->document(id)->groupId, 1);
    QVERIFY(!db->moveDocument(id + 1, 2));  // no such document
    QVERIFY(db->moveDocument(id, 2));
    const NoteRecord r = *db->document(id);
    QCOMPARE(r.groupId, 2);
    QCOMPARE(r.title, QStringLiteral("doc"));
    // Moving a document leaves its update stamp unchanged.
    QCOMPARE(r.updated, QStringLiteral("14/12/2026 09:05"));
    QVERIFY(db->documents(1).value().isEmpty());
}

void StoreTest::deleteAndRenameOfMissingRowsSucceed() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addDocument(1, document(QStringLiteral("doc"))));
    // Deleting or renaming an ID with no row reports success and changes none of the existing
    // rows.
    QVERIFY(db->deleteDocument(12345));
    QVERIFY(db->renameGroup(12345, QStringLiteral("x")));
    QCOMPARE(db->documents(-1).value().size(), 1);
    QCOMPARE(db->groups().value().first().name, QStringLiteral("a"));
}

void StoreTest::groupNameRules() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // A null name, an empty name and a 51-character name all give the Invalid kind.
    QCOMPARE(db->addGroup(QString()).errorKind(), StoreErrorKind::Invalid);
    QCOMPARE(db->addGroup(QStringLiteral("")).errorKind(), StoreErrorKind::Invalid);
    QCOMPARE(db->addGroup(repeat("g", 51)).errorKind(), StoreErrorKind::Invalid);
    QVERIFY(db->addGroup(repeat("g", 50)));
    // Quotes and a semicolon are plain text in a name; the name is stored as given.
    QVERIFY(db->addGroup(QStringLiteral("O'Neil \"x\"; DROP TABLE Notes")));
    QVERIFY(!db->renameGroup(2, QString()));
    QVERIFY(db->renameGroup(2, QStringLiteral("Ñoño")));

    // Names are unique ignoring letter case, accented letters and combining accents included;
    // the store refuses a taken name whoever asks.
    for (const QString& taken :
         {QStringLiteral("ÑOÑO"), QStringLiteral("n\u0303on\u0303o"), repeat("G", 50)}) {
        // ÑOÑO and the decomposed n + U+0303 spelling both match group 2's Ñoño, and 50 G's match
        // group 1's 50 g's. Each add fails with NameTaken, and its message quotes the name asked
        // for.
        const StoreResult<qint32> added = db->addGroup(taken);
        QCOMPARE(added.errorKind(), StoreErrorKind::NameTaken);
        QVERIFY2(added.error().contains(taken), qPrintable(added.error()));
        // An empty optional means the rename succeeded. Renaming group 1 to 50 G's only changes
        // the case of its own name, so it passes, while the two names held by group 2 are refused.
        QCOMPARE(db->renameGroup(1, taken).errorKind(),
                 taken == repeat("G", 50) ? std::optional<StoreErrorKind>()
                                          : std::optional(StoreErrorKind::NameTaken));
    }
    // A group may take another letter case of its own name.
    QVERIFY(db->renameGroup(2, QStringLiteral("ñoño")));
    const auto groups = db->groups().value();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.last().name, QStringLiteral("ñoño"));
    // The case-only rename in the loop left group 1 spelt in capitals.
    QCOMPARE(groups.first().name, repeat("G", 50));
}

void StoreTest::deleteGroupIsAllOrNothing() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    for (int i = 0; i < 5; ++i) QVERIFY(db->addDocument(1, document(QString::number(i))));
    // The group row refuses to go after the documents went: everything must come back.
    QVERIFY(execSql(*db,
                    "CREATE TEMP TRIGGER keep BEFORE DELETE ON Groups BEGIN SELECT RAISE(ABORT, "
                    "'bloqueado'); END"));
    QVERIFY(!db->deleteGroup(1));
    QCOMPARE(db->groups().value().size(), 1);
    QCOMPARE(db->documents(1).value().size(), 5);
    QVERIFY(execSql(*db, "DROP TRIGGER keep"));

    // Same with a failure between the two steps.
    DocumentStoreTesting::setFaultHook(
        *db, [](const char* step) { return qstrcmp(step, "deleteGroup:documents") == 0; });
    QVERIFY(!db->deleteGroup(1));
    QCOMPARE(db->documents(1).value().size(), 5);
    // An empty function turns the hook off.
    DocumentStoreTesting::setFaultHook(*db, {});
    QVERIFY(db->addGroup(QStringLiteral("b")));  // the connection is usable again

    // With nothing in the way, the group goes and takes its five documents with it; group b, added
    // above, is the one left.
    QVERIFY(db->deleteGroup(1));
    QCOMPARE(db->groups().value().size(), 1);
    QVERIFY(db->documents(-1).value().isEmpty());
}

// Deleting a group with no documents succeeds and touches neither the other group nor its
// document.
void StoreTest::deleteGroupOfEmptyGroup() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addGroup(QStringLiteral("b")));
    QVERIFY(db->addDocument(2, document(QStringLiteral("doc"))));
    QVERIFY(db->deleteGroup(1));
    const auto groups = db->groups().value();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().id, 2);
    QCOMPARE(db->documents(-1).value().size(), 1);
}

// A bulk load wraps many writes in one transaction of its own; the store's writes then join
// it, and a refused write leaves the rest of it alone.
void StoreTest::writesInsideCallersTransaction() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // The caller's BEGIN opens a transaction that the store's writes join instead of starting
    // their own.
    QVERIFY(execSql(*db, "BEGIN"));
    QVERIFY(db->addGroup(QStringLiteral("a")));
    // The NameTaken refusal inside the transaction undoes only that write: a, b and the document
    // stay pending and are committed below.
    QCOMPARE(db->addGroup(QStringLiteral("A")).errorKind(), StoreErrorKind::NameTaken);
    QVERIFY(db->addGroup(QStringLiteral("b")));
    QVERIFY(db->addDocument(2, document(QStringLiteral("doc"))));
    QVERIFY(db->deleteGroup(1));
    QVERIFY(execSql(*db, "COMMIT"));
    // After COMMIT, group b remains with its document; group a was deleted inside the same
    // transaction.
    QCOMPARE(db->groups()->size(), 1);
    QCOMPARE(db->documents(DocumentStore::kAllGroups)->size(), 1);

    QVERIFY(execSql(*db, "BEGIN"));
    QVERIFY(db->deleteGroup(2));
    // ROLLBACK of the caller's transaction also undoes the store's delete made inside it.
    QVERIFY(execSql(*db, "ROLLBACK"));
    QCOMPARE(db->groups()->size(), 1);
    QCOMPARE(db->documents(DocumentStore::kAllGroups)->size(), 1);
}

void StoreTest::wideIds() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // Start numbering far beyond the 16-bit range.
    QVERIFY(execSql(*db, "INSERT INTO Groups (ID, vGroupName) VALUES (70000, 'a')"));
    // 2147480000 is 3647 below the qint32 maximum of 2147483647. The next document ID, 2147480001,
    // still fits, showing IDs are carried as full 32-bit values.
    QVERIFY(execSql(*db,
                    "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, "
                    "nGroupID, nColor, nNote) VALUES (2147480000, 't', 'd', 'd', 'Alta', 1, "
                    "70000, '0', 'cuerpo')"));
    // New IDs follow the highest existing one: 70001 for the group and 2147480001 for the
    // document.
    QCOMPARE(*db->addGroup(QStringLiteral("b")), 70001);
    const qint32 doc = *db->addDocument(70001, document(QStringLiteral("d")));
    QCOMPARE(doc, 2147480001);
    QCOMPARE(db->documents(70000).value().first().id, 2147480000);
    QCOMPARE(*db->documentBody(2147480000), QStringLiteral("cuerpo"));
    QVERIFY(db->moveDocument(doc, 70000));
    QCOMPARE(db->documents(70000).value().size(), 2);
    QVERIFY(db->renameGroup(70001, QStringLiteral("c")));
    // Deleting group 70000 takes both documents with it, leaving only the renamed group c.
    QVERIFY(db->deleteGroup(70000));
    QVERIFY(db->documents(-1).value().isEmpty());
    QCOMPARE(db->groups().value().first().name, QStringLiteral("c"));
}

void StoreTest::documentBody() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    // A null QString body is written and reads back as empty.
    const qint32 id = *db->addDocument(1, document(QStringLiteral("vacío"), QString()));
    StoreResult<QString> body = db->documentBody(id);
    QVERIFY(body);
    QCOMPARE(*body, QString());
    QVERIFY(execSql(*db, "UPDATE Notes SET nNote = NULL"));  // a missing body is the empty one
    body = db->documentBody(id);
    QVERIFY(body);
    QCOMPARE(*body, QString());

    // A document that is gone is no empty body.
    body = db->documentBody(id + 100);
    // An ID that was never used reports NotFound with its own message, not an empty body.
    QVERIFY(!body);
    QCOMPARE(body.errorKind(), StoreErrorKind::NotFound);
    QCOMPARE(body.error(), QStringLiteral("El documento no existe."));
}

void StoreTest::failedBodyReadIsReported() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    const qint32 id =
        *db->addDocument(1, document(QStringLiteral("doc"), QStringLiteral("{\\rtf1 x}")));

    // Another program holds the file while it writes: the read fails with the reason.
    QVERIFY(execSql(*db, "PRAGMA busy_timeout = 0"));
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // In rollback-journal mode BEGIN EXCLUSIVE takes the exclusive lock at once, which keeps every
    // other connection from reading. The store's read therefore fails with the Busy kind.
    QCOMPARE(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    StoreResult<QString> body = db->documentBody(id);
    QVERIFY(!body);
    QCOMPARE(body.errorKind(), StoreErrorKind::Busy);
    QVERIFY(!body.error().isEmpty());
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // Once the writer lets go, the same read succeeds, so the failed read left nothing behind.
    QCOMPARE(*db->documentBody(id), QStringLiteral("{\\rtf1 x}"));

    // Any other failure of the read is reported too.
    DocumentStoreTesting::setFaultHook(
        *db, [](const char* step) { return qstrcmp(step, "documentBody") == 0; });
    body = db->documentBody(id);
    QVERIFY(!body);
    QVERIFY(!body.error().isEmpty());
}

void StoreTest::recordsNeedAnOpenFile() {
    // A store with no file refuses every record operation, and password, setPassword, backup,
    // repair and check as well, each with a failed result.
    DocumentStore db;
    QCOMPARE(db.addGroup(QStringLiteral("g")).errorKind(), StoreErrorKind::NotOpen);
    QVERIFY(!db.addDocument(1, document(QStringLiteral("t"))));
    QVERIFY(!db.deleteGroup(1));
    QVERIFY(!db.documentBody(1));
    QVERIFY(!db.documents(DocumentStore::kAllGroups));
    QVERIFY(!db.password());
    QVERIFY(!db.setPassword(QStringLiteral("x")));
    QVERIFY(!db.backup(QStringLiteral("/tmp/x.qbx")));
    QVERIFY(!db.repair());
    QVERIFY(!db.check());
}

// ---- reads, search ---------------------------------------------------------------------------

void StoreTest::listsInStoreOrder() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("z")));
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addDocument(2, document(QStringLiteral("B"))));
    QVERIFY(db->addDocument(1, document(QStringLiteral("C"))));
    QVERIFY(db->addDocument(2, document(QStringLiteral("A"))));
    const auto groups = db->groups().value();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].name, QStringLiteral("z"));
    QStringList titles;
    for (const auto& r : db->documents(-1).value()) titles << r.title;
    QCOMPARE(titles, (QStringList{"B", "C", "A"}));
    titles.clear();
    for (const auto& r : db->documents(2).value()) titles << r.title;
    QCOMPARE(titles, (QStringList{"B", "A"}));
}

// ---- trash ----------------------------------------------------------------------------------

// How a document left its group, and what happened to the group before it came back.
enum class TrashCase { Document, GroupKept, GroupDeleted, GroupDeletedNameReused, GroupRenamed };
// Registering the enum with Qt's metatype system lets QTest::addColumn and QFETCH carry TrashCase
// values.
Q_DECLARE_METATYPE(TrashCase)

void StoreTest::trashRoundTrip_data() {
    QTest::addColumn<TrashCase>("how");
    QTest::addColumn<QString>("groupAfter");  // the name of the group it comes back to
    QTest::addColumn<bool>("sameGroupId");
    QTest::newRow("document back into its group") << TrashCase::Document << "Viajes" << true;
    // The group went with it: made again, with its own ID, so nothing else points elsewhere.
    QTest::newRow("deleted group made again") << TrashCase::GroupDeleted << "Viajes" << true;
    // A new group took the name meanwhile: no second group of that name is made.
    QTest::newRow("name taken by a new group")
        << TrashCase::GroupDeletedNameReused << "VIAJES" << false;
    QTest::newRow("group renamed meanwhile") << TrashCase::GroupRenamed << "Otros" << true;
    QTest::newRow("document of a kept group") << TrashCase::GroupKept << "Viajes" << true;
}

void StoreTest::trashRoundTrip() {
    QFETCH(TrashCase, how);
    QFETCH(QString, groupAfter);
    QFETCH(bool, sameGroupId);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const qint32 group = *db->addGroup(QStringLiteral("Viajes"));
    QVERIFY(db->addGroup(QStringLiteral("Casa")));
    const qint32 doc = *db->addDocument(group, document(QStringLiteral("Roma"), "{\\rtf1 ida}"));
    QVERIFY(db->addDocument(group, document(QStringLiteral("París"))));

    // The single-document cases delete Roma alone. The two group cases delete the whole group,
    // which sends Roma to the trash together with París.
    switch (how) {
        case TrashCase::Document:
        case TrashCase::GroupKept:
        case TrashCase::GroupRenamed:
            QVERIFY(db->deleteDocument(doc));
            break;
        case TrashCase::GroupDeleted:
        case TrashCase::GroupDeletedNameReused:
            QVERIFY(db->deleteGroup(group));
            break;
    }
    // The trash row keeps the document's old group ID and group name, which the restore uses to
    // find or remake the group.
    const QList<TrashRecord> held = db->trash().value();
    QVERIFY(!held.isEmpty());
    QCOMPARE(held.first().note.id, doc);
    QCOMPARE(held.first().note.title, QStringLiteral("Roma"));
    QCOMPARE(held.first().groupId, group);
    QCOMPARE(held.first().groupName, QStringLiteral("Viajes"));
    QVERIFY(!held.first().deleted.isEmpty());
    if (how == TrashCase::GroupDeletedNameReused) QVERIFY(db->addGroup(QStringLiteral("VIAJES")));
    if (how == TrashCase::GroupRenamed) QVERIFY(db->renameGroup(group, QStringLiteral("Otros")));

    const StoreResult<qint32> back = db->restoreFromTrash(doc);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(*back == group, sameGroupId);
    const auto groups = db->groups().value();
    // named counts groups matching groupAfter under the store's own name comparison, which ignores
    // case. Exactly one must exist, so a restore never makes a second Viajes.
    int named = 0;
    for (const GroupRecord& g : groups) {
        if (rules::sameGroupName(g.name, groupAfter)) ++named;
        // The group the document came back to carries the expected name, for instance Otros after
        // the rename.
        if (g.id == *back) QCOMPARE(g.name, groupAfter);
    }
    QCOMPARE(named, 1);
    QVERIFY(titlesOf(db->documents(*back).value()).contains(QStringLiteral("Roma")));
    // The body survives the round trip through the trash.
    QCOMPARE(*db->documentBody(doc), QStringLiteral("{\\rtf1 ida}"));
    // Restoring the same document a second time finds nothing and reports NotFound.
    QCOMPARE(db->restoreFromTrash(doc).errorKind(), StoreErrorKind::NotFound);
    for (const TrashRecord& r : db->trash().value()) QVERIFY(r.note.id != doc);
    QVERIFY(db->check());
}

void StoreTest::trashedDocumentsLeaveListsAndSearch() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addGroup(QStringLiteral("b")));
    const qint32 gone = *db->addDocument(1, document(QStringLiteral("informe viejo")));
    QVERIFY(db->addDocument(1, document(QStringLiteral("informe nuevo"))));
    QVERIFY(db->addDocument(2, document(QStringLiteral("informe de b"))));
    // Deleting group 2 also trashes informe de b, so two of the three matching documents are in
    // the trash.
    QVERIFY(db->deleteDocument(gone));
    QVERIFY(db->deleteGroup(2));

    const QStringList live{"informe nuevo"};
    QCOMPARE(titlesOf(db->documents(1).value()), live);
    QCOMPARE(titlesOf(db->documents(DocumentStore::kAllGroups).value()), live);
    QCOMPARE(titlesOf(db->searchDocuments(QStringLiteral("informe")).value()), live);
    QStringList visited;
    // The callbacks return true to keep visiting. Both walks must skip trashed rows, as the list
    // calls do.
    QVERIFY(db->visitDocuments(DocumentStore::kAllGroups, [&](const NoteRowView& v) {
        visited << v.title.toString();
        return true;
    }));
    QVERIFY(db->visitSearchResults(QStringLiteral("informe"), [&](const NoteRowView& v) {
        visited << v.title.toString();
        return true;
    }));
    // Both walks append to one list, so the expected value is the live titles twice.
    QCOMPARE(visited, live + live);
    // A document in the trash cannot be changed as if it were live.
    QCOMPARE(db->updateDocument(gone, document(QStringLiteral("x"))).errorKind(),
             StoreErrorKind::NotFound);
    QVERIFY(db->deleteDocument(gone));  // deleting it again changes nothing
    // The trash holds informe viejo and informe de b; deleting gone again added no third row.
    QCOMPARE(db->trash().value().size(), 2);
}

void StoreTest::trashWritesAreAllOrNothing_data() {
    // Each row names the fault-hook step to fail, placed between two writes of one trash
    // operation.
    QTest::addColumn<QString>("step");
    QTest::newRow("document half in the trash") << "deleteDocument:recorded";
    QTest::newRow("group gone, documents not yet") << "deleteGroup:documents";
    QTest::newRow("group made again, document not back") << "restoreFromTrash:group";
    QTest::newRow("trash half emptied") << "emptyTrash:documents";
}

void StoreTest::trashWritesAreAllOrNothing() {
    QFETCH(QString, step);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addGroup(QStringLiteral("b")));
    QVERIFY(db->addDocument(1, document(QStringLiteral("uno"))));
    QVERIFY(db->addDocument(2, document(QStringLiteral("dos"))));
    QVERIFY(db->addDocument(2, document(QStringLiteral("tres"))));
    // Deleting group 2 first puts dos and tres in the trash under their group's name, giving the
    // restore and empty-trash rows something to act on.
    QVERIFY(db->deleteGroup(2));
    // The snapshot records group names, live titles, and each trashed title with its group name,
    // covering every table the trash writes touch.
    const auto snapshot = [&] {
        QStringList s;
        for (const GroupRecord& g : db->groups().value()) s << g.name;
        s << titlesOf(db->documents(DocumentStore::kAllGroups).value());
        for (const TrashRecord& r : db->trash().value())
            s << r.note.title + QLatin1Char('@') + r.groupName;
        return s;
    };
    const QStringList before = snapshot();

    const QByteArray failing = step.toUtf8();
    // failing is captured by reference, so the hook is switched off below while failing is still
    // in scope.
    DocumentStoreTesting::setFaultHook(
        *db, [&](const char* name) { return qstrcmp(name, failing.constData()) == 0; });
    if (step.startsWith(QLatin1String("deleteDocument"))) QVERIFY(!db->deleteDocument(1));
    if (step.startsWith(QLatin1String("deleteGroup"))) QVERIFY(!db->deleteGroup(1));
    // Document 2 is dos, whose group b is gone. Restoring it must first remake the group, and the
    // fault falls between that step and moving the document back.
    if (step.startsWith(QLatin1String("restore"))) QVERIFY(!db->restoreFromTrash(2));
    if (step.startsWith(QLatin1String("empty"))) QVERIFY(!db->emptyTrash());
    DocumentStoreTesting::setFaultHook(*db, {});
    // After the failed write the state must match the snapshot taken before it, and check must
    // still pass.
    QCOMPARE(snapshot(), before);
    QVERIFY(db->check());
}

void StoreTest::emptyTrashErasesForGood() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    const qint32 kept = *db->addDocument(1, document(QStringLiteral("queda")));
    const qint32 gone = *db->addDocument(1, document(QStringLiteral("secreto único")));
    QVERIFY(db->deleteDocument(gone));
    // emptyTrash returns how many documents it erased: one now and none on the second call.
    QCOMPARE(*db->emptyTrash(), 1);
    QVERIFY(db->trash().value().isEmpty());
    // After emptying, even a direct lookup of the erased ID gives NotFound, while the live
    // document is untouched.
    QCOMPARE(db->document(gone).errorKind(), StoreErrorKind::NotFound);
    QCOMPARE(db->document(kept)->title, QStringLiteral("queda"));
    QCOMPARE(*db->emptyTrash(), 0);
}

// A file written before the trash existed: opened, it gains the trash in one step, and a
// document it held without a group is found there instead of being hidden.
void StoreTest::versionOneFileIsUpgraded() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("antiguo.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("normal"))));
        // backToFirstSchema returns the file to schema version 1. The raw insert then adds a
        // document with a NULL group, which the API cannot make.
        QVERIFY(backToFirstSchema(*db));
        QVERIFY(execSql(*db,
                        "INSERT INTO Notes "
                        "(nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, nColor, "
                        "nNote) VALUES ('suelto', 'd', 'd', 'Alta', 1, NULL, '0', 'cuerpo')"));
    }
    // Read-only, it is read as it is and stays version 1.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        QCOMPARE(titlesOf(db.documents(DocumentStore::kAllGroups).value()),
                 QStringList{"normal"});
    }
    // Write permission is given back so the next open can upgrade the file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

    DocumentStore db;
    const StoreResult<> opened = db.open(path);
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    sqlite3_stmt* s = nullptr;
    // A user_version equal to kSchemaVersion shows that the upgrade ran.
    QCOMPARE(sqlite3_prepare_v2(DocumentStoreTesting::connection(db), "PRAGMA user_version", -1,
                                &s, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(s), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(s, 0), kSchemaVersion);
    sqlite3_finalize(s);
    const QList<TrashRecord> held = db.trash().value();
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.first().note.title, QStringLiteral("suelto"));
    // The document that had no group gets an empty group name in its trash row.
    QCOMPARE(held.first().groupName, QString());
    // Restoring it makes a group named kRecoveredGroupName, which is listed last because it is the
    // newest group.
    const qint32 group = *db.restoreFromTrash(held.first().note.id);
    QCOMPARE(titlesOf(db.documents(group).value()), QStringList{"suelto"});
    QCOMPARE(db.groups().value().last().name, DocumentStore::kRecoveredGroupName);
    QVERIFY(db.check());
}

void StoreTest::search_data() {
    QTest::addColumn<QString>("text");
    // found lists the expected titles in document-ID order, the order both search calls must
    // return.
    QTest::addColumn<QStringList>("found");
    // inf matches Informe and INFORMÁTICA regardless of letter case.
    QTest::newRow("case ignored") << "inf" << QStringList{"Informe 2026", "Datos de INFORMÁTICA"};
    QTest::newRow("accented letter in both cases")
        << "informá" << QStringList{"Datos de INFORMÁTICA"};
    QTest::newRow("upper-case accent in the text") << "ÑANDÚ" << QStringList{"Ñandú y ñu"};
    // The title was written with a combining accent (a + U+0301).
    QTest::newRow("composed and decomposed") << "reunión" << QStringList{"Reunio\u0301n"};
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"Carta a O'Neil"};
    QTest::newRow("double quote") << "\"x\"" << QStringList{"Dice \"x\""};
    // In SQL LIKE, % and _ are wildcards. These rows show they are matched literally: a_b finds
    // only a_b and not axb, which a wildcard _ would also match.
    QTest::newRow("percent is a letter") << "50%" << QStringList{"Rebaja 50%"};
    QTest::newRow("underscore is a letter") << "a_b" << QStringList{"a_b"};
    // * and ? are wildcards in GLOB patterns and full-text queries; here they too match only
    // themselves.
    QTest::newRow("asterisk is a letter") << "*" << QStringList{"Nota *"};
    QTest::newRow("question mark is a letter") << "¿qué?" << QStringList{"¿Qué? 2"};
    // The leading space is kept, so only Informe 2026 matches, having a space right before 2026.
    QTest::newRow("blanks count") << " 2026" << QStringList{"Informe 2026"};
    QTest::newRow("no match") << "zzz" << QStringList{};
    // An empty search text lists every document, in ID order across both groups.
    QTest::newRow("empty lists all") << "" << QStringList{"Informe 2026",
                                                          "Datos de INFORMÁTICA",
                                                          "Ñandú y ñu",
                                                          "Reunio\u0301n",
                                                          "Carta a O'Neil",
                                                          "Dice \"x\"",
                                                          "Rebaja 50%",
                                                          "a_b",
                                                          "axb",
                                                          "Nota *",
                                                          "¿Qué? 2"};
}

void StoreTest::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addGroup(QStringLiteral("b")));
    const QStringList titles{
        "Informe 2026", "Datos de INFORMÁTICA", "Ñandú y ñu", "Reunio\u0301n", "Carta a O'Neil",
        "Dice \"x\"",   "Rebaja 50%",           "a_b",        "axb",           "Nota *",
        "¿Qué? 2"};
    int group = 1;
    for (const QString& t : titles) {
        QVERIFY(db->addDocument(group, document(t)));
        // 3 - group flips 1 to 2 and 2 back to 1.
        group = 3 - group;  // alternate, so results come from every group in ID order
    }
    const StoreResult<QList<NoteRecord>> rows = db->searchDocuments(text);
    QVERIFY(rows);
    QStringList got;
    for (const auto& r : *rows) got << r.title;
    QCOMPARE(got, found);
    // Visiting gives the same rows in the same order.
    QStringList visited;
    QVERIFY(db->visitSearchResults(text, [&](const NoteRowView& v) {
        visited << v.title.toString();
        return true;
    }));
    QCOMPARE(visited, found);
}

// ---- document rules ------------------------------------------------------------------------

void StoreTest::trimSpaces_data() {
    // typed is what the user entered, and kept is what trimSpaces must return.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("spaces around") << "  Viajes 2026 "
                                   << "Viajes 2026";
    QTest::newRow("inner spaces stay") << "a  b"
                                       << "a  b";
    // Only the space character is trimmed: a tab is part of what was typed.
    QTest::newRow("tab stays") << "\tx\t"
                               << "\tx\t";
    QTest::newRow("no-break space stays") << "\u00A0x"
                                          << "\u00A0x";
    // A name made only of spaces trims to the empty text.
    QTest::newRow("spaces only") << "    "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void StoreTest::trimSpaces() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(rules::trimSpaces(typed), kept);
}

void StoreTest::stampIgnoresSystemLocale_data() {
    // Each row sets a different default locale, yet the stamp must stay day/month/year with
    // two-digit fields and a 24-hour clock.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("stamp");
    // The seconds are dropped, not rounded: 59 seconds past the minute still stamps that same
    // minute.
    const QDateTime nineOhFive(QDate(2026, 12, 14), QTime(9, 5, 59));
    // Every writer stores one form, or a list mixes forms and sorting by text breaks.
    QTest::newRow("English locale writes no month name")
        << "en_US" << nineOhFive << "14/12/2026 09:05";
    QTest::newRow("C locale") << "C" << nineOhFive << "14/12/2026 09:05";
    QTest::newRow("German dots") << "de_DE" << nineOhFive << "14/12/2026 09:05";
    // A stamp that followed the default locale would use Arabic-Indic digits here instead of ASCII
    // ones.
    QTest::newRow("Arabic digits") << "ar_EG" << nineOhFive << "14/12/2026 09:05";
    QTest::newRow("zeros and midnight")
        << "es_ES" << QDateTime(QDate(2027, 3, 1), QTime(0, 0)) << "01/03/2027 00:00";
    QTest::newRow("24-hour evening")
        << "en_US" << QDateTime(QDate(2026, 1, 5), QTime(23, 59)) << "05/01/2026 23:59";
}

void StoreTest::stampIgnoresSystemLocale() {
    QFETCH(QString, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, stamp);
    // The default locale is saved and restored before QCOMPARE, which returns from the slot on
    // failure and would otherwise leave the changed default for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QString written = rules::documentStamp(moment);
    QLocale::setDefault(before);
    QCOMPARE(written, stamp);
}

void StoreTest::priorities() {
    // The five labels come in this exact order and spelling. The default is the first one, and
    // label matching is case-sensitive, so normal is not a label.
    QCOMPARE(rules::priorityLabels(),
             (QStringList{"Alta", "Sobre lo Normal", "Normal", "Debajo de lo Normal", "Baja"}));
    QCOMPARE(rules::defaultPriority(), QStringLiteral("Alta"));
    QVERIFY(!rules::isPriorityLabel(QStringLiteral("normal")));
}

// ---- password ---------------------------------------------------------------------------------

void StoreTest::hashForm() {
    // setPasswordHashCostForTesting returns the cost that was in effect before the call. That
    // cheaper test cost is put back before b is made.
    const int lowered = setPasswordHashCostForTesting(0);  // the program's own cost
    const QString a = passwordHashForm(QStringLiteral("clave ñ"));
    setPasswordHashCostForTesting(lowered);
    const QString b = passwordHashForm(QStringLiteral("clave ñ"));
    // The form is fifty characters: a six-character prefix, then the 16-byte salt and the 16-byte
    // digest, each as 22 characters of unpadded base64.
    QCOMPARE(a.size(), 50);
    QVERIFY(a.startsWith(QStringLiteral("$0600$")));
    QVERIFY(a != b);  // a new salt every time
    QVERIFY(isPasswordHashForm(a));
    QVERIFY(!isPasswordHashForm(QStringLiteral("secreto")));
    // Dropping the last character leaves 49, which is not the form.
    QVERIFY(!isPasswordHashForm(a.left(49)));
    QString padded = a;  // the same bytes spelt with non-zero unused bits is not our form
    // Sixteen bytes use 128 of the 132 bits in 22 base64 characters, leaving four low bits unused
    // in the last one. In the form those bits are zero, so that character is one of A, Q, g or w,
    // and adding one sets a low bit while staying inside the alphabet.
    padded[49] = QChar(padded[49].unicode() + 1);
    QVERIFY(!isPasswordHashForm(padded));
    QVERIFY(folia::passwordMatches(QStringLiteral("clave ñ"), a));
    // b, made at the cheaper test cost, still matches, so the check does not assume the program's
    // own cost.
    QVERIFY(folia::passwordMatches(QStringLiteral("clave ñ"), b));
    QVERIFY(!b.startsWith(QStringLiteral("$0600$")));  // the tests' own cheaper hash
    QVERIFY(!folia::passwordMatches(QStringLiteral("clave n"), a));
}

void StoreTest::passwordMatches_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("matches");
    // hashed is made at whatever cost is in effect when the rows are built.
    const QString hashed = passwordHashForm(QStringLiteral("Secreto"));
    QString tampered = hashed;
    // Index 40 lies in the digest part, after the six-character prefix and the 22 salt characters.
    // Swapping it between A and B always changes the digest.
    tampered[40] = tampered[40] == u'A' ? u'B' : u'A';
    // An empty stored value means no password, and only an empty entry matches it.
    QTest::newRow("no password, nothing typed") << ""
                                                << "" << true;
    QTest::newRow("no password, something typed") << "x"
                                                  << "" << false;
    QTest::newRow("hashed, right") << "Secreto" << hashed << true;
    QTest::newRow("hashed, other case") << "secreto" << hashed << false;
    QTest::newRow("hashed, empty typed") << "" << hashed << false;
    QTest::newRow("hashed, digest altered") << "Secreto" << tampered << false;
    // A stored value not in the hash form is compared as clear text, exactly and case-sensitively.
    QTest::newRow("clear, exact") << "viejo"
                                  << "viejo" << true;
    QTest::newRow("clear, other case") << "Viejo"
                                       << "viejo" << false;
    QTest::newRow("clear, longer") << "viejos"
                                   << "viejo" << false;
    // Fifty characters shaped like the form but with a zero count are not taken as a hash, so they
    // match only as identical clear text.
    QTest::newRow("clear value shaped like a hash but with zero rounds")
        << "$0000$" + repeat("A", 44) << "$0000$" + repeat("A", 44) << true;
}

void StoreTest::passwordMatches() {
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    QFETCH(bool, matches);
    QCOMPARE(folia::passwordMatches(entered, stored), matches);
}

void StoreTest::iterationCountIsCarried() {
    // A value written with a different work factor still matches: the count is read from it.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    unsigned char digest[16];
    // PBKDF2 with HMAC-SHA-256, 2000 rounds and 16 output bytes; OpenSSL returns 1 on success.
    QVERIFY(PKCS5_PBKDF2_HMAC("abc", 3, reinterpret_cast<const unsigned char*>(salt.constData()),
                              16, 2000, EVP_sha256(), 16, digest) == 1);
    // Base64url without trailing '=' turns each 16-byte part into 22 characters.
    const auto enc = [](const QByteArray& b) {
        return QString::fromLatin1(
            b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    const QString stored = QStringLiteral("$0002$") + enc(salt) +
                           enc(QByteArray(reinterpret_cast<const char*>(digest), 16));
    // Six plus 22 plus 22 makes the 50 characters the form requires.
    QCOMPARE(stored.size(), 50);
    QVERIFY(folia::passwordMatches(QStringLiteral("abc"), stored));
    QVERIFY(!folia::passwordMatches(QStringLiteral("abd"), stored));
}

void StoreTest::setPasswordStoresHashedForm() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // Two rows written by someone else: afterwards only the new one is there.
    QVERIFY(execSql(*db, "INSERT INTO admin VALUES ('uno'); INSERT INTO admin VALUES ('dos')"));
    QCOMPARE(db->password().value(), QStringLiteral("uno"));
    // setPassword returns the hashed text it stored, and password() then reads back that same
    // text.
    const StoreResult<QString> w = db->setPassword(QStringLiteral("nueva"));
    QVERIFY(w);
    QVERIFY(isPasswordHashForm(*w));
    QCOMPARE(db->password().value(), *w);
    QVERIFY(folia::passwordMatches(QStringLiteral("nueva"), db->password().value()));
    // Counting the rows shows that setPassword left exactly one, replacing both old rows.
    QVERIFY(execSql(*db, "CREATE TEMP TABLE n AS SELECT count(*) AS c FROM admin"));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(DocumentStoreTesting::connection(*db), "SELECT c FROM n", -1, &s, nullptr);
    QCOMPARE(sqlite3_step(s), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);

    // An empty password is stored as empty text, not hashed, and an empty entry then matches it.
    const StoreResult<QString> removed = db->setPassword(QString());
    QVERIFY(removed);
    QCOMPARE(*removed, QString());
    QCOMPARE(db->password().value(), QString());
    QVERIFY(folia::passwordMatches(QString(), db->password().value()));
}

void StoreTest::failedPasswordWriteKeepsOldValue() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->setPassword(QStringLiteral("primera")));
    const QString before = db->password().value();
    // The trigger fails any insert into admin, so setPassword cannot write its new value. The old
    // hash must still be there afterwards and still match primera.
    QVERIFY(execSql(*db,
                    "CREATE TEMP TRIGGER no BEFORE INSERT ON admin BEGIN SELECT RAISE(ABORT, "
                    "'disco'); END"));
    const StoreResult<QString> w = db->setPassword(QStringLiteral("segunda"));
    QVERIFY(!w);
    QVERIFY(!w.error().isEmpty());
    QCOMPARE(db->password().value(), before);
    QVERIFY(folia::passwordMatches(QStringLiteral("primera"), db->password().value()));
}

// ---- file operations ---------------------------------------------------------------------------

void StoreTest::backupReplacesTarget() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addDocument(1, document(QStringLiteral("doc"), QStringLiteral("cuerpo"))));
    const QString target = dir.file(QStringLiteral("copia ñ.qbx"));
    // The target already holds unrelated bytes, which the backup must replace.
    QVERIFY(writeBytes(target, "antiguo"));
    const StoreResult<> r = db->backup(target);
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QVERIFY(db->isOpen());
    // The source stays open and writable after the copy.
    QVERIFY(db->addGroup(QStringLiteral("después")));  // still usable

    DocumentStore copy;
    QVERIFY(copy.open(target));
    QVERIFY(copy.isOpen());
    QCOMPARE(copy.groups().value().size(), 1);
    // The copy is a complete database: it opens, has the one group, and returns document 1's body.
    QCOMPARE(*copy.documentBody(1), QStringLiteral("cuerpo"));
    // Only the two files remain, so the backup left no temporary file.
    QCOMPARE(dir.entries(), (QStringList{"copia ñ.qbx", "f.qbx"}));
}

void StoreTest::backupOntoItselfIsRefused() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    // enlace.qbx is a symbolic link to the open database.
    QVERIFY(QFile::link(path, dir.file(QStringLiteral("enlace.qbx"))));
    const QByteArray before = bytesOf(path);
    // All three spellings name the open file: the plain path, a path with a /./ step, and the
    // link. Each must be recognised as the same file and refused.
    for (const QString& target :
         {path, dir.path + QStringLiteral("/./f.qbx"), dir.file(QStringLiteral("enlace.qbx"))}) {
        const StoreResult<> r = db->backup(target);
        QVERIFY(!r.ok());
        QVERIFY(!r.error().isEmpty());
    }
    // The refusals leave the database bytes unchanged.
    QCOMPARE(bytesOf(path), before);
    QVERIFY(db->isOpen());
    QCOMPARE(db->groups().value().size(), 1);
}

void StoreTest::failedBackupKeepsExistingTarget() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const QString target = dir.file(QStringLiteral("copia.qbx"));
    QVERIFY(writeBytes(target, "copia anterior"));
    DocumentStoreTesting::setFaultHook(
        *db, [](const char* step) { return qstrcmp(step, "backup:copied") == 0; });
    QVERIFY(!db->backup(target));
    // The old target survives byte for byte, and no temporary copy is left in the folder.
    QCOMPARE(bytesOf(target), QByteArray("copia anterior"));
    QCOMPARE(dir.entries(), (QStringList{"copia.qbx", "f.qbx"}));
    QVERIFY(db->isOpen());
}

void StoreTest::repairKeepsEverything() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("reparar ñ.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    // Five groups of ten documents, each body 3000 characters long, so removing one group frees a
    // noticeable amount of space.
    for (int g = 0; g < 5; ++g) QVERIFY(db->addGroup(QStringLiteral("g%1").arg(g)));
    for (int i = 0; i < 50; ++i)
        QVERIFY(db->addDocument(
            1 + i % 5, document(QStringLiteral("d%1").arg(i), QString(3000, QLatin1Char('x')))));
    QVERIFY(db->setPassword(QStringLiteral("clave")));
    QVERIFY(db->deleteGroup(5));  // leaves free pages and a highest ID that must not return
    // Emptying the trash erases group 5's documents for good, leaving free pages that the repair
    // can reclaim.
    QVERIFY(db->emptyTrash());
    const auto groups = db->groups().value();
    const auto notes = db->documents(-1).value();
    const QString password = db->password().value();
    const qint64 sizeBefore = QFileInfo(path).size();
    // The file is made read-only, so the repair must end with a file that is writable again.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    const StoreResult<> r = db->repair();
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QVERIFY(db->isOpen());
    // The repaired file is smaller, so the free pages were dropped.
    QVERIFY(QFileInfo(path).size() < sizeBefore);
    QVERIFY(QFileInfo(path).permissions() & QFile::WriteOwner);
    // Only the database remains in the folder; the temporary tmp.mdb is gone.
    QCOMPARE(dir.entries(), QStringList{"reparar ñ.qbx"});
    const auto groupsAfter = db->groups().value();
    QCOMPARE(groupsAfter.size(), groups.size());
    // IDs, names and order of groups and documents all survive the rebuild unchanged.
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(groupsAfter[i].id, groups[i].id);
        QCOMPARE(groupsAfter[i].name, groups[i].name);
    }
    const auto notesAfter = db->documents(-1).value();
    QCOMPARE(notesAfter.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i) {
        QCOMPARE(notesAfter[i].id, notes[i].id);
        QCOMPARE(notesAfter[i].title, notes[i].title);
        QCOMPARE(notesAfter[i].groupId, notes[i].groupId);
    }
    QCOMPARE(db->password().value(), password);
    // Group 5 was the highest ID ever given. The next group still gets 6, not 5, so the rebuilt
    // file does not reuse it.
    QCOMPARE(*db->addGroup(QStringLiteral("nuevo")), 6);
}

void StoreTest::repairReplacesLeftoverTemp() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    // A stale tmp.mdb sits where the repair puts its temporary copy; the repair replaces it and
    // then removes it.
    QVERIFY(writeBytes(dir.file(QStringLiteral("tmp.mdb")), "resto de un fallo anterior"));
    const StoreResult<> r = db->repair();
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(dir.entries(), QStringList{"f.qbx"});
    QCOMPARE(db->groups().value().size(), 1);
}

void StoreTest::repairOfFileCalledTmpMdb() {
    // The temporary file must never be the database itself.
    Folder dir;
    // Here the database itself is called tmp.mdb, the name the repair uses for its temporary file.
    auto db = createOpen(dir.file(QStringLiteral("tmp.mdb")));
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    const StoreResult<> r = db->repair();
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(dir.entries(), QStringList{"tmp.mdb"});
    QCOMPARE(db->groups().value().size(), 1);
}

void StoreTest::repairThroughLink() {
    Folder dir;
    QVERIFY(QDir(dir.path).mkdir(QStringLiteral("real")));
    const QString real = dir.file(QStringLiteral("real/datos.qbx"));
    QVERIFY(DocumentStore::createFile(real));
    const QString link = dir.file(QStringLiteral("enlace.qbx"));
    QVERIFY(QFile::link(real, link));
    DocumentStore db;
    // The store is opened through a symbolic link.
    QVERIFY(db.open(link));
    QVERIFY(db.isOpen());
    QVERIFY(db.addGroup(QStringLiteral("a")));
    const StoreResult<> r = db.repair();
    QVERIFY2(r.ok(), qPrintable(r.error()));
    // The link is still a link after the repair, so the repaired data went into the real file
    // behind it.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(db.groups().value().size(), 1);
    QVERIFY(db.addGroup(QStringLiteral("b")));
    DocumentStore direct;
    QVERIFY(direct.open(real));
    // A second store opened on the real path sees both a and b, written before and after the
    // repair.
    QCOMPARE(direct.groups().value().size(), 2);  // the file behind the link was repaired
}

void StoreTest::failedRepairLeavesOriginal_data() {
    // Two rows fail the repair at a named step; the third blocks the temporary name with a folder.
    QTest::addColumn<QString>("step");
    QTest::newRow("after compacting") << "repair:copied";
    QTest::newRow("after verifying") << "repair:verified";
    QTest::newRow("temporary name taken by a folder") << "folder";
}

void StoreTest::failedRepairLeavesOriginal() {
    QFETCH(QString, step);
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    QVERIFY(db->addGroup(QStringLiteral("a")));
    QVERIFY(db->addDocument(1, document(QStringLiteral("doc"))));
    QVERIFY(db->deleteDocument(1));
    if (step == "folder") {
        // A folder named tmp.mdb makes creating the temporary file fail.
        QVERIFY(QDir(dir.path).mkdir(QStringLiteral("tmp.mdb")));
    } else {
        const QByteArray name = step.toLatin1();
        // name is captured by value, so the hook holds its own copy; QByteArray compares its bytes
        // with the step name.
        DocumentStoreTesting::setFaultHook(*db, [name](const char* s) { return name == s; });
    }
    const QStringList entries = dir.entries();
    const QByteArray before = bytesOf(path);
    const StoreResult<> r = db->repair();
    QVERIFY(!r.ok());
    QVERIFY(!r.error().isEmpty());
    // The database file is unchanged byte for byte, and the store stays open and writable on it.
    QCOMPARE(bytesOf(path), before);
    // For the folder row, entries includes that folder, which must still be there.
    QCOMPARE(dir.entries(), entries);  // the temporary file is gone again
    QVERIFY(db->isOpen());
    QVERIFY(db->addGroup(QStringLiteral("b")));
}

void StoreTest::checkFindsDamage() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        // Two hundred documents of 500 characters each fill several pages of the documents table,
        // giving the damage a page of its own to land on.
        for (int i = 0; i < 200; ++i)
            QVERIFY(db->addDocument(1, document(QStringLiteral("documento %1").arg(i),
                                                QString(500, QLatin1Char('y')))));
        QVERIFY(db->check());
    }
    // Scribble over one of the documents' pages, wherever the layout puts it.
    const qint64 offset = test::documentsPageOffset(path);
    QVERIFY(offset > 0);
    QByteArray bytes = bytesOf(path);
    // A run of 3000 bytes of one value overwrites the start of that page.
    for (qsizetype i = offset; i < offset + 3000; ++i) bytes[i] = char(0x5A);
    QVERIFY(writeBytes(path, bytes));
    DocumentStore db;
    // If the open already fails, nothing more is checked. If it succeeds, check must report the
    // damage with a message starting with the expected sentence.
    if (db.open(path)) {  // the damage may already show at the open
        const StoreResult<> r = db.check();
        QVERIFY(!r.ok());
        QVERIFY(r.error().startsWith(QStringLiteral("La base de datos está dañada.")));
    }
}

// A colour is stored as the decimal text of 0x00BBGGRR, and only such a text reads as one.
void StoreTest::storedColours_data() {
    QTest::addColumn<QString>("text");
    // A value of -1 marks text that must not read as a colour.
    QTest::addColumn<qint32>("value");  // -1: not a colour
    QTest::newRow("black") << QStringLiteral("0") << 0;
    // 16777215 is 0xFFFFFF, the largest 24-bit value, and 16777216 is 2^24, one past it.
    QTest::newRow("white") << QStringLiteral("16777215") << 0xFFFFFF;
    // 16767935 is 0x00FFDBBF: red 0xBF, green 0xDB and blue 0xFF in the 0x00BBGGRR layout.
    QTest::newRow("light blue") << QStringLiteral("16767935") << 0x00FFDBBF;
    QTest::newRow("beyond 24 bits") << QStringLiteral("16777216") << -1;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
    // Only plain decimal digits read as a colour; a hex prefix, a minus sign and empty text do
    // not.
    QTest::newRow("hexadecimal") << QStringLiteral("0xFF") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void StoreTest::storedColours() {
    QFETCH(QString, text);
    QFETCH(qint32, value);
    const std::optional<qint32> read = colorFromStored(text);
    QCOMPARE(read.value_or(-1), value);
    // A valid colour turns back into the very text it was read from, so reading and writing
    // round-trip.
    if (read) QCOMPARE(storedColor(*read), text);
}

FOLIA_TEST(StoreTest)
FOLIA_TEST_MAIN()
#include "tst_store.moc"
