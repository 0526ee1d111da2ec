#include "store/schema_upgrade.h"

#include <optional>

#include "store/engine_error.h"
#include "store/full_text.h"
#include "store/list_indexes.h"
#include "store/trash.h"

namespace folia {

StoreResult<> upgradeToVersion2(db::Connection& c, const BodyTextExtractor* extractor,
                                const UpgradeProgress& progress) {
    db::Transaction t(c);
    if (db::Status s = t.begin(); !s) return engineError(s);
    // Another program may have upgraded the file while this one waited for the lock.
    {
        qint64 version = 0;
        if (db::Status s = c.queryInt("PRAGMA user_version", &version); !s)
            return engineError(s);
        if (version >= 2) {
            (void)t.commit();
            return {};
        }
    }
    // One progress bar for the whole upgrade, counted in documents: reading every document's
    // text comes first; sorting the list's indexes afterwards takes about half as long again.
    qint64 documents = 0;
    const auto whole = [&] { return documents + documents / 2; };
    const UpgradeProgress textProgress = [&](qint64 done, qint64 total) {
        documents = total;
        if (progress) progress(done, whole());
    };
    const UpgradeProgress listProgress = [&](qint64 done, qint64 total) {
        if (progress)
            progress(documents + (total > 0 ? done * (documents / 2) / total : documents / 2),
                     whole());
    };
    if (StoreResult<> r = fulltext::addFullTextIndex(c, extractor, textProgress); !r) return r;
    if (db::Status s = addTrash(c); !s) return engineError(s);
    if (db::Status s = addListIndexes(c, listProgress); !s) return engineError(s);
    if (db::Status s = c.exec("PRAGMA user_version = 2"); !s) return engineError(s);
    if (db::Status s = t.commit(); !s) return engineError(s);
    return {};
}

StoreResult<> upgradeIndexedTexts(db::Connection& c, const BodyTextExtractor* extractor,
                                  const UpgradeProgress& progress) {
    if (!extractor) return {};
    auto current = [&]() -> std::optional<bool> {
        const std::optional<int> version = fulltext::indexedTextVersion(c);
        if (!version) return std::nullopt;
        return *version == extractor->version();
    };
    const std::optional<bool> upToDate = current();
    if (!upToDate) return engineError(c.lastError());
    if (*upToDate) return {};
    db::Transaction t(c);
    if (db::Status s = t.begin(); !s) return engineError(s);
    // Another program may have read them again while this one waited for the lock.
    const std::optional<bool> upToDateNow = current();
    if (!upToDateNow) return engineError(c.lastError());
    if (*upToDateNow) {
        (void)t.commit();
        return {};
    }
    if (StoreResult<> r = fulltext::rebuildFullTextIndex(c, extractor, progress); !r) return r;
    if (db::Status s = t.commit(); !s) return engineError(s);
    return {};
}

}  // namespace folia
