#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

#include "store/sqlite_db.h"
#include "store/store_result.h"

namespace folia {

// How closely the engine looks at a file: the quick check reads every page and its cells; the
// full check also holds every index against its table.
enum class IntegrityDepth { Quick, Full };

// What the engine's check of a file found.
struct IntegrityFindings {
    QStringList problems;  // the engine's words, at most the number asked for
    db::Status status;     // why the check stopped before its end (damage, a cancel, ...)
    // Whether the file showed damage: problems, or pages the check could not read.
    bool damaged() const;
    bool sound() const { return problems.isEmpty() && status.ok(); }
};

// The one integrity check of the store, used by check, the quick look before an automatic
// copy, the repair (of the damaged file and of its new one) and the verification of copies.
// Runs on `c`, which must know the store's collation (the list's indexes sort with it), and
// reports at most `maxProblems` problems; the problems go to the log. Setting `cancel` from
// another thread stops it soon (SQLITE_INTERRUPT).
IntegrityFindings checkIntegrity(db::Connection& c, IntegrityDepth depth, int maxProblems,
                                 const std::atomic_bool* cancel = nullptr);

// The quick check of the database file at `path`, on a read-only connection of its own (any
// thread may run it): nothing, or a Damaged failure that names the first problems. Setting
// `cancel` from another thread stops the check soon (a Failed result).
StoreResult<> quickCheckFile(const QString& path, const std::atomic_bool* cancel = nullptr);

}  // namespace folia
