#pragma once

#include <functional>

#include "store/body_text.h"
#include "store/sqlite_db.h"
#include "store/store_result.h"

namespace folia {

// Progress of an upgrade: `done` of `total` steps.
using UpgradeProgress = std::function<void(qint64 done, qint64 total)>;

// Brings a file of schema version 1 to version 2 in one transaction: a failure or a kill
// leaves it at version 1 as it was, success leaves it wholly at version 2. The full-text index
// takes each body's text from `extractor`.
StoreResult<> upgradeToVersion2(db::Connection& c, const BodyTextExtractor* extractor,
                                const UpgradeProgress& progress);
// Reads every body again into the full-text index, in one transaction, when the file's index
// was made by another version of `extractor`; nothing when it is up to date.
StoreResult<> upgradeIndexedTexts(db::Connection& c, const BodyTextExtractor* extractor,
                                  const UpgradeProgress& progress);

}  // namespace folia
