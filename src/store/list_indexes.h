#pragma once

#include <QtGlobal>
#include <functional>

struct sqlite3;

namespace folia {

// How far a long step of an upgrade has come.
using UpgradeProgress = std::function<void(qint64 done, qint64 total)>;

// Creates the indexes the document list sorts and pages through, one per sort column, scope
// and direction, and the title index the title search reads. Runs inside the caller's transaction, on a connection that knows the store's
// collation; throws nothing and returns an SQLite result code.
int addListIndexes(sqlite3* db, const UpgradeProgress& progress);

}  // namespace folia
