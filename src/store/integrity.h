#pragma once

#include <QString>
#include <atomic>

#include "store/store_result.h"

namespace folia {

// SQLite's quick_check of the database file at `path`, on a read-only connection of its own
// (any thread may run it): nothing, or a Damaged failure that names the first problems.
// Setting `cancel` from another thread stops the check soon (a Failed result).
StoreResult<> quickCheckFile(const QString& path, const std::atomic_bool* cancel = nullptr);

}  // namespace folia
