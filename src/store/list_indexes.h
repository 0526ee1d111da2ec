#pragma once

#include "store/schema_upgrade.h"

struct sqlite3;

namespace folia {

// Creates the indexes the document list sorts and pages through, one per sort column, scope
// and direction, and the title index the title search reads. Runs inside the caller's
// transaction, on a connection that knows the store's collation; throws nothing and returns an SQLite result code.
int addListIndexes(sqlite3* db, const UpgradeProgress& progress);

}  // namespace folia
