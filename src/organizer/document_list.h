#pragma once

#include <QHeaderView>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <vector>

class QAbstractItemView;
class QKeyEvent;
class QListView;
class QStackedLayout;
class QTreeView;

namespace folia {

class DocumentModel;

// The two 7 x 4 grey triangles of the column headers: 0 points down, 1 points up.
QPixmap sortArrowImage(int image);

// Column headers that show the sort arrow to the right of a column's text.
class SortHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit SortHeader(QWidget* parent = nullptr);
    // `order` picks the arrow (0 down, 1 up); without `show` the column shows its text alone.
    void setIndicator(int column, int order, bool show);
    bool indicatorShown(int column) const;
    int indicatorOrder(int column) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    struct Indicator {
        bool show = false;
        int order = 0;
    };
    std::vector<Indicator> indicators_;
};

// The document list: one model shown in a report layout (columns) or an icon layout. It
// reports the pointer and keys to the organizer, which runs the commands; nothing is edited
// in place.
class DocumentList : public QWidget {
    Q_OBJECT

public:
    enum Layout { IconLayout = 0, ReportLayout = 3 };

    explicit DocumentList(QWidget* parent = nullptr);

    DocumentModel* model() const { return model_; }
    QTreeView* reportView() const { return report_; }
    QListView* iconView() const { return icons_; }
    QAbstractItemView* activeView() const;
    SortHeader* header() const { return header_; }

    // 0 shows the icons, any other value the report.
    void setListLayout(int value);
    int listLayout() const { return layout_; }

    int count() const;
    // The selected row (0-based), or -1.
    int selectedRow() const;
    // Selects a row and scrolls to it, without reporting it as a click.
    void selectRow(int row);

    // Called by the two views.
    void reportPress(int button);
    void reportItemClick(int row);
    void reportPressDone(int button, QPoint globalPos);
    void reportDoubleClick();
    bool reportKey(int key);
    void reportMenuKey();

signals:
    void pressed(int button);                 // 1 left, 2 right, 4 middle
    void rowClicked(int row);                 // a row clicked or reached with the keyboard
    void contextRequested(QPoint globalPos);  // a right press, after its row was selected
    void doubleClicked();
    void keyPressed(int key);        // Delete, Enter and F2; other keys move through the list
    // The menu key or Shift+F10: the list's menu, shown at `globalPos` (by the selected row).
    void menuKeyPressed(QPoint globalPos);
    void headerClicked(int column);  // 0-based

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToFont();
    // The trash's list has two more columns; the columns of a group come back as they were.
    void arrangeColumns();
    void restoreGroupColumns();

    DocumentModel* model_;
    SortHeader* header_;
    QTreeView* report_;
    QListView* icons_;
    QStackedLayout* stack_;
    int layout_ = ReportLayout;
    // The list shows the trash's columns; the widths of the four columns before that.
    bool trashColumns_ = false;
    int groupWidths_[4] = {};
    // The width a date column needs in the list's font.
    int dateWidth_ = 0;
};

// The mouse button as a number: 1 left, 2 right, 4 middle.
int buttonNumber(Qt::MouseButton button);

// The keys that open a pop-up menu from the keyboard: the menu key and Shift+F10.
bool isMenuKey(const QKeyEvent& key);

}  // namespace folia
