#include "store/automatic_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/document_store.h"
#include "store/sql_functions.h"
#include "store/statements.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia::backups {
namespace {

using Kind = StoreErrorKind;

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HHmmss");

QString copyName(const QString& databasePath, const QDateTime& taken) {
    const QFileInfo fi(databasePath);
    QString suffix = fi.suffix();
    if (suffix.isEmpty()) suffix = QStringLiteral("qbx");
    return fi.completeBaseName() + QLatin1Char(' ') + taken.toString(kStampFormat) +
           QLatin1Char('.') + suffix;
}

// Why a copy could not be written, in the user's words.
StoreError writeError(int code, const QString& folder) {
    switch (code) {
        case EACCES:
        case EPERM:
        case EROFS:
            return {Kind::ReadOnly,
                    QStringLiteral("No se puede escribir en la carpeta de copias %1.").arg(folder)};
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return {Kind::DiskFull, QStringLiteral("No queda espacio en el disco para la copia.")};
        default:
            return {Kind::Failed, QStringLiteral("No se puede escribir la copia en %1: %2")
                                      .arg(folder, QString::fromLocal8Bit(std::strerror(code)))};
    }
}

StoreError engineError(sqlite3* db, const QString& folder) {
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_FULL:
            return writeError(ENOSPC, folder);
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return writeError(EACCES, folder);
        case SQLITE_IOERR:
            if (const int code = sqlite3_system_errno(db); code != 0)
                return writeError(code, folder);
            return {Kind::Failed, QString::fromUtf8(sqlite3_errmsg(db))};
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {Kind::Damaged, QStringLiteral("La base de datos está dañada.")};
        default:
            return {Kind::Failed, QString::fromUtf8(sqlite3_errmsg(db))};
    }
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    int open(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(
            QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db, flags, nullptr);
        // The list's indexes sort with the store's collation: checking them needs it.
        return rc == SQLITE_OK ? registerStoreFunctions(db) : rc;
    }
};

bool syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

qint64 countOf(sqlite3* db, const char* sqlText, bool* ok) {
    sqlite3_stmt* s = nullptr;
    qint64 n = 0;
    *ok = sqlite3_prepare_v2(db, sqlText, -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW;
    if (*ok) n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

}  // namespace

QString folderFor(const QString& baseFolder, const QString& databasePath) {
    return baseFolder + QStringLiteral("/copias/") + QFileInfo(databasePath).fileName();
}

QList<BackupCopy> list(const QString& folder) {
    static const QRegularExpression name(
        QStringLiteral("^[^.].* (\\d{4}-\\d{2}-\\d{2} \\d{6})\\.[^.]+$"));
    QList<BackupCopy> out;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& f : files) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime taken = QDateTime::fromString(m.captured(1), kStampFormat);
        if (!taken.isValid()) continue;
        out.append({f.absoluteFilePath(), taken, f.size()});
    }
    std::sort(out.begin(), out.end(), [](const BackupCopy& a, const BackupCopy& b) {
        return a.taken != b.taken ? a.taken > b.taken : a.path > b.path;
    });
    return out;
}

bool isDue(const QString& folder, const QDateTime& now) {
    const QList<BackupCopy> copies = list(folder);
    return copies.isEmpty() || copies.first().taken.date() != now.date();
}

StoreResult<QString> take(const QString& databasePath, const QString& folder,
                          const QDateTime& now) {
    auto attempt = [&]() -> StoreResult<QString> {
        if (!QDir().mkpath(folder))
            return StoreError{Kind::ReadOnly,
                              QStringLiteral("No se puede crear la carpeta de copias %1.").arg(folder)};
        const QString target = folder + QLatin1Char('/') + copyName(databasePath, now);
        // What a copy killed half-way left behind (one program at a time writes copies).
        for (const QString& stale : QDir(folder).entryList({QStringLiteral(".copia-*.tmp*")},
                                                           QDir::Files | QDir::Hidden))
            QFile::remove(folder + QLatin1Char('/') + stale);
        // A hidden temporary name that list() never takes for a copy.
        QByteArray temp;
        int fd = -1;
        for (int n = 0; n < 100 && fd < 0; ++n) {
            temp = QFile::encodeName(folder) + "/.copia-" +
                   QByteArray::number(qint64(::getpid())) + "-" + QByteArray::number(n) + ".tmp";
            fd = ::open(temp.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) return writeError(errno, folder);
        }
        if (fd < 0) return writeError(EEXIST, folder);
        ::close(fd);
        auto removeTemp = qScopeGuard([&] {
            ::unlink(temp.constData());
            ::unlink((temp + "-journal").constData());
        });

        {
            // The database is only read, on a connection of its own.
            Connection source;
            if (source.open(databasePath, SQLITE_OPEN_READONLY) != SQLITE_OK)
                return engineError(source.db, folder);
            sqlite3_busy_timeout(source.db, 3000);
            Connection copy;
            if (copy.open(QFile::decodeName(temp), SQLITE_OPEN_READWRITE) != SQLITE_OK)
                return engineError(copy.db, folder);
            sqlite3_busy_timeout(copy.db, 3000);
            sqlite3_backup* b = sqlite3_backup_init(copy.db, "main", source.db, "main");
            if (!b) return engineError(copy.db, folder);
            // Pages in slices: the window's writes wait at most for one slice, never for the
            // whole copy.
            int rc;
            do {
                rc = sqlite3_backup_step(b, 2048);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) return engineError(copy.db, folder);
            if (sqlite3_exec(copy.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr,
                             nullptr) != SQLITE_OK)
                return engineError(copy.db, folder);
        }
        if (!syncPath(temp, O_RDONLY)) return writeError(errno, folder);
        {
            Connection check;
            if (check.open(QFile::decodeName(temp), SQLITE_OPEN_READONLY) != SQLITE_OK)
                return engineError(check.db, folder);
            sqlite3_stmt* s = nullptr;
            bool good = sqlite3_prepare_v2(check.db, "PRAGMA integrity_check", -1, &s, nullptr) ==
                            SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW &&
                        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") ==
                            0;
            sqlite3_finalize(s);
            bool counted = false;
            good = good && countOf(check.db, "PRAGMA application_id", &counted) == kApplicationId &&
                   counted;
            if (!good)
                return StoreError{Kind::Damaged,
                                  QStringLiteral("La copia de seguridad no ha superado la "
                                                 "comprobación de integridad.")};
        }
        if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
            return writeError(errno, folder);
        removeTemp.dismiss();
        syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
        return target;
    };
    StoreResult<QString> r = attempt();
    if (!r.ok())
        qCWarning(lcStore).noquote() << "automatic backup failed:" << r.error() << "-"
                                     << databasePath;
    return r;
}

QList<BackupCopy> kept(const QList<BackupCopy>& copies, const BackupPolicy& policy) {
    QSet<int> keep;
    if (!copies.isEmpty()) keep.insert(0);  // the newest copy always stays
    const auto pick = [&](int count, auto periodOf) {
        QList<qint64> seen;
        for (int i = 0; i < copies.size(); ++i) {
            const qint64 period = periodOf(copies[i].taken.date());
            if (seen.contains(period)) continue;  // an older copy of a period already kept
            if (seen.size() >= count) break;
            seen << period;
            keep.insert(i);
        }
    };
    pick(policy.daily, [](const QDate& d) { return d.toJulianDay(); });
    pick(policy.weekly, [](const QDate& d) {
        int year = 0;
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    pick(policy.monthly, [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); });
    QList<BackupCopy> out;
    for (int i = 0; i < copies.size(); ++i)
        if (keep.contains(i)) out << copies[i];
    return out;
}

QStringList rotate(const QString& folder, const BackupPolicy& policy) {
    const QList<BackupCopy> copies = list(folder);
    QSet<QString> keep;
    for (const BackupCopy& c : kept(copies, policy)) keep.insert(c.path);
    QStringList removed;
    for (const BackupCopy& c : copies) {
        if (keep.contains(c.path)) continue;
        if (QFile::remove(c.path))
            removed << c.path;
        else
            qCWarning(lcStore).noquote() << "old automatic backup not removed:" << c.path;
    }
    return removed;
}

StoreResult<CopySummary> summarize(const QString& copyPath) {
    Connection c;
    if (c.open(copyPath, SQLITE_OPEN_READONLY) != SQLITE_OK)
        return StoreError{Kind::Failed, QStringLiteral("No se puede leer la copia.")};
    CopySummary s;
    bool ok = false;
    s.groups = countOf(c.db, sql::kCountGroups, &ok);
    if (!ok) return StoreError{Kind::Damaged, QStringLiteral("La copia está dañada.")};
    s.documents = countOf(c.db, sql::kCountLiveNotes, &ok);
    if (!ok) return StoreError{Kind::Damaged, QStringLiteral("La copia está dañada.")};
    return s;
}

StoreResult<QString> restore(const QString& databasePath, const QString& copyPath,
                             const QString& folder, const QDateTime& now) {
    auto attempt = [&]() -> StoreResult<QString> {
        const QString original = QFileInfo(databasePath).absoluteFilePath();
        if (!QFileInfo(copyPath).isFile())
            return StoreError{Kind::NotFound, QStringLiteral("La copia no existe.")};
        {
            Connection c;
            if (c.open(copyPath, SQLITE_OPEN_READONLY) != SQLITE_OK)
                return StoreError{Kind::Damaged, QStringLiteral("La copia no se puede leer.")};
            sqlite3_stmt* s = nullptr;
            bool good = sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &s, nullptr) ==
                            SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW &&
                        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") ==
                            0;
            sqlite3_finalize(s);
            bool ok = false;
            good = good && countOf(c.db, "PRAGMA application_id", &ok) == kApplicationId && ok;
            if (!good)
                return StoreError{Kind::Damaged,
                                  QStringLiteral("La copia está dañada o no es de Folia.")};
        }
        // The file being replaced is kept first.
        QString kept;
        if (QFileInfo(original).isFile()) {
            StoreResult<QString> copy = take(original, folder, now);
            if (copy.ok()) {
                kept = copy.value();
            } else {
                kept = folder + QLatin1Char('/') + QFileInfo(original).completeBaseName() +
                       QLatin1Char(' ') + now.toString(kStampFormat) +
                       QStringLiteral(" reemplazado.") + QFileInfo(original).suffix();
                QDir().mkpath(folder);
                QFile::remove(kept);
                if (!QFile::copy(original, kept))
                    return StoreError{Kind::Failed,
                                      QStringLiteral("No se ha podido guardar una copia del "
                                                     "archivo que se va a sustituir.")};
            }
        }
        const QString dir = QFileInfo(original).absolutePath();
        const QString temp = dir + QStringLiteral("/.folia-restaurar.tmp");
        QFile::remove(temp);
        if (!QFile::copy(copyPath, temp)) return writeError(EACCES, dir);
        auto removeTemp = qScopeGuard([&] { QFile::remove(temp); });
        QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
        const QByteArray tempNative = QFile::encodeName(temp);
        if (!syncPath(tempNative, O_RDONLY)) return writeError(errno, dir);
        // A journal of the old file must never be played onto the new one.
        ::unlink(QFile::encodeName(original + QStringLiteral("-journal")).constData());
        if (::rename(tempNative.constData(), QFile::encodeName(original).constData()) != 0)
            return writeError(errno, dir);
        removeTemp.dismiss();
        syncPath(QFile::encodeName(dir), O_RDONLY | O_DIRECTORY);
        return kept;
    };
    StoreResult<QString> r = attempt();
    if (!r.ok())
        qCWarning(lcStore).noquote() << "restore failed:" << r.error() << "-" << databasePath;
    return r;
}

}  // namespace folia::backups
