#pragma once

#include <QString>

#include "store/store_result.h"

namespace folia {

// SQLite's quick_check of the database file at `path`, on a read-only connection of its own
// (any thread may run it): nothing, or a Damaged failure that names the first problems.
StoreResult<> quickCheckFile(const QString& path);

}  // namespace folia
