#pragma once

#include <QtGlobal>
#include <functional>

struct sqlite3;

namespace folia {

// How far a long upgrade step is; a window shows it as a progress dialog.
using UpgradeProgress = std::function<void(qint64 done, qint64 total)>;

// Brings a version-1 file to version 2: new tables, indexes and triggers only, never a change
// to admin, Groups or Notes, so that readers of version 1 still read the file. Runs inside the
// caller's transaction (which also sets user_version), so an interrupted upgrade leaves the
// file as it was. Answers SQLITE_OK or the failing step's code.
int upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress);

}  // namespace folia
