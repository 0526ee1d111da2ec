#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "common/test_main.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "storefixture.h"

using namespace folia;
using namespace folia::test;

namespace {

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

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

}  // namespace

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
};

void BackupTest::rotationKeepsGenerations_data() {
    QTest::addColumn<QStringList>("copies");  // newest first
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("weekly");
    QTest::addColumn<int>("monthly");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("two copies of one day: the newer")
        << QStringList{"2026-12-17 10:00", "2026-12-17 09:00"} << 7 << 4 << 12
        << QStringList{"2026-12-17 10:00"};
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
    QCOMPARE(pathsOf(backups::kept(copiesAt(copies), policy)), kept);
}

// With a clock the test sets: a copy on the first open of a day and none on the next; the
// copy holds the file's groups and documents; rotation removes the copies it does not keep.
void BackupTest::takenOncePerDayAndRotated() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("notas ñ.qbx"));
    const QString folder = backups::folderFor(dir.path, path);
    {
        auto db = createOpen(path);
        QVERIFY(db);
        QVERIFY(db->addGroup(QStringLiteral("a")));
        QVERIFY(db->addGroup(QStringLiteral("b")));
        QVERIFY(db->addDocument(1, document(QStringLiteral("uno"))));
        const qint32 gone = *db->addDocument(2, document(QStringLiteral("dos")));
        QVERIFY(db->deleteDocument(gone));
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(folder.endsWith(QStringLiteral("/copias/notas ñ.qbx")));

    QVERIFY(backups::isDue(folder, at("2026-12-01 08:00")));
    const StoreResult<QString> first = backups::take(path, folder, at("2026-12-01 08:00"));
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("notas ñ 2026-12-01 080000.qbx"));
    QCOMPARE(bytesOf(path), before);  // the file itself is only read
    QVERIFY(!backups::isDue(folder, at("2026-12-01 23:59")));
    QVERIFY(backups::isDue(folder, at("2026-12-02 00:01")));

    const StoreResult<backups::CopySummary> summary = backups::summarize(*first);
    QVERIFY2(summary.ok(), qPrintable(summary.error()));
    QCOMPARE(summary->groups, 2);
    QCOMPARE(summary->documents, 1);  // the trash is not counted
    DocumentStore copy;
    QVERIFY(copy.open(*first));
    QCOMPARE(copy.groups()->size(), 2);
    QVERIFY(copy.check());
    copy.close();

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
    QCOMPARE(backups::rotate(folder, policy).size(), 7);
    const QList<BackupCopy> left = backups::list(folder);
    QCOMPARE(left.size(), 3);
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
        for (int i = 0; i < 40; ++i)
            QVERIFY(db->addDocument(1, document(QString::number(i), QString(4000, u'x'))));
    }
    const QByteArray before = bytesOf(path);
    QString folder = dir.file(QStringLiteral("copias"));
    StoreResult<QString> r = QString();
    if (how == QLatin1String("blocked")) {
        QVERIFY(writeBytes(folder, "no soy una carpeta"));
        folder += QStringLiteral("/f.qbx");
        r = backups::take(path, folder, at("2026-12-01 08:00"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Writes past 64 KB fail as on a full disk.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        r = backups::take(path, folder, at("2026-12-01 08:00"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    }
    QVERIFY(!r.ok());
    if (how == QLatin1String("full")) QCOMPARE(r.errorKind(), StoreErrorKind::DiskFull);
    QCOMPARE(bytesOf(path), before);
    if (QFileInfo(folder).isDir()) {
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(backups::isDue(folder, at("2026-12-01 09:00")));
    }
}

// A copy killed half-way leaves only its hidden temporary file: it is not listed as a copy,
// a copy is still due, and the next copy clears it away.
void BackupTest::leftoverOfAKilledCopyIsNoCopy() {
    Folder dir;
    const QString path = dir.file(QStringLiteral("f.qbx"));
    QVERIFY(createOpen(path));
    const QString folder = backups::folderFor(dir.path, path);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + QStringLiteral("/.copia-99-0.tmp"), bytesOf(path).left(100)));
    QVERIFY(backups::list(folder).isEmpty());
    QVERIFY(backups::isDue(folder, at("2026-12-01 08:00")));
    QVERIFY(backups::take(path, folder, at("2026-12-01 08:00")));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{"f 2026-12-01 080000.qbx"});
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
    const QString copy = *backups::take(path, folder, at("2026-12-01 08:00"));
    {
        auto db = std::make_unique<DocumentStore>();
        QVERIFY(db->open(path));
        QVERIFY(db->addGroup(QStringLiteral("después")));
    }
    if (damaged) {
        QByteArray bytes = bytesOf(path);
        for (qsizetype i = 16384; i < bytes.size(); ++i) bytes[i] = char(0xA5);
        QVERIFY(writeBytes(path, bytes));
    }
    const QByteArray replaced = bytesOf(path);
    // A journal left beside a damaged file must not be played onto the restored one.
    if (damaged) QVERIFY(writeBytes(path + QStringLiteral("-journal"), "viejo"));

    const StoreResult<QString> kept = backups::restore(path, copy, folder, at("2026-12-02 09:00"));
    QVERIFY2(kept.ok(), qPrintable(kept.error()));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    DocumentStore db;
    QVERIFY(db.open(path));
    QCOMPARE(db.groups()->size(), 1);
    QCOMPARE(db.groups()->first().name, QStringLiteral("antes"));
    QVERIFY(db.check());
    if (damaged) {
        QCOMPARE(bytesOf(*kept), replaced);
        QCOMPARE(backups::list(folder).size(), 1);  // not offered as a copy
    } else {
        DocumentStore old;
        QVERIFY(old.open(*kept));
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
    QVERIFY(writeBytes(bad, "SQLite format 3"));
    const QString folder = backups::folderFor(dir.path, path);
    QVERIFY(!backups::restore(path, bad, folder, at("2026-12-02 09:00")));
    QVERIFY(!backups::restore(path, dir.file(QStringLiteral("no.qbx")), folder,
                              at("2026-12-02 09:00")));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFileInfo::exists(folder));
}

FOLIA_TEST(BackupTest)
#include "tst_backups.moc"
