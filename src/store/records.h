#pragma once

#include <QString>
#include <QtGlobal>

namespace folia {

// One row of the Groups table.
struct GroupRecord {
    qint32 ID = 0;
    QString vGroupName;
};

// One row of Notes as the document list shows it. The body is not part of it: bodies are
// read lazily with DBase::GetDocumentText when a row is selected.
struct NoteRecord {
    qint32 ID = 0;
    QString nNoteTitle, nAddDate, nLastUpdate, nPriority;
    qint16 nIcon = 1;
    qint32 nGroupID = 0;
    QString nColor;  // decimal text of a 0x00BBGGRR colour
};

// The values of the current document, without its IDs: what AddDocument and UpdateDocument
// store. Text fields are always stored as text (a null QString is the empty text), so the
// schema refuses an empty title just as it refuses "".
struct DocumentValues {
    QString Title, AddDate, LastUpdate, Priority;
    qint16 Icon = 1;
    qint32 Color = 0;  // 0x00BBGGRR, stored as decimal text
    QString Body;      // RTF
};

// Outcome of an operation that can fail for a reason worth telling the user.
struct StoreResult {
    bool ok = false;
    QString error;  // why it failed, in Spanish, one line; empty on success
    explicit operator bool() const { return ok; }
    static StoreResult success() { return {true, {}}; }
    static StoreResult failure(QString why) { return {false, std::move(why)}; }
};

// Outcome of SetPassword: whether the value was stored and the value the file now holds
// (what the caller keeps as StoredPassword; on failure, the value that stays stored).
struct PasswordWrite {
    bool ok = false;
    QString stored;
    QString error;
    explicit operator bool() const { return ok; }
};

}  // namespace folia

// Lists of records grow by moving bytes, not element by element.
Q_DECLARE_TYPEINFO(folia::GroupRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(folia::NoteRecord, Q_RELOCATABLE_TYPE);
