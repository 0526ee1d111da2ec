/*
 * Backs the document list's views with rows that come either from a store, read page by page on
 * demand, or from records handed in whole. With a store, setQuery() counts the rows once.
 * cachedRow() then maps a row number to a page and a slot, and calls readPage() for any page not
 * held. readPage() anchors on a neighbouring page's edge row or skips from the nearer end, then
 * drops the least recently used pages beyond kCachedPages. Without a store, rows_ holds every row
 * and sortInMemory() reorders it; with one, sort() changes the query and asks the store where each
 * held row now stands.
 */
#include "organizer/document_model.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "organizer/logging.h"
#include "settings/app_settings.h"
#include "settings/bgr_color.h"
#include "store/document_store.h"

namespace folia {

namespace {
// Headers of the four base columns, indexed by section; headerData() picks the trash's two extra
// headers itself.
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
    // Other texts are rounded to the nearest integer and kept only between -2147483648 and
    // 4294967295; a negative one such as -5 wraps through quint32 and comes back as -5.
    const double n = std::nearbyint(leadingNumber(text));
    if (!std::isfinite(n) || n < -2147483648.0 || n > 4294967295.0) return 0;
    return qint32(quint32(qint64(n)));
}

QColor priorityColor(const QString& priority) {
    // Compares the priority text, ignoring case, with an English name or its Spanish counterpart,
    // so "ALTA" and "High" both give red; any text that matches none gives black.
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

DocumentModel::Row DocumentModel::makeRow(NoteRecord r) {
    Row row;
    row.id = r.id;
    row.icon = r.icon;
    row.color = colorFromText(r.color);
    row.priorityColor = priorityColor(r.priority).rgb();
    row.title = std::move(r.title);
    row.created = std::move(r.created);
    row.updated = std::move(r.updated);
    row.priority = std::move(r.priority);
    return row;
}

void DocumentModel::setQuery(DocumentStore* store, const DocumentListQuery& query) {
    // The reset drops the in-memory rows and every cached page, so no row of the previous list can
    // show under the new count.
    beginResetModel();
    showsOrigins_ = false;
    rows_.clear();
    rows_.shrink_to_fit();
    pages_.clear();
    store_ = store;
    query_ = query;
    count_ = 0;
    lastError_.clear();
    if (store_) {
        // One count query fixes the list's length; rows are read later, page by page, as the views
        // ask for them.
        const StoreResult<qint64> count = store_->countDocuments(query_);
        // A view counts its rows in int.
        count_ = std::clamp<qint64>(count.value(), 0, std::numeric_limits<int>::max());
        lastError_ = count.error();
    }
    endResetModel();
}

void DocumentModel::setOrigins(const QStringList& groupNames, const QStringList& deleted) {
    beginResetModel();
    showsOrigins_ = true;
    // Texts are paired with rows by position; where a list is shorter than the rows, value()
    // yields an empty string for the rest.
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].origin = groupNames.value(qsizetype(i));
        rows_[i].deleted = deleted.value(qsizetype(i));
    }
    endResetModel();
}

void DocumentModel::setRecords(QList<NoteRecord> records) {
    beginResetModel();
    showsOrigins_ = false;
    store_ = nullptr;
    pages_.clear();
    count_ = 0;
    lastError_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    rows_.reserve(size_t(records.size()));
    for (NoteRecord& r : records) rows_.push_back(makeRow(std::move(r)));
    endResetModel();
}

void DocumentModel::appendRecords(QList<NoteRecord> records) {
    // Only an in-memory list grows this way, and an empty batch emits nothing; with 10 rows held
    // and 5 records, rows 10 to 14 are announced as inserted.
    if (records.isEmpty() || store_) return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(records.size()) - 1);
    rows_.reserve(rows_.size() + size_t(records.size()));
    for (NoteRecord& r : records) rows_.push_back(makeRow(std::move(r)));
    endInsertRows();
}

void DocumentModel::clear() {
    beginResetModel();
    showsOrigins_ = false;
    store_ = nullptr;
    pages_.clear();
    count_ = 0;
    lastError_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    endResetModel();
}

// Reads page `page` of the store's list. Beside a page at hand it continues from that page's
// edge row; elsewhere (a jump) it counts from the nearer end of the list.
void DocumentModel::readPage(qint64 page) const {
    // With count_ 1000 and page 7, first is 896 and end is 1000, so 104 rows are wanted; with no
    // neighbour held, 896 exceeds 1000 - 1000, so the read skips 0 rows and goes backward from the
    // end.
    const qint64 first = page * kPageRows;
    const qint64 end = std::min<qint64>(count_, first + kPageRows);
    const int wanted = int(end - first);
    DocumentPageRequest request;
    request.limit = wanted;
    const auto below = pages_.find(page - 1);
    const auto above = pages_.find(page + 1);
    auto anchorOn = [&](const Row& r) {
        request.hasAnchor = true;
        request.anchorId = r.id;
        NoteRecord rec;
        rec.title = r.title;
        rec.created = r.created;
        rec.updated = r.updated;
        rec.priority = r.priority;
        request.anchorKey = DocumentStore::sortKey(query_, rec);
    };
    // A neighbour's edge row can anchor only if it has an ID: the empty rows left by a short or
    // failed read have ID 0.
    if (below != pages_.end() && !below->second.rows.empty() && below->second.rows.back().id) {
        anchorOn(below->second.rows.back());
    } else if (above != pages_.end() && !above->second.rows.empty() &&
               above->second.rows.front().id) {
        anchorOn(above->second.rows.front());
        request.backward = true;
    } else if (first <= count_ - end) {
        request.skip = first;
    } else {
        request.skip = count_ - end;
        request.backward = true;
    }
    StoreResult<QList<NoteRecord>> read = store_->documentPage(query_, request);
    if (!read) {
        // The rows stay empty until the list is read again (the next selection).
        lastError_ = read.error();
        qCWarning(lcOrganizer) << "rows" << first << "to" << end << "not read:" << lastError_;
    }
    QList<NoteRecord> records = std::move(read).value();
    // A backward read arrives nearest-first; reversing it puts it in display order.
    if (request.backward) std::reverse(records.begin(), records.end());
    Page& p = pages_[page];
    p.rows.clear();
    p.rows.reserve(size_t(wanted));
    // The file may have changed since the list was counted: missing rows stay empty until the
    // list is read again.
    const qsizetype have = std::min<qsizetype>(records.size(), wanted);
    // A short backward read is padded at the front, so the rows read keep their place at the
    // page's end, next to the anchor or the end of the list.
    if (request.backward && have < wanted) p.rows.resize(size_t(wanted - have));
    for (qsizetype i = 0; i < have; ++i)
        p.rows.push_back(makeRow(std::move(records[request.backward ? records.size() - have + i
                                                                    : i])));
    // Pads a short forward read at the back, so the page holds exactly `wanted` rows and
    // cachedRow() can index any slot in range.
    p.rows.resize(size_t(wanted));

    // The pages used longest ago go first.
    while (pages_.size() > size_t(kCachedPages)) {
        // The page just read is never a candidate; its lastUse is still 0 here and cachedRow()
        // sets it right after. The loop stops once that page is the only one left.
        auto oldest = pages_.end();
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (it->first != page && (oldest == pages_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == pages_.end()) break;
        pages_.erase(oldest);
    }
}

const DocumentModel::Row& DocumentModel::cachedRow(int index) const {
    // Rows out of range get this shared empty row (ID 0) instead of failing.
    static const Row empty;
    if (!store_) return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)] : empty;
    if (index < 0 || index >= count_) return empty;
    // Row 300, for instance, lies in page 2 at slot 44.
    const qint64 page = index / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        // readPage() creates the page even when the read fails, so the second find succeeds.
        readPage(page);
        it = pages_.find(page);
    }
    // Every access stamps the page, not only a read, so eviction drops the pages used least
    // recently.
    it->second.lastUse = ++useClock_;
    return it->second.rows[size_t(index % kPageRows)];
}

DocumentModel::Row DocumentModel::row(int index) const {
    return cachedRow(index);
}

QString DocumentModel::key(int index) const {
    return QStringLiteral("k") + QString::number(cachedRow(index).id);
}

// Any column other than 1 to 5 falls back to the title. The reference points into the row, which
// may sit in a cached page that a later read evicts, so callers copy it before reading another
// row.
const QString& DocumentModel::columnText(const Row& r, int column) {
    switch (column) {
        case 1:
            return r.created;
        case 2:
            return r.updated;
        case 3:
            return r.priority;
        case kOriginColumn:
            return r.origin;
        case kDeletedColumn:
            return r.deleted;
        default:
            return r.title;
    }
}

QString DocumentModel::text(int index, int column) const {
    return columnText(cachedRow(index), column);
}

void DocumentModel::setIcons(const QList<QIcon>& icons) {
    icons_ = icons;
    // Icons appear only in column 0, so only that column's decoration is reported as changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int DocumentModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return store_ ? int(count_) : int(rows_.size());
}

int DocumentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns + (showsOrigins_ ? 2 : 0);
}

QVariant DocumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Roles the model does not answer return before cachedRow(), so a view asking for them never
    // causes a page read.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ForegroundRole:
        case Qt::DecorationRole:
        case IdRole:
        case TagRole:
        case KeyRole:
            break;
        default:
            return {};
    }
    const Row& r = cachedRow(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return columnText(r, index.column());
        case Qt::ForegroundRole:
            // The priority column takes its own colour; every other column uses the document's
            // 0x00BBGGRR colour.
            return index.column() == 3 ? QColor(r.priorityColor) : colorFromBgr(r.color);
        case Qt::DecorationRole:
            // Tags are 1-based: tag 0, or tag 3 with only two icons set, shows no icon.
            if (index.column() == 0 && r.icon >= 1 && r.icon <= icons_.size())
                return icons_[r.icon - 1];
            return {};
        case IdRole:
            return r.id;
        case TagRole:
            return int(r.icon);
        case KeyRole:
            return QStringLiteral("k") + QString::number(r.id);
        default:
            return {};
    }
}

QVariant DocumentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections 4 and 5 pass this check only while the trash's columns are shown, because
    // columnCount() then counts six.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) {
        if (section < kColumns) return kHeaders[section];
        return section == kOriginColumn ? QStringLiteral("Grupo de origen")
                                        : QStringLiteral("Eliminado en:");
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags DocumentModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DocumentModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount() || rowCount() < 2) return;
    if (!store_) {
        sortInMemory(column, order);
        return;
    }
    // The store sorts; the rows held by position (the selection, the current row) are found
    // again where their document now stands.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Each held row's key fields are copied before the query changes, because later reads follow
    // the new order and may evict the pages these rows sit in.
    std::vector<NoteRecord> held;
    held.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) {
        const Row& r = cachedRow(i.row());
        NoteRecord rec;
        rec.id = r.id;
        rec.title = r.title;
        rec.created = r.created;
        rec.updated = r.updated;
        rec.priority = r.priority;
        held.push_back(std::move(rec));
    }
    query_.sortColumn = column;
    query_.descending = order == Qt::DescendingOrder;
    // Every cached page follows the old order; dropping them makes the next reads follow the new
    // one.
    pages_.clear();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const NoteRecord& rec = held[size_t(k)];
        const StoreResult<qint64> at =
            rec.id ? store_->documentPosition(query_, rec) : StoreResult<qint64>(qint64(-1));
        if (!at) lastError_ = at.error();
        after << (at && *at >= 0 && *at < count_ ? index(int(*at), before[k].column())
                                                 : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DocumentModel::sortInMemory(int column, Qt::SortOrder order) {
    const int n = int(rows_.size());
    std::vector<QString> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = sortText(columnText(rows_[size_t(i)], column));
    std::vector<int> order_(static_cast<size_t>(n));
    std::iota(order_.begin(), order_.end(), 0);
    // The stable sort keeps rows with equal keys in their prior order in both directions, because
    // descending swaps the comparator's arguments instead of reversing the result.
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newRowOf maps each old row to its new one: keys b, a, c sort ascending to order 1, 0, 2, so
    // old row 0 moves to row 1 and the persistent index on it follows.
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
