#pragma once

#include <QString>
#include <QUtf8StringView>
#include <QtGlobal>

namespace folia {

// One row of the Groups table (ID, vGroupName).
struct GroupRecord {
    qint32 id = 0;
    QString name;
};

// One row of Notes as the document list shows it (ID, nNoteTitle, nAddDate, nLastUpdate,
// nPriority, nIcon, nColor, nGroupID). The body is not part of it: bodies are read one at a
// time with DocumentStore::documentBody when a row is selected.
struct NoteRecord {
    qint32 id = 0;
    QString title, created, updated, priority;
    qint16 icon = 1;
    qint32 groupId = 0;
    QString color;  // as stored: the decimal text of a 0x00BBGGRR colour
};

// The same columns as NoteRecord, as the file holds them (UTF-8), for reads that pass rows on
// without keeping them. The views are valid only while the visitor runs.
struct NoteRowView {
    qint32 id = 0;
    QUtf8StringView title, created, updated, priority;
    qint16 icon = 0;
    QUtf8StringView color;
    qint32 groupId = 0;
};

// A document in the trash: its list columns, the group it came from (ID and name then; 0 and
// the empty text when unknown) and when it was deleted.
struct TrashRecord {
    NoteRecord note;
    qint32 groupId = 0;
    QString groupName;
    QString deleted;
};

// What addDocument and updateDocument store: a document's values without its IDs. Text
// fields are stored as text (a null QString is the empty text, which the rules refuse for a
// title just as for "").
struct DocumentValues {
    QString title;
    QString created;  // creation stamp (nAddDate)
    QString updated;  // stamp of the last change (nLastUpdate)
    QString priority;
    qint16 icon = 1;
    qint32 color = 0;  // 0x00BBGGRR, stored as decimal text
    QString body;      // RTF
};

}  // namespace folia

// Lists of records grow by moving bytes, not element by element.
Q_DECLARE_TYPEINFO(folia::GroupRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(folia::NoteRecord, Q_RELOCATABLE_TYPE);
