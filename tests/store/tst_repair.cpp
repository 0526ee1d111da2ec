// Repairing damaged files: every row that can still be read before the repair is in the file
// after it, the derived structures are built again, the damaged file is kept, and what could
// not be read is counted, named and brought back from an automatic copy.

#include <sqlite3.h>

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include "common/test_main.h"
#include "storefixture.h"
#include "store/automatic_backup.h"
#include "store/integrity.h"
#include "store/salvage.h"

using namespace folia;
using namespace folia::test;

namespace {

struct Row {
    QString title;
    qint64 group = 0;  // 0: in the trash
    QString body;
    bool operator==(const Row&) const = default;
};

// Every document of a file as plain SQLite reads it row by row, skipping rows it cannot read.
QMap<qint32, Row> readableRows(const QString& path, const QList<qint32>& ids) {
    QMap<qint32, Row> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT nNoteTitle, nGroupID, nNote FROM Notes WHERE ID = ?1",
                               -1, &s, nullptr) == SQLITE_OK) {
            for (qint32 id : ids) {
                sqlite3_reset(s);
                sqlite3_bind_int(s, 1, id);
                if (sqlite3_step(s) != SQLITE_ROW) continue;
                out.insert(id, {QString::fromUtf8(reinterpret_cast<const char*>(
                                    sqlite3_column_text(s, 0))),
                                sqlite3_column_int64(s, 1),
                                QString::fromUtf8(reinterpret_cast<const char*>(
                                    sqlite3_column_text(s, 2)))});
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// The file offset of a page of `name` (a table or index, as dbstat names it): the `which`th
// page in file order, counted from the end when negative; -1 when there is none.
qint64 pageOf(const QString& path, const char* name, int which, qint64* pageSize) {
    qint64 offset = -1;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    QList<qint64> pages;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY pageno", -1,
                           &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW) pages << sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        *pageSize = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    const qsizetype i = which < 0 ? pages.size() + which : which;
    if (i >= 0 && i < pages.size()) offset = (pages[i] - 1) * *pageSize;
    return offset;
}

QString bodyFor(int i) {
    return QStringLiteral("{\\rtf1\\ansi documento%1 palabra comun %2}")
        .arg(i)
        .arg(QString(1200, QLatin1Char('a' + i % 26)));
}

}  // namespace

class RepairTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void salvagesEveryReadableRow_data();
    void salvagesEveryReadableRow();
    void soundFileIsNotKept();
    void lostDocumentsComeBackFromTheNewestCopy();
    void readsOfDamagedPagesSayDamaged();
    void foreignOrUnreadablePasswordIsRefused();
    void trashWithoutItsOriginsSaysDamaged();
    void lostGroupsSendTheirDocumentsToRecovered();

private:
    // A file of 4 groups, 120 documents (5 of them in the trash) and a password.
    void makeFile(const QString& path);
    std::unique_ptr<Folder> dir_;
    QString path_;
    QMap<qint32, Row> all_;
};

void RepairTest::init() {
    dir_ = std::make_unique<Folder>();
    path_ = dir_->file(QStringLiteral("dañada ñ.qbx"));
    makeFile(path_);
}

void RepairTest::makeFile(const QString& path) {
    all_.clear();
    auto db = createOpen(path);
    QVERIFY(db);
    for (int g = 0; g < 4; ++g) QVERIFY(db->addGroup(QStringLiteral("grupo %1").arg(g)));
    QVERIFY(execSql(*db, "BEGIN"));
    for (int i = 0; i < 120; ++i) {
        const auto id = db->addDocument(1 + i % 4, document(QStringLiteral("doc %1").arg(i),
                                                            bodyFor(i)));
        QVERIFY(id);
        all_.insert(*id, {QStringLiteral("doc %1").arg(i), 1 + i % 4, bodyFor(i)});
    }
    QVERIFY(execSql(*db, "COMMIT"));
    for (qint32 id : {3, 40, 77, 100, 118}) {
        QVERIFY(db->deleteDocument(id));
        all_[id].group = 0;
    }
    QVERIFY(db->setPassword(QStringLiteral("clave")));
}

void RepairTest::salvagesEveryReadableRow_data() {
    QTest::addColumn<QByteArray>("table");  // whose page is hit ("" for a cut)
    QTest::addColumn<int>("which");         // which of its pages, from the end when negative
    QTest::addColumn<QString>("damage");    // random, zero, quarter, cut
    QTest::addColumn<qint64>("cut");        // bytes cut off the end
    QTest::addColumn<int>("rowsLost");      // some documents' rows cannot be read: 1, none: 0,
                                            // either (what a cut hits): -1
    QTest::newRow("documents page overwritten") << QByteArray("Notes") << 4 << "random" << 0ll << 1;
    QTest::newRow("documents page zeroed") << QByteArray("Notes") << 4 << "zero" << 0ll << 1;
    QTest::newRow("a quarter of a documents page") << QByteArray("Notes") << 6 << "quarter" << 0ll
                                                   << -1;
    QTest::newRow("list index page") << QByteArray("NotesList") << 0 << "random" << 0ll << 0;
    QTest::newRow("group list index page") << QByteArray("NotesByGroup") << 0 << "zero" << 0ll
                                           << 0;
    QTest::newRow("full-text page") << QByteArray("NotesText_data") << -1 << "zero" << 0ll
                                    << 0;
    QTest::newRow("kept texts page") << QByteArray("NotesTextSource") << -1 << "random" << 0ll
                                     << 0;
    QTest::newRow("title index page") << QByteArray("NotesTitleSearch_data") << -1 << "zero"
                                      << 0ll << 0;
    // Guards the trash: its documents stay, their origin unknown.
    QTest::newRow("trash page") << QByteArray("Papelera") << 0 << "zero" << 0ll << 0;
    QTest::newRow("cut short by 561 bytes") << QByteArray() << 0 << "cut" << 561ll << -1;
    QTest::newRow("cut short by two pages") << QByteArray() << 0 << "cut" << 32768ll << -1;
}

void RepairTest::salvagesEveryReadableRow() {
    QFETCH(QByteArray, table);
    QFETCH(int, which);
    QFETCH(QString, damage);
    QFETCH(qint64, cut);
    QFETCH(int, rowsLost);
    QByteArray bytes = bytesOf(path_);
    if (damage == QLatin1String("cut")) {
        bytes.chop(cut);
    } else {
        qint64 pageSize = 0;
        const qint64 at = pageOf(path_, table.constData(), which, &pageSize);
        QVERIFY2(at >= 0, table.constData());
        const qint64 length = damage == QLatin1String("quarter") ? pageSize / 4 : pageSize;
        const qint64 start = damage == QLatin1String("quarter") ? at + pageSize / 2 : at;
        QRandomGenerator random(7);
        for (qint64 i = start; i < start + length; ++i)
            bytes[i] = damage == QLatin1String("zero") ? char(0) : char(random.bounded(256));
    }
    QVERIFY(writeBytes(path_, bytes));
    const QMap<qint32, Row> readable = readableRows(path_, all_.keys());
    if (rowsLost == 0) QCOMPARE(readable.size(), all_.size());

    const QString copies = dir_->file(QStringLiteral("copias"));
    const StoreResult<RepairReport> r = DocumentStore::repairFile(path_, copies);
    QVERIFY2(r, qPrintable(r.error()));
    QVERIFY(r->damaged);
    // The damaged file is kept, byte for byte, where the copies are, and not offered as one.
    QVERIFY(r->keptOriginal.startsWith(copies + QLatin1Char('/')));
    QCOMPARE(bytesOf(r->keptOriginal), bytes);
    QVERIFY(backups::list(copies).isEmpty());

    DocumentStore db;
    const StoreResult<> opened = db.open(path_);
    QVERIFY2(opened, qPrintable(opened.error()));
    QVERIFY2(db.check(), qPrintable(db.check().error()));  // indexes match the rows
    QVERIFY(!salvage::storedPassword(path_)->isEmpty());
    const QMap<qint32, Row> after = readableRows(path_, all_.keys());
    // Nothing readable before is missing after, and nothing changed.
    for (auto it = readable.cbegin(); it != readable.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(QString::number(it.key())));
        QCOMPARE(after[it.key()].title, it->title);
        QCOMPARE(after[it.key()].body, it->body);
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) QCOMPARE(*it, all_[it.key()]);
    QCOMPARE(r->documents + r->trashEntries, after.size());
    QCOMPARE(r->groups, 4);
    QCOMPARE(db.groups()->size(), 4);
    QCOMPARE(db.trash()->size(), r->trashEntries);
    if (rowsLost == 0) QCOMPARE(after.size(), all_.size());
    // What could not be read is named by its ID, and only that.
    QList<qint32> lost;
    for (qint32 id : all_.keys())
        if (!after.contains(id)) lost << id;
    QList<qint32> named;
    for (const UnreadableDocument& u : r->unreadable) named << u.id;
    QCOMPARE(named, lost);
    if (rowsLost == 1) QVERIFY(!lost.isEmpty());
    // IDs are never given twice.
    const auto next = db.addDocument(1, document(QStringLiteral("nuevo")));
    QVERIFY(next);
    QVERIFY(*next > all_.lastKey());
}

void RepairTest::soundFileIsNotKept() {
    const QString copies = dir_->file(QStringLiteral("copias"));
    const StoreResult<RepairReport> r = DocumentStore::repairFile(path_, copies);
    QVERIFY2(r, qPrintable(r.error()));
    QVERIFY(!r->damaged);
    QVERIFY(r->keptOriginal.isEmpty());
    QVERIFY(r->unreadable.isEmpty());
    QCOMPARE(r->documents, 115);
    QCOMPARE(r->trashEntries, 5);
    QVERIFY(!QFileInfo::exists(copies));
    QCOMPARE(readableRows(path_, all_.keys()), all_);
}

void RepairTest::lostDocumentsComeBackFromTheNewestCopy() {
    const QString copies = dir_->file(QStringLiteral("copias"));
    const QDateTime now = QDateTime::currentDateTime();
    // An older copy that holds an older title, and the newest one.
    {
        DocumentStore db;
        QVERIFY(db.open(path_));
        QVERIFY(backups::take(path_, copies, now.addDays(-2)));
        for (auto it = all_.begin(); it != all_.end(); ++it) {
            if (it->group == 0) continue;
            DocumentValues v = document(it->title + QStringLiteral(" bis"), it->body);
            QVERIFY(db.updateDocument(it.key(), v));
            it->title = v.title;
        }
    }
    QVERIFY(backups::take(path_, copies, now.addDays(-1)));
    qint64 pageSize = 0;
    const qint64 at = pageOf(path_, "Notes", 4, &pageSize);
    QByteArray bytes = bytesOf(path_);
    bytes.replace(at, pageSize, QByteArray(pageSize, '\0'));
    QVERIFY(writeBytes(path_, bytes));

    DocumentStore db;
    QVERIFY(db.open(path_));
    const StoreResult<RepairReport> r = db.repair(copies);
    QVERIFY2(r, qPrintable(r.error()));
    QVERIFY(db.isOpen());
    QVERIFY(!r->unreadable.isEmpty());
    QList<qint32> lost;
    for (const UnreadableDocument& u : r->unreadable) lost << u.id;
    const QList<RecoverableDocument> found = salvage::recoverableFromCopies(copies, lost);
    QCOMPARE(found.size(), lost.size());
    for (const RecoverableDocument& f : found) {
        QCOMPARE(f.title, all_[f.id].title);  // from the newest copy
        QCOMPARE(f.copyTaken.date(), now.addDays(-1).date());
        QVERIFY(!f.updated.isEmpty());
    }
    // One group is gone meanwhile: its documents go to "Recuperados".
    const qint32 goneGroup = all_[found.first().id].group;
    QVERIFY(db.deleteGroup(goneGroup));
    QVERIFY(db.emptyTrash());
    const StoreResult<QList<qint32>> back = db.bringBack(found);
    QVERIFY2(back, qPrintable(back.error()));
    QCOMPARE(*back, lost);
    QVERIFY2(db.check(), qPrintable(db.check().error()));
    const QMap<qint32, Row> after = readableRows(path_, lost);
    qint32 recovered = 0;
    for (const GroupRecord& g : *db.groups())
        if (g.name == DocumentStore::kRecoveredGroupName) recovered = g.id;
    for (qint32 id : lost) {
        QCOMPARE(after[id].title, all_[id].title);
        QCOMPARE(after[id].body, all_[id].body);
        if (all_[id].group == goneGroup) QCOMPARE(after[id].group, recovered);
    }
    // Found by their words again.
    QVERIFY(db.searchContent(QStringLiteral("documento%1").arg(lost.first()))->size() == 1);
    // Asked again, nothing is doubled.
    QCOMPARE(db.bringBack(found)->size(), 0);
}

void RepairTest::readsOfDamagedPagesSayDamaged() {
    qint64 pageSize = 0;
    const qint64 at = pageOf(path_, "Notes", 4, &pageSize);
    QByteArray bytes = bytesOf(path_);
    bytes.replace(at, pageSize, QByteArray(pageSize, '\0'));
    QVERIFY(writeBytes(path_, bytes));
    const QMap<qint32, Row> readable = readableRows(path_, all_.keys());
    qint32 lost = 0;
    for (qint32 id : all_.keys())
        if (!readable.contains(id) && all_[id].group != 0) lost = id;
    QVERIFY(lost > 0);

    // The quick check at open says it in Spanish; the engine's words go to the log only.
    const StoreResult<> quick = quickCheckFile(path_);
    QCOMPARE(quick.errorKind(), StoreErrorKind::Damaged);
    QVERIFY(!quick.error().contains(QLatin1String("btree")));
    QVERIFY(!quick.error().contains(QLatin1String("Page")));
    QVERIFY(!quick.error().contains(QLatin1String("database")));

    DocumentStore db;
    QVERIFY(db.open(path_));
    for (const auto& read : {db.document(lost).errorKind(), db.documentBody(lost).errorKind()})
        QCOMPARE(read, StoreErrorKind::Damaged);
    const StoreResult<QString> body = db.documentBody(lost);
    QVERIFY(body.error().contains(QStringLiteral("Reparar")));
    QVERIFY(!body.error().contains(QStringLiteral("no existe")));
    // A document that never existed is still just missing.
    QCOMPARE(db.document(9999).errorKind(), StoreErrorKind::NotFound);
    // Every document has "comun": a search must not look complete.
    const StoreResult<QList<NoteRecord>> hits = db.searchContent(QStringLiteral("comun"));
    QCOMPARE(hits.errorKind(), StoreErrorKind::Damaged);
    QVERIFY(hits.error().contains(QStringLiteral("Reparar")));
    const StoreResult<> visit = db.visitContentResults(
        QStringLiteral("comun"), [](const NoteRowView&, QUtf8StringView, int) { return true; });
    QCOMPARE(visit.errorKind(), StoreErrorKind::Damaged);
}

void RepairTest::foreignOrUnreadablePasswordIsRefused() {
    // The password's page gone: a repair would leave the documents unprotected.
    qint64 pageSize = 0;
    const qint64 at = pageOf(path_, "admin", 0, &pageSize);
    QVERIFY(at > 0);
    QByteArray bytes = bytesOf(path_);
    bytes.replace(at, pageSize, QByteArray(pageSize, '\0'));
    QVERIFY(writeBytes(path_, bytes));
    const StoreResult<RepairReport> r = DocumentStore::repairFile(path_, {});
    QVERIFY(!r);
    QVERIFY(r.error().contains(QStringLiteral("contraseña")));
    QCOMPARE(bytesOf(path_), bytes);
    QCOMPARE(dir_->entries(), QStringList{QStringLiteral("dañada ñ.qbx")});
    QVERIFY(!salvage::storedPassword(path_));
    // Another program's file is not touched.
    const QString foreign = dir_->file(QStringLiteral("ajeno.qbx"));
    QVERIFY(writeBytes(foreign, "no es una base de datos"));
    QCOMPARE(DocumentStore::repairFile(foreign, {}).errorKind(), StoreErrorKind::NotOurs);
}

// A document in the trash whose Papelera row a damaged page hides: the trash is not listed as
// if nothing were wrong (every entry with group 0, no name, no date).
void RepairTest::trashWithoutItsOriginsSaysDamaged() {
    auto db = std::make_unique<DocumentStore>();
    QVERIFY(db->open(path_));
    QCOMPARE(db->trash()->size(), 5);
    QVERIFY(execSql(*db, "DELETE FROM Papelera WHERE nNoteID = 40"));
    const StoreResult<QList<TrashRecord>> trash = db->trash();
    QCOMPARE(trash.errorKind(), StoreErrorKind::Damaged);
    QVERIFY(trash.error().contains(QStringLiteral("Reparar")));
    // A repair keeps the document in the trash, its origin unknown.
    const StoreResult<RepairReport> r = db->repair(dir_->file(QStringLiteral("copias")));
    QVERIFY2(r, qPrintable(r.error()));
    QCOMPARE(r->trashEntries, 5);
    QCOMPARE(db->trash()->size(), 5);
}

// The groups' page gone: their documents are kept, in "Recuperados", under a new group ID.
void RepairTest::lostGroupsSendTheirDocumentsToRecovered() {
    qint64 pageSize = 0;
    const qint64 at = pageOf(path_, "Groups", 0, &pageSize);
    QVERIFY(at > 0);
    QByteArray bytes = bytesOf(path_);
    bytes.replace(at, pageSize, QByteArray(pageSize, '\0'));
    QVERIFY(writeBytes(path_, bytes));
    const StoreResult<RepairReport> r =
        DocumentStore::repairFile(path_, dir_->file(QStringLiteral("copias")));
    QVERIFY2(r, qPrintable(r.error()));
    QCOMPARE(r->documents, 115);
    QCOMPARE(r->trashEntries, 5);
    DocumentStore db;
    QVERIFY(db.open(path_));
    const QList<GroupRecord> groups = *db.groups();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name, DocumentStore::kRecoveredGroupName);
    QVERIFY(groups.first().id > 4);  // no ID given before is given again
    QCOMPARE(db.documents(groups.first().id)->size(), 115);
    QVERIFY2(db.check(), qPrintable(db.check().error()));
}

FOLIA_TEST(RepairTest)
#include "tst_repair.moc"
