#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <vector>

#include "store/list_order.h"
#include "store/records.h"

namespace folia {

// The colour a document's nColor text spells (0x00BBGGRR); an empty or foreign text gives 0.
qint32 colorFromText(const QString& text);

// The colour of the priority column: red, orange, green, grey or black by the priority's text.
QColor priorityColor(const QString& priority);

// The rows of the document list, one per document, in the order they are shown. Bodies are
// not kept: the preview reads a body when its row is selected. The report layout and the icon
// layout both show this model.
class DocumentModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, TagRole, KeyRole };
    static constexpr int kColumns = 4;

    struct Row {
        qint32 id = 0;
        qint16 icon = 0;   // the tag: nIcon, 1-based index into the document icons
        qint32 color = 0;  // 0x00BBGGRR of the title and the two stamps
        QRgb priorityColor = 0;
        QString title, added, updated, priority;
    };

    explicit DocumentModel(QObject* parent = nullptr);

    // Replaces every row with `records`, in their order.
    void setRecords(QList<NoteRecord> records);
    void clear();
    const Row& row(int index) const { return rows_[size_t(index)]; }
    // "k" followed by the document's ID.
    QString key(int index) const;
    // Column text of a row: 0 title, 1 created, 2 modified, 3 priority.
    const QString& text(int index, int column) const;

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

private:
    std::vector<Row> rows_;
    QList<QIcon> icons_;
};

}  // namespace folia
