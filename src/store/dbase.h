#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "store/records.h"

namespace SQLite {
class Database;
}
struct sqlite3;

namespace folia {

// Marks a file as ours (SQLite application_id) and numbers its schema (user_version).
inline constexpr qint32 kApplicationId = 0x466F6C69;  // "Foli"
inline constexpr int kSchemaVersion = 1;

// The document store: one database file, its groups, documents and access password.
// Record operations return 1 on success and 0 on failure and never show anything; they need
// DatabaseIsOpen (a handle kept after a refused password serves nothing but GetPassword).
class DBase {
public:
    DBase();
    ~DBase();
    DBase(const DBase&) = delete;
    DBase& operator=(const DBase&) = delete;

    QString CurrentDatabasePath;
    bool DatabaseIsOpen = false;

    // ---- The file -------------------------------------------------------------------------
    // Creates a new file with the three empty tables; 1/0. Refuses an existing path and leaves
    // that file untouched. The new file is not opened.
    static int CreateDatabaseFile(const QString& path);
    static StoreResult createDatabaseFile(const QString& path);  // same, with the reason

    // Opens CurrentDatabasePath and sets DatabaseIsOpen. A file that is not ours (not SQLite,
    // damaged, another program's database, a newer schema) is refused without being changed;
    // on failure the previous handle stays as it was. SQLite has no engine password: the
    // argument is accepted and ignored.
    void OpenCurrentDatabase(const QString& enginePassword = {});
    QString lastOpenError() const { return openError_; }  // why the last open failed

    // Closes the handle when DatabaseIsOpen; otherwise does nothing (a handle kept after a
    // refused password is released by the next open or by the destructor).
    void CloseCurrentDatabase();

    SQLite::Database* CurrentDatabase();  // may be null
    sqlite3* handle();                    // the same connection for plain SQLite calls; may be null

    // ---- Groups and documents ---------------------------------------------------------------
    QString GetDocumentText(qint32 documentID);  // "" for no row, NULL or any error
    int AddDocument(qint32 groupID, const DocumentValues& values);  // 0 if the group is missing
    // Stores title, priority, icon, colour, body and the modification stamp (LastUpdate, or
    // AddDate when LastUpdate is empty: the editor's OK puts its stamp into both).
    // nAddDate and nGroupID stay. 0 when the document does not exist.
    int UpdateDocument(qint32 documentID, const DocumentValues& values);
    int MoveDocument(qint32 documentID, qint32 targetGroupID);  // 0 if either is missing
    int DeleteDocument(qint32 documentID);                      // 1 also when there was no row
    int RenameGroup(const QString& newName, qint32 groupID);    // 1 also when there was no row
    int AddGroup(const QString& name);
    int DeleteGroup(qint32 groupID);  // documents and group in one transaction

    qint32 lastInsertedID() const { return lastInsertedID_; }  // after AddGroup/AddDocument
    QString lastError() const { return lastError_; }           // engine text of the last failure

    // ---- Reads (store order: increasing ID) -------------------------------------------------
    QList<GroupRecord> loadGroupRecords(bool* ok = nullptr);
    // The list columns of one group's documents, or of all documents for groupID -1.
    QList<NoteRecord> loadNoteRecords(qint32 groupID, bool* ok = nullptr);
    // Documents of any group whose title contains `text`, ignoring letter case (accented
    // letters included). Every character of `text` is searched as itself.
    QList<NoteRecord> searchNoteRecords(const QString& text, bool* ok = nullptr);
    std::optional<NoteRecord> loadNoteRecord(qint32 documentID);  // nullopt: no row or error

    // ---- Access password ----------------------------------------------------------------------
    // vPassword of the admin row, "" for none. ok (when given) is false when the table could
    // not be read: the caller must then treat the file as unusable, not as unprotected.
    QString GetPassword(bool* ok = nullptr);
    // Replaces the stored password ("" removes it) by its hashed form. On failure the stored
    // value stays as it was and the result says so.
    PasswordWrite SetPassword(const QString& password);
    static bool PasswordMatches(const QString& entered, const QString& stored);
    // "$" + 4 digits (thousands of PBKDF2-HMAC-SHA-256 iterations) + "$" + 22 characters of
    // salt + 22 characters of digest (base64url): always 50 characters.
    static QString PasswordHashForm(const QString& password);
    static bool isPasswordHashForm(const QString& stored);

    // ---- File operations ----------------------------------------------------------------------
    // Writes a byte copy of the open file to `target` through a temporary file beside it and a
    // rename, so an existing target survives a failed backup. A backup onto the file itself
    // is refused.
    StoreResult backupDatabase(const QString& target);
    // Compacts the open file into "tmp.mdb" beside it, verifies the copy (integrity, same
    // groups and documents with the same IDs) and only then renames it over the original.
    // On any failure the original is untouched and reopened. The file is open afterwards.
    StoreResult repairDatabase();
    // Full integrity check of the open file plus the schema's rules.
    StoreResult checkDatabase();

private:
    friend struct DBaseTesting;
    struct Private;
    std::unique_ptr<Private> d;
    QString openError_;
    QString lastError_;
    qint32 lastInsertedID_ = 0;
};

}  // namespace folia
