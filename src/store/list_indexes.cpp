#include "store/list_indexes.h"

#include <sqlite3.h>

#include "store/list_statements.h"

namespace folia {

int addListIndexes(sqlite3* db, const UpgradeProgress& progress) {
    int count = 0;
    const char* const* statements = sql::listIndexStatements(&count);
    const int steps = count + 1;
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i, steps);
        const int rc = sqlite3_exec(db, statements[i], nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    if (progress) progress(count, steps);
    int rc = sqlite3_exec(db, sql::kCreateTitleIndex, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql::kFillTitleIndex, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && progress) progress(steps, steps);
    return rc;
}

}  // namespace folia
