/*
 * Tests automatic backups of a document file: which copies rotation keeps, taking a compressed
 * copy once a day, and restoring one while keeping what it replaced. It also checks that failed,
 * killed, cancelled or space-short jobs leave no copy or temporary file, that older plain copies
 * stay readable, and that the copies folder is held to a byte bound. Every test builds its own
 * Folder from storefixture and passes its own times to the backup calls, so results rest on those
 * times rather than on the clock. The helpers turn time strings into copy lists and build files
 * whose bodies compress well.
 */
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <csignal>

#include "common/test_main.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "store/leftovers.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

// Parses "yyyy-MM-dd HH:mm" text; text in any other form gives an invalid QDateTime.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Each moment serves as both the copy's path and its time, with size 1, so the result of kept can
// be compared as the original strings.
QList<BackupCopy> copiesAt(const QStringList& moments) {
    QList<BackupCopy> out;
    for (const QString& m : moments) out.append({m, at(m.toLatin1().constData()), 1});
    return out;
}

QStringList pathsOf(const QList<BackupCopy>& copies) {
    QStringList out;
    for (const BackupCopy& c : copies) out << c.path;
    return out;
}

// Gives a file the time of an earlier run of the program.
bool makeStale(const QString& path) {
    // The file has to be opened before setFileTime can change its time. One hour before the
    // process started makes it look like the leftover of an earlier run.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(processStartTime().addSecs(-3600).toLocalTime(),
                         QFileDevice::FileModificationTime);
}

// A file of `documents` documents with bodies that compress well, like real text.
QString fileWithDocuments(const Folder& dir, const QString& name, int documents) {
    // Returns an empty path on any failure, which callers check for before going on.
    const QString path = dir.file(name);
    auto db = createOpen(path);
    if (!db || !db->addGroup(QStringLiteral("a"))) return {};
    // Every document goes into the group just added, which has id 1 in a new file, with its body
    // repeated 60 times.
    for (int i = 0; i < documents; ++i)
        if (!db->addDocument(
                1,
                document(QString::number(i),
                         QStringLiteral("{\\rtf1 ") +
                             QStringLiteral("Érase una vez un documento %1. ").arg(i).repeated(60) +
                             QLatin1Char('}'))))
            return {};
    return path;
}

QStringList hiddenFiles(const QString& folder) {
    // Lists only regular files whose names begin with a dot, which here are the temporary files of
    // backup jobs.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

// The slots are independent, and each makes and discards its own Folder.
class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void rotationKeepsGenerations_data();
    void rotationKeepsGenerations();
    void takenOncePerDayAndRotated();
    void failedCopyLeavesNothing_data();
    void failedCopyLeavesNothing();
    void leftoverOfAKilledCopyIsNoCopy();
    void restoreKeepsTheReplacedFile_data();
    void restoreKeepsTheReplacedFile();
    void damagedCopyIsNotRestored();
    void compressedAndOlderCopiesRead();
    void damagedCompressedCopyIsRefused_data();
    void damagedCompressedCopyIsRefused();
    void copySkippedWhenSpaceIsShort();
    void cancelledCopyLeavesNothing();
    void copiesFolderHeldToItsBound_data();
    void copiesFolderHeldToItsBound();
};

void BackupTest::rotationKeepsGenerations_data() {
    // Copies are given newest first, and kept is compared in that same order.
    QTest::addColumn<QStringList>("copies");  // newest first
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("weekly");
    QTest::addColumn<int>("monthly");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("two copies of one day: the newer")
        << QStringList{"2026-12-17 10:00", "2026-12-17 09:00"} << 7 << 4 << 12
        << QStringList{"2026-12-17 10:00"};
    // A daily count of 3 keeps the three newest days and drops the fourth.
    QTest::newRow("the last days only")
        << QStringList{"2026-12-17 09:00", "2026-12-16 09:00", "2026-12-15 09:00",
                       "2026-12-14 09:00"}
        << 3 << 0 << 0 << QStringList{"2026-12-17 09:00", "2026-12-16 09:00", "2026-12-15 09:00"};
    // 14 and 17 December 2026 are in the same week.
    QTest::newRow("one a week, the newest of each")
        << QStringList{"2026-12-17 09:00", "2026-12-14 09:00", "2026-12-10 09:00",
                       "2026-12-03 09:00"}
        << 0 << 2 << 0 << QStringList{"2026-12-17 09:00", "2026-12-10 09:00"};
    QTest::newRow("one a month")
        << QStringList{"2026-12-17 09:00", "2026-11-30 09:00", "2026-11-02 09:00",
                       "2026-10-05 09:00"}
        << 0 << 0 << 2 << QStringList{"2026-12-17 09:00", "2026-11-30 09:00"};
    // Gaps of days without a copy do not use up the daily count.
    QTest::newRow("days without copies skipped")
        << QStringList{"2026-12-17 09:00", "2026-12-01 09:00", "2026-11-01 09:00"} << 2 << 0
        << 0 << QStringList{"2026-12-17 09:00", "2026-12-01 09:00"};
    // The expected list fits counts that overlap. The newest copy already stands for its day, week
    // and month, so the three months reach back only to the fifth copy and the oldest is dropped.
    QTest::newRow("generations together")
        << QStringList{"2026-12-17 09:00", "2026-12-16 09:00", "2026-12-09 09:00",
                       "2026-11-20 09:00", "2026-10-20 09:00", "2026-09-20 09:00"}
        << 2 << 3 << 3
        << QStringList{"2026-12-17 09:00", "2026-12-16 09:00", "2026-12-09 09:00",
                       "2026-11-20 09:00", "2026-10-20 09:00"};
    // Settings of 0 never remove the newest copy.
    QTest::newRow("all counts zero keep the newest")
        << QStringList{"2026-12-17 09:00", "2026-12-16 09:00"} << 0 << 0 << 0
        << QStringList{"2026-12-17 09:00"};
}

void BackupTest::rotationKeepsGenerations() {
    QFETCH(QStringList, copies);
    QFETCH(int, daily);
    QFETCH(int, weekly);
    QFETCH(int, monthly);
    QFETCH(QStringList, kept);
    BackupPolicy policy;
    policy.daily = daily;
    policy.weekly = weekly;
    policy.monthly = monthly;
    // kept is a pure function over the list, so no files are involved.
    QCOMPARE(pathsOf(backups::kept(copiesAt(copies), policy)), kept);
}

// With a clock the test sets: a copy on the first open of a day and none on the next; the
// copy holds the file's groups and documents; rotation removes the copies it does not keep.
void BackupTest::takenOncePerDayAndRotated() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("notas ñ.qbx"));
    // folderFor places the copies of a file in a folder named after that file, under "copias"
    // inside the given base, as the check below shows.
    const QString folder = backups::folderFor(dir.path, path);
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addGroup(QStringLiteral("b")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("uno"))));
        // The deleted document goes to the trash, which the copy summary does not count.
        const qint32 gone = *db->addDocument(2, document(QStringLiteral("dos")));
        QVERIFY(db->deleteDocument(gone));
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(folder.endsWith(QStringLiteral("/copias/notas ñ.qbx")));

    // With no copies in the folder yet, a copy is due.
    QVERIFY(backups::isDue(folder, at("2026-12-01 08:00")));
    const StoreResult<QString> first = backups::take(path, folder, at("2026-12-01 08:00"));
    QVERIFY2(first.ok(), qPrintable(first.error()));
    // The copy's name is the file's base name, the date, the time with seconds, and then
    // ".qbx.zst".
    QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("notas ñ 2026-12-01 080000.qbx.zst"));
    QCOMPARE(bytesOf(path), before);  // the file itself is only read
    // A copy is due again from the next calendar day, not 24 hours after the last one; here a
    // minute past midnight already counts.
    QVERIFY(!backups::isDue(folder, at("2026-12-01 23:59")));
    QVERIFY(backups::isDue(folder, at("2026-12-02 00:01")));

    const StoreResult<backups::CopySummary> summary = backups::summarize(*first);
    QVERIFY2(summary.ok(), qPrintable(summary.error()));
    QCOMPARE(summary->groups, 2);
    QCOMPARE(summary->documents, 1);  // the trash is not counted
    {
        // ReadableCopy unpacks the copy to a temporary file. Once it goes out of scope only the
        // compressed copy is left, as the count after this block shows.
        StoreResult<backups::ReadableCopy> readable = backups::ReadableCopy::open(*first);
        QVERIFY2(readable.ok(), qPrintable(readable.error()));
        DocumentStore copy;
        QVERIFY(copy.open(readable->path()));
        QCOMPARE(copy.groups()->size(), 2);
        QVERIFY(copy.check());
        // The store is closed while the unpacked file still exists, so nothing holds it open when
        // it is removed.
        copy.close();
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);  // unpacked copy gone

    // Nine more daily copies make ten in all, one for each day.
    for (int day = 2; day <= 10; ++day)
        QVERIFY(backups::take(path, folder,
                              at(QStringLiteral("2026-12-%1 08:00")
                                     .arg(day, 2, 10, QLatin1Char('0'))
                                     .toLatin1()
                                     .constData())));
    QCOMPARE(backups::list(folder).size(), 10);
    BackupPolicy policy;
    policy.daily = 3;
    policy.weekly = 0;
    policy.monthly = 0;
    // rotate returns the copies it removed: seven of the ten, with three kept days.
    QCOMPARE(backups::rotate(folder, policy).size(), 7);
    const QList<BackupCopy> left = backups::list(folder);
    QCOMPARE(left.size(), 3);
    // list returns copies newest first.
    QCOMPARE(left.first().taken, at("2026-12-10 08:00"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A folder that cannot take a copy (a file in the way, a disk that fills up) gives a reason
// and leaves no copy, no temporary file, and the database as it was.
void BackupTest::failedCopyLeavesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("folder cannot be made") << "blocked";
    QTest::newRow("disk full while writing") << "full";
}

void BackupTest::failedCopyLeavesNothing() {
    QFETCH(QString, how);
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        // About 160 KB of bodies make the database file larger than the 64 KB write limit used in
        // the full-disk row.
        for (int i = 0; i < 40; ++i)
            QVERIFY(db->addDocument(1, document(QString::number(i), QString(4000, u'x'))));
    }
    const QByteArray before = bytesOf(path);
    QString folder = dir.file(QStringLiteral("copias"));
    // r starts as a success, so only take can make the checks below see a failure.
    StoreResult<QString> r = QString();
    if (how == QLatin1String("blocked")) {
        // A regular file takes the place of the copies folder, so the folder beneath it cannot be
        // created.
        QVERIFY(writeBytes(folder, "no soy una carpeta"));
        folder += QStringLiteral("/f.qbx");
        r = backups::take(path, folder, at("2026-12-01 08:00"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Writes past 64 KB fail as on a full disk.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        // With SIGXFSZ ignored, writing past the limit makes the write fail instead of ending the
        // test process.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        // The limit applies to the whole test process, so take is called straight after and
        // nothing in between can return early.
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The old limit and signal handler are put back before any check, so a failing check
        // cannot leave the limit in place.
        r = backups::take(path, folder, at("2026-12-01 08:00"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    }
    QVERIFY(!r.ok());
    // Only the full-disk row must be reported as DiskFull; the blocked row only has to fail.
    if (how == QLatin1String("full")) QCOMPARE(r.errorKind(), StoreErrorKind::DiskFull);
    QCOMPARE(bytesOf(path), before);
    // In the blocked row the path lies beneath a file and is no folder, so the emptiness checks
    // apply only when the folder exists.
    if (QFileInfo(folder).isDir()) {
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(backups::isDue(folder, at("2026-12-01 09:00")));
    }
}

// A copy, read or restore killed half-way leaves only its hidden temporary files: they are
// not listed as copies, a copy is still due, and the next job clears them away, but not the
// files of a job of this run that is still under way.
void BackupTest::leftoverOfAKilledCopyIsNoCopy() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    QVERIFY(createOpen(path));
    const QString folder = backups::folderFor(dir.path, path);
    QVERIFY(QDir().mkpath(folder));
    // These names follow the pattern of the running job's name below, with other process numbers,
    // and all are aged by makeStale.
    const QStringList stale{".copia-99-0.tmp", ".copia-99-0.tmp-journal", ".copia-98-1.tmp.zst",
                            ".lectura-97-0.tmp"};
    for (const QString& name : stale) {
        QVERIFY(writeBytes(folder + QLatin1Char('/') + name, bytesOf(path).left(100)));
        QVERIFY(makeStale(folder + QLatin1Char('/') + name));
    }
    // Written during this run: a job under way.
    const QString running =
        QStringLiteral(".copia-%1-7.tmp").arg(QCoreApplication::applicationPid());
    QVERIFY(writeBytes(folder + QLatin1Char('/') + running, "en curso"));
    // Not ours, whatever its age.
    QVERIFY(writeBytes(folder + QStringLiteral("/.copia-notas.tmp"), "ajeno"));
    QVERIFY(makeStale(folder + QStringLiteral("/.copia-notas.tmp")));
    QVERIFY(backups::list(folder).isEmpty());
    QVERIFY(backups::isDue(folder, at("2026-12-01 08:00")));
    QVERIFY(backups::take(path, folder, at("2026-12-01 08:00")));
    // The survivors are the foreign file, the running job's file and the new copy; the list is
    // sorted to match entryList's name order.
    QStringList left{".copia-notas.tmp", running, "f 2026-12-01 080000.qbx.zst"};
    left.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
}

// Restoring puts the copy's contents back and keeps what it replaced, as a copy when the
// file is sound and byte for byte when it is damaged.
void BackupTest::restoreKeepsTheReplacedFile_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound file replaced") << false;
    QTest::newRow("damaged file replaced") << true;
}

void BackupTest::restoreKeepsTheReplacedFile() {
    QFETCH(bool, damaged);
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    const QString folder = backups::folderFor(dir.path, path);
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("antes")));
    }
    // The copy holds only the group "antes"; the group added next exists only in the live file.
    const QString copy = *backups::take(path, folder, at("2026-12-01 08:00"));
    {
        auto db = std::make_unique<DocumentStore>();
        QVERIFY(db->open(path));
        QVERIFY(db->addGroup(QStringLiteral("después")));
    }
    if (damaged) {
        QByteArray bytes = bytesOf(path);
        // The first 16 KB are kept and every byte after them is overwritten.
        for (qsizetype i = 16384; i < bytes.size(); ++i) bytes[i] = char(0xA5);
        QVERIFY(writeBytes(path, bytes));
    }
    const QByteArray replaced = bytesOf(path);
    // A journal left beside a damaged file must not be played onto the restored one.
    if (damaged) QVERIFY(writeBytes(path + QStringLiteral("-journal"), "viejo"));

    // restore returns the path under which the replaced file was kept.
    const StoreResult<QString> kept = backups::restore(path, copy, folder, at("2026-12-02 09:00"));
    QVERIFY2(kept.ok(), qPrintable(kept.error()));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    DocumentStore db;
    QVERIFY(db.open(path));
    QCOMPARE(db.groups()->size(), 1);
    QCOMPARE(db.groups()->first().name, QStringLiteral("antes"));
    QVERIFY(db.check());
    if (damaged) {
        // A damaged file is kept byte for byte, and list does not show it, so the only copy listed
        // is the one taken earlier.
        QCOMPARE(bytesOf(*kept), replaced);
        QCOMPARE(backups::list(folder).size(), 1);  // not offered as a copy
    } else {
        // A sound file is kept as a new compressed copy that still holds both groups, so two
        // copies are listed.
        QVERIFY(kept->endsWith(QStringLiteral(".qbx.zst")));
        StoreResult<backups::ReadableCopy> readable = backups::ReadableCopy::open(*kept);
        QVERIFY(readable);
        DocumentStore old;
        QVERIFY(old.open(readable->path()));
        QCOMPARE(old.groups()->size(), 2);
        QCOMPARE(backups::list(folder).size(), 2);
    }
}

void BackupTest::damagedCopyIsNotRestored() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    QVERIFY(createOpen(path));
    const QByteArray before = bytesOf(path);
    const QString bad = dir.file(QStringLiteral("mala.qbx"));
    // The file holds only that short text, not a whole database, so it must be refused just as the
    // missing file below is.
    QVERIFY(writeBytes(bad, "SQLite format 3"));
    const QString folder = backups::folderFor(dir.path, path);
    QVERIFY(!backups::restore(path, bad, folder, at("2026-12-02 09:00")));
    QVERIFY(!backups::restore(path, dir.file(QStringLiteral("no.qbx")), folder,
                              at("2026-12-02 09:00")));
    QCOMPARE(bytesOf(path), before);
    // Neither refused restore creates the copies folder.
    QVERIFY(!QFileInfo::exists(folder));
}

// Copies are kept compressed, well below the file's size; copies made before compression
// (plain ".qbx") are still listed, counted, unpacked for a look and restored.
void BackupTest::compressedAndOlderCopiesRead() {
    Folder dir;
    // 200 documents of repeated text make a file that compresses well.
    const QString path = fileWithDocuments(dir, QStringLiteral("grande.qbx"), 200);
    QVERIFY(!path.isEmpty());
    const QString folder = backups::folderFor(dir.path, path);
    const StoreResult<QString> packed = backups::take(path, folder, at("2026-12-02 08:00"));
    QVERIFY2(packed.ok(), qPrintable(packed.error()));
    // The compressed copy must be under a third of the file's size; the message shows both sizes.
    QVERIFY2(
        QFileInfo(*packed).size() * 3 < QFileInfo(path).size(),
        qPrintable(
            QStringLiteral("%1 of %2").arg(QFileInfo(*packed).size()).arg(QFileInfo(path).size())));
    // A plain copy is placed by hand with an earlier time in its name, as copies made before
    // compression are named.
    const QString older = folder + QStringLiteral("/grande 2026-12-01 080000.qbx");
    QVERIFY(QFile::copy(path, older));

    const QList<BackupCopy> copies = backups::list(folder);
    // Newest first: the compressed copy, then the older plain one.
    QCOMPARE(pathsOf(copies), (QStringList{*packed, older}));
    for (const BackupCopy& c : copies) {
        const StoreResult<backups::CopySummary> summary = backups::summarize(c.path);
        QVERIFY2(summary.ok(), qPrintable(summary.error()));
        QCOMPARE(summary->groups, 1);
        QCOMPARE(summary->documents, 200);
        // The second pass extracts onto the file the first pass made, so extractTo has to cope
        // with its target already being there.
        const QString look = dir.file(QStringLiteral("mirar.qbx"));
        QVERIFY(backups::extractTo(c.path, look));
        DocumentStore looked;
        QVERIFY(looked.open(look));
        QCOMPARE(looked.documents(DocumentStore::kAllGroups)->size(), 200);
        QVERIFY(looked.check());
    }
    {
        auto db = std::make_unique<DocumentStore>();
        QVERIFY(db->open(path));
        QVERIFY(db->addGroup(QStringLiteral("después")));
    }
    // Restoring the plain copy brings back the file with its single group.
    QVERIFY(backups::restore(path, older, folder, at("2026-12-03 08:00")));
    DocumentStore db;
    QVERIFY(db.open(path));
    QCOMPARE(db.groups()->size(), 1);
    QCOMPARE(hiddenFiles(folder), QStringList());
}

// A compressed copy cut short or scribbled over is refused: nothing is restored or looked
// at, and no temporary file stays.
void BackupTest::damagedCompressedCopyIsRefused_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cut short") << "short";
    QTest::newRow("scribbled over") << "scribbled";
}

void BackupTest::damagedCompressedCopyIsRefused() {
    QFETCH(QString, how);
    Folder dir;
    const QString path = fileWithDocuments(dir, QStringLiteral("f.qbx"), 50);
    const QString folder = backups::folderFor(dir.path, path);
    const QString copy = *backups::take(path, folder, at("2026-12-01 08:00"));
    QByteArray bytes = bytesOf(copy);
    if (how == QLatin1String("short")) {
        // A third of the compressed bytes is cut from the end.
        bytes.chop(bytes.size() / 3);
    } else {
        // 64 bytes in the middle are overwritten, and the length is left as it was.
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = char(0x5A);
    }
    QVERIFY(writeBytes(copy, bytes));
    const QByteArray before = bytesOf(path);
    const StoreResult<QString> restored =
        backups::restore(path, copy, folder, at("2026-12-02 08:00"));
    QVERIFY(!restored);
    // Both kinds of damage are reported as Damaged.
    QCOMPARE(restored.errorKind(), StoreErrorKind::Damaged);
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!backups::ReadableCopy::open(copy));
    QVERIFY(!backups::extractTo(copy, dir.file(QStringLiteral("mirar.qbx"))));
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("mirar.qbx"))));
    QCOMPARE(hiddenFiles(folder), QStringList());
    // Neither the copies folder nor the file's own folder may keep a temporary file from the
    // refused reads.
    QCOMPARE(hiddenFiles(dir.path), QStringList());
}

// A copy the free space cannot hold is not begun: one reason in Spanish, nothing written,
// and a copy still due.
void BackupTest::copySkippedWhenSpaceIsShort() {
    Folder dir;
    const QString path = fileWithDocuments(dir, QStringLiteral("f.qbx"), 20);
    const QString folder = backups::folderFor(dir.path, path);
    backups::TakeOptions options;
    QString askedAbout;
    // The hook takes the place of the free-space query. It records which folder was asked about
    // and reports 64 KB, which the test expects to be too little for this file.
    options.bytesAvailable = [&](const QString& where) {
        askedAbout = where;
        return qint64(64 * 1024);
    };
    const StoreResult<QString> r = backups::take(path, folder, at("2026-12-01 08:00"), options);
    QVERIFY(!r);
    QCOMPARE(r.errorKind(), StoreErrorKind::DiskFull);
    QVERIFY2(r.error().startsWith(QStringLiteral("No queda espacio suficiente en el disco")),
             qPrintable(r.error()));
    // Free space is asked for on the copies folder itself.
    QCOMPARE(askedAbout, folder);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(backups::isDue(folder, at("2026-12-01 09:00")));
}

// Cancelled after its first slice (as the window does from its own thread), a copy stops
// there: no copy, no temporary file, still due.
void BackupTest::cancelledCopyLeavesNothing() {
    Folder dir;
    const QString path = fileWithDocuments(dir, QStringLiteral("f.qbx"), 400);
    const QString folder = backups::folderFor(dir.path, path);
    // The flag is atomic because the window sets it from a thread other than the one doing the
    // copy.
    std::atomic_bool cancel{false};
    std::atomic_int slices{0};
    backups::TakeOptions options;
    options.cancel = &cancel;
    // betweenSlices runs after each slice, and setting the flag on the first call must stop the
    // copy before a second slice.
    options.betweenSlices = [&] {
        if (++slices == 1) cancel = true;
    };
    const StoreResult<QString> r = backups::take(path, folder, at("2026-12-01 08:00"), options);
    QVERIFY(!r);
    // A count of exactly one shows that no slice ran after the cancel.
    QCOMPARE(slices.load(), 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(backups::isDue(folder, at("2026-12-01 09:00")));
}

// The copies of all files together are held to the bound: the oldest go first, whichever
// file they belong to, and the newest copy of each file stays even over the bound.
void BackupTest::copiesFolderHeldToItsBound_data() {
    // Every copy made below is 1000 bytes, so the five copies total 5000.
    QTest::addColumn<qint64>("bound");  // bytes; each copy below takes 1000
    QTest::addColumn<QStringList>("left");
    const QStringList all{"a/a 2026-12-03 080000.qbx.zst", "a/a 2026-12-02 080000.qbx.zst",
                          "a/a 2026-11-01 080000.qbx", "b/b 2026-12-01 080000.qbx.zst",
                          "b/b 2026-10-01 080000.qbx.zst"};
    // A bound of 0 means no bound.
    QTest::newRow("no bound") << qint64(0) << all;
    QTest::newRow("room for all") << qint64(5000) << all;
    // With a bound of 3000, the two oldest copies go, the file b copy before the file a copy,
    // whichever file they belong to.
    QTest::newRow("the two oldest go")
        << qint64(3000)
        << QStringList{"a/a 2026-12-03 080000.qbx.zst", "a/a 2026-12-02 080000.qbx.zst",
                       "b/b 2026-12-01 080000.qbx.zst"};
    // A bound of 10 cannot be met, but the newest copy of each file stays, leaving 2000 bytes.
    QTest::newRow("the newest of each file stays")
        << qint64(10)
        << QStringList{"a/a 2026-12-03 080000.qbx.zst", "b/b 2026-12-01 080000.qbx.zst"};
}

void BackupTest::copiesFolderHeldToItsBound() {
    QFETCH(qint64, bound);
    QFETCH(QStringList, left);
    Folder dir;
    const QString root = dir.file(QStringLiteral("copias"));
    for (const char* name : {"a/a 2026-12-03 080000.qbx.zst", "a/a 2026-12-02 080000.qbx.zst",
                             "a/a 2026-11-01 080000.qbx", "b/b 2026-12-01 080000.qbx.zst",
                             "b/b 2026-10-01 080000.qbx.zst", "b/.copia-5-0.tmp"}) {
        const QString file = root + QLatin1Char('/') + QString::fromUtf8(name);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(writeBytes(file, QByteArray(1000, 'x')));
    }
    // trimToSize works over the copies of every file beneath the root together.
    backups::trimToSize(root, bound);
    QStringList found;
    for (const QString& sub : {QStringLiteral("a"), QStringLiteral("b")})
        for (const BackupCopy& c : backups::list(root + QLatin1Char('/') + sub))
            found << sub + QLatin1Char('/') + QFileInfo(c.path).fileName();
    QCOMPARE(found, left);
}

FOLIA_TEST(BackupTest)
#include "tst_backups.moc"
