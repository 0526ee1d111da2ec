#pragma once

#include <QString>

#include "store/sqlite_db.h"
#include "store/store_result.h"

namespace folia {

// Where an engine failure happened. The same code tells the user something else when it comes
// from the file in use, from an automatic copy being written into its folder, from a damaged
// file a repair reads, from the new file a repair writes, or from a check of a file.
enum class EngineSite {
    Database,      // the file in use (and the store's other work on it)
    CopyFolder,    // an automatic copy being written, read or checked; `folder` is its folder
    RepairSource,  // the damaged file a repair reads: what is not plainly busy is damage
    RepairTarget,  // the new file a repair writes into `folder`
    Check,         // a check of a file on a connection of its own
};

// The one map from the engine's failures to reasons: the kind, and the words the user reads
// (in Spanish, one line). The engine's own words go to the log where they are not shown.
StoreError engineError(const db::Status& status, EngineSite site = EngineSite::Database,
                       const QString& folder = QString());

// Why an automatic copy could not be written into `folder`, from the system's error number.
StoreError copyWriteError(int systemError, const QString& folder);

}  // namespace folia
