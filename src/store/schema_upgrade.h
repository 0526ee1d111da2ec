#pragma once

#include <functional>

#include "store/store_result.h"

struct sqlite3;

namespace folia {

// Progress of an upgrade: `done` of `total` steps.
using UpgradeProgress = std::function<void(qint64 done, qint64 total)>;

// Brings a file of schema version 1 to version 2 in one transaction: a failure or a kill
// leaves it at version 1 as it was, success leaves it wholly at version 2.
StoreResult<> upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress);

}  // namespace folia
