#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "store/store_result.h"

namespace folia {

// How many automatic copies of a file are kept: the newest copy of each of the last `daily`
// days that have one, of each of the last `weekly` weeks and of each of the last `monthly`
// months. A copy that none of the three keeps is removed.
struct BackupPolicy {
    bool enabled = true;
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
    // The most all the files' copies together may take, in bytes; 0 for no bound.
    qint64 maxBytes = 0;
};

// One automatic copy, found by its name: "<file name> yyyy-MM-dd HHmmss.qbx.zst", compressed
// with zstd; copies made before compression end in ".qbx" and are read as they are.
struct BackupCopy {
    QString path;
    QDateTime taken;  // local time, from the name
    qint64 size = 0;
};

namespace backups {

// The folder that holds the copies of `databasePath`: `baseFolder`/copias/<file name>/.
QString folderFor(const QString& baseFolder, const QString& databasePath);

// The copies in `folder`, newest first. Files of other names (temporary ones included) are
// not copies.
QList<BackupCopy> list(const QString& folder);

// Whether `now` calls for a copy: none was taken on the same day.
bool isDue(const QString& folder, const QDateTime& now);

// How a copy is taken, beyond the defaults.
struct TakeOptions {
    // Set from another thread to stop the copy between two slices (or within the check); the
    // copy then ends with an error, leaving no copy and no temporary file.
    const std::atomic_bool* cancel = nullptr;
    // Called on the copying thread after each slice of pages (code that drives the copy).
    std::function<void()> betweenSlices;
    // The free bytes where the copy goes; QStorageInfo's answer unless set.
    std::function<qint64(const QString& folder)> bytesAvailable;
};

// Writes a verified, compressed copy of the database file at `databasePath` into `folder`
// (made when missing), named after `now`: the file is read through SQLite's online backup on
// a connection of its own, written under a temporary name, checked with integrity_check, then
// compressed under another temporary name and only then renamed. A copy the free space cannot
// hold is not begun (DiskFull). A failure leaves no copy and no temporary file, and never
// changes the database. Temporary files that an interrupted copy or read left are cleared
// first. The new copy's path.
StoreResult<QString> take(const QString& databasePath, const QString& folder, const QDateTime& now,
                          const TakeOptions& options = {});

// Clears what interrupted copies, reads and restores left in `folder` (hidden temporary files
// of an earlier run); the names removed.
QStringList removeLeftovers(const QString& folder);

// Removes the copies `policy` does not keep; the paths removed.
QStringList rotate(const QString& folder, const BackupPolicy& policy);

// The copies rotation keeps, from `copies` newest first (for tests and the window).
QList<BackupCopy> kept(const QList<BackupCopy>& copies, const BackupPolicy& policy);

// Holds the copies of every file under `copiesRoot` (the folder of the per-file folders) to
// `maxBytes` together: the oldest copies go first, the newest copy of each file always stays.
// 0 bounds nothing. The paths removed.
QStringList trimToSize(const QString& copiesRoot, qint64 maxBytes);

// A copy made readable by SQLite: a compressed copy is unpacked into a hidden temporary file
// in its folder, removed when this goes; a copy made before compression is used in place.
class ReadableCopy {
public:
    static StoreResult<ReadableCopy> open(const QString& copyPath);
    ReadableCopy() = default;
    ReadableCopy(ReadableCopy&& other) noexcept;
    ReadableCopy& operator=(ReadableCopy&& other) noexcept;
    ReadableCopy(const ReadableCopy&) = delete;
    ReadableCopy& operator=(const ReadableCopy&) = delete;
    ~ReadableCopy();
    // The database file to read; never write to it.
    QString path() const { return path_; }

private:
    QString path_;
    bool temporary_ = false;
};

// Writes the database file that the copy at `copyPath` holds to `target` (replaced when it
// exists), unpacked when compressed. A failure leaves no `target`.
StoreResult<> extractTo(const QString& copyPath, const QString& target);

// What a copy holds, to choose one: group and document counts (documents in the trash not
// counted).
struct CopySummary {
    qint64 groups = 0;
    qint64 documents = 0;
};
StoreResult<CopySummary> summarize(const QString& copyPath);

// Puts the copy at `copyPath` (compressed or not) in place of the database file at `databasePath`,
// which must not be open. The copy is checked first; the file being replaced is kept in `folder` as
// a copy (a damaged one byte for byte, under a name that is not offered as a copy). The copy is
// written beside the file and renamed over it, so a failure leaves the file as it was. The
// path the replaced file was kept under.
StoreResult<QString> restore(const QString& databasePath, const QString& copyPath,
                             const QString& folder, const QDateTime& now);

}  // namespace backups
}  // namespace folia
