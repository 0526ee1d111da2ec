#include "store/schema_upgrade.h"

#include <sqlite3.h>

#include "store/engine_error.h"
#include "store/full_text.h"
#include "store/trash.h"

namespace folia {

StoreResult<> upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engineError(db);
    auto rollback = [&](StoreError error) -> StoreResult<> {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    };
    auto failed = [&] { return rollback(engineError(db)); };
    if (StoreResult<> r = fulltext::addFullTextIndex(db, progress); !r)
        return rollback({*r.errorKind(), r.error()});
    if (addTrash(db) != SQLITE_OK) return failed();
    if (sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
    return {};
}

}  // namespace folia
