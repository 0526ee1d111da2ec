// Drafts of unsaved edits: what an editor window holds and has not handed to the store yet,
// kept in files of their own so that a crash or a kill does not lose the typing.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "store/records.h"

namespace folia {

// Whose draft a file holds: the database file and the document (ID), or a new document (ID 0)
// with the group it is added to.
struct DraftKey {
    QString databasePath;
    qint32 documentId = 0;
    qint32 groupId = 0;
    bool isNewDocument() const { return documentId == 0; }
};

// One draft as read back: whose it is, when it was written, the editor's values (the body as
// RTF) and the file that holds it.
struct Draft {
    DraftKey key;
    QDateTime saved;
    DocumentValues values;  // the stamps are not kept
    QString file;
};

// The folder of draft files, one file per editor window.
class DraftFolder {
public:
    explicit DraftFolder(QString folder);
    // "borradores" in the per-user data folder of the program.
    static QString defaultFolder();
    QString folder() const { return folder_; }

    // The file that holds the draft of `key`; the same key always gives the same file.
    QString fileFor(const DraftKey& key) const;
    // Writes the draft under a temporary name and puts it in place only once complete, so an
    // earlier draft is never half overwritten. False when the folder or file cannot be written
    // (the reason is logged).
    bool write(const DraftKey& key, const DocumentValues& values, const QDateTime& saved) const;
    // Removes the draft file; true also when there was none.
    bool remove(const QString& file) const;

    // The drafts of one database file, oldest first. Files that cannot be read as a draft are
    // renamed aside (so they are reported once) and their names listed in `damaged`.
    struct Found {
        QList<Draft> drafts;
        QStringList damaged;
    };
    Found draftsOf(const QString& databasePath) const;

private:
    QString prefixFor(const QString& databasePath) const;
    QString folder_;
};

}  // namespace folia
