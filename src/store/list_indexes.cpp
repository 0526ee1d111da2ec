/*
 * Builds the list indexes and then the title index, reporting one progress step per index
 * statement and one for the title index.
 */
#include "store/list_indexes.h"

#include "store/list_statements.h"

namespace folia {

db::Status addListIndexes(db::Connection& c, const UpgradeProgress& progress) {
    int count = 0;
    const char* const* statements = sql::listIndexStatements(&count);
    // With the 17 list statements steps is 18: progress goes 0 to 16 in the loop, 17 before the
    // title index and 18 after it.
    const int steps = count + 1;
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i, steps);
        if (db::Status s = c.exec(statements[i]); !s) return s;
    }
    if (progress) progress(count, steps);
    if (db::Status s = c.exec(sql::kCreateTitleIndex); !s) return s;
    if (db::Status s = c.exec(sql::kFillTitleIndex); !s) return s;
    if (progress) progress(steps, steps);
    return {};
}

}  // namespace folia
