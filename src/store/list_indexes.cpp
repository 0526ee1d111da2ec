#include "store/list_indexes.h"

#include <sqlite3.h>

#include "store/list_statements.h"

namespace folia {

int addListIndexes(sqlite3* db, const UpgradeProgress& progress) {
    int count = 0;
    const char* const* statements = sql::listIndexStatements(&count);
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        const int rc = sqlite3_exec(db, statements[i], nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    if (progress) progress(count, count);
    return SQLITE_OK;
}

}  // namespace folia
