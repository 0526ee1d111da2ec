#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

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
};

// One automatic copy, found by its name: "<file name> yyyy-MM-dd HHmmss.qbx".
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

// Writes a verified copy of the database file at `databasePath` into `folder` (made when
// missing), named after `now`: the file is read through SQLite's online backup on a
// connection of its own, written under a temporary name, checked with integrity_check and
// only then renamed. A failure leaves no copy and no temporary file, and never changes the
// database. The new copy's path.
StoreResult<QString> take(const QString& databasePath, const QString& folder,
                          const QDateTime& now);

// Removes the copies `policy` does not keep; the paths removed.
QStringList rotate(const QString& folder, const BackupPolicy& policy);

// The copies rotation keeps, from `copies` newest first (for tests and the window).
QList<BackupCopy> kept(const QList<BackupCopy>& copies, const BackupPolicy& policy);

// What a copy holds, to choose one: group and document counts (documents in the trash not
// counted).
struct CopySummary {
    qint64 groups = 0;
    qint64 documents = 0;
};
StoreResult<CopySummary> summarize(const QString& copyPath);

// Puts the copy at `copyPath` in place of the database file at `databasePath`, which must not
// be open. The copy is checked first; the file being replaced is kept in `folder` as a copy
// (a damaged one byte for byte, under a name that is not offered as a copy). The copy is
// written beside the file and renamed over it, so a failure leaves the file as it was. The
// path the replaced file was kept under.
StoreResult<QString> restore(const QString& databasePath, const QString& copyPath,
                             const QString& folder, const QDateTime& now);

}  // namespace backups
}  // namespace folia
