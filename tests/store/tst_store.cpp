#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>

#include "store/dbase.h"
#include "store/dbase_testing.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

// Creates a plain SQLite file of another program (no application id of ours).
bool makeForeignSqlite(const QString& path, int applicationId = 0, const char* tables = nullptr) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return false;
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
    void addDocumentRefusals_data();
    void addDocumentRefusals();
    void updateDocument();
    void moveDocument();
    void deleteAndRenameOfMissingRowsSucceed();
    void groupNameRules();
    void deleteGroupIsAllOrNothing();
    void deleteGroupOfEmptyGroup();
    void wideIds();
    void getDocumentText();
    void recordsNeedAnOpenFile();

    // ---- reads, search ----
    void listsInStoreOrder();
    void search_data();
    void search();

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

void StoreTest::createMakesOurFile() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("notas árbol.qbx"));
    QCOMPARE(DBase::CreateDatabaseFile(path), 1);
    QCOMPARE(dir.entries(), QStringList{QStringLiteral("notas árbol.qbx")});  // no temp left

    DBase db;
    db.CurrentDatabasePath = path;
    db.OpenCurrentDatabase(QStringLiteral("9AE1F7"));  // an engine password is offered and ignored
    QVERIFY(db.DatabaseIsOpen);
    bool ok = false;
    QCOMPARE(db.GetPassword(&ok), QString());
    QVERIFY(ok);
    QVERIFY(db.loadGroupRecords(&ok).isEmpty());
    QVERIFY(ok);

    sqlite3_stmt* s = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db.handle(),
                                "SELECT m.name, group_concat(p.name, ',') FROM sqlite_schema m, "
                                "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT "
                                "LIKE 'sqlite_%' GROUP BY m.name ORDER BY m.rootpage",
                                -1, &s, nullptr),
             SQLITE_OK);
    QStringList tables;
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
                     }));
    QVERIFY(db.checkDatabase());
    db.CloseCurrentDatabase();

    // Marked as ours, in the rollback-journal form: a closed file is the whole database.
    const QByteArray head = bytesOf(path).left(100);
    QCOMPARE(head.mid(68, 4), QByteArray::fromHex("466F6C69"));
    QCOMPARE(head.mid(60, 4), QByteArray::fromHex("00000001"));
    QCOMPARE(head.at(18), char(1));
    QCOMPARE(dir.entries().size(), 1);
}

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
    if (content == "@link") {
        QVERIFY(QFile::link(dir.file(QStringLiteral("nada")), path));
    } else {
        QVERIFY(writeBytes(path, content));
    }
    const QStringList before = dir.entries();
    const StoreResult r = DBase::createDatabaseFile(path);
    QVERIFY(!r);
    QCOMPARE(r.error, QStringLiteral("La Base de Datos ya existe."));
    QCOMPARE(DBase::CreateDatabaseFile(path), 0);
    if (content != "@link") QCOMPARE(bytesOf(path), content);
    QCOMPARE(dir.entries(), before);
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("nada"))));
}

void StoreTest::createInMissingFolderLeavesNothing() {
    Folder dir;
    QCOMPARE(DBase::CreateDatabaseFile(dir.file(QStringLiteral("no/hay/carpeta.qbx"))), 0);
    QCOMPARE(DBase::CreateDatabaseFile(QString()), 0);
    QVERIFY(dir.entries().isEmpty());
}

void StoreTest::schemaRefusals_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    const QString t50 = repeat(QStringLiteral("ñ"), 50);  // 50 characters, 100 bytes
    QTest::newRow("group name empty") << "INSERT INTO Groups (vGroupName) VALUES ('')" << false;
    QTest::newRow("group name missing") << "INSERT INTO Groups (vGroupName) VALUES (NULL)" << true;
    QTest::newRow("group name 50 ñ")
        << "INSERT INTO Groups (vGroupName) VALUES ('" + t50 + "')" << true;
    QTest::newRow("group name 51")
        << "INSERT INTO Groups (vGroupName) VALUES ('" + t50 + "a')" << false;
    QTest::newRow("group name with NUL")
        << "INSERT INTO Groups (vGroupName) VALUES ('a' || char(0) || 'b')" << false;
    QTest::newRow("group name blob") << "INSERT INTO Groups (vGroupName) VALUES (x'41')" << false;
    QTest::newRow("group ID beyond 32 bits")
        << "INSERT INTO Groups (ID, vGroupName) VALUES (2147483648, 'a')" << false;
    const QString note =
        "INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, nColor, "
        "nNote) VALUES (%1)";
    const auto row = [&](const char* name, const QString& values, bool ok) {
        QTest::newRow(name) << note.arg(values) << ok;
    };
    row("note valid", "'t', 'd', 'd', 'Normal', 1, 1, '0', '{\\rtf1}'", true);
    row("note body empty", "'t', 'd', 'd', 'Normal', 1, 1, '0', ''", true);
    row("note title empty", "'', 'd', 'd', 'Normal', 1, 1, '0', ''", false);
    row("note title 51", "'" + repeat("a", 51) + "', 'd', 'd', 'Normal', 1, 1, '0', ''", false);
    row("note stamp empty", "'t', '', 'd', 'Normal', 1, 1, '0', ''", false);
    row("note priority empty", "'t', 'd', 'd', '', 1, 1, '0', ''", false);
    row("note colour empty", "'t', 'd', 'd', 'Normal', 1, 1, '', ''", false);
    row("note colour as number is text", "'t', 'd', 'd', 'Normal', 1, 1, 255, ''", true);
    row("icon 32767", "'t', 'd', 'd', 'Normal', 32767, 1, '0', ''", true);
    row("icon 32768", "'t', 'd', 'd', 'Normal', 32768, 1, '0', ''", false);
    row("icon -32769", "'t', 'd', 'd', 'Normal', -32769, 1, '0', ''", false);
    row("icon text", "'t', 'd', 'd', 'Normal', 'uno', 1, '0', ''", false);
    row("icon fraction", "'t', 'd', 'd', 'Normal', 1.5, 1, '0', ''", false);
    row("group id -2^31", "'t', 'd', 'd', 'Normal', 1, -2147483648, '0', ''", true);
    row("group id 2^31", "'t', 'd', 'd', 'Normal', 1, 2147483648, '0', ''", false);
    row("body huge", "'t', 'd', 'd', 'Normal', 1, 1, '0', hex(zeroblob(200000))", true);
    row("body blob", "'t', 'd', 'd', 'Normal', 1, 1, '0', x'00'", false);
    QTest::newRow("password empty") << "INSERT INTO admin VALUES ('')" << true;
    QTest::newRow("password 51") << "INSERT INTO admin VALUES ('" + repeat("x", 51) + "')" << false;
}

void StoreTest::schemaRefusals() {
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(execSql(*db, sql.toUtf8().constData()), accepted);
}

void StoreTest::idsAreNeverReused() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("uno")), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("dos")), 1);
    QCOMPARE(db->lastInsertedID(), 2);
    QCOMPARE(db->DeleteGroup(2), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("tres")), 1);
    QCOMPARE(db->lastInsertedID(), 3);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("a"))), 1);
    const qint32 first = db->lastInsertedID();
    QCOMPARE(db->DeleteDocument(first), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("b"))), 1);
    QVERIFY(db->lastInsertedID() > first);
}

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
        QVERIFY(makeForeignSqlite(path, kApplicationId,
                                  "CREATE TABLE admin (vPassword); CREATE TABLE Groups (ID, "
                                  "vGroupName); CREATE TABLE Notes (ID, nNoteTitle);"));
    } else if (kind == "newer" || kind == "truncated" || kind == "badpage") {
        {
            auto db = createOpen(path);
            QVERIFY(db);
            for (int i = 0; i < 40; ++i)
                QCOMPARE(db->AddGroup(QStringLiteral("grupo %1").arg(i)), 1);
            QCOMPARE(db->AddDocument(1, document("doc", QByteArray(20000, 'x'))), 1);
            if (kind == "newer") QVERIFY(execSql(*db, "PRAGMA user_version = 99"));
        }
        QByteArray bytes = bytesOf(path);
        if (kind == "truncated") bytes.truncate(bytes.size() - 4096);
        if (kind == "badpage") bytes[16] = 3;
        QVERIFY(writeBytes(path, bytes));
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path).mkdir(QStringLiteral("ajeno ñ.qbx")));
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);  // must not block
    }
    const QByteArray before = kind == "fifo" ? QByteArray() : bytesOf(path);
    const QStringList entries = dir.entries();

    DBase db;
    db.CurrentDatabasePath = path;
    db.OpenCurrentDatabase();
    QVERIFY(!db.DatabaseIsOpen);
    QVERIFY(!db.lastOpenError().isEmpty());
    if (kind != "fifo") QCOMPARE(bytesOf(path), before);
    QCOMPARE(dir.entries(), entries);  // no journal, no -wal, no -shm left beside it
    QCOMPARE(db.AddGroup(QStringLiteral("x")), 0);
}

void StoreTest::failedOpenKeepsPreviousHandle() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("a.qbx")));
    QVERIFY(db);
    SQLite::Database* previous = db->CurrentDatabase();
    QVERIFY(writeBytes(dir.file(QStringLiteral("b.qbx")), "texto"));
    db->CurrentDatabasePath = dir.file(QStringLiteral("b.qbx"));
    db->OpenCurrentDatabase();
    QVERIFY(!db->DatabaseIsOpen);
    QCOMPARE(db->CurrentDatabase(), previous);
    // Reopening the previous path works again.
    db->CurrentDatabasePath = dir.file(QStringLiteral("a.qbx"));
    db->OpenCurrentDatabase();
    QVERIFY(db->DatabaseIsOpen);
}

void StoreTest::closeAndKeptHandle() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("a.qbx")));
    QVERIFY(db);
    db->CloseCurrentDatabase();
    QVERIFY(!db->DatabaseIsOpen);
    QVERIFY(!db->CurrentDatabase());
    db->CloseCurrentDatabase();  // twice: nothing
    QVERIFY(!db->CurrentDatabase());

    // A refused password leaves the handle attached but unusable; close keeps it, the next
    // open releases it.
    db->OpenCurrentDatabase();
    QVERIFY(db->DatabaseIsOpen);
    db->DatabaseIsOpen = false;
    db->CloseCurrentDatabase();
    QVERIFY(db->CurrentDatabase());
    QCOMPARE(db->AddGroup(QStringLiteral("g")), 0);
    QVERIFY(db->loadGroupRecords().isEmpty());
    QVERIFY(DBase::CreateDatabaseFile(dir.file(QStringLiteral("b.qbx"))));
    db->CurrentDatabasePath = dir.file(QStringLiteral("b.qbx"));
    db->OpenCurrentDatabase();
    QVERIFY(db->DatabaseIsOpen);
}

// ---- records -------------------------------------------------------------------------------

void StoreTest::addDocumentRoundTrip() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("Trabajo")), 1);
    const qint32 group = db->lastInsertedID();
    DocumentValues v = document(QStringLiteral("Informe ñandú"), QStringLiteral("{\\rtf1 \\'f1}"));
    v.Priority = QStringLiteral("Debajo de lo Normal");
    v.Icon = 24;
    v.Color = 0x00FFDBBF;
    QCOMPARE(db->AddDocument(group, v), 1);
    const qint32 id = db->lastInsertedID();
    const auto list = db->loadNoteRecords(group);
    QCOMPARE(list.size(), 1);
    const NoteRecord& r = list.first();
    QCOMPARE(r.ID, id);
    QCOMPARE(r.nNoteTitle, v.Title);
    QCOMPARE(r.nAddDate, QStringLiteral("14/12/2026 09:05"));
    QCOMPARE(r.nLastUpdate, r.nAddDate);
    QCOMPARE(r.nPriority, v.Priority);
    QCOMPARE(r.nIcon, qint16(24));
    QCOMPARE(r.nGroupID, group);
    QCOMPARE(r.nColor, QStringLiteral("16767935"));
    QCOMPARE(db->GetDocumentText(id), v.Body);
}

void StoreTest::addDocumentRefusals_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<bool>("missingGroup");
    QTest::newRow("51-character title") << repeat("a", 51) << "Normal" << false;
    QTest::newRow("empty title") << ""
                                 << "Normal" << false;
    // A null QString is the empty text, not a missing value the schema would accept.
    QTest::newRow("null title") << QString() << "Normal" << false;
    QTest::newRow("null priority") << "t" << QString() << false;
    QTest::newRow("group that does not exist") << "t"
                                               << "Normal" << true;
}

void StoreTest::addDocumentRefusals() {
    QFETCH(QString, title);
    QFETCH(QString, priority);
    QFETCH(bool, missingGroup);
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("g")), 1);
    DocumentValues v = document(title);
    v.Priority = priority;
    QCOMPARE(db->AddDocument(missingGroup ? 99 : 1, v), 0);
    QVERIFY(!db->lastError().isEmpty());
    QVERIFY(db->loadNoteRecords(-1).isEmpty());
}

void StoreTest::updateDocument() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("g")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("viejo"))), 1);
    const qint32 id = db->lastInsertedID();

    DocumentValues v = document(QStringLiteral("nuevo"), QStringLiteral("{\\rtf1 nuevo}"));
    v.AddDate = QStringLiteral("15/12/2026 10:00");  // the editor's OK puts its stamp in both
    v.LastUpdate = QString();
    v.Icon = 7;
    QCOMPARE(db->UpdateDocument(id, v), 1);
    NoteRecord r = *db->loadNoteRecord(id);
    QCOMPARE(r.nNoteTitle, QStringLiteral("nuevo"));
    QCOMPARE(r.nAddDate, QStringLiteral("14/12/2026 09:05"));  // creation stays
    QCOMPARE(r.nLastUpdate, QStringLiteral("15/12/2026 10:00"));
    QCOMPARE(r.nIcon, qint16(7));
    QCOMPARE(r.nGroupID, 1);
    QCOMPARE(db->GetDocumentText(id), QStringLiteral("{\\rtf1 nuevo}"));

    v.Title = repeat("b", 51);
    QCOMPARE(db->UpdateDocument(id, v), 0);
    QCOMPARE(db->loadNoteRecord(id)->nNoteTitle, QStringLiteral("nuevo"));

    QCOMPARE(db->DeleteDocument(id), 1);
    QCOMPARE(db->UpdateDocument(id, document(QStringLiteral("otra vez"))), 0);
    QVERIFY(db->loadNoteRecords(-1).isEmpty());
}

void StoreTest::moveDocument() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("doc"))), 1);
    const qint32 id = db->lastInsertedID();
    QCOMPARE(db->MoveDocument(id, 42), 0);  // no such group: nothing changes
    QCOMPARE(db->loadNoteRecord(id)->nGroupID, 1);
    QCOMPARE(db->MoveDocument(id + 1, 2), 0);  // no such document
    QCOMPARE(db->MoveDocument(id, 2), 1);
    const NoteRecord r = *db->loadNoteRecord(id);
    QCOMPARE(r.nGroupID, 2);
    QCOMPARE(r.nNoteTitle, QStringLiteral("doc"));
    QCOMPARE(r.nLastUpdate, QStringLiteral("14/12/2026 09:05"));
    QVERIFY(db->loadNoteRecords(1).isEmpty());
}

void StoreTest::deleteAndRenameOfMissingRowsSucceed() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("doc"))), 1);
    QCOMPARE(db->DeleteDocument(12345), 1);
    QCOMPARE(db->RenameGroup(QStringLiteral("x"), 12345), 1);
    QCOMPARE(db->loadNoteRecords(-1).size(), 1);
    QCOMPARE(db->loadGroupRecords().first().vGroupName, QStringLiteral("a"));
}

void StoreTest::groupNameRules() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QString()), 0);
    QCOMPARE(db->AddGroup(QStringLiteral("")), 0);
    QCOMPARE(db->AddGroup(repeat("g", 51)), 0);
    QCOMPARE(db->AddGroup(QStringLiteral("O'Neil \"x\"; DROP TABLE Notes")), 1);
    QCOMPARE(db->RenameGroup(QString(), 1), 0);
    QCOMPARE(db->RenameGroup(QStringLiteral("Ñoño"), 1), 1);
    const auto groups = db->loadGroupRecords();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().vGroupName, QStringLiteral("Ñoño"));
}

void StoreTest::deleteGroupIsAllOrNothing() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    for (int i = 0; i < 5; ++i) QCOMPARE(db->AddDocument(1, document(QString::number(i))), 1);
    // The group row refuses to go after the documents went: everything must come back.
    QVERIFY(execSql(*db,
                    "CREATE TEMP TRIGGER keep BEFORE DELETE ON Groups BEGIN SELECT RAISE(ABORT, "
                    "'bloqueado'); END"));
    QCOMPARE(db->DeleteGroup(1), 0);
    QCOMPARE(db->loadGroupRecords().size(), 1);
    QCOMPARE(db->loadNoteRecords(1).size(), 5);
    QVERIFY(execSql(*db, "DROP TRIGGER keep"));

    // Same with a failure between the two steps.
    DBaseTesting::setFaultHook(
        *db, [](const char* step) { return qstrcmp(step, "DeleteGroup:documents") == 0; });
    QCOMPARE(db->DeleteGroup(1), 0);
    QCOMPARE(db->loadNoteRecords(1).size(), 5);
    DBaseTesting::setFaultHook(*db, {});
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);  // the connection is usable again

    QCOMPARE(db->DeleteGroup(1), 1);
    QCOMPARE(db->loadGroupRecords().size(), 1);
    QVERIFY(db->loadNoteRecords(-1).isEmpty());
}

void StoreTest::deleteGroupOfEmptyGroup() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);
    QCOMPARE(db->AddDocument(2, document(QStringLiteral("doc"))), 1);
    QCOMPARE(db->DeleteGroup(1), 1);
    const auto groups = db->loadGroupRecords();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().ID, 2);
    QCOMPARE(db->loadNoteRecords(-1).size(), 1);
}

void StoreTest::wideIds() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // Start numbering far beyond the 16-bit range.
    QVERIFY(execSql(*db, "INSERT INTO Groups (ID, vGroupName) VALUES (70000, 'a')"));
    QVERIFY(execSql(*db,
                    "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, "
                    "nGroupID, nColor, nNote) VALUES (2147480000, 't', 'd', 'd', 'Alta', 1, "
                    "70000, '0', 'cuerpo')"));
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);
    QCOMPARE(db->lastInsertedID(), 70001);
    QCOMPARE(db->AddDocument(70001, document(QStringLiteral("d"))), 1);
    const qint32 doc = db->lastInsertedID();
    QCOMPARE(doc, 2147480001);
    QCOMPARE(db->loadNoteRecords(70000).first().ID, 2147480000);
    QCOMPARE(db->GetDocumentText(2147480000), QStringLiteral("cuerpo"));
    QCOMPARE(db->MoveDocument(doc, 70000), 1);
    QCOMPARE(db->loadNoteRecords(70000).size(), 2);
    QCOMPARE(db->RenameGroup(QStringLiteral("c"), 70001), 1);
    QCOMPARE(db->DeleteGroup(70000), 1);
    QVERIFY(db->loadNoteRecords(-1).isEmpty());
    QCOMPARE(db->loadGroupRecords().first().vGroupName, QStringLiteral("c"));
}

void StoreTest::getDocumentText() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("vacío"), QString())), 1);
    const qint32 id = db->lastInsertedID();
    QCOMPARE(db->GetDocumentText(id), QString());
    QCOMPARE(db->GetDocumentText(id + 100), QString());
    QVERIFY(execSql(*db, "UPDATE Notes SET nNote = NULL"));
    QCOMPARE(db->GetDocumentText(id), QString());
}

void StoreTest::recordsNeedAnOpenFile() {
    DBase db;
    QCOMPARE(db.AddGroup(QStringLiteral("g")), 0);
    QCOMPARE(db.AddDocument(1, document(QStringLiteral("t"))), 0);
    QCOMPARE(db.DeleteGroup(1), 0);
    QCOMPARE(db.GetDocumentText(1), QString());
    bool ok = true;
    db.loadNoteRecords(-1, &ok);
    QVERIFY(!ok);
    QVERIFY(!db.SetPassword(QStringLiteral("x")));
    QVERIFY(!db.backupDatabase(QStringLiteral("/tmp/x.qbx")));
    QVERIFY(!db.repairDatabase());
}

// ---- reads, search ---------------------------------------------------------------------------

void StoreTest::listsInStoreOrder() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("z")), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddDocument(2, document(QStringLiteral("B"))), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("C"))), 1);
    QCOMPARE(db->AddDocument(2, document(QStringLiteral("A"))), 1);
    const auto groups = db->loadGroupRecords();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].vGroupName, QStringLiteral("z"));
    QStringList titles;
    for (const auto& r : db->loadNoteRecords(-1)) titles << r.nNoteTitle;
    QCOMPARE(titles, (QStringList{"B", "C", "A"}));
    titles.clear();
    for (const auto& r : db->loadNoteRecords(2)) titles << r.nNoteTitle;
    QCOMPARE(titles, (QStringList{"B", "A"}));
}

void StoreTest::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("case ignored") << "inf" << QStringList{"Informe 2026", "Datos de INFORMÁTICA"};
    QTest::newRow("accented letter in both cases")
        << "informá" << QStringList{"Datos de INFORMÁTICA"};
    QTest::newRow("upper-case accent in the text") << "ÑANDÚ" << QStringList{"Ñandú y ñu"};
    // The title was written with a combining accent (a + U+0301).
    QTest::newRow("composed and decomposed") << "reunión" << QStringList{"Reunio\u0301n"};
    QTest::newRow("apostrophe") << "O'Neil" << QStringList{"Carta a O'Neil"};
    QTest::newRow("double quote") << "\"x\"" << QStringList{"Dice \"x\""};
    QTest::newRow("percent is a letter") << "50%" << QStringList{"Rebaja 50%"};
    QTest::newRow("underscore is a letter") << "a_b" << QStringList{"a_b"};
    QTest::newRow("asterisk is a letter") << "*" << QStringList{"Nota *"};
    QTest::newRow("question mark is a letter") << "¿qué?" << QStringList{"¿Qué? 2"};
    QTest::newRow("blanks count") << " 2026" << QStringList{"Informe 2026"};
    QTest::newRow("no match") << "zzz" << QStringList{};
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
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);
    const QStringList titles{
        "Informe 2026", "Datos de INFORMÁTICA", "Ñandú y ñu", "Reunio\u0301n", "Carta a O'Neil",
        "Dice \"x\"",   "Rebaja 50%",           "a_b",        "axb",           "Nota *",
        "¿Qué? 2"};
    int group = 1;
    for (const QString& t : titles) {
        QCOMPARE(db->AddDocument(group, document(t)), 1);
        group = 3 - group;  // alternate, so results come from every group in ID order
    }
    bool ok = false;
    QStringList got;
    for (const auto& r : db->searchNoteRecords(text, &ok)) got << r.nNoteTitle;
    QVERIFY(ok);
    QCOMPARE(got, found);
}

// ---- password ---------------------------------------------------------------------------------

void StoreTest::hashForm() {
    const QString a = DBase::PasswordHashForm(QStringLiteral("clave ñ"));
    const QString b = DBase::PasswordHashForm(QStringLiteral("clave ñ"));
    QCOMPARE(a.size(), 50);
    QVERIFY(a.startsWith(QStringLiteral("$0600$")));
    QVERIFY(a != b);  // a new salt every time
    QVERIFY(DBase::isPasswordHashForm(a));
    QVERIFY(!DBase::isPasswordHashForm(QStringLiteral("secreto")));
    QVERIFY(!DBase::isPasswordHashForm(a.left(49)));
    QString padded = a;  // the same bytes spelt with non-zero unused bits is not our form
    padded[49] = QChar(padded[49].unicode() + 1);
    QVERIFY(!DBase::isPasswordHashForm(padded));
    QVERIFY(DBase::PasswordMatches(QStringLiteral("clave ñ"), a));
    QVERIFY(DBase::PasswordMatches(QStringLiteral("clave ñ"), b));
}

void StoreTest::passwordMatches_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("matches");
    const QString hashed = DBase::PasswordHashForm(QStringLiteral("Secreto"));
    QString tampered = hashed;
    tampered[40] = tampered[40] == u'A' ? u'B' : u'A';
    QTest::newRow("no password, nothing typed") << ""
                                                << "" << true;
    QTest::newRow("no password, something typed") << "x"
                                                  << "" << false;
    QTest::newRow("hashed, right") << "Secreto" << hashed << true;
    QTest::newRow("hashed, other case") << "secreto" << hashed << false;
    QTest::newRow("hashed, empty typed") << "" << hashed << false;
    QTest::newRow("hashed, digest altered") << "Secreto" << tampered << false;
    QTest::newRow("clear, exact") << "viejo"
                                  << "viejo" << true;
    QTest::newRow("clear, other case") << "Viejo"
                                       << "viejo" << false;
    QTest::newRow("clear, longer") << "viejos"
                                   << "viejo" << false;
    QTest::newRow("clear value shaped like a hash but with zero rounds")
        << "$0000$" + repeat("A", 44) << "$0000$" + repeat("A", 44) << true;
}

void StoreTest::passwordMatches() {
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    QFETCH(bool, matches);
    QCOMPARE(DBase::PasswordMatches(entered, stored), matches);
}

void StoreTest::iterationCountIsCarried() {
    // A value written with a different work factor still matches: the count is read from it.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    unsigned char digest[16];
    QVERIFY(PKCS5_PBKDF2_HMAC("abc", 3, reinterpret_cast<const unsigned char*>(salt.constData()),
                              16, 2000, EVP_sha256(), 16, digest) == 1);
    const auto enc = [](const QByteArray& b) {
        return QString::fromLatin1(
            b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    const QString stored = QStringLiteral("$0002$") + enc(salt) +
                           enc(QByteArray(reinterpret_cast<const char*>(digest), 16));
    QCOMPARE(stored.size(), 50);
    QVERIFY(DBase::PasswordMatches(QStringLiteral("abc"), stored));
    QVERIFY(!DBase::PasswordMatches(QStringLiteral("abd"), stored));
}

void StoreTest::setPasswordStoresHashedForm() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    // Two rows written by someone else: afterwards only the new one is there.
    QVERIFY(execSql(*db, "INSERT INTO admin VALUES ('uno'); INSERT INTO admin VALUES ('dos')"));
    QCOMPARE(db->GetPassword(), QStringLiteral("uno"));
    const PasswordWrite w = db->SetPassword(QStringLiteral("nueva"));
    QVERIFY(w.ok);
    QVERIFY(DBase::isPasswordHashForm(w.stored));
    QCOMPARE(db->GetPassword(), w.stored);
    QVERIFY(DBase::PasswordMatches(QStringLiteral("nueva"), db->GetPassword()));
    QVERIFY(execSql(*db, "CREATE TEMP TABLE n AS SELECT count(*) AS c FROM admin"));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db->handle(), "SELECT c FROM n", -1, &s, nullptr);
    QCOMPARE(sqlite3_step(s), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);

    const PasswordWrite removed = db->SetPassword(QString());
    QVERIFY(removed.ok);
    QCOMPARE(removed.stored, QString());
    QCOMPARE(db->GetPassword(), QString());
    QVERIFY(DBase::PasswordMatches(QString(), db->GetPassword()));
}

void StoreTest::failedPasswordWriteKeepsOldValue() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QVERIFY(db->SetPassword(QStringLiteral("primera")).ok);
    const QString before = db->GetPassword();
    QVERIFY(execSql(*db,
                    "CREATE TEMP TRIGGER no BEFORE INSERT ON admin BEGIN SELECT RAISE(ABORT, "
                    "'disco'); END"));
    const PasswordWrite w = db->SetPassword(QStringLiteral("segunda"));
    QVERIFY(!w.ok);
    QVERIFY(!w.error.isEmpty());
    QCOMPARE(w.stored, before);
    QCOMPARE(db->GetPassword(), before);
    QVERIFY(DBase::PasswordMatches(QStringLiteral("primera"), db->GetPassword()));
}

// ---- file operations ---------------------------------------------------------------------------

void StoreTest::backupReplacesTarget() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("doc"), QStringLiteral("cuerpo"))), 1);
    const QString target = dir.file(QStringLiteral("copia ñ.qbx"));
    QVERIFY(writeBytes(target, "antiguo"));
    const StoreResult r = db->backupDatabase(target);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(db->DatabaseIsOpen);
    QCOMPARE(db->AddGroup(QStringLiteral("después")), 1);  // still usable

    DBase copy;
    copy.CurrentDatabasePath = target;
    copy.OpenCurrentDatabase();
    QVERIFY(copy.DatabaseIsOpen);
    QCOMPARE(copy.loadGroupRecords().size(), 1);
    QCOMPARE(copy.GetDocumentText(1), QStringLiteral("cuerpo"));
    QCOMPARE(dir.entries(), (QStringList{"copia ñ.qbx", "f.qbx"}));
}

void StoreTest::backupOntoItselfIsRefused() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QVERIFY(QFile::link(path, dir.file(QStringLiteral("enlace.qbx"))));
    const QByteArray before = bytesOf(path);
    for (const QString& target :
         {path, dir.path + QStringLiteral("/./f.qbx"), dir.file(QStringLiteral("enlace.qbx"))}) {
        const StoreResult r = db->backupDatabase(target);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
    QCOMPARE(bytesOf(path), before);
    QVERIFY(db->DatabaseIsOpen);
    QCOMPARE(db->loadGroupRecords().size(), 1);
}

void StoreTest::failedBackupKeepsExistingTarget() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    const QString target = dir.file(QStringLiteral("copia.qbx"));
    QVERIFY(writeBytes(target, "copia anterior"));
    DBaseTesting::setFaultHook(
        *db, [](const char* step) { return qstrcmp(step, "backup:copied") == 0; });
    QVERIFY(!db->backupDatabase(target));
    QCOMPARE(bytesOf(target), QByteArray("copia anterior"));
    QCOMPARE(dir.entries(), (QStringList{"copia.qbx", "f.qbx"}));
    QVERIFY(db->DatabaseIsOpen);
}

void StoreTest::repairKeepsEverything() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("reparar ñ.qbx"));
    auto db = createOpen(path);
    QVERIFY(db);
    for (int g = 0; g < 5; ++g) QCOMPARE(db->AddGroup(QStringLiteral("g%1").arg(g)), 1);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(db->AddDocument(1 + i % 5, document(QStringLiteral("d%1").arg(i),
                                                     QString(3000, QLatin1Char('x')))),
                 1);
    QVERIFY(db->SetPassword(QStringLiteral("clave")).ok);
    QCOMPARE(db->DeleteGroup(5), 1);  // leaves free pages and a highest ID that must not return
    const auto groups = db->loadGroupRecords();
    const auto notes = db->loadNoteRecords(-1);
    const QString password = db->GetPassword();
    const qint64 sizeBefore = QFileInfo(path).size();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    const StoreResult r = db->repairDatabase();
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(db->DatabaseIsOpen);
    QVERIFY(QFileInfo(path).size() < sizeBefore);
    QVERIFY(QFileInfo(path).permissions() & QFile::WriteOwner);
    QCOMPARE(dir.entries(), QStringList{"reparar ñ.qbx"});
    const auto groupsAfter = db->loadGroupRecords();
    QCOMPARE(groupsAfter.size(), groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(groupsAfter[i].ID, groups[i].ID);
        QCOMPARE(groupsAfter[i].vGroupName, groups[i].vGroupName);
    }
    const auto notesAfter = db->loadNoteRecords(-1);
    QCOMPARE(notesAfter.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i) {
        QCOMPARE(notesAfter[i].ID, notes[i].ID);
        QCOMPARE(notesAfter[i].nNoteTitle, notes[i].nNoteTitle);
        QCOMPARE(notesAfter[i].nGroupID, notes[i].nGroupID);
    }
    QCOMPARE(db->GetPassword(), password);
    QCOMPARE(db->AddGroup(QStringLiteral("nuevo")), 1);
    QCOMPARE(db->lastInsertedID(), 6);
}

void StoreTest::repairReplacesLeftoverTemp() {
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("f.qbx")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QVERIFY(writeBytes(dir.file(QStringLiteral("tmp.mdb")), "resto de un fallo anterior"));
    const StoreResult r = db->repairDatabase();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(dir.entries(), QStringList{"f.qbx"});
    QCOMPARE(db->loadGroupRecords().size(), 1);
}

void StoreTest::repairOfFileCalledTmpMdb() {
    // The temporary file must never be the database itself.
    Folder dir;
    auto db = createOpen(dir.file(QStringLiteral("tmp.mdb")));
    QVERIFY(db);
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    const StoreResult r = db->repairDatabase();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(dir.entries(), QStringList{"tmp.mdb"});
    QCOMPARE(db->loadGroupRecords().size(), 1);
}

void StoreTest::repairThroughLink() {
    Folder dir;
    QVERIFY(QDir(dir.path).mkdir(QStringLiteral("real")));
    const QString real = dir.file(QStringLiteral("real/datos.qbx"));
    QVERIFY(DBase::CreateDatabaseFile(real));
    const QString link = dir.file(QStringLiteral("enlace.qbx"));
    QVERIFY(QFile::link(real, link));
    DBase db;
    db.CurrentDatabasePath = link;
    db.OpenCurrentDatabase();
    QVERIFY(db.DatabaseIsOpen);
    QCOMPARE(db.AddGroup(QStringLiteral("a")), 1);
    const StoreResult r = db.repairDatabase();
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(db.loadGroupRecords().size(), 1);
    QCOMPARE(db.AddGroup(QStringLiteral("b")), 1);
    DBase direct;
    direct.CurrentDatabasePath = real;
    direct.OpenCurrentDatabase();
    QCOMPARE(direct.loadGroupRecords().size(), 2);  // the file behind the link was repaired
}

void StoreTest::failedRepairLeavesOriginal_data() {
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
    QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
    QCOMPARE(db->AddDocument(1, document(QStringLiteral("doc"))), 1);
    QCOMPARE(db->DeleteDocument(1), 1);
    if (step == "folder") {
        QVERIFY(QDir(dir.path).mkdir(QStringLiteral("tmp.mdb")));
    } else {
        const QByteArray name = step.toLatin1();
        DBaseTesting::setFaultHook(*db, [name](const char* s) { return name == s; });
    }
    const QStringList entries = dir.entries();
    const QByteArray before = bytesOf(path);
    const StoreResult r = db->repairDatabase();
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(dir.entries(), entries);  // the temporary file is gone again
    QVERIFY(db->DatabaseIsOpen);
    QCOMPARE(db->AddGroup(QStringLiteral("b")), 1);
}

void StoreTest::checkFindsDamage() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QCOMPARE(db->AddGroup(QStringLiteral("a")), 1);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(db->AddDocument(1, document(QStringLiteral("documento %1").arg(i),
                                                 QString(500, QLatin1Char('y')))),
                     1);
        QVERIFY(db->checkDatabase());
    }
    // Scribble over the middle of the file, where the documents' pages are.
    QByteArray bytes = bytesOf(path);
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) bytes[i] = char(0x5A);
    QVERIFY(writeBytes(path, bytes));
    DBase db;
    db.CurrentDatabasePath = path;
    db.OpenCurrentDatabase();
    if (db.DatabaseIsOpen) {
        const StoreResult r = db.checkDatabase();
        QVERIFY(!r.ok);
        QVERIFY(r.error.startsWith(QStringLiteral("La base de datos está dañada.")));
    }
}

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
