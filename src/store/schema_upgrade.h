#pragma once

#include "store/list_indexes.h"

struct sqlite3;

namespace folia {

// Brings a file of schema version 1 to version 2, inside the caller's transaction: the
// steps only add tables, indexes and triggers, never change the design's three tables.
// Returns an SQLite result code; the caller rolls back on failure and numbers the schema.
int upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress);

}  // namespace folia
