#include "store/trash.h"

#include <sqlite3.h>

#include "store/statements.h"

namespace folia {

int addTrash(sqlite3* db) {
    int rc = sqlite3_exec(db, sql::kCreateTrash, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_exec(db, sql::kAdoptGrouplessNotes, nullptr, nullptr, nullptr);
}

}  // namespace folia
