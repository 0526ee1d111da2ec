// Getting the rows out of a damaged database file: every row of admin, Groups, Notes and
// Papelera that can still be read goes into a new file made with the current schema, whose
// derived structures (the list indexes, the full-text index and its kept texts, the title
// index) are built again from those rows.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "store/store_result.h"

namespace folia {

// A document the damaged file still names (in an index, its kept text or the trash) whose
// row could not be read.
struct UnreadableDocument {
    qint32 id = 0;
    QString title;  // as an index kept it; empty when no index had it
};

// What a repair kept, and what it could not read.
struct RepairReport {
    qint64 groups = 0;        // groups in the repaired file
    qint64 documents = 0;     // documents in a group
    qint64 trashEntries = 0;  // documents in the trash
    // Documents named by the damaged file whose rows could not be read, by ID.
    QList<UnreadableDocument> unreadable;
    // Whether any part of the file could not be read (rows, indexes or the file's end).
    bool damaged = false;
    // Where the damaged file was kept before it was replaced; empty for a sound file.
    QString keptOriginal;
};

// A document that an automatic copy can bring back.
struct RecoverableDocument {
    qint32 id = 0;
    QString title;
    QString updated;  // its last change, as stored ("dd/MM/yyyy HH:mm")
    QString copyPath;
    QDateTime copyTaken;
};

namespace salvage {

// A test seam: answers true to make the repair fail at the named step.
using FaultHook = std::function<bool(const char*)>;

// Reads every readable row of the database file at `source` (which may be damaged or cut
// short; it is only read) into a new file at `target`, which must not exist, builds the
// derived structures from those rows, checks the new file (integrity, and the rows read back
// as they were written) and counts what it holds. A document whose group could not be read
// goes to the group DocumentStore::kRecoveredGroupName. The access password must be readable:
// without it a repair would leave the documents unprotected, and it is refused. On failure
// nothing is left at `target`.
StoreResult<RepairReport> salvageFile(const QString& source, const QString& target,
                                      const FaultHook& fault = {});

// The stored access password of a file that may be damaged ("" for none); a failure when the
// file is not ours or the password cannot be read.
StoreResult<QString> storedPassword(const QString& path);

// Of `ids`, the documents that an automatic copy in `folder` holds, each from the newest copy
// that has it, in the order of `ids`. Copies that cannot be read are passed over.
QList<RecoverableDocument> recoverableFromCopies(const QString& folder, const QList<qint32>& ids);

}  // namespace salvage
}  // namespace folia
