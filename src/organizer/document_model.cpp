#include "organizer/document_model.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "settings/app_settings.h"
#include "settings/bgr_color.h"

namespace folia {

namespace {
const QStringList kHeaders{QStringLiteral("Titulo"), QStringLiteral("Creado en:"),
                           QStringLiteral("Modificado en:"), QStringLiteral("Prioridad")};

}  // namespace

qint32 colorFromText(const QString& text) {
    // Stored colours are plain decimal numbers; anything else reads as the settings do.
    if (!text.isEmpty() && text.size() <= 10) {
        quint64 v = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            v = v * 10 + (c.unicode() - u'0');
        }
        if (digits) return v <= 0xFFFFFFFFu ? qint32(quint32(v)) : 0;
    }
    const double n = std::nearbyint(leadingNumber(text));
    if (!std::isfinite(n) || n < -2147483648.0 || n > 4294967295.0) return 0;
    return qint32(quint32(qint64(n)));
}

QColor priorityColor(const QString& priority) {
    auto is = [&](QLatin1StringView a, QLatin1StringView b = {}) {
        return priority.compare(a, Qt::CaseInsensitive) == 0 ||
               (!b.isEmpty() && priority.compare(b, Qt::CaseInsensitive) == 0);
    };
    if (is(QLatin1StringView("high"), QLatin1StringView("Alta"))) return QColor(255, 0, 0);
    if (is(QLatin1StringView("above normal"), QLatin1StringView("Sobre lo Normal")))
        return QColor(255, 128, 0);
    if (is(QLatin1StringView("normal"))) return QColor(0, 128, 0);
    if (is(QLatin1StringView("below normal"), QLatin1StringView("Debajo de lo Normal")))
        return QColor(128, 128, 128);
    return QColor(0, 0, 0);
}

DocumentModel::DocumentModel(QObject* parent) : QAbstractTableModel(parent) {}

void DocumentModel::setRecords(QList<NoteRecord> records) {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    rows_.reserve(size_t(records.size()));
    for (NoteRecord& r : records) {
        Row row;
        row.id = r.id;
        row.icon = r.icon;
        row.color = colorFromText(r.color);
        row.priorityColor = priorityColor(r.priority).rgb();
        row.title = std::move(r.title);
        row.added = std::move(r.created);
        row.updated = std::move(r.updated);
        row.priority = std::move(r.priority);
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

void DocumentModel::clear() {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    endResetModel();
}

QString DocumentModel::key(int index) const {
    return QStringLiteral("k") + QString::number(row(index).id);
}

const QString& DocumentModel::text(int index, int column) const {
    const Row& r = row(index);
    switch (column) {
        case 1:
            return r.added;
        case 2:
            return r.updated;
        case 3:
            return r.priority;
        default:
            return r.title;
    }
}

void DocumentModel::setIcons(const QList<QIcon>& icons) {
    icons_ = icons;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int DocumentModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int DocumentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::ForegroundRole:
            return index.column() == 3 ? QColor(r.priorityColor) : colorFromBgr(r.color);
        case Qt::DecorationRole:
            if (index.column() == 0 && r.icon >= 1 && r.icon <= icons_.size())
                return icons_[r.icon - 1];
            return {};
        case IdRole:
            return r.id;
        case TagRole:
            return int(r.icon);
        case KeyRole:
            return key(index.row());
        default:
            return {};
    }
}

QVariant DocumentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return kHeaders[section];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags DocumentModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DocumentModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns || rows_.size() < 2) return;
    const int n = int(rows_.size());
    std::vector<QString> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = sortText(text(i, column));
    std::vector<int> order_(static_cast<size_t>(n));
    std::iota(order_.begin(), order_.end(), 0);
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(static_cast<size_t>(n));
    std::vector<Row> sorted;
    sorted.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        newRowOf[size_t(order_[size_t(i)])] = i;
        sorted.push_back(std::move(rows_[size_t(order_[size_t(i)])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after << index(newRowOf[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace folia
