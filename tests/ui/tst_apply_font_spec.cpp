/*
 * Checks applyFontSpec on a label, a tree widget and a plain widget, each starting on a 12-point
 * font. Each data row gives a comma-separated spec and what the control should end with: face,
 * size, bold, italic, the colour a tree's callback receives and a label's caption. The test picks
 * the control by name, applies the spec, then compares the family named and the family drawn, the
 * point size and style, and for the label its text and whether its text is red.
 */
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "common/test_main.h"
#include "settings/font_spec.h"
#include "ui/apply_font_spec.h"

using namespace folia;

// Runs twice, like the settings tests: on this machine's fonts and on DejaVu alone.
class ApplyFontSpecTest : public QObject {
    Q_OBJECT

private slots:
    void fontSpecOnControls_data();
    void fontSpecOnControls();
};

// The family a font is drawn in, as font lists name it.
static QString drawnFamily(const QFont& font) {
    // QFontInfo reports the family actually matched; a trailing " [...]" suffix is cut off so the
    // result compares with a plain family name.
    return QFontInfo(font).family().remove(QRegularExpression(QStringLiteral(" \\[.*\\]$")));
}

void ApplyFontSpecTest::fontSpecOnControls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("face");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("nodeColor");  // -1: none handed over
    QTest::addColumn<QString>("caption");
    // The seventh part, 255, reaches the tree's callback as the node colour.
    QTest::newRow("tree, seven parts") << "tree"
                                       << "Tahoma,10,1,0,0,0,255"
                                       << "Tahoma" << 10.0 << true << false << 255 << "";
    // With only six parts the tree still receives a colour, 0.
    QTest::newRow("tree, six parts colours black") << "tree"
                                                   << "Arial,8,0,0,0,0"
                                                   << "Arial" << 8.0 << false << false << 0 << "";
    // The label's caption becomes the spec's face and size, "Tahoma,10"; the seven parts also make
    // its text red, checked at the end.
    QTest::newRow("label shows face and size")
        << "label"
        << "Tahoma,10,1,0,0,0,255"
        << "Tahoma" << 10.0 << true << false << -1 << "Tahoma,10";
    QTest::newRow("list ignores colour") << "list"
                                         << "Verdana,9,0,1,0,0,255"
                                         << "Verdana" << 9.0 << false << true << -1 << "";
    // The third part counts as bold when non-zero, so -1 gives bold like 1; the size 8.25 stays
    // fractional.
    QTest::newRow("fractional size, non-zero flag")
        << "list"
        << "Courier New,8.25,-1,0,0,0"
        << "Courier New" << 8.25 << true << false << -1 << "";
    // Malformed specs apply what they can.
    QTest::newRow("face only") << "list"
                               << "Courier"
                               << "Courier" << 12.0 << false << false << -1 << "";
    // A size of 999999 is dropped, so the base 12 stays while bold still applies, and the tree
    // receives 0 as with six parts.
    QTest::newRow("absurd size ignored") << "tree"
                                         << "Arial,999999,1"
                                         << "Arial" << 12.0 << true << false << 0 << "";
    // Without a size in the spec the label keeps its caption "antes".
    QTest::newRow("label without size keeps caption")
        << "label"
        << "Arial"
        << "Arial" << 12.0 << false << false << -1 << "antes";
}

void ApplyFontSpecTest::fontSpecOnControls() {
    QFETCH(QString, control);
    QFETCH(QString, spec);
    QFETCH(QString, face);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, nodeColor);
    QFETCH(QString, caption);

    // Rows whose spec has no usable size expect this 12 back.
    QFont base;
    base.setPointSizeF(12);
    QLabel label(QStringLiteral("antes"));
    QTreeWidget tree;
    QWidget list;
    QWidget* target = control == "label"  ? static_cast<QWidget*>(&label)
                      : control == "tree" ? static_cast<QWidget*>(&tree)
                                          : &list;
    target->setFont(base);
    // Stays -1 unless the callback runs, and only the tree is handed one.
    int received = -1;
    if (control == "tree")
        applyFontSpec(spec, target, [&](qint32 c) { received = c; });
    else
        applyFontSpec(spec, target);

    QCOMPARE(target->font().family(), face);
    // Drawn in the face, its stand-in or the general font; never the first family installed.
    QCOMPARE(drawnFamily(target->font()), installedFamily(face));
    QCOMPARE(target->font().pointSizeF(), size);
    QCOMPARE(target->font().bold(), bold);
    QCOMPARE(target->font().italic(), italic);
    QCOMPARE(received, nodeColor);
    if (control == "label") {
        QCOMPARE(label.text(), caption);
        // Red is expected just for seven-part specs: "Tahoma,10,1,0,0,0,255" splits into 7 parts,
        // "Arial" into 1.
        const bool red = spec.split(',').size() == 7;
        QCOMPARE(label.palette().color(QPalette::WindowText) == QColor(255, 0, 0), red);
    }
}

FOLIA_TEST(ApplyFontSpecTest)

#include "tst_apply_font_spec.moc"
