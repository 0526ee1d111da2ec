#include "organizer/document_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

#include "organizer/document_model.h"
#include "settings/twips.h"

namespace folia {

int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

bool isMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (key.key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

QPixmap sortArrowImage(int image) {
    QImage img(7, 4, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb grey = qRgb(128, 128, 128);
    for (int line = 0; line < 4; ++line) {
        // Rows of 7, 5, 3 and 1 pixels, centred; the upward arrow is the same turned over.
        const int y = image == 0 ? line : 3 - line;
        for (int x = line; x < 7 - line; ++x) img.setPixel(x, y, grey);
    }
    return QPixmap::fromImage(img);
}

SortHeader::SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void SortHeader::setIndicator(int column, int order, bool show) {
    if (column < 0) return;
    if (size_t(column) >= indicators_.size()) indicators_.resize(size_t(column) + 1);
    indicators_[size_t(column)] = {show, order == 1 ? 1 : 0};
    viewport()->update();
}

bool SortHeader::indicatorShown(int column) const {
    return column >= 0 && size_t(column) < indicators_.size() && indicators_[size_t(column)].show;
}

int SortHeader::indicatorOrder(int column) const {
    return column >= 0 && size_t(column) < indicators_.size() ? indicators_[size_t(column)].order
                                                              : 0;
}

void SortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!indicatorShown(logicalIndex) || !model()) return;
    const QString text = model()->headerData(logicalIndex, orientation()).toString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QPixmap arrow = sortArrowImage(indicatorOrder(logicalIndex));
    int x = rect.left() + margin + fontMetrics().horizontalAdvance(text) + margin;
    x = std::min(x, rect.right() - margin - arrow.width());
    if (x < rect.left() + margin) return;
    painter->drawPixmap(x, rect.top() + (rect.height() - arrow.height()) / 2, arrow);
}

namespace {

// Both layouts report the pointer and the keys the same way.
template <class View>
class ListPart : public View {
public:
    explicit ListPart(DocumentList* owner) : View(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        const int button = buttonNumber(e->button());
        owner_->reportPress(button);
        View::mousePressEvent(e);
        const QModelIndex index = this->indexAt(e->position().toPoint());
        if (index.isValid()) {
            // Either button selects the row under the pointer.
            if (owner_->selectedRow() != index.row())
                this->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            owner_->reportItemClick(index.row());
        }
        owner_->reportPressDone(button, e->globalPosition().toPoint());
    }
    // A drag or a key that moves the selection selects that row; the row last reported is
    // always the selected one.
    void mouseMoveEvent(QMouseEvent* e) override {
        const int before = owner_->selectedRow();
        View::mouseMoveEvent(e);
        const int after = owner_->selectedRow();
        if (after != before && after >= 0) owner_->reportItemClick(after);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        View::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton) owner_->reportDoubleClick();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (isMenuKey(*e)) {
            e->accept();
            owner_->reportMenuKey();
            return;
        }
        if (owner_->reportKey(e->key())) {
            e->accept();
            return;
        }
        const int before = owner_->selectedRow();
        View::keyPressEvent(e);
        const int after = owner_->selectedRow();
        if (after != before && after >= 0) owner_->reportItemClick(after);
    }

private:
    DocumentList* owner_;
};

// Every title in the icon layout gets the same cell: the grid's width, and room for the
// icon and two lines. Left to itself the view sizes every cell like the last row's, so a
// title would be cut or whole depending on which title happens to come last.
class IconCellDelegate : public QStyledItemDelegate {
public:
    explicit IconCellDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int margin =
            view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        return {view_->gridSize().width() - 2 * margin,
                view_->iconSize().height() + 2 * margin + 2 * option.fontMetrics.lineSpacing()};
    }

private:
    QListView* view_;
};

template <class View>
void setUpView(View* v, DocumentModel* model) {
    v->setModel(model);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setContextMenuPolicy(Qt::PreventContextMenu);
    v->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    v->setDragEnabled(false);
}

// Screen readers and test tools see the list's shown layout only: the hidden one would be a
// second view named "Documentos", with the same rows.
class DocumentListAccessible : public QAccessibleWidget {
public:
    explicit DocumentListAccessible(DocumentList* list) : QAccessibleWidget(list) {}

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(shownView()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == shownView() ? 0 : -1;
    }

private:
    QWidget* shownView() const { return static_cast<DocumentList*>(widget())->activeView(); }
};

QAccessibleInterface* documentListAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(DocumentList::staticMetaObject.className())) return nullptr;
    auto* list = qobject_cast<DocumentList*>(object);
    // Qt's accessibility cache owns the interface.
    return list ? new DocumentListAccessible(list) : nullptr;
}

}  // namespace

DocumentList::DocumentList(QWidget* parent) : QWidget(parent), model_(new DocumentModel(this)) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(documentListAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("LstV"));
    setAccessibleName(QStringLiteral("Documentos"));

    auto* report = new ListPart<QTreeView>(this);
    report_ = report;
    report_->setObjectName(QStringLiteral("LstVReport"));
    header_ = new SortHeader(report_);
    report_->setHeader(header_);
    setUpView(report_, model_);
    report_->setRootIsDecorated(false);
    report_->setItemsExpandable(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    // The list sorts on the organizer's column click, not by itself; the headers stay
    // clickable (turning the view's own sorting off would make them dead).
    report_->setSortingEnabled(false);
    header_->setSectionsClickable(true);
    report_->setIconSize(QSize(16, 16));
    report_->setAccessibleName(QStringLiteral("Documentos"));
    connect(header_, &QHeaderView::sectionClicked, this, &DocumentList::headerClicked);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            &DocumentList::restoreGroupColumns);
    connect(model_, &QAbstractItemModel::modelReset, this, &DocumentList::arrangeColumns);

    auto* icons = new ListPart<QListView>(this);
    icons_ = icons;
    icons_->setObjectName(QStringLiteral("LstVIcons"));
    setUpView(icons_, model_);
    icons_->setSelectionModel(report_->selectionModel());
    icons_->setViewMode(QListView::IconMode);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    icons_->setWordWrap(true);
    icons_->setUniformItemSizes(true);
    icons_->setLayoutMode(QListView::Batched);
    icons_->setBatchSize(500);
    icons_->setIconSize(QSize(32, 32));
    icons_->setGridSize(QSize(twipsToPixels(1440), twipsToPixels(1000)));
    icons_->setItemDelegate(new IconCellDelegate(icons_));
    icons_->setAccessibleName(QStringLiteral("Documentos"));

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(report_);
    stack_->addWidget(icons_);
    setListLayout(ReportLayout);
    fitToFont();
}

// In the trash, where a document came from and when it went there matter most: those columns
// come right after the title, and the title is narrower, so that both show at the window's
// first size without scrolling sideways. The dates and the priority follow. Before the rows
// change the group's columns come back, so that the header never loses a moved section.
void DocumentList::arrangeColumns() {
    if (!model_->showsOrigins() || trashColumns_) return;
    trashColumns_ = true;
    for (int c = 0; c < DocumentModel::kColumns; ++c) groupWidths_[c] = header_->sectionSize(c);
    header_->moveSection(header_->visualIndex(DocumentModel::kOriginColumn), 1);
    header_->moveSection(header_->visualIndex(DocumentModel::kDeletedColumn), 2);
    header_->resizeSection(0, twipsToPixels(2400));
    header_->resizeSection(DocumentModel::kOriginColumn, twipsToPixels(1650));
    header_->resizeSection(DocumentModel::kDeletedColumn, dateWidth_);
}

void DocumentList::restoreGroupColumns() {
    if (!trashColumns_) return;
    trashColumns_ = false;
    for (int c = 0; c < header_->count(); ++c) header_->moveSection(header_->visualIndex(c), c);
    for (int c = 0; c < DocumentModel::kColumns; ++c) header_->resizeSection(c, groupWidths_[c]);
}

void DocumentList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitToFont();
}

// The sizes were chosen for Arial 8; the list's font may be larger or wider. A date column
// then widens to hold a whole stamp, the priority column its longest label, and an icon
// cell grows to hold the icon and two lines of title.
void DocumentList::fitToFont() {
    const QFontMetrics metrics(report_->font());
    const int textMargin =
        2 * (report_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, report_) + 1);
    const int widths[DocumentModel::kColumns] = {3500, 1440, 1440, 1440};
    const QString widest[DocumentModel::kColumns] = {{},
                                                     QStringLiteral("16/12/2026 10:00"),
                                                     QStringLiteral("16/12/2026 10:00"),
                                                     QStringLiteral("Debajo de lo Normal")};
    dateWidth_ = metrics.horizontalAdvance(widest[1]) + textMargin + 1;
    for (int c = 0; c < DocumentModel::kColumns; ++c) {
        const int needed =
            widest[c].isEmpty() ? 0 : metrics.horizontalAdvance(widest[c]) + textMargin + 1;
        const int width = std::max(twipsToPixels(widths[c]), needed);
        // In the trash the group's widths are kept for later; the trash's stay.
        if (trashColumns_)
            groupWidths_[c] = width;
        else
            header_->resizeSection(c, width);
    }
    if (trashColumns_) header_->resizeSection(DocumentModel::kDeletedColumn, dateWidth_);

    const QFontMetrics iconMetrics(icons_->font());
    const int margin =
        icons_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, icons_) + 1;
    const int cellHeight =
        icons_->iconSize().height() + 2 * margin + 2 * iconMetrics.lineSpacing() + 2;
    icons_->setGridSize(QSize(twipsToPixels(1440), std::max(twipsToPixels(1000), cellHeight)));
}

QAbstractItemView* DocumentList::activeView() const {
    return layout_ == IconLayout ? static_cast<QAbstractItemView*>(icons_) : report_;
}

void DocumentList::setListLayout(int value) {
    layout_ = value == IconLayout ? IconLayout : ReportLayout;
    const bool hadFocus = activeView() && (report_->hasFocus() || icons_->hasFocus());
    stack_->setCurrentWidget(activeView());
    setFocusProxy(activeView());
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
    if (hadFocus) activeView()->setFocus();
    const int row = selectedRow();
    if (row >= 0) activeView()->scrollTo(model_->index(row, 0));
}

int DocumentList::count() const {
    return model_->rowCount();
}

int DocumentList::selectedRow() const {
    const QModelIndexList rows = report_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void DocumentList::selectRow(int row) {
    if (row < 0 || row >= count()) return;
    const QModelIndex index = model_->index(row, 0);
    report_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    activeView()->scrollTo(index);
}

void DocumentList::reportPress(int button) {
    emit pressed(button);
}
void DocumentList::reportItemClick(int row) {
    emit rowClicked(row);
}
void DocumentList::reportPressDone(int button, QPoint globalPos) {
    if (button == 2) emit contextRequested(globalPos);
}
void DocumentList::reportDoubleClick() {
    emit doubleClicked();
}

void DocumentList::reportMenuKey() {
    QAbstractItemView* view = activeView();
    const int row = selectedRow();
    QPoint at(0, 0);
    if (row >= 0) {
        const QRect shown = view->visualRect(model_->index(row, 0));
        if (shown.intersects(view->viewport()->rect())) at = shown.bottomLeft();
    }
    emit menuKeyPressed(view->viewport()->mapToGlobal(at));
}

bool DocumentList::reportKey(int key) {
    if (key != Qt::Key_Delete && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_F2)
        return false;
    emit keyPressed(key);
    return true;
}

}  // namespace folia
