/*
 * Applies one of two visual themes to the main window through a proxy style installed
 * application-wide, together with event filters on chosen widgets. Theme tags widgets with dynamic
 * properties: the menu brush and a submenu flag on the window, and a bar flag on status and title
 * bars. ThemeStyle reads these while drawing menus, menu bars and status bars, and fills toolbars
 * from one process-wide brush, which ToolbarPainter also paints before each toolbar paints. Theme
 * paints the bars it watches from per-bar BarPaint records and fills the window and central widget
 * with the theme background. setTheme reaches only the bars, labels and toolbar already handed to
 * it by the setters, and menus show the picture only after createMenuBrush.
 */
#include "appearance/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include "appearance/pictures.h"
#include "settings/bgr_color.h"

namespace folia {

namespace {

// Dynamic properties through which the style learns how to draw a widget.
constexpr char kMenuBrushProperty[] = "foliaMenuBrush";    // on a top-level window
constexpr char kSubmenusProperty[] = "foliaMenuSubmenus";  // on a top-level window
// Set to true by watchBar; the style then draws no panel or item frames of its own for a status
// bar that carries it.
constexpr char kBarProperty[] = "foliaBar";                // on a themed bar

// The toolbar background belongs to all toolbars at once, like a class brush.
QBrush& sharedToolbarBrush() {
    // Stays NoBrush, which every user reads as "not themed", until setToolbarTexture gives it a
    // picture.
    static QBrush brush;
    return brush;
}

// A menu bar takes the brush from its top-level window. A menu walks up its parents to the first
// one that carries a brush, and gets that brush only if the same widget also allows submenus. Any
// other widget, or no brush found, gives NoBrush, which the style reads as "draw as usual".
QBrush menuBrushFor(const QWidget* w) {
    if (!w) return {};
    if (qobject_cast<const QMenuBar*>(w)) {
        const QVariant v = w->window()->property(kMenuBrushProperty);
        return v.isValid() ? v.value<QBrush>() : QBrush();
    }
    if (qobject_cast<const QMenu*>(w)) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QVariant v = p->property(kMenuBrushProperty);
            if (v.isValid())
                return p->property(kSubmenusProperty).toBool() ? v.value<QBrush>() : QBrush();
        }
    }
    return {};
}

bool isThemedBar(const QWidget* w) {
    return w && w->property(kBarProperty).toBool();
}

// Paints the toolbar background before a toolbar draws itself, so that the
// texture shows also under a toolbar with a style sheet of its own (which
// draws its border and padding but no background).
class ToolbarPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && sharedToolbarBrush().style() != Qt::NoBrush) {
            auto* bar = static_cast<QWidget*>(watched);
            QPainter painter(bar);
            painter.fillRect(bar->rect(), sharedToolbarBrush());
        }
        // Returning false lets the toolbar's own painting run afterwards, on top of this fill.
        return false;
    }
};

ToolbarPainter* toolbarPainter() {
    // Parented to the application object, so it lives until the application ends; this one filter
    // serves every toolbar.
    static ToolbarPainter* painter = new ToolbarPainter(QCoreApplication::instance());
    return painter;
}

// The application's style with the themed parts drawn our way: menu and menu
// bar backgrounds, toolbar backgrounds, and nothing of the style's own on a
// themed status bar. Everything else is the base style's.
class ThemeStyle : public QProxyStyle {
public:
    explicit ThemeStyle(QStyle* base) : QProxyStyle(base) {}

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void polish(QWidget* w) override {
        QProxyStyle::polish(w);
        // Every toolbar the style polishes gets the painter filter, and unpolish takes it away
        // again, so a change of style leaves no filter behind.
        if (qobject_cast<QToolBar*>(w)) w->installEventFilter(toolbarPainter());
    }

    void unpolish(QWidget* w) override {
        if (qobject_cast<QToolBar*>(w)) w->removeEventFilter(toolbarPainter());
        QProxyStyle::unpolish(w);
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        switch (pe) {
            case PE_PanelMenu: {
                const QBrush brush = menuBrushFor(w);
                // The base panel, frame included, is drawn first; the brush then covers only the
                // inside, so the frame stays visible. With a frame of 1, a 100 x 50 rect is filled
                // 98 x 48.
                QProxyStyle::drawPrimitive(pe, opt, p, w);
                if (brush.style() != Qt::NoBrush) {
                    const int frame = pixelMetric(PM_MenuPanelWidth, opt, w);
                    p->fillRect(opt->rect.adjusted(frame, frame, -frame, -frame), brush);
                }
                return;
            }
            case PE_PanelToolBar:
                if (qobject_cast<const QToolBar*>(w) &&
                    sharedToolbarBrush().style() != Qt::NoBrush) {
                    p->fillRect(opt->rect, sharedToolbarBrush());
                    return;
                }
                break;
            case PE_PanelStatusBar:
            case PE_FrameStatusBarItem:
                // Drawing nothing here keeps the texture that Theme's filter painted before the
                // bar's own paint event ran.
                if (isThemedBar(w)) return;
                break;
            default:
                break;
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        switch (ce) {
            case CE_ToolBar:
                // The texture is already there (ToolbarPainter); the style's own
                // lines and gradients are not drawn over it.
                if (sharedToolbarBrush().style() != Qt::NoBrush && qobject_cast<const QToolBar*>(w))
                    return;
                break;
            case CE_MenuEmptyArea:
            case CE_MenuBarEmptyArea: {
                const QBrush brush = menuBrushFor(w);
                if (brush.style() != Qt::NoBrush) {
                    p->fillRect(opt->rect, brush);
                    return;
                }
                break;
            }
            case CE_MenuItem: {
                // The item's own drawing (text, check box, highlight) stays the
                // style's; only the space behind it is the menu's brush.
                const QBrush brush = menuBrushFor(w);
                if (brush.style() != Qt::NoBrush) p->fillRect(opt->rect, brush);
                break;
            }
            case CE_MenuBarItem: {
                const QBrush brush = menuBrushFor(w);
                const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
                // Without a brush or a menu item option, the base style draws the item unchanged.
                if (brush.style() == Qt::NoBrush || !item) break;
                p->fillRect(opt->rect, brush);
                // The base style fills a bar item with the window brush: make that ours.
                QStyleOptionMenuItem copy(*item);
                copy.palette.setBrush(QPalette::Window, brush);
                QProxyStyle::drawControl(ce, &copy, p, w);
                return;
            }
            default:
                break;
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }
};

ThemeStyle* installedStyle() {
    // Null unless the current application style is a ThemeStyle; installStyle relies on this to
    // install at most once.
    return dynamic_cast<ThemeStyle*>(QApplication::style());
}

}  // namespace

void paintBarInto(QPainter& painter, const QRect& rect, const QBrush& brush, const QColor& border,
                  const QImage& grip) {
    // An empty or negative rect paints nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.save();
    // Tiles start at the bar's own top-left corner.
    painter.setBrushOrigin(rect.topLeft());
    painter.fillRect(rect, brush);
    const int l = rect.left(), t = rect.top(), w = rect.width(), h = rect.height();
    // The four one-pixel lines lie inside rect: a 200 x 20 rect at 0,0 gets rows 0 and 19 and
    // columns 0 and 199.
    painter.fillRect(QRect(l, t, w, 1), border);
    painter.fillRect(QRect(l, t + h - 1, w, 1), border);
    painter.fillRect(QRect(l, t, 1, h), border);
    painter.fillRect(QRect(l + w - 1, t, 1, h), border);
    // The grip's top-left corner is 12 pixels in from the bottom-right corner, so an 11 x 11 grip
    // ends one pixel short of the border.
    if (!grip.isNull()) painter.drawImage(QPoint(l + w - 12, t + h - 12), keyOutMagenta(grip));
    painter.restore();
}

Theme::Theme(QMainWindow* window) : QObject(window), window_(window) {
    // The style goes in before any widget is watched. Parenting to the window ties this object's
    // lifetime to it.
    installStyle();
    if (window) watchBackground(window);
}

Theme::~Theme() = default;

void Theme::installStyle() {
    // Does nothing unless a QApplication exists, and does nothing if a ThemeStyle is already
    // installed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installedStyle()) return;
    QStyle* current = QApplication::style();
    // The proxy wraps a new instance of the current style, created by name, and falls back to
    // Fusion when that name yields no style.
    QStyle* base = QStyleFactory::create(current ? current->name() : QString());
    if (!base) base = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new ThemeStyle(base));
}

void Theme::watchBackground(QWidget* w) {
    if (!w) return;
    // A widget is filtered at most once, however often it is offered.
    for (const auto& known : backgrounds_)
        if (known == w) return;
    backgrounds_.append(w);
    w->installEventFilter(this);
}

Theme::BarPaint& Theme::watchBar(QWidget* bar) {
    auto it = bars_.find(bar);
    // On first sight a bar is tagged for the style, its paint events are filtered, and its record
    // is dropped when it is destroyed. Later calls just return the record, which callers may
    // overwrite.
    if (it == bars_.end()) {
        bar->setProperty(kBarProperty, true);
        bar->installEventFilter(this);
        connect(bar, &QObject::destroyed, this, [this](QObject* o) { bars_.remove(o); });
        it = bars_.insert(bar, BarPaint{});
    }
    return *it;
}

void Theme::setTitleBars(QWidget* groupTitle, QWidget* listTitle, QWidget* previewTitle) {
    titleBars_.clear();
    for (QWidget* bar : {groupTitle, listTitle, previewTitle}) {
        // Null entries keep their place in the list and are skipped wherever it is used.
        titleBars_.append(bar);
        if (!bar) continue;
        // Whatever role the bar fills its background with, it is plain grey.
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(kPlainTitleBar));
        pal.setColor(bar->backgroundRole(), QColor::fromRgb(kPlainTitleBar));
        bar->setPalette(pal);
        bar->setAutoFillBackground(true);
        watchBar(bar);
    }
}

void Theme::setTitleLabels(QLabel* groupPaneCaption, QLabel* groupCaption,
                           QLabel* documentCaption) {
    titleLabels_ = {groupPaneCaption, groupCaption, documentCaption};
}

void Theme::setStatusBar(QWidget* statusBar) {
    statusBar_ = statusBar;
    if (!statusBar) return;
    // The painted grip replaces the bar's own; the window frame resizes the window.
    if (auto* qbar = qobject_cast<QStatusBar*>(statusBar)) qbar->setSizeGripEnabled(false);
    watchBar(statusBar);
}

void Theme::setToolbar(QToolBar* toolbar) {
    toolbar_ = toolbar;
}

void Theme::createMenuBrush() {
    if (menuBrush_.style() != Qt::NoBrush) return;
    const QImage picture = pictures::menuPicture();
    if (!picture.isNull()) menuBrush_ = QBrush(QPixmap::fromImage(picture));
}

QColor Theme::borderColor() const {
    return QColor::fromRgb(current_ == kThemeCoolBlue ? kCoolBlueBorder : kWindows2000Border);
}

QColor Theme::windowBackground() const {
    if (current_ == kThemeCoolBlue) return QColor::fromRgb(kCoolBlueBackground);
    return QApplication::palette().color(QPalette::Button);
}

void Theme::setTheme(qint16 theme) {
    current_ = theme;
    const QImage texture = pictures::barTexture(theme == kThemeCoolBlue ? 1 : 2);
    // Without the texture, the bar brush falls back to the plain window background colour.
    barBrush_ = texture.isNull() ? QBrush(windowBackground()) : QBrush(QPixmap::fromImage(texture));
    // Leaving cool blue resets the title bars to unpainted. setTheme never paints them for cool
    // blue; repaintTitleBars does that.
    if (theme != kThemeCoolBlue) {
        for (const auto& bar : titleBars_)
            if (bar) clearBar(bar);
    }
    if (window_) {
        // 0 selects menuBrush_, the menu picture if createMenuBrush has run; 0x00FFFFFF has all
        // three colour bytes at FF, which gives white.
        setMenuBackground(window_, theme == kThemeCoolBlue ? 0 : 0x00FFFFFF, true);
        // The central widget may have been set after construction, so it is offered again here;
        // watchBackground ignores repeats.
        watchBackground(window_->centralWidget());
        window_->update();
        if (QWidget* central = window_->centralWidget()) central->update();
    }
    // A null texture leaves the shared toolbar brush as it was.
    setToolbarTexture(toolbar_, texture);
    const QColor text = theme == kThemeCoolBlue ? QColor(Qt::black) : QColor(Qt::white);
    for (const auto& label : titleLabels_) {
        if (!label) continue;
        // A label draws with the role that goes with its background, which it
        // takes from its bar: colour them all.
        QPalette pal = label->palette();
        for (auto role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, label->foregroundRole()})
            pal.setColor(role, text);
        label->setPalette(pal);
    }
    paintStatusBar();
    emit layoutRequested();
}

void Theme::paintBar(QWidget* bar) {
    if (!bar) return;
    BarPaint& paint = watchBar(bar);
    // The grip is cleared for every bar; paintStatusBar sets it again afterwards for the status
    // bar alone.
    paint.painted = true;
    paint.brush = barBrush_;
    paint.border = borderColor();
    paint.grip = QImage();
    bar->update();
}

void Theme::clearBar(QWidget* bar) {
    if (!bar) return;
    // The record is reset in place, so the bar stays watched and tagged.
    watchBar(bar) = BarPaint{};
    bar->update();
}

void Theme::paintStatusBar() {
    if (!statusBar_) return;
    paintBar(statusBar_);
    // Set after paintBar, which clears it: grip 1 (blue dots) for cool blue, otherwise 2 (grey).
    watchBar(statusBar_).grip = pictures::gripImage(current_ == kThemeCoolBlue ? 1 : 2);
}

void Theme::repaintTitleBars() {
    if (current_ != kThemeCoolBlue) return;
    for (const auto& bar : titleBars_)
        if (bar) paintBar(bar);
}

void Theme::setMenuBackground(QWidget* window, qint32 bgrColour, bool applyToSubmenus) {
    if (!window) return;
    // 0 stands for the menu picture brush rather than a colour, so this parameter cannot give
    // black.
    const QBrush brush = bgrColour == 0 ? menuBrush_ : QBrush(colorFromBgr(bgrColour));
    window->setProperty(kMenuBrushProperty, QVariant::fromValue(brush));
    window->setProperty(kSubmenusProperty, applyToSubmenus);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (QWidget* bar = main->menuWidget()) bar->update();
    }
    // Only menus that are children of the window repaint now; menuBrushFor still finds the brush
    // for any menu whose chain of parents reaches the window.
    for (QMenu* menu : window->findChildren<QMenu*>()) menu->update();
}

void Theme::setToolbarTexture(QToolBar* toolbar, const QImage& texture) {
    Q_UNUSED(toolbar);
    if (texture.isNull()) return;
    // One brush serves every toolbar in the application, and every existing toolbar is asked to
    // repaint.
    sharedToolbarBrush() = QBrush(QPixmap::fromImage(texture));
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QToolBar*>(w)) w->update();
}

QBrush Theme::toolbarBrush() {
    return sharedToolbarBrush();
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint: {
            auto* w = static_cast<QWidget*>(watched);
            // A watched bar is painted only when its record says so. The window and its central
            // widget get the theme background. The base result, false, then lets each widget paint
            // its own content on top.
            auto it = bars_.constFind(watched);
            if (it != bars_.constEnd()) {
                if (it->painted) {
                    QPainter painter(w);
                    paintBarInto(painter, w->rect(), it->brush, it->border, it->grip);
                }
            } else if (window_ &&
                       (watched == window_.data() || watched == window_->centralWidget())) {
                QPainter painter(w);
                painter.fillRect(w->rect(), windowBackground());
            }
            break;
        }
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Resize, show and hide reload the status bar's grip and request a repaint, so the
            // grip follows the bar's corner.
            if (watched == statusBar_) paintStatusBar();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace folia
