#pragma once

#include "store/schema_upgrade.h"
#include "store/sqlite_db.h"

namespace folia {

// Creates the indexes the document list sorts and pages through, one per sort column, scope
// and direction, and the title index the title search reads. Runs inside the caller's
// transaction, on a connection that knows the store's collation.
db::Status addListIndexes(db::Connection& c, const UpgradeProgress& progress);

}  // namespace folia
