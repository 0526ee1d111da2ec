/*
 * Checks the images and icons that the pictures functions produce. It covers the document icon
 * strip and the icons cut from it, each icon's colour family, every named toolbar, editor and tree
 * picture at 1x and 2x, list counts and out-of-range indexes, sort arrows, bar textures, the menu
 * picture and the grips. Each test with a _data partner gets its rows from that function and reads
 * them back with QFETCH. Stored images keep the key colour kTransparentKey, while the icons made
 * from them show those pixels as transparent.
 */
#include <QIcon>
#include <QImage>
#include <QTest>
#include <cmath>

#include "common/test_main.h"
#include "appearance/pictures.h"

using namespace folia;

namespace {

// The colour family of an icon: the mean of its opaque pixels.
QColor meanOpaque(const QImage& image) {
    // Channel sums and a count of the pixels that pass the alpha test.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels under half alpha are skipped, so transparent surroundings don't pull the mean
            // away from the picture's own colours.
            if (c.alpha() < 128) continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    // With no pixel at alpha 128 or more, this returns an invalid QColor, which callers test with
    // isValid(). Each mean is truncated, so a red sum of 1000 over 3 pixels gives 333.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // The strip holds 24 blocks of 16 x 16: at scale 1 that is 24 x 16 = 384 by 16, and scale 2
    // doubles both sides to 768 x 32.
    void iconStripHasTwentyFourBlocks() {
        const QImage one = pictures::iconStrip(1);
        const QImage two = pictures::iconStrip(2);
        QCOMPARE(one.size(), QSize(384, 16));
        // In the check below, the OR sets alpha to 255, so the comparison with the key colour
        // ignores whatever alpha the strip stores.
        QCOMPARE(two.size(), QSize(768, 32));
        // The strip stands on magenta: the top right corner, outside the last
        // tag, is the key colour.
        QCOMPARE(one.pixel(383, 0) | 0xFF000000u, kTransparentKey);
    }

    // Icon n, counted from 1, must equal the 16-pixel block at x = 16 * (n - 1) of the keyed
    // strip; icon 3, for example, is the block from x 32 to 47.
    void setIconsKeepsStripOrder() {
        QList<QIcon> icons;
        appendDocumentIcons(icons);
        QCOMPARE(icons.size(), 24);
        const QImage strip = keyOutMagenta(pictures::iconStrip(1));
        for (int n = 1; n <= 24; ++n) {
            const QImage got = icons[n - 1]
                                   .pixmap(QSize(16, 16), 1.0)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(got.size(), QSize(16, 16));
            QCOMPARE(got, strip.copy(16 * (n - 1), 0, 16, 16));
            // Magenta never shows: it is transparent.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (got.pixelColor(x, y).alpha() == 255)
                        QVERIFY(got.pixel(x, y) != kTransparentKey);
        }
        // A second run appends another 24.
        appendDocumentIcons(icons);
        QCOMPARE(icons.size(), 48);
        // documentIcon counts from 1 to 24, so 0 and 25 both fall outside and give a null icon.
        QCOMPARE(pictures::documentIcon(0).isNull(), true);
        QCOMPARE(pictures::documentIcon(25).isNull(), true);
    }

    // n is the icon number, counted from 1; family names one of the channel tests in iconSubjects.
    void iconSubjects_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("family");
        // A swapped or shifted strip changes the colour family of these blocks.
        QTest::newRow("1 yellow sticky note") << 1 << "yellow";
        QTest::newRow("2 blue diamond") << 2 << "blue";
        QTest::newRow("5 red stop sign") << 5 << "red";
        QTest::newRow("6 red raised hand") << 6 << "red";
        QTest::newRow("8 black paw print") << 8 << "dark";
        QTest::newRow("9 blue star burst") << 9 << "blue";
        QTest::newRow("11 orange feed") << 11 << "orange";
        QTest::newRow("14 yellow envelope") << 14 << "yellow";
        QTest::newRow("18 red thumbs-down") << 18 << "red";
        QTest::newRow("19 green thumbs-up") << 19 << "green";
        QTest::newRow("21 green tick") << 21 << "green";
        QTest::newRow("22 blue tag") << 22 << "blue";
        QTest::newRow("23 red tag") << 23 << "red";
        QTest::newRow("24 yellow tag") << 24 << "yellow";
    }

    void iconSubjects() {
        QFETCH(int, n);
        QFETCH(QString, family);
        // The mean is taken over the icon drawn at 16 x 16 with a device pixel ratio of 1.
        const QColor c = meanOpaque(pictures::documentIcon(n)
                                        .pixmap(QSize(16, 16), 1.0)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32));
        // This fails when no pixel is at least half opaque.
        QVERIFY(c.isValid());
        const int r = c.red(), g = c.green(), b = c.blue();
        // Only the branch that matches family runs. For yellow, a mean of (200, 160, 40) passes;
        // for red, (200, 60, 60) passes, but (200, 160, 60) fails because green is within 50 of
        // red. On failure the colour's name is printed.
        if (family == QLatin1String("yellow"))
            QVERIFY2(r > 150 && g > 120 && b < 120, qPrintable(c.name()));
        if (family == QLatin1String("orange"))
            QVERIFY2(r > 180 && g > 80 && g < 170 && b < 100, qPrintable(c.name()));
        if (family == QLatin1String("red"))
            QVERIFY2(r > 140 && r > g + 50 && r > b + 50, qPrintable(c.name()));
        if (family == QLatin1String("green"))
            QVERIFY2(g > r + 30 && g > b + 30, qPrintable(c.name()));
        if (family == QLatin1String("blue")) QVERIFY2(b > r + 40 && b > g, qPrintable(c.name()));
        if (family == QLatin1String("dark"))
            QVERIFY2(r < 70 && g < 70 && b < 70, qPrintable(c.name()));
    }

    // The rows are three tree pictures, one row per toolbar key and per editor key, and three
    // single pictures; only move is 32 pixels, the rest are 16.
    void everyPictureIsThere_data() {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<int>("size");
        for (int n = 1; n <= 3; ++n) QTest::addRow("tree %d", n) << pictures::treeImage(n) << 16;
        for (const QString& key : pictures::toolbarKeys())
            QTest::addRow("toolbar %s", qPrintable(key)) << pictures::toolbarIcon(key) << 16;
        for (const QString& key : pictures::editorKeys())
            QTest::addRow("editor %s", qPrintable(key)) << pictures::editorIcon(key) << 16;
        QTest::newRow("info") << pictures::infoImage() << 16;
        QTest::newRow("editor window") << pictures::editorWindowIcon() << 16;
        QTest::newRow("move") << pictures::moveImage() << 32;
    }

    void everyPictureIsThere() {
        QFETCH(QIcon, icon);
        QFETCH(int, size);
        QVERIFY(!icon.isNull());
        // A 1x picture and its 2x twin.
        const QImage one = icon.pixmap(QSize(size, size), 1.0).toImage();
        const QImage two = icon.pixmap(QSize(size, size), 2.0).toImage();
        // At a device pixel ratio of 2, the pixmap is twice the asked size, so move comes back as
        // 64 x 64.
        QCOMPARE(one.size(), QSize(size, size));
        QCOMPARE(two.size(), QSize(2 * size, 2 * size));
        // Keyed out: the corner is transparent or a real colour, never magenta.
        QVERIFY(one.convertToFormat(QImage::Format_ARGB32).pixel(0, 0) != kTransparentKey);
        // At least one pixel must have alpha of 128 or more, so a fully transparent picture fails.
        QVERIFY(meanOpaque(one.convertToFormat(QImage::Format_ARGB32)).isValid());
    }

    void listsHaveTheirCounts() {
        // editorImage counts from 1 to 15, so 0 and 16 give null images; treeImage is valid only
        // for 1 to 3; an unknown toolbar key gives a null icon.
        QCOMPARE(pictures::toolbarKeys().size(), 8);
        QCOMPARE(pictures::editorKeys().size(), 15);
        // Image list order: 1 to 5 for the edit toolbar, 6 to 15 for the format toolbar.
        QCOMPARE(pictures::editorKeys().at(0), QStringLiteral("M_NEW"));
        QCOMPARE(pictures::editorKeys().at(5), QStringLiteral("M_BOLD"));
        QCOMPARE(pictures::editorKeys().at(14), QStringLiteral("M_DATE"));
        QVERIFY(pictures::editorImage(0).isNull());
        QVERIFY(!pictures::editorImage(15).isNull());
        QVERIFY(pictures::editorImage(16).isNull());
        QVERIFY(pictures::toolbarIcon(QStringLiteral("NOPE")).isNull());
        QVERIFY(pictures::treeImage(4).isNull());
        const QImage lock = pictures::lockImage().pixmap(QSize(21, 30), 1.0).toImage();
        QCOMPARE(lock.size(), QSize(21, 30));
        const QList<QSize> sizes = pictures::programIcon().availableSizes();
        // programIcon must offer each of these seven square sizes, though it may hold others too.
        for (int px : {16, 24, 32, 48, 64, 128, 256}) QVERIFY(sizes.contains(QSize(px, px)));
    }

    // Each string is one pixel row of the 7 x 4 arrow: X is grey and a dot is background.
    void sortArrows_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("0 points down")
            << 0 << QStringList{"XXXXXXX", ".XXXXX.", "..XXX..", "...X..."};
        QTest::newRow("1 points up")
            << 1 << QStringList{"...X...", "..XXX..", ".XXXXX.", "XXXXXXX"};
    }

    void sortArrows() {
        QFETCH(int, order);
        QFETCH(QStringList, rows);
        // The stored image keeps the key colour, while the shown icon must have those pixels
        // transparent.
        const QImage stored = pictures::sortArrowImage(order);
        QCOMPARE(stored.size(), QSize(7, 4));
        const QImage shown = pictures::sortArrow(order)
                                 .pixmap(QSize(7, 4), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool grey = rows[y][x] == u'X';
                // With alpha forced to opaque, X pixels store 0xFF808080 and all other pixels the
                // key colour; in the icon, X pixels have alpha 255 and the rest alpha 0.
                QCOMPARE(stored.pixel(x, y) | 0xFF000000u, grey ? 0xFF808080u : kTransparentKey);
                QCOMPARE(shown.pixelColor(x, y).alpha(), grey ? 255 : 0);
            }
    }

    void barTextures_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("bottom");
        // Each row gives the colour of the texture's first and last row.
        QTest::newRow("texture 1") << 1 << QColor(0xE2, 0xEF, 0xFF) << QColor(0xB0, 0xD2, 0xFF);
        QTest::newRow("texture 2") << 2 << QColor(0xFE, 0xFE, 0xFE) << QColor(0xDC, 0xD8, 0xD1);
    }

    void barTextures() {
        QFETCH(int, n);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        const QImage t = pictures::barTexture(n);
        QCOMPARE(t.size(), QSize(24, 26));
        // The texture must be opaque, with no alpha channel at all.
        QVERIFY(!t.hasAlphaChannel());
        for (int y = 0; y < 26; ++y) {
            // One colour per row, on a straight line from the top row to the bottom row.
            const double f = y / 25.0;
            // The colour for row y is linear in f = y / 25 and rounded. For texture 1, red at row
            // 12 is 226 + (176 - 226) * 0.48 = 202.
            const QColor want(int(std::lround(top.red() + (bottom.red() - top.red()) * f)),
                              int(std::lround(top.green() + (bottom.green() - top.green()) * f)),
                              int(std::lround(top.blue() + (bottom.blue() - top.blue()) * f)));
            // Every pixel across the row must equal that one colour.
            for (int x = 0; x < 24; ++x) QCOMPARE(t.pixelColor(x, y), want);
        }
    }

    void menuPicture() {
        const QImage m = pictures::menuPicture();
        QCOMPARE(m.size(), QSize(118, 111));
        // rowMean returns a row's mean red, green and blue, and whether any pixel differs from the
        // row's first pixel.
        auto rowMean = [&](int y) {
            double r = 0, g = 0, b = 0;
            bool varies = false;
            for (int x = 0; x < m.width(); ++x) {
                const QColor c = m.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
                varies = varies || c != m.pixelColor(0, y);
            }
            return std::make_tuple(r / m.width(), g / m.width(), b / m.width(), varies);
        };
        const auto [r0, g0, b0, v0] = rowMean(0);
        // Row 110 is the last row of the 111-pixel picture.
        const auto [r1, g1, b1, v1] = rowMean(110);
        // Each channel mean must be within 3 of its expected value, at the top row and at the
        // bottom row.
        QVERIFY(std::abs(r0 - 0xE8) < 3 && std::abs(g0 - 0xF1) < 3 && std::abs(b0 - 0xFC) < 3);
        QVERIFY(std::abs(r1 - 0x7E) < 3 && std::abs(g1 - 0xBB) < 3 && std::abs(b1 - 0xFF) < 3);
        // Lightly mottled, not flat.
        QVERIFY(v0 || v1);
    }

    void grips_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QColor>("dot");
        // The colour that every dot pixel must have in each grip.
        QTest::newRow("grip 1") << 1 << QColor(0x6F, 0x9D, 0xD9);
        QTest::newRow("grip 2") << 2 << QColor(0x80, 0x80, 0x80);
    }

    void grips() {
        QFETCH(int, n);
        QFETCH(QColor, dot);
        const QImage g = pictures::gripImage(n);
        QCOMPARE(g.size(), QSize(11, 11));
        // Rows of 1, 2 and 3 dots towards the lower right, 4 pixels apart; each
        // 2 x 2 dot has a white edge on its right and bottom.
        const QList<QPoint> dots{{8, 0}, {4, 4}, {8, 4}, {0, 8}, {4, 8}, {8, 8}};
        int dotPixels = 0, white = 0, key = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x) {
                const QRgb px = g.pixel(x, y) | 0xFF000000u;
                QString want = QStringLiteral("key");
                // The dots are checked in turn for each pixel. A pixel inside any dot's 2 x 2
                // square becomes dot, whatever was set before. A pixel in the 3 x 3 square but
                // outside the 2 x 2 becomes white only if still key. So (10, 10) is white through
                // the dot at (8, 8), and (8, 2) is white through the dot at (8, 0).
                for (const QPoint& d : dots) {
                    const int dx = x - d.x(), dy = y - d.y();
                    if (dx >= 0 && dx < 2 && dy >= 0 && dy < 2)
                        want = QStringLiteral("dot");
                    else if (dx >= 0 && dx < 3 && dy >= 0 && dy < 3 && want == QLatin1String("key"))
                        want = QStringLiteral("white");
                }
                if (want == QLatin1String("dot")) {
                    QCOMPARE(QColor(px), dot);
                    ++dotPixels;
                } else if (want == QLatin1String("white")) {
                    QCOMPARE(px, 0xFFFFFFFFu);
                    ++white;
                } else {
                    QCOMPARE(px, kTransparentKey);
                    ++key;
                }
            }
        // Six dots of 4 pixels give 24, and six edges of 3 x 3 minus 2 x 2 give 30; the dots are 4
        // apart, so none overlap. That leaves 121 - 54 = 67 key pixels of the 11 x 11 image.
        QCOMPARE(dotPixels, 24);
        QCOMPARE(white, 30);
        QCOMPARE(key, 121 - 54);
    }
};

FOLIA_TEST(PicturesTest)

#include "tst_pictures.moc"
