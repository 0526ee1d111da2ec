#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <map>
#include <vector>

#include "store/list_order.h"
#include "store/list_query.h"
#include "store/records.h"

namespace folia {

class DocumentStore;

// The colour a document's nColor text spells (0x00BBGGRR); an empty or foreign text gives 0.
qint32 colorFromText(const QString& text);

// The colour of the priority column: red, orange, green, grey or black by the priority's text.
QColor priorityColor(const QString& priority);

// The rows of the document list, one per document, in the order they are shown. A list of
// the store is read on demand: the model knows its length from one query and keeps the pages
// the views asked for lately (a bounded cache), each page read by keyset from a neighbour or
// from the nearer end. A list handed in whole (setRecords) is kept in memory. Bodies are not
// kept: the preview reads a body when its row is selected. The report layout and the icon
// layout both show this model.
class DocumentModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, TagRole, KeyRole };
    static constexpr int kColumns = 4;
    // The trash's own columns, after the four above.
    static constexpr int kOriginColumn = 4;
    static constexpr int kDeletedColumn = 5;
    // Rows read at a time, and the pages kept.
    static constexpr int kPageRows = 128;
    static constexpr int kCachedPages = 48;

    struct Row {
        qint32 id = 0;
        qint16 icon = 0;   // the tag: nIcon, 1-based index into the document icons
        qint32 color = 0;  // 0x00BBGGRR of the title and the two stamps
        QRgb priorityColor = 0;
        QString title, created, updated, priority;
        QString origin;   // in the trash: the group the document came from
        QString deleted;  // in the trash: when it was deleted (dd/MM/yyyy HH:mm)
    };

    explicit DocumentModel(QObject* parent = nullptr);

    // Shows `query` of `store`, read on demand; the store must outlive the list or be
    // replaced first. A length that cannot be read leaves the list empty: lastError() says why.
    void setQuery(DocumentStore* store, const DocumentListQuery& query);
    const DocumentListQuery& query() const { return query_; }
    // Why the last read of the store failed; empty when it did not.
    const QString& lastError() const { return lastError_; }

    // Replaces every row with `records`, in their order, kept in memory.
    void setRecords(QList<NoteRecord> records);
    // Adds `records` after the rows handed in whole (the rest of a list shown by its first
    // rows); the rows shown, and the selection, stay.
    void appendRecords(QList<NoteRecord> records);
    // The trash's list: a fifth column names the group each row came from and a sixth says
    // when it was deleted, until the next setRecords() or clear().
    void setOrigins(const QStringList& groupNames, const QStringList& deleted = {});
    bool showsOrigins() const { return showsOrigins_; }
    void clear();
    // A row (read when it is not at hand); a row the store no longer has is empty (ID 0).
    Row row(int index) const;
    // "k" followed by the document's ID.
    QString key(int index) const;
    // Column text of a row: 0 title, 1 created, 2 modified, 3 priority; in the trash 4 origin
    // and 5 deleted.
    QString text(int index, int column) const;

    // The document icons, numbered from 1 as the documents store them.
    void setIcons(const QList<QIcon>& icons);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the rows by the shown text of `column`; the selection follows its row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // How many pages are held now (never more than kCachedPages).
    int cachedPages() const { return int(pages_.size()); }

private:
    struct Page {
        std::vector<Row> rows;
        quint64 lastUse = 0;
    };
    static Row makeRow(NoteRecord r);
    static const QString& columnText(const Row& r, int column);
    const Row& cachedRow(int index) const;
    void readPage(qint64 page) const;
    void sortInMemory(int column, Qt::SortOrder order);

    // A list of the store.
    DocumentStore* store_ = nullptr;
    DocumentListQuery query_;
    qint64 count_ = 0;
    mutable std::map<qint64, Page> pages_;
    mutable quint64 useClock_ = 0;
    mutable QString lastError_;
    // A list handed in whole.
    std::vector<Row> rows_;
    QList<QIcon> icons_;
    bool showsOrigins_ = false;
};

}  // namespace folia
