#pragma once

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtGlobal>

class QLabel;
class QMainWindow;
class QPainter;
class QToolBar;
class QWidget;

namespace folia {

// Theme numbers. Every number other than 0 is drawn as "Windows 2000".
inline constexpr qint16 kThemeCoolBlue = 0;
inline constexpr qint16 kThemeWindows2000 = 1;

// The colours the themes use.
inline constexpr QRgb kCoolBlueBackground = 0xFFBFDBFF;  // window background in theme 0
inline constexpr QRgb kCoolBlueBorder = 0xFF7B9ECB;      // bar outline in theme 0
inline constexpr QRgb kWindows2000Border = 0xFFC1BDB6;   // bar outline in any other theme
inline constexpr QRgb kPlainTitleBar = 0xFF808080;       // a title bar's own background

// Paints one bar into `painter` over `rect`: the rectangle filled with `brush`,
// tiled from the rectangle's top-left corner, and outlined one pixel wide in
// `border`. With a non-null `grip`, the grip is drawn with its top-left
// corner 12 pixels in from the lower right corner; its magenta pixels are not
// drawn.
void paintBarInto(QPainter& painter, const QRect& rect, const QBrush& brush, const QColor& border,
                  const QImage& grip = {});

// The themes of the main window: background, the bars (three title bars and
// the status bar), the title-bar texts, the menus and the toolbars. The main
// window owns one and hands it its parts.
//
// Bars keep what was last painted on them: paintBar paints a bar with the
// current barBrush and border colour and the bar shows that until it is
// painted again or cleared; a cleared bar shows its own plain background.
class Theme : public QObject {
    Q_OBJECT

public:
    explicit Theme(QMainWindow* window);
    ~Theme() override;

    // The window's parts. Any may be null (a part that is not there is skipped).
    // Title bars get their plain #808080 background here.
    void setTitleBars(QWidget* groupTitle, QWidget* listTitle, QWidget* previewTitle);
    void setTitleLabels(QLabel* groupPaneCaption, QLabel* groupCaption, QLabel* documentCaption);
    // The status bar repaints itself (with its grip) on every change of size,
    // showing and hiding. A QStatusBar loses its own size grip.
    void setStatusBar(QWidget* statusBar);
    void setToolbar(QToolBar* toolbar);

    // Start-up: menuBrush made from the menu picture, once, before setTheme.
    void createMenuBrush();

    // Switches the theme: background, bar brush, menus, toolbars, title-bar
    // texts, then repaints the status bar and asks for the layout
    // (layoutRequested), whose last step repaints the title bars.
    void setTheme(qint16 theme);

    qint16 current() const { return current_; }
    QBrush barBrush() const { return barBrush_; }
    QBrush menuBrush() const { return menuBrush_; }
    // The outline colour paintBar uses now.
    QColor borderColor() const;
    // The window background of the current theme.
    QColor windowBackground() const;

    // Paints one bar with barBrush and the current border colour.
    void paintBar(QWidget* bar);
    // Clears a bar to its own background.
    void clearBar(QWidget* bar);
    // The status bar's painting: paintBar and the theme's grip.
    void paintStatusBar();
    // The layout's last step: in theme 0 the three title bars are painted, in
    // order; with any other theme nothing happens.
    void repaintTitleBars();

    // The menu background of a top-level window: `bgrColour` is a 0x00BBGGRR
    // colour; 0 stands for menuBrush (so a black background cannot be asked
    // for). With `applyToSubmenus` every drop-down and pop-up menu of the
    // window takes it too, the menus made later included.
    void setMenuBackground(QWidget* window, qint32 bgrColour, bool applyToSubmenus);

    // The background of every toolbar of the program, the editor's included:
    // `texture` tiled from each toolbar's top-left corner. `toolbar` is the
    // toolbar that asked; all toolbars change.
    static void setToolbarTexture(QToolBar* toolbar, const QImage& texture);
    // The toolbar background in use (a null brush before the first call).
    static QBrush toolbarBrush();

    // Makes the program's style draw menus, toolbars and bars the themed way.
    // Safe to call more than once; Theme's constructor calls it.
    static void installStyle();

signals:
    // setTheme's last step: the window runs its layout (which ends by calling
    // repaintTitleBars).
    void layoutRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a bar shows: nothing of its own (cleared) or a painting.
    struct BarPaint {
        bool painted = false;
        QBrush brush;
        QColor border;
        QImage grip;
    };
    BarPaint& watchBar(QWidget* bar);
    void watchBackground(QWidget* w);

    QPointer<QMainWindow> window_;
    QList<QPointer<QWidget>> titleBars_;
    QList<QPointer<QLabel>> titleLabels_;
    QPointer<QWidget> statusBar_;
    QPointer<QToolBar> toolbar_;
    QList<QPointer<QWidget>> backgrounds_;
    QHash<QObject*, BarPaint> bars_;
    qint16 current_ = 0;
    QBrush barBrush_;
    QBrush menuBrush_;
};

}  // namespace folia
