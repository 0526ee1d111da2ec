/*
 * Automatic backups of a SQLite database. take() reads the live file page by page through SQLite's
 * online backup into a hidden work file, checks it, puts a counts frame in front and packs it with
 * zstd, then renames it into the copy folder under a name carrying the time it was taken. list()
 * reads copies back from those names, newest first, and kept(), rotate() and trimToSize() choose
 * which old ones go. ReadableCopy, extractTo(), summarize() and restore() turn a copy back into a
 * plain database file, unpacking into a work file when it is compressed. Work files are dot-named,
 * so list() never takes them for copies.
 */
#include "store/automatic_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zstd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "store/document_store.h"
#include "store/engine_error.h"
#include "store/integrity.h"
#include "store/leftovers.h"
#include "store/sql_functions.h"
#include "store/statements.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia::backups {
namespace {

using Kind = StoreErrorKind;

// The stamp has no colon, and list() parses it back with this same format.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HHmmss");
const QString kCompressedEnding = QStringLiteral(".zst");

// "notas.qbx" gives "notas <stamp>.qbx.zst". A name without a suffix gets ".qbx", and
// completeBaseName keeps inner dots, so "a.b.qbx" gives "a.b <stamp>.qbx.zst".
QString copyName(const QString& databasePath, const QDateTime& taken) {
    const QFileInfo fi(databasePath);
    QString suffix = fi.suffix();
    if (suffix.isEmpty()) suffix = QStringLiteral("qbx");
    return fi.completeBaseName() + QLatin1Char(' ') + taken.toString(kStampFormat) +
           QLatin1Char('.') + suffix + kCompressedEnding;
}

// Decided by name alone: a copy without ".zst" is read or copied as it stands.
bool isCompressed(const QString& copyPath) {
    return copyPath.endsWith(kCompressedEnding);
}

// The hidden work files of copies, reads and restores: "<kind>-<process id>-<n>.tmp" and what
// SQLite or the compressor adds to that name.
const QRegularExpression& workFileName() {
    // Anchored, so the whole name must match, e.g. ".copia-412-0.tmp", its "-journal" or ".zst"
    // sibling, or ".lectura-412-3.tmp".
    static const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.(copia|lectura)-\\d+-\\d+\\.tmp(-journal|\\.zst)?")));
    return name;
}

// Makes a new hidden work file in `folder`: its path, or empty with the reason in `error`.
QByteArray newWorkFile(const QString& folder, const char* kind, int* error) {
    // O_EXCL fails when the name exists, so each returned path is a file this call created. A
    // taken name moves on to the next n, for up to 1000 tries.
    for (int n = 0; n < 1000; ++n) {
        const QByteArray path = QFile::encodeName(folder) + "/." + kind + '-' +
                                QByteArray::number(qint64(::getpid())) + '-' +
                                QByteArray::number(n) + ".tmp";
        // Mode 0600: only the owner can read the work file.
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            *error = 0;
            return path;
        }
        // Any error other than an existing name ends the search at once with that errno.
        if (errno != EEXIST) {
            *error = errno;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

// A null flag never cancels. A relaxed load is enough, since only the flag's own value is read.
bool isCancelled(const std::atomic_bool* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// ::write may write fewer bytes than asked, so the loop resumes after the written part. An
// interrupted call is retried, and errno is left set when it returns false.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// What a compressed copy says of itself ahead of the database, in a frame that unpacking
// skips, so that the copy list need not unpack a copy to count its groups and documents.
constexpr quint32 kSummaryFrameMagic = 0x184D2A5F;  // a zstd skippable frame

// Layout: 4-byte little-endian magic, 4-byte little-endian text length, then the text. For 3
// groups and 12 documents the text is 34 bytes, the length field reads 22 00 00 00, and the frame
// is 42 bytes.
QByteArray summaryFrame(qint64 groups, qint64 documents) {
    const QByteArray text = "folia-copia groups=" + QByteArray::number(groups) +
                            " documents=" + QByteArray::number(documents) + '\n';
    QByteArray frame(8, '\0');
    for (int i = 0; i < 4; ++i) {
        frame[i] = char((kSummaryFrameMagic >> (8 * i)) & 0xFF);
        frame[4 + i] = char((quint32(text.size()) >> (8 * i)) & 0xFF);
    }
    return frame + text;
}

StoreError writeError(int code, const QString& folder) {
    return copyWriteError(code, folder);
}

StoreError engineFailure(const db::Status& status, const QString& folder) {
    return engineError(status, EngineSite::CopyFolder, folder);
}

// A connection to a file of ours, or to a copy; the list's indexes sort with the store's
// collation, so that checking them needs it.
db::Status openFile(db::Connection& c, const QString& path, int flags) {
    db::Status s = c.open(path, flags);
    if (s && registerStoreFunctions(c.handle()) != SQLITE_OK) s = c.lastError();
    return s;
}

// fsync through a fresh descriptor. On a folder opened with O_DIRECTORY it makes a rename inside
// that folder durable. It returns false when the open or the fsync fails.
bool syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// *ok tells a failed query apart from a real count of 0, which the return value alone cannot.
qint64 countOf(db::Connection& c, const char* sqlText, bool* ok) {
    qint64 n = 0;
    *ok = c.queryInt(sqlText, &n).ok();
    return *ok ? n : 0;
}

}  // namespace

// Copies are grouped by the database's file name alone, e.g. "<base>/copias/notas.qbx", so
// same-named databases in different folders share one folder.
QString folderFor(const QString& baseFolder, const QString& databasePath) {
    return baseFolder + QStringLiteral("/copias/") + QFileInfo(databasePath).fileName();
}

QList<BackupCopy> list(const QString& folder) {
    // The name must not start with "." (work files). It must end in a space, a stamp, one suffix
    // and an optional ".zst", and a stamp that is not a real time is dropped too.
    static const QRegularExpression name(
        QStringLiteral("^[^.].* (\\d{4}-\\d{2}-\\d{2} \\d{6})\\.[^.]+(\\.zst)?$"));
    QList<BackupCopy> out;
    // Unsorted here, because the list is sorted below.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& f : files) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch()) continue;
        const QDateTime taken = QDateTime::fromString(m.captured(1), kStampFormat);
        if (!taken.isValid()) continue;
        out.append({f.absoluteFilePath(), taken, f.size()});
    }
    // Newest first, with ties broken by path descending so the order is the same on every call.
    // isDue() and kept() rely on index 0 being the newest.
    std::sort(out.begin(), out.end(), [](const BackupCopy& a, const BackupCopy& b) {
        return a.taken != b.taken ? a.taken > b.taken : a.path > b.path;
    });
    return out;
}

bool isDue(const QString& folder, const QDateTime& now) {
    const QList<BackupCopy> copies = list(folder);
    // Due when there is no copy yet, or the newest one is from another calendar day than `now`. A
    // second call on the same day finds today's copy and returns false.
    return copies.isEmpty() || copies.first().taken.date() != now.date();
}

namespace {

// Returned by every cancelled step; take() does not log it.
const StoreError kCancelled{Kind::Failed, QStringLiteral("La copia se ha interrumpido.")};

// Compresses the database file `from` into the new file `to`, the summary frame first.
StoreResult<> compress(const QByteArray& from, const QByteArray& to, const QByteArray& summary,
                       const QString& folder, const std::atomic_bool* cancel) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return writeError(errno, folder);
    auto closeIn = qScopeGuard([&] { ::close(in); });
    // No O_CREAT: `to` must already exist, and take() creates it exclusively with mode 0600 first.
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return writeError(errno, folder);
    auto closeOut = qScopeGuard([&] { ::close(out); });
    // The summary is written raw ahead of the zstd stream; an empty summary writes nothing.
    if (!writeAll(out, summary.constData(), size_t(summary.size())))
        return writeError(errno, folder);

    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!cctx) return StoreError{Kind::Failed, QStringLiteral("No hay memoria para la copia.")};
    // Level 3, plus a content checksum that the decoder verifies, so a corrupted copy fails in
    // decompress().
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    QByteArray inBuffer(qsizetype(ZSTD_CStreamInSize()), Qt::Uninitialized);
    QByteArray outBuffer(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    // Cancel is polled once per input block.
    for (;;) {
        if (isCancelled(cancel)) return kCancelled;
        ssize_t got;
        do got = ::read(in, inBuffer.data(), size_t(inBuffer.size()));
        while (got < 0 && errno == EINTR);
        if (got < 0) return writeError(errno, folder);
        // A read of 0 bytes means end of file. That pass uses ZSTD_e_end and repeats until the
        // return reaches 0, that is, until the frame is fully flushed. Other passes run only until
        // the block is consumed.
        const bool last = got == 0;
        ZSTD_inBuffer input{inBuffer.constData(), size_t(got), 0};
        size_t left;
        do {
            ZSTD_outBuffer output{outBuffer.data(), size_t(outBuffer.size()), 0};
            left = ZSTD_compressStream2(cctx.get(), &output, &input,
                                        last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left)) {
                qCWarning(lcStore) << "compression failed:" << ZSTD_getErrorName(left);
                return StoreError{Kind::Failed,
                                  QStringLiteral("No se ha podido comprimir la copia.")};
            }
            if (!writeAll(out, outBuffer.constData(), output.pos)) return writeError(errno, folder);
        } while (last ? left != 0 : input.pos < input.size);
        if (last) break;
    }
    // The packed file reaches the disk before take() renames it into place.
    if (::fsync(out) != 0) return writeError(errno, folder);
    return {};
}

// Unpacks the compressed copy `from` into the existing file `to`.
StoreResult<> decompress(const QString& from, const QByteArray& to, const QString& folder) {
    const StoreError unreadable{Kind::Damaged, QStringLiteral("La copia está dañada.")};
    // A copy that cannot be opened is reported as not found, not as damaged.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return StoreError{Kind::NotFound, QStringLiteral("La copia no se puede leer.")};
    auto closeIn = qScopeGuard([&] { ::close(in); });
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return writeError(errno, folder);
    auto closeOut = qScopeGuard([&] { ::close(out); });
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!dctx)
        return StoreError{Kind::Failed, QStringLiteral("No hay memoria para leer la copia.")};
    QByteArray inBuffer(qsizetype(ZSTD_DStreamInSize()), Qt::Uninitialized);
    QByteArray outBuffer(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    size_t pending = 0;  // 0 once a frame ended
    bool any = false;
    for (;;) {
        ssize_t got;
        do got = ::read(in, inBuffer.data(), size_t(inBuffer.size()));
        while (got < 0 && errno == EINTR);
        // A failed read counts as a damaged copy.
        if (got < 0) return unreadable;
        if (got == 0) break;
        any = true;
        ZSTD_inBuffer input{inBuffer.constData(), size_t(got), 0};
        // Each block is fed until it is consumed, and output may come out in several pieces. zstd
        // passes over skippable frames, so the summary never reaches `to`.
        while (input.pos < input.size) {
            ZSTD_outBuffer output{outBuffer.data(), size_t(outBuffer.size()), 0};
            pending = ZSTD_decompressStream(dctx.get(), &output, &input);
            if (ZSTD_isError(pending)) {
                qCWarning(lcStore).noquote()
                    << "copy not unpacked:" << ZSTD_getErrorName(pending) << "-" << from;
                return unreadable;
            }
            if (!writeAll(out, outBuffer.constData(), output.pos)) return writeError(errno, folder);
        }
    }
    // Flushes what the last frame still holds.
    for (;;) {
        // Passes with empty input drain what the decoder still holds, until one produces no
        // output.
        ZSTD_inBuffer input{nullptr, 0, 0};
        ZSTD_outBuffer output{outBuffer.data(), size_t(outBuffer.size()), 0};
        const size_t r = ZSTD_decompressStream(dctx.get(), &output, &input);
        if (ZSTD_isError(r)) return unreadable;
        if (!writeAll(out, outBuffer.constData(), output.pos)) return writeError(errno, folder);
        if (output.pos == 0) break;
        pending = r;
    }
    if (!any || pending != 0) {  // empty, or cut off inside a frame
        qCWarning(lcStore).noquote() << "copy cut short:" << from;
        return unreadable;
    }
    return {};
}

// The store's integrity check and our application id; cancelled through `cancel`.
bool passesCheck(db::Connection& c, const std::atomic_bool* cancel) {
    // A full integrity check first. Then the header's application_id must equal kApplicationId,
    // and a failed query counts as a failed check because `counted` must be true as well.
    if (!checkIntegrity(c, IntegrityDepth::Full, 20, cancel).sound()) return false;
    bool counted = false;
    return countOf(c, "PRAGMA application_id", &counted) == kApplicationId && counted;
}

}  // namespace

// Hands the work-file pattern to removeStaleLeftovers and returns what it reports.
QStringList removeLeftovers(const QString& folder) {
    return removeStaleLeftovers(folder, workFileName());
}

StoreResult<QString> take(const QString& databasePath, const QString& folder, const QDateTime& now,
                          const TakeOptions& options) {
    const std::atomic_bool* cancel = options.cancel;
    // Every step lives in this lambda so that each early return passes the single log line below.
    auto attempt = [&]() -> StoreResult<QString> {
        if (!QDir().mkpath(folder))
            return StoreError{Kind::ReadOnly,
                              QStringLiteral("No se puede crear la carpeta de copias %1.").arg(folder)};
        // The name comes from `now`, not from the file. Two copies taken within one second share a
        // target, and the later rename replaces the earlier one.
        const QString target = folder + QLatin1Char('/') + copyName(databasePath, now);
        // Work files left by earlier runs are swept before new ones are made.
        removeLeftovers(folder);
        // Room for the copy as SQLite writes it and for its compressed form beside it.
        const qint64 size = QFileInfo(databasePath).size();
        // For a 100 MiB database: 100 + 50 + 8 = 158 MiB. A missing database reads as size 0 and
        // needs 8 MiB.
        const qint64 needed = size + size / 2 + 8 * 1024 * 1024;
        // options.bytesAvailable replaces QStorageInfo when it is set; a negative figure skips the
        // check.
        const qint64 available = options.bytesAvailable ? options.bytesAvailable(folder)
                                                        : QStorageInfo(folder).bytesAvailable();
        if (available >= 0 && available < needed) {
            // The sizes in the message use Spanish formatting, like the message itself.
            const QLocale spanish(QLocale::Spanish, QLocale::Spain);
            return StoreError{
                Kind::DiskFull,
                QStringLiteral("No queda espacio suficiente en el disco para la "
                               "copia: hacen falta %1 y quedan %2.")
                    .arg(spanish.formattedDataSize(needed), spanish.formattedDataSize(available))};
        }
        // Hidden temporary names that list() never takes for a copy.
        int error = 0;
        const QByteArray temp = newWorkFile(folder, "copia", &error);
        if (temp.isEmpty()) return writeError(error, folder);
        const QByteArray packed = temp + ".zst";
        // Runs on every exit, success included: it removes the work copy, its journal, and the
        // packed file if the rename has not already moved it.
        auto removeTemp = qScopeGuard([&] {
            ::unlink(temp.constData());
            ::unlink((temp + "-journal").constData());
            ::unlink(packed.constData());
        });

        {
            // The database is only read, on a connection of its own.
            db::Connection source;
            if (db::Status st = openFile(source, databasePath, SQLITE_OPEN_READONLY); !st)
                return engineFailure(st, folder);
            // Each connection waits up to 3 s on a locked file before reporting busy.
            source.setBusyTimeout(3000);
            db::Connection copy;
            if (db::Status st = openFile(copy, QFile::decodeName(temp), SQLITE_OPEN_READWRITE);
                !st)
                return engineFailure(st, folder);
            copy.setBusyTimeout(3000);
            // Copies the whole "main" database of the source over the empty work file's "main".
            sqlite3_backup* b = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
            if (!b) return engineFailure(copy.lastError(), folder);
            // Pages in small slices: the window's writes wait at most for one slice, and a
            // cancel is seen after one.
            int rc = SQLITE_OK;
            do {
                if (isCancelled(cancel)) break;
                rc = sqlite3_backup_step(b, 256);
                // Connections report extended codes: a busy or locked file may say which.
                if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
                    // E.g. SQLITE_BUSY_SNAPSHOT (517) masks to SQLITE_BUSY (5), so the loop pauses
                    // 20 ms and retries instead of failing.
                    rc &= 0xFF;
                    sqlite3_sleep(20);
                }
                // Runs after every step, busy retries included.
                if (options.betweenSlices) options.betweenSlices();
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // Called on every path, cancel and error included, so the backup object is released
            // before its connections close.
            sqlite3_backup_finish(b);
            if (isCancelled(cancel)) return kCancelled;
            // Only SQLITE_DONE counts as success; any other code becomes the copy connection's
            // error.
            if (rc != SQLITE_DONE) return engineFailure(copy.lastError(), folder);
            // The copy is switched to rollback-journal mode before it is closed and packed, and
            // removeTemp covers its "-journal".
            if (db::Status st = copy.exec("PRAGMA journal_mode = DELETE"); !st)
                return engineFailure(st, folder);
        }
        // The work copy is made durable before it is checked and packed.
        if (!syncPath(temp, O_RDONLY)) return writeError(errno, folder);
        QByteArray summary;
        {
            db::Connection check;
            if (db::Status st = openFile(check, QFile::decodeName(temp), SQLITE_OPEN_READONLY);
                !st)
                return engineFailure(st, folder);
            const bool good = passesCheck(check, cancel);
            // A cancel wins over the check's result, since an interrupted check says nothing about
            // the copy.
            if (isCancelled(cancel)) return kCancelled;
            if (!good)
                return StoreError{Kind::Damaged,
                                  QStringLiteral("La copia de seguridad no ha superado la "
                                                 "comprobación de integridad.")};
            bool counted = false, countedToo = false;
            const qint64 groups = countOf(check, sql::kCountGroups, &counted);
            const qint64 documents = countOf(check, sql::kCountLiveNotes, &countedToo);
            // The summary is written only when both counts were read. Otherwise the copy carries
            // none, and summarize() counts by unpacking it.
            if (counted && countedToo) summary = summaryFrame(groups, documents);
        }
        // compress() opens its output without O_CREAT, so the packed file is created here,
        // exclusive and owner-only.
        const int fd = ::open(packed.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return writeError(errno, folder);
        ::close(fd);
        // The error is passed on, with Failed as the kind when none is set.
        if (StoreResult<> packedOk = compress(temp, packed, summary, folder, cancel); !packedOk)
            return StoreError{packedOk.errorKind().value_or(Kind::Failed), packedOk.error()};
        // The packed file was dot-named until this rename, so list() never sees a copy that is
        // half written.
        if (::rename(packed.constData(), QFile::encodeName(target).constData()) != 0)
            return writeError(errno, folder);
        // Makes the rename durable; its result is not checked.
        syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
        return target;
    };
    StoreResult<QString> r = attempt();
    // Cancellation is not logged; any other failure is logged once.
    if (!r.ok() && !isCancelled(cancel))
        qCWarning(lcStore).noquote() << "automatic backup failed:" << r.error() << "-"
                                     << databasePath;
    return r;
}

// `copies` must be newest first, as list() returns it, and the indexes refer to it. Each rule
// keeps the newest copy of each of its `count` most recent periods. The rules' picks overlap, and
// the result keeps list order.
QList<BackupCopy> kept(const QList<BackupCopy>& copies, const BackupPolicy& policy) {
    QSet<int> keep;
    if (!copies.isEmpty()) keep.insert(0);  // the newest copy always stays
    // With daily = 2 and copies from day D (two), D-1 and D-2: index 0 (D) is kept, index 1 (D
    // again) is skipped, index 2 (D-1) is kept, and the walk stops at index 3 because two periods
    // are seen. A count of 0 keeps nothing for that rule.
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
        // ISO week with its ISO year, so days around the year's turn fall in the right week; year
        // * 100 + week keeps the keys distinct.
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    // Distinct for each month, because month runs from 1 to 12.
    pick(policy.monthly, [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); });
    QList<BackupCopy> out;
    for (int i = 0; i < copies.size(); ++i)
        if (keep.contains(i)) out << copies[i];
    return out;
}

// Deletes every copy in `folder` that kept() drops. A copy that cannot be removed is logged and
// left out of the returned list.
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

// Caps the total size of the copies in all subfolders of copiesRoot, deleting oldest first across
// folders. Each folder's newest copy counts toward the total but is never removed, so the total
// can stay above maxBytes.
QStringList trimToSize(const QString& copiesRoot, qint64 maxBytes) {
    QStringList removed;
    // A limit of 0 or less means no limit.
    if (maxBytes <= 0) return removed;
    qint64 total = 0;
    QList<BackupCopy> removable;
    const QStringList folders =
        QDir(copiesRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : folders) {
        const QList<BackupCopy> copies = list(copiesRoot + QLatin1Char('/') + name);
        for (const BackupCopy& c : copies) total += c.size;
        removable << copies.mid(1);  // the newest copy of each file stays
    }
    std::sort(removable.begin(), removable.end(), [](const BackupCopy& a, const BackupCopy& b) {
        return a.taken != b.taken ? a.taken < b.taken : a.path < b.path;
    });
    for (const BackupCopy& c : removable) {
        // E.g. 900 MB in all with a 500 MB limit, and oldest removable copies of 300 and 250 MB:
        // both go, leaving 350 MB.
        if (total <= maxBytes) break;
        // A copy that cannot be removed does not lower the total, so the next one is tried.
        if (QFile::remove(c.path)) {
            total -= c.size;
            removed << c.path;
        } else {
            qCWarning(lcStore).noquote() << "old automatic backup not removed:" << c.path;
        }
    }
    return removed;
}

StoreResult<ReadableCopy> ReadableCopy::open(const QString& copyPath) {
    if (!QFileInfo(copyPath).isFile())
        return StoreError{Kind::NotFound, QStringLiteral("La copia no existe.")};
    ReadableCopy readable;
    // A plain copy is read in place and is not temporary, so the destructor leaves it alone.
    if (!isCompressed(copyPath)) {
        readable.path_ = copyPath;
        return readable;
    }
    const QString folder = QFileInfo(copyPath).absolutePath();
    removeLeftovers(folder);
    int error = 0;
    const QByteArray temp = newWorkFile(folder, "lectura", &error);
    if (temp.isEmpty()) return writeError(error, folder);
    readable.path_ = QFile::decodeName(temp);
    // Marked temporary before unpacking: if the unpack fails, `readable` is destroyed on return
    // and its destructor deletes the partial work file.
    readable.temporary_ = true;
    if (StoreResult<> unpacked = decompress(copyPath, temp, folder); !unpacked)
        return StoreError{unpacked.errorKind().value_or(Kind::Failed), unpacked.error()};
    return readable;
}

// The moved-from object ends empty and not temporary, so only one owner ever deletes the file.
ReadableCopy::ReadableCopy(ReadableCopy&& other) noexcept
    : path_(std::exchange(other.path_, QString())),
      temporary_(std::exchange(other.temporary_, false)) {}

ReadableCopy& ReadableCopy::operator=(ReadableCopy&& other) noexcept {
    if (this != &other) {
        // `old` takes over this object's previous file, and its destructor deletes that file when
        // the block ends.
        ReadableCopy old(std::move(*this));
        path_ = std::exchange(other.path_, QString());
        temporary_ = std::exchange(other.temporary_, false);
    }
    return *this;
}

// Also removes the "-journal" SQLite may leave beside a work file that was opened.
ReadableCopy::~ReadableCopy() {
    if (!temporary_) return;
    QFile::remove(path_);
    QFile::remove(path_ + QStringLiteral("-journal"));
}

StoreResult<> extractTo(const QString& copyPath, const QString& target) {
    if (!QFileInfo(copyPath).isFile())
        return StoreError{Kind::NotFound, QStringLiteral("La copia no existe.")};
    const QString folder = QFileInfo(target).absolutePath();
    // Removed first, because QFile::copy does not overwrite an existing file and the O_EXCL create
    // below would fail.
    QFile::remove(target);
    if (!isCompressed(copyPath)) {
        // QFile::copy gives no errno, so a failure is reported as EACCES.
        if (!QFile::copy(copyPath, target)) return writeError(EACCES, folder);
        return {};
    }
    const QByteArray native = QFile::encodeName(target);
    // Created exclusively with mode 0600, because decompress() only writes into an existing file.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return writeError(errno, folder);
    ::close(fd);
    StoreResult<> unpacked = decompress(copyPath, native, folder);
    // A partly unpacked target is deleted.
    if (!unpacked) ::unlink(native.constData());
    return unpacked;
}

// Reads the counts a compressed copy carries ahead of its database; false when it has none.
bool readSummaryFrame(const QString& copyPath, CopySummary* out) {
    QFile f(copyPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(8);
    if (head.size() != 8) return false;
    quint32 magic = 0, size = 0;
    for (int i = 0; i < 4; ++i) {
        magic |= quint32(quint8(head[i])) << (8 * i);
        size |= quint32(quint8(head[4 + i])) << (8 * i);
    }
    // Texts over 256 bytes are refused; two 64-bit counts need about 71. A copy packed without a
    // summary starts with an ordinary zstd frame, so its magic differs and the function returns
    // false.
    if (magic != kSummaryFrameMagic || size > 256) return false;
    static const QRegularExpression counts(
        QStringLiteral("^folia-copia groups=(\\d+) documents=(\\d+)\\n$"));
    // The text must match the exact form summaryFrame writes, final newline included.
    const QRegularExpressionMatch m = counts.match(QString::fromLatin1(f.read(size)));
    if (!m.hasMatch()) return false;
    out->groups = m.captured(1).toLongLong();
    out->documents = m.captured(2).toLongLong();
    return true;
}

// The fast path reads only the first bytes of a compressed copy. Otherwise the copy is opened,
// unpacked into a work file when needed, and both counts are queried.
StoreResult<CopySummary> summarize(const QString& copyPath) {
    CopySummary s;
    if (isCompressed(copyPath) && readSummaryFrame(copyPath, &s)) return s;
    StoreResult<ReadableCopy> readable = ReadableCopy::open(copyPath);
    if (!readable) return StoreError{Kind::Failed, QStringLiteral("No se puede leer la copia.")};
    // Declared after `readable`, so the connection closes before the work file is deleted.
    db::Connection c;
    if (!openFile(c, readable->path(), SQLITE_OPEN_READONLY))
        return StoreError{Kind::Failed, QStringLiteral("No se puede leer la copia.")};
    bool ok = false;
    s.groups = countOf(c, sql::kCountGroups, &ok);
    if (!ok) return StoreError{Kind::Damaged, QStringLiteral("La copia está dañada.")};
    s.documents = countOf(c, sql::kCountLiveNotes, &ok);
    if (!ok) return StoreError{Kind::Damaged, QStringLiteral("La copia está dañada.")};
    return s;
}

StoreResult<QString> restore(const QString& databasePath, const QString& copyPath,
                             const QString& folder, const QDateTime& now) {
    auto attempt = [&]() -> StoreResult<QString> {
        const QString original = QFileInfo(databasePath).absoluteFilePath();
        if (!QFileInfo(copyPath).isFile())
            return StoreError{Kind::NotFound, QStringLiteral("La copia no existe.")};
        // The copy is unpacked (or copied) beside the file and checked there.
        const QString dir = QFileInfo(original).absolutePath();
        // Unpacking beside the database keeps the final rename on one file system, so the database
        // is replaced in one step.
        const QString temp = dir + QStringLiteral("/.folia-restaurar.tmp");
        // A work file left by an earlier restore is removed.
        QFile::remove(temp);
        auto removeTemp = qScopeGuard([&] {
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-journal"));
        });
        if (StoreResult<> placed = extractTo(copyPath, temp); !placed) {
            // A damaged copy gets a message that it may also not be this program's file.
            if (placed.errorKind() == Kind::Damaged)
                return StoreError{Kind::Damaged,
                                  QStringLiteral("La copia está dañada o no es de Folia.")};
            return StoreError{placed.errorKind().value_or(Kind::Failed), placed.error()};
        }
        {
            db::Connection c;
            if (!openFile(c, temp, SQLITE_OPEN_READONLY))
                return StoreError{Kind::Damaged, QStringLiteral("La copia no se puede leer.")};
            // Checked without a cancel flag, so a restore always runs the full check.
            if (!passesCheck(c, nullptr))
                return StoreError{Kind::Damaged,
                                  QStringLiteral("La copia está dañada o no es de Folia.")};
        }
        // The file being replaced is kept first.
        QString kept;
        // The current file is backed up with take() first. If that fails, a plain file copy is
        // saved under a " reemplazado." name, which list() does not match, so rotation and
        // trimming leave it.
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
                // If this copy fails, the restore stops with the database untouched.
                if (!QFile::copy(original, kept))
                    return StoreError{Kind::Failed,
                                      QStringLiteral("No se ha podido guardar una copia del "
                                                     "archivo que se va a sustituir.")};
            }
        }
        // Owner read/write and read for everyone else, whatever mode the work file was created
        // with.
        QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
        const QByteArray tempNative = QFile::encodeName(temp);
        if (!syncPath(tempNative, O_RDONLY)) return writeError(errno, dir);
        // A journal of the old file must never be played onto the new one.
        ::unlink(QFile::encodeName(original + QStringLiteral("-journal")).constData());
        // rename replaces the database in one step; readers see either the old file or the new
        // one.
        if (::rename(tempNative.constData(), QFile::encodeName(original).constData()) != 0)
            return writeError(errno, dir);
        // After the rename nothing remains under the work name to clean up.
        removeTemp.dismiss();
        syncPath(QFile::encodeName(dir), O_RDONLY | O_DIRECTORY);
        // The path of the saved previous file, or empty when there was no file to replace.
        return kept;
    };
    StoreResult<QString> r = attempt();
    if (!r.ok())
        qCWarning(lcStore).noquote() << "restore failed:" << r.error() << "-" << databasePath;
    return r;
}

}  // namespace folia::backups
