#include "store/schema_upgrade.h"

#include <sqlite3.h>

#include <optional>

#include "store/engine_error.h"
#include "store/full_text.h"
#include "store/list_indexes.h"
#include "store/trash.h"

namespace folia {

StoreResult<> upgradeToVersion2(sqlite3* db, const BodyTextExtractor* extractor,
                                const UpgradeProgress& progress) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engineError(db);
    auto rollback = [&](StoreError error) -> StoreResult<> {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    };
    auto failed = [&] { return rollback(engineError(db)); };
    // Another program may have upgraded the file while this one waited for the lock.
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK)
            return failed();
        const bool done = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) >= 2;
        sqlite3_finalize(s);
        if (done) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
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
    if (StoreResult<> r = fulltext::addFullTextIndex(db, extractor, textProgress); !r)
        return rollback({*r.errorKind(), r.error()});
    if (addTrash(db) != SQLITE_OK) return failed();
    if (addListIndexes(db, listProgress) != SQLITE_OK) return failed();
    if (sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
    return {};
}

StoreResult<> upgradeIndexedTexts(sqlite3* db, const BodyTextExtractor* extractor,
                                  const UpgradeProgress& progress) {
    if (!extractor) return {};
    auto current = [&]() -> std::optional<bool> {
        const std::optional<int> version = fulltext::indexedTextVersion(db);
        if (!version) return std::nullopt;
        return *version == extractor->version();
    };
    const std::optional<bool> upToDate = current();
    if (!upToDate) return engineError(db);
    if (*upToDate) return {};
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engineError(db);
    auto rollback = [&](StoreError error) -> StoreResult<> {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    };
    // Another program may have read them again while this one waited for the lock.
    const std::optional<bool> upToDateNow = current();
    if (!upToDateNow) return rollback(engineError(db));
    if (*upToDateNow) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return {};
    }
    if (StoreResult<> r = fulltext::rebuildFullTextIndex(db, extractor, progress); !r)
        return rollback({*r.errorKind(), r.error()});
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rollback(engineError(db));
    return {};
}

}  // namespace folia
