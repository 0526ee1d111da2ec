#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "store/list_query.h"
#include "store/records.h"
#include "store/salvage.h"
#include "store/schema_upgrade.h"
#include "store/store_result.h"

namespace folia {

// Marks a file as ours (SQLite application_id) and numbers its schema (user_version).
inline constexpr qint32 kApplicationId = 0x466F6C69;  // "Foli"
inline constexpr int kSchemaVersion = 2;

// The document store: one database file, its groups, documents and access password.
//
// Every operation answers with a StoreResult: the value, or the reason it failed (in Spanish,
// ready to show). Nothing is reported any other way and nothing is shown; failures are also
// logged under "folia.store". Record operations need isOpen(); a file whose access password
// was refused stays attached but locked, and then only password() works on it.
class DocumentStore {
public:
    // documents() and visitDocuments() of every group.
    static constexpr qint32 kAllGroups = -1;

    DocumentStore();
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // ---- The file ---------------------------------------------------------------------------
    // Creates a new file with the three empty tables. Refuses an existing path and leaves that
    // file untouched; a failure leaves nothing behind. The new file is not opened.
    static StoreResult<> createFile(const QString& path);

    // How the open file will be read. A window reads the same lists again and again: the
    // store keeps pages mapped and cached. A one-shot reader (foliactl) passes over the rows
    // once: caching them would only cost memory and time.
    enum class ReadPattern { Repeated, SinglePass };

    // Opens `path`, which becomes path() whatever the outcome. A file that is not ours (not
    // SQLite, damaged, another program's database, a newer schema) is refused without being
    // changed; on failure the previous handle stays as it was, unusable. A file of an older
    // schema is brought up to date first, in one transaction, reporting its progress (adding
    // the full-text index reads every document). `readOnly` opens it only to look: every
    // write is refused and the file stays as it is, also when its schema is older.
    StoreResult<> open(const QString& path, ReadPattern pattern = ReadPattern::Repeated,
                       const UpgradeProgress& progress = {}, bool readOnly = false);
    // Whether `path` is a file of ours of an older schema, which open() would bring up to
    // date first. A file that is not ours, or not readable, is a failure.
    static StoreResult<bool> needsUpgrade(const QString& path);
    // Brings a file of an older schema up to date on a connection of its own, for a worker
    // thread, as open() would: one transaction, `progress` reported as it goes. `canceled` is
    // asked often; once it says yes the transaction is rolled back and the file is left
    // exactly as it was (StoreErrorKind::Canceled). A file already up to date is left alone.
    static StoreResult<> upgradeFile(const QString& path, const UpgradeProgress& progress,
                                     const std::function<bool()>& canceled);
    // Keeps the file attached but unusable: its access password was not given. Only
    // password() reads it until the next open().
    void lock();
    // Closes the file when it is open; otherwise does nothing (a locked handle is released by
    // the next open() or by the destructor).
    void close();

    bool isOpen() const;
    bool isReadOnly() const;  // opened only to look
    QString path() const;  // the file in use, or the one last asked for

    // ---- Groups -----------------------------------------------------------------------------
    StoreResult<QList<GroupRecord>> groups();  // in store order (increasing ID)
    // A new group; its ID. Refuses a name the rules refuse or one another group has.
    StoreResult<qint32> addGroup(const QString& name);
    // Succeeds also when the group no longer exists (nothing changes then).
    StoreResult<> renameGroup(qint32 groupId, const QString& newName);
    // The group goes and its documents go to the trash, all or nothing.
    StoreResult<> deleteGroup(qint32 groupId);

    // ---- Documents --------------------------------------------------------------------------
    // The list columns of one group's documents (or of all for kAllGroups), in store order.
    StoreResult<QList<NoteRecord>> documents(qint32 groupId);
    // Documents of any group whose title contains `titlePart`, ignoring letter case (accented
    // letters included). Every character of `titlePart` is searched as itself.
    StoreResult<QList<NoteRecord>> searchDocuments(const QString& titlePart);
    // Documents of any group holding every word typed in their title or body (see
    // full_text.h: letter case and accents ignored, words found by their start, phrases in
    // double quotes), best matches first. Text without any word finds nothing. The first
    // `limit` of them (-1: all): a page of the best rows costs a ranking of the index alone.
    // `canceled`, when given, is asked between rows; once it says yes the search stops with
    // StoreErrorKind::Canceled.
    StoreResult<QList<NoteRecord>> searchContent(const QString& typed, qsizetype limit = -1,
                                                 const std::function<bool()>& canceled = {});
    StoreResult<NoteRecord> document(qint32 documentId);
    // The body (RTF); the empty text for a document stored without one. A document that does
    // not exist, or a read that fails, is a failure, never an empty body.
    StoreResult<QString> documentBody(qint32 documentId);

    // The same rows as documents() and searchDocuments(), handed to `visit` one at a time as
    // they are read, without keeping them: for outputs of any length in constant memory.
    // `visit` returns false to stop early.
    using NoteVisitor = std::function<bool(const NoteRowView&)>;
    StoreResult<> visitDocuments(qint32 groupId, const NoteVisitor& visit);
    StoreResult<> visitSearchResults(const QString& titlePart, const NoteVisitor& visit);
    // The rows of searchContent, handed out as they are ranked, each with the plain text of its
    // body as the index keeps it and the place of the first hit in it, counted in words (see
    // fulltext::excerptAtWord; -1 when every hit is in the title).
    using ContentVisitor =
        std::function<bool(const NoteRowView&, QUtf8StringView bodyText, int firstBodyWord)>;
    StoreResult<> visitContentResults(const QString& typed, const ContentVisitor& visit);

    // ---- Paged lists ------------------------------------------------------------------------
    // What a window shows of a list of any length: its length, a page at a time, and where a
    // row stands. None of them reads the whole list.
    StoreResult<qint64> countDocuments(const DocumentListQuery& query);
    StoreResult<QList<NoteRecord>> documentPage(const DocumentListQuery& query,
                                                const DocumentPageRequest& page);
    // How many rows of the list come before `row` (its 0-based position when it is in it).
    StoreResult<qint64> documentPosition(const DocumentListQuery& query, const NoteRecord& row);
    // The text a row is sorted by in `query`'s order (the anchor of a page request).
    static QString sortKey(const DocumentListQuery& query, const NoteRecord& row);

    // A new document in an existing group; its ID.
    StoreResult<qint32> addDocument(qint32 groupId, const DocumentValues& values);
    // Stores title, priority, icon, colour, body and the change stamp (`updated`, or `created`
    // when `updated` is empty: the editor's OK puts its stamp into both). The creation stamp
    // and the group stay.
    StoreResult<> updateDocument(qint32 documentId, const DocumentValues& values);
    StoreResult<> moveDocument(qint32 documentId, qint32 targetGroupId);
    // Puts the document in the trash. Succeeds also when the document no longer exists or is
    // in the trash already.
    StoreResult<> deleteDocument(qint32 documentId);

    // ---- The trash ("Papelera") -------------------------------------------------------------
    // Deleted documents stay in the file until the trash is emptied; lists, searches and
    // counts of live documents leave them out.
    StoreResult<QList<TrashRecord>> trash();
    // Gives a document in the trash back to the group it came from, which is made again (with
    // its ID when free) if it was deleted too; a document whose group is unknown goes to the
    // group kRecoveredGroupName. The group the document is in now.
    StoreResult<qint32> restoreFromTrash(qint32 documentId);
    // Erases the documents in the trash for good; how many.
    StoreResult<qint64> emptyTrash();
    // Erases one document of the trash for good; a document outside the trash stays (false).
    StoreResult<bool> eraseFromTrash(qint32 documentId);
    static const QString kRecoveredGroupName;

    // ---- Access password --------------------------------------------------------------------
    // vPassword of the admin row, "" for none. Works on a locked file too. A failure means the
    // file is unusable, not unprotected.
    StoreResult<QString> password();
    // Replaces the stored password ("" removes it) by its hashed form; the value now stored.
    // On failure the stored value stays as it was.
    StoreResult<QString> setPassword(const QString& password);

    // ---- File operations --------------------------------------------------------------------
    // Writes a byte copy of the open file to `target` through a temporary file beside it and a
    // rename, so that an existing target survives a failed backup. A backup onto the file
    // itself is refused.
    StoreResult<> backup(const QString& target);
    // Builds the open file again into "tmp.mdb" beside it: every row of its groups,
    // documents, trash and password that can be read (see salvage.h), the indexes made anew
    // from them. The copy is verified (integrity, the rows as read) and only then renamed over
    // the original; a damaged original is first kept in `copiesFolder` (the file's automatic
    // copies; beside the file when empty) under a name that is not offered as a copy. On any
    // failure the original is untouched and reopened. The file is open afterwards. What was
    // kept and what could not be read.
    StoreResult<RepairReport> repair(const QString& copiesFolder);
    StoreResult<> repair();  // the same, keeping a damaged original beside the file
    // The same for a file that is not open, also one the opener refuses as damaged (cut
    // short, say). Its access password is not asked: the caller checks it first (see
    // salvage::storedPassword).
    static StoreResult<RepairReport> repairFile(const QString& path,
                                                const QString& copiesFolder);
    // Puts documents that a repair could not read back into the open file, each with its ID,
    // from the automatic copy named in it: into its group when that still exists, else a group
    // of the same name, else the group kRecoveredGroupName; one that was in the trash in the
    // copy goes to the trash. A document whose ID is taken already is left alone. All or
    // nothing; the IDs brought back.
    StoreResult<QList<qint32>> bringBack(const QList<RecoverableDocument>& documents);
    // Full integrity check of the open or locked file plus the schema's rules, and that the
    // full-text index holds exactly the documents' text.
    StoreResult<> check();

private:
    friend struct DocumentStoreTesting;
    struct Private;
    std::unique_ptr<Private> d_;
};

}  // namespace folia
