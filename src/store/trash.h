#pragma once

#include "store/sqlite_db.h"

namespace folia {

// Adds the trash to a file: the table "Papelera", one row for each document in the trash
// (its Notes row stays, with nGroupID NULL) saying which group it came from and when it was
// deleted. Documents that the file already holds without a group are put in the trash, so
// that they stay listed and can be given a group again. Runs inside the caller's transaction.
db::Status addTrash(db::Connection& c);

}  // namespace folia
