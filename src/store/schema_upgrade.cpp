#include "store/schema_upgrade.h"

#include <sqlite3.h>

#include "store/trash.h"

namespace folia {

int upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress) {
    Q_UNUSED(progress);
    if (const int rc = addTrash(db); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
}

}  // namespace folia
