#pragma once

#include "store/store_result.h"

struct sqlite3;

namespace folia {

// The engine's last error on `db`, in the user's words where it has a common cause.
StoreError engineError(sqlite3* db);

}  // namespace folia
