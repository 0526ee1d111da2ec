#include "store/schema_upgrade.h"

#include <sqlite3.h>

namespace folia {

int upgradeToVersion2(sqlite3* db, const UpgradeProgress& progress) {
    return addListIndexes(db, progress);
}

}  // namespace folia
