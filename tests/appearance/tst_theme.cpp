#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "appearance/etched_line.h"
#include "appearance/pictures.h"
#include "appearance/theme.h"
#include "common/test_main.h"
#include "settings/twips.h"

using namespace folia;

namespace {

const QColor kBlueBorder(0x7B, 0x9E, 0xCB);
const QColor kGreyBorder(0xC1, 0xBD, 0xB6);
const QColor kPlain(0x80, 0x80, 0x80);

QColor textureRow(int n, int y) {
    return pictures::barTexture(n).pixelColor(0, y);
}

QColor at(QWidget* w, int x, int y) {
    return w->grab().toImage().pixelColor(x, y);
}

// A main window with the parts the themes work on: three title bars with
// their labels, a status bar, a toolbar, menus in the bar, a pop-up menu and
// a submenu. Its layout repaints the title bars, as the real one does.
struct Window {
    QMainWindow main;
    QWidget* central = nullptr;
    QWidget* pTitle1 = nullptr;
    QWidget* pTitle2 = nullptr;
    QWidget* pTitle3 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblGroup = nullptr;
    QLabel* lblNoteTitle = nullptr;
    QStatusBar* sBar1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QMenu* file = nullptr;
    QMenu* popup = nullptr;
    QMenu* sub = nullptr;
    Theme* skin = nullptr;
    int layouts = 0;

    Window() {
        file = main.menuBar()->addMenu(QStringLiteral("&Archivo"));
        file->addAction(QStringLiteral("Nuevo..."));
        file->addAction(QStringLiteral("Salir"));
        sub = file->addMenu(QStringLiteral("Diseño"));
        sub->addAction(QStringLiteral("Reporte"));
        popup = new QMenu(QStringLiteral("Menú de Grupo"), &main);
        popup->addAction(QStringLiteral("Nuevo Grupo"));
        Toolbar1 = main.addToolBar(QStringLiteral("Toolbar1"));
        Toolbar1->addAction(pictures::toolbarIcon(QStringLiteral("NEW")), QStringLiteral("NEW"));
        central = new QWidget(&main);
        main.setCentralWidget(central);
        auto bar = [&](QWidget*& w, QLabel*& l, const QRect& r) {
            w = new QWidget(central);
            w->setGeometry(r);
            l = new QLabel(QStringLiteral("Grupos"), w);
            l->move(5, 4);
        };
        bar(pTitle1, lblTitle, QRect(1, 2, 164, 24));
        bar(pTitle2, lblGroup, QRect(167, 2, 300, 24));
        bar(pTitle3, lblNoteTitle, QRect(167, 200, 300, 24));
        // A bar may fill its background with another role than Window.
        pTitle2->setBackgroundRole(QPalette::Button);
        pTitle2->setAutoFillBackground(true);
        sBar1 = main.statusBar();
        main.resize(640, 400);
        skin = new Theme(&main);
        skin->setTitleBars(pTitle1, pTitle2, pTitle3);
        skin->setTitleLabels(lblTitle, lblGroup, lblNoteTitle);
        skin->setStatusBar(sBar1);
        skin->setToolbar(Toolbar1);
        QObject::connect(skin, &Theme::layoutRequested, [this] {
            ++layouts;
            skin->repaintTitleBars();
        });
        skin->createMenuBrush();
        main.show();
    }
};

QColor menuPictureAt(int x, int y) {
    const QImage m = pictures::menuPicture();
    return m.pixelColor(x % m.width(), y % m.height());
}

// A point of a menu that no text covers: the lower right inner corner.
QPoint blankPointOf(QMenu* menu) {
    menu->resize(menu->sizeHint());
    return {menu->width() - 3, menu->height() - 3};
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void paintBar_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("texture");
        QTest::addColumn<QColor>("border");
        QTest::newRow("0 Cool Blue") << 0 << 1 << kBlueBorder;
        QTest::newRow("1 Windows 2000") << 1 << 2 << kGreyBorder;
        // Any other number is drawn as Windows 2000.
        QTest::newRow("unknown theme 5 (edited by hand) drawn as Windows 2000")
            << 5 << 2 << kGreyBorder;
        QTest::newRow("negative theme drawn as Windows 2000") << -1 << 2 << kGreyBorder;
    }

    void paintBar() {
        QFETCH(int, theme);
        QFETCH(int, texture);
        QFETCH(QColor, border);
        Window w;
        w.skin->setTheme(qint16(theme));
        QCOMPARE(w.skin->current(), qint16(theme));
        QWidget bar;
        bar.resize(120, 24);
        w.skin->paintBar(&bar);
        const QImage img = bar.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), border);
        QCOMPARE(img.pixelColor(119, 23), border);
        QCOMPARE(img.pixelColor(60, 23), border);
        QCOMPARE(img.pixelColor(119, 10), border);
        // The texture starts at the bar's own top row: a 24-pixel bar shows rows 0 to 23.
        QCOMPARE(img.pixelColor(5, 1), textureRow(texture, 1));
        QCOMPARE(img.pixelColor(30, 12), textureRow(texture, 12));
        QCOMPARE(img.pixelColor(100, 22), textureRow(texture, 22));
    }

    void themeSwitchesBothWaysThroughTheLayout() {
        Window w;
        w.skin->setTheme(0);
        QVERIFY(w.layouts >= 1);
        QCOMPARE(at(w.pTitle1, 10, 5), textureRow(1, 5));
        QCOMPARE(at(w.pTitle3, 0, 0), kBlueBorder);
        QCOMPARE(w.lblGroup->palette().color(w.lblGroup->foregroundRole()), QColor(Qt::black));

        w.skin->setTheme(1);
        // Cleared to the bars' own plain grey, white texts; the layout does not paint them.
        for (QWidget* bar : {w.pTitle1, w.pTitle2, w.pTitle3}) {
            QCOMPARE(at(bar, 10, 5), kPlain);
            QCOMPARE(at(bar, 0, 0), kPlain);
        }
        // The text colour is the one each label draws with (lblGroup sits on a bar
        // that fills with the button role, so it draws with the button text role).
        for (QLabel* l : {w.lblTitle, w.lblGroup, w.lblNoteTitle})
            QCOMPARE(l->palette().color(l->foregroundRole()), QColor(Qt::white));
        // A resize of the window runs the layout, and the bars stay plain.
        w.skin->repaintTitleBars();
        QCOMPARE(at(w.pTitle2, 10, 5), kPlain);

        w.skin->setTheme(0);
        QCOMPARE(at(w.pTitle2, 10, 5), textureRow(1, 5));
        QCOMPARE(w.lblGroup->palette().color(w.lblGroup->foregroundRole()), QColor(Qt::black));
    }

    void titleBarsKeepTheirPaintingUntilRepainted() {
        Window w;
        w.skin->setTheme(0);
        QCOMPARE(at(w.pTitle1, 0, 0), kBlueBorder);
        // Without a layout the painting stays, made with the brush of its time.
        w.pTitle1->resize(200, 24);
        QCOMPARE(at(w.pTitle1, 10, 5), textureRow(1, 5));
        w.skin->clearBar(w.pTitle1);
        QCOMPARE(at(w.pTitle1, 10, 5), kPlain);
    }

    void statusBarGrip_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<int>("texture");
        QTest::addColumn<QColor>("border");
        QTest::newRow("Cool Blue: blue dots") << 0 << QColor(0x6F, 0x9D, 0xD9) << 1 << kBlueBorder;
        QTest::newRow("Windows 2000: grey dots")
            << 1 << QColor(0x80, 0x80, 0x80) << 2 << kGreyBorder;
        QTest::newRow("unknown theme 5: grey dots")
            << 5 << QColor(0x80, 0x80, 0x80) << 2 << kGreyBorder;
    }

    void statusBarGrip() {
        QFETCH(int, theme);
        QFETCH(QColor, dot);
        QFETCH(int, texture);
        QFETCH(QColor, border);
        Window w;
        w.skin->setTheme(qint16(theme));
        // The bar repaints itself on every change of size.
        w.sBar1->setFixedHeight(20);
        w.sBar1->resize(300, 20);
        const QImage img = w.sBar1->grab().toImage();
        const int gx = img.width() - 12, gy = img.height() - 12;
        QCOMPARE(img.pixelColor(gx + 8, gy), dot);      // the single dot of the top row
        QCOMPARE(img.pixelColor(gx + 9, gy + 9), dot);  // the lowest right dot
        QCOMPARE(img.pixelColor(gx + 10, gy + 10), QColor(Qt::white));
        // Magenta is not drawn: the bar shows through.
        QCOMPARE(img.pixelColor(gx, gy), textureRow(texture, gy));
        // The grip ends just inside the border.
        QCOMPARE(img.pixelColor(img.width() - 1, img.height() - 1), border);
        QCOMPARE(img.pixelColor(5, 10), textureRow(texture, 10));
    }

    void hiddenStatusBarDrawsNothing() {
        Window w;
        // A bar that is hidden by giving it no height.
        QWidget sBar1(w.central);
        sBar1.setGeometry(0, 300, 400, 0);
        w.skin->setStatusBar(&sBar1);
        w.skin->setTheme(0);
        w.skin->paintStatusBar();
        QVERIFY(sBar1.grab().isNull());
        // Shown again, it paints itself at its new size.
        sBar1.resize(400, 20);
        const QImage img = sBar1.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), kBlueBorder);
        QCOMPARE(img.pixelColor(400 - 12 + 8, 20 - 12), QColor(0x6F, 0x9D, 0xD9));
    }

    void windowBackground() {
        Window w;
        w.skin->setTheme(0);
        // The gap between the title bars is the window's background.
        QCOMPARE(at(w.central, 166, 10), QColor(0xBF, 0xDB, 0xFF));
        w.skin->setTheme(1);
        QCOMPARE(at(w.central, 166, 10), QApplication::palette().color(QPalette::Button));
    }

    void menuBackgrounds_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("Cool Blue: the menu picture") << 0;
        QTest::newRow("Windows 2000: white") << 1;
        QTest::newRow("unknown theme 5: white") << 5;
    }

    void menuBackgrounds() {
        QFETCH(int, theme);
        Window w;
        w.skin->setTheme(qint16(theme));
        // Drop-down, submenu, pop-up, and a pop-up made after the switch.
        auto* later = new QMenu(w.central);
        later->addAction(QStringLiteral("Cortar"));
        for (QMenu* menu : {w.file, w.sub, w.popup, later}) {
            const QPoint p = blankPointOf(menu);
            const QColor want = theme == 0 ? menuPictureAt(p.x(), p.y()) : QColor(Qt::white);
            QCOMPARE(at(menu, p.x(), p.y()), want);
        }
        QMenuBar* bar = w.main.menuBar();
        const QPoint p(bar->width() - 4, bar->height() / 2);
        QCOMPARE(at(bar, p.x(), p.y()),
                 theme == 0 ? menuPictureAt(p.x(), p.y()) : QColor(Qt::white));
        // A menu of another window keeps the style's own background.
        QWidget other;
        QMenu foreign(&other);
        foreign.addAction(QStringLiteral("x"));
        const QPoint q = blankPointOf(&foreign);
        QVERIFY(at(&foreign, q.x(), q.y()) != menuPictureAt(q.x(), q.y()));
    }

    void menuBrushSetOnce() {
        Window w;
        const QBrush first = w.skin->menuBrush();
        QVERIFY(first.style() == Qt::TexturePattern);
        w.skin->createMenuBrush();
        QVERIFY(w.skin->menuBrush() == first);
        // Asking for colour 0 means the menu brush, not black.
        w.skin->setTheme(1);
        w.skin->setMenuBackground(&w.main, 0, true);
        const QPoint p = blankPointOf(w.file);
        QCOMPARE(at(w.file, p.x(), p.y()), menuPictureAt(p.x(), p.y()));
        // Without submenus only the bar takes it.
        w.skin->setMenuBackground(&w.main, 0x0000FF, false);
        QVERIFY(at(w.file, p.x(), p.y()) != QColor(Qt::red));
        QCOMPARE(at(w.main.menuBar(), w.main.menuBar()->width() - 4, 4), QColor(Qt::red));
    }

    void everyToolbarTakesTheTexture() {
        Window w;
        // A toolbar of another window, like the editor's.
        QDialog editor;
        auto* Toolbar2 = new QToolBar(&editor);
        // A style sheet of its own must not hide the texture.
        Toolbar2->setStyleSheet(
            QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
        Toolbar2->addAction(pictures::editorIcon(QStringLiteral("M_BOLD")),
                            QStringLiteral("M_BOLD"));
        Toolbar2->setGeometry(0, 0, 256, 26);
        for (int theme : {0, 1, 0}) {
            w.skin->setTheme(qint16(theme));
            const int texture = theme == 0 ? 1 : 2;
            for (int y : {0, 7, 20, 25}) QCOMPARE(at(Toolbar2, 250, y), textureRow(texture, y));
            QCOMPARE(at(w.Toolbar1, w.Toolbar1->width() - 3, 5), textureRow(texture, 5));
        }
    }

    void line3D_data() {
        QTest::addColumn<QRect>("twips");
        QTest::newRow("taller than 2 pixels is cut to 2") << QRect(45, 1560, 1035, 90);
        QTest::newRow("as wide as the window") << QRect(45, 1560, 6885, 30);
        QTest::newRow("no height still shows its 2 pixels") << QRect(0, 0, 900, 0);
    }

    void line3D() {
        QFETCH(QRect, twips);
        QWidget host;
        auto* line = new EtchedLine(&host);
        line->setGeometry(twipsToPixels(twips.x()), twipsToPixels(twips.y()),
                          twipsToPixels(twips.width()), twipsToPixels(twips.height()));
        QCOMPARE(line->width(), twipsToPixels(twips.width()));
        QCOMPARE(line->height(), twipsToPixels(30));
        line->resize(line->width(), 17);
        QCOMPARE(line->height(), 2);
        const QImage img = line->grab().toImage();
        for (int x : {0, line->width() / 2, line->width() - 1}) {
            QCOMPARE(img.pixelColor(x, 0).rgb(), line->palette().color(QPalette::Dark).rgb());
            QCOMPARE(img.pixelColor(x, 1).rgb(), line->palette().color(QPalette::Light).rgb());
        }
    }
};

FOLIA_TEST(ThemeTest)

#include "tst_theme.moc"
