// The text read without a document (readRtfText, which the search index uses) is the text of
// the document the reader builds (toPlainText of readRtf), character for character: over every
// sample and real document, and over small documents of the shapes where QTextDocument itself
// decides what the text is (tables, merged cells, lists, notes, page parts).
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QtTest>

#include "common/test_main.h"
#include "fixtures.h"
#include "richtext/convert.h"
#include "richtext/rtf.h"

using namespace folia::rtf;

namespace {

// Adds one data row per .rtf file in the folder, sorted by name and named prefix plus file name,
// so rows from different folders never share a name. A folder with no matching files adds no rows.
void addFiles(const QString& folder, const QString& prefix) {
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        // A file that cannot be opened is skipped without failing the test, so that file is simply
        // not checked.
        if (!file.open(QIODevice::ReadOnly)) continue;
        QTest::newRow(qPrintable(prefix + f)) << file.readAll();
    }
}

// Reads the same bytes twice, once into a QTextDocument and once as text only. It then requires
// that both reads report the same ok flag and the same text.
void checkSameText(const QByteArray& rtf) {
    QTextDocument doc;
    const ReadResult read = readRtf(rtf, &doc);
    // Starts from a non-empty value so that a text-only read that never writes the string cannot
    // pass. An untouched empty string would otherwise match the empty text of an empty document.
    QString text = QStringLiteral("not set");
    const ReadResult textRead = readRtfText(rtf, &text);
    // The two reads must succeed or fail together, and their texts are still compared when both
    // fail.
    QCOMPARE(textRead.ok, read.ok);
    const QString expected = toPlainText(doc);
    if (text != expected) {
        // Finds the first position where the texts differ. For example, "abc" against "abd" gives
        // i = 2. When one text is a prefix of the other, i stops at the shorter length.
        qsizetype i = 0;
        while (i < text.size() && i < expected.size() && text[i] == expected[i]) ++i;
        // Shows up to 100 characters of each text, starting 40 before the difference and clamped
        // at 0. For i = 10 both excerpts start at 0, and for i = 100 they start at 60.
        QFAIL(qPrintable(QStringLiteral("differ at %1:\n text only: %2\n document:  %3")
                             .arg(i)
                             .arg(text.mid(std::max<qsizetype>(0, i - 40), 100),
                                  expected.mid(std::max<qsizetype>(0, i - 40), 100))));
    }
}

}  // namespace

// Runs two data-driven tests, each with a single rtf column and the same comparison. files covers
// documents on disk and fixtures, and shapes covers hand-written small cases.
class TextOnlyTests : public QObject {
    Q_OBJECT
private slots:
    // Collects rows from three folders under RICHTEXT_TEST_DIR, then every fixture case and the
    // structure document. The prefixes keep row names unique across the sources.
    void files_data() {
        QTest::addColumn<QByteArray>("rtf");
        addFiles(QStringLiteral(RICHTEXT_TEST_DIR "/samples"), QStringLiteral("samples/"));
        addFiles(QStringLiteral(RICHTEXT_TEST_DIR "/real"), QStringLiteral("real/"));
        addFiles(QStringLiteral(RICHTEXT_TEST_DIR "/regressions"), QStringLiteral("regressions/"));
        for (const test::FixtureCase& c : test::fixtureCases())
            QTest::newRow(qPrintable(QStringLiteral("fixture/") + QLatin1String(c.name))) << c.rtf;
        QTest::newRow("fixture/structure") << test::structureDocument();
    }
    void files() {
        QFETCH(QByteArray, rtf);
        checkSameText(rtf);
    }

    void shapes_data() {
        QTest::addColumn<QByteArray>("rtf");
        // Tables: QTextDocument keeps an empty block before a table that starts on an empty
        // one, and always one after it.
        QTest::newRow("table first") << QByteArray(
            "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row after\\par}");
        // The table ends the document, so only the block that QTextDocument adds after a table
        // follows it.
        QTest::newRow("table after text, table last")
            << QByteArray("{\\rtf1 before\\par\\trowd\\cellx1000\\intbl a\\par b\\cell\\row}");
        // Two tables are separated by a single empty paragraph.
        QTest::newRow("two tables in a row") << QByteArray(
            "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row\\pard\\par"
            "\\trowd\\cellx1000\\cellx2000\\intbl b\\cell c\\cell\\row}");
        // The second row defines one cell where the first defines two, so the table has rows of
        // different widths.
        QTest::newRow("row shorter than the table") << QByteArray(
            "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
            "\\trowd\\cellx1000\\intbl c\\cell\\row\\pard z\\par}");
        // The last cell gets no \cell and the row gets no \row before the closing brace.
        QTest::newRow("row never ended")
            << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b}");
        // Merged cells give their text to the first cell: across after a space, down as a
        // paragraph of its own (a row's text between the cells after it).
        QTest::newRow("merged across, both with text") << QByteArray(
            "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000"
            "\\intbl a\\cell b\\cell c\\cell\\row}");
        // A vertical merge runs over three rows. The second row's merged cell holds two
        // paragraphs, and the third row's merged cell is empty.
        QTest::newRow("merged down, both with text") << QByteArray(
            "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
            "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl c\\par d\\cell e\\cell\\row"
            "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl\\cell f\\cell\\row}");
        // The first two cells are merged across in both rows and merged down between the rows.
        QTest::newRow("merged across and down") << QByteArray(
            "{\\rtf1\\trowd\\clmgf\\clvmgf\\cellx1000\\clmrg\\clvmgf\\cellx2000\\cellx3000"
            "\\intbl a\\cell b\\cell c\\cell\\row"
            "\\trowd\\clmgf\\clvmrg\\cellx1000\\clmrg\\clvmrg\\cellx2000\\cellx3000"
            "\\intbl d\\cell e\\cell f\\cell\\row}");
        // A vertical merge in the first column sits beside horizontal merges that start at
        // different columns in each row.
        QTest::newRow("merge crossing another span") << QByteArray(
            "{\\rtf1\\trowd\\clvmgf\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000"
            "\\intbl a\\cell b\\cell c\\cell\\row"
            "\\trowd\\clvmrg\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000"
            "\\intbl d\\cell e\\cell f\\cell\\row}");
        // Lists: labels counted as the document's lists count them.
        const QByteArray wordLists =
            "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0\\levelstartat1"
            "{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc4\\levelstartat1"
            "{\\leveltext\\'04\\'00.\\'01.;}}}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
        // Items change level with \ilvl1, continue at that level without repeating \ls1, and
        // return to level 0. A plain paragraph then interrupts the list before it resumes.
        QTest::newRow("Word list with levels") << QByteArray(
            "{\\rtf1" + wordLists +
            "\\pard\\ls1 one\\par\\ls1\\ilvl1 sub\\par sub2\\par\\pard\\ls1\\ilvl0 two\\par"
            "\\pard plain\\par\\ls1 three\\par}");
        // WordPad numbering starts at 3 with lowercase letters and a ")" suffix. Bullets follow,
        // then uppercase roman numbering after a plain paragraph.
        QTest::newRow("WordPad numbering, then bullets") << QByteArray(
            "{\\rtf1{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart3{\\pntxta )}}a\\par b\\par"
            "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}c\\par\\pard d\\par"
            "{\\*\\pn\\pnlvlbody\\pnucrm}e\\par}");
        // Numbering of the same list runs before, inside and after a table.
        QTest::newRow("list items in a table") << QByteArray(
            "{\\rtf1" + wordLists +
            "\\pard\\ls1 one\\par\\trowd\\cellx1000\\cellx2000\\intbl\\ls1 two\\cell three\\cell"
            "\\row\\pard\\ls1 four\\par}");
        // A list item in a cell merged down carries a second paragraph.
        QTest::newRow("list item merged down")
            << QByteArray("{\\rtf1" + wordLists +
                          "\\trowd\\clvmgf\\cellx1000\\intbl\\ls1 a\\cell\\row"
                          "\\trowd\\clvmrg\\cellx1000\\intbl\\ls1 b\\par c\\cell\\row}");
        // Notes: the reference takes the note's number once it is known.
        QTest::newRow("footnotes and an endnote") << QByteArray(
            "{\\rtf1\\aftnnrlc Text{\\super\\chftn}{\\footnote{\\super\\chftn} first}"
            " more{\\super\\chftn}{\\footnote\\ftnalt{\\super\\chftn} an endnote\\par second line}"
            " end{\\super\\chftn}{\\footnote{\\super\\chftn} second}\\par}");
        // The note sits inside a table cell.
        QTest::newRow("note after a table") << QByteArray(
            "{\\rtf1\\trowd\\cellx1000\\intbl a{\\super\\chftn}{\\footnote\\chftn  in a cell}"
            "\\cell\\row}");
        // One note is empty and another contains a whole table.
        QTest::newRow("empty note, note with a table") << QByteArray(
            "{\\rtf1 a{\\footnote}b{\\footnote\\trowd\\cellx1000\\intbl x\\cell "
            "y\\cell\\row}\\par}");
        // The note follows only after the paragraph holding its reference has already ended.
        QTest::newRow("reference whose paragraph ended")
            << QByteArray("{\\rtf1 a{\\super\\chftn}\\par{\\footnote\\chftn  late}\\par}");
        // The body and a note both use list 1, so each must count its own items.
        QTest::newRow("list in notes, with the body's list") << QByteArray(
            "{\\rtf1" + wordLists +
            "\\pard\\ls1 one\\par\\pard x{\\footnote\\pard\\ls1 in note\\par\\ls1 again}\\par"
            "\\ls1 two\\par}");
        // Page parts, each its own document with its own lists.
        QTest::newRow("headers and footers") << QByteArray(
            "{\\rtf1" + wordLists +
            "{\\header\\pard\\ls1 head\\par}{\\footerf foot\\par\\trowd\\cellx900\\intbl t\\cell"
            "\\row}{\\headerl}{\\footer\\par}\\pard\\ls1 body\\par}");
        // Bracketed words in the body and in a note must come through unchanged in both readings.
        QTest::newRow("text that looks like the marks")
            << QByteArray("{\\rtf1 [Notas]\\par [/Encabezado]{\\footnote n}\\par}");
        // Text the parser drops or turns into other characters.
        QTest::newRow("characters") << QByteArray(
            "{\\rtf1\\uc1 a\\~b\\_c\\line d\\tab e\\u8364?{\\v hidden}\\emdash\\page f"
            "{\\pict\\pngblip 89504e47}\\par\\sect g}");
        // The input has a brace closing the outer group early and groups never closed.
        QTest::newRow("stray brace, unclosed groups")
            << QByteArray("{\\rtf1 a}\\par b{\\b c{\\i d");
        // Input with no RTF header must still get the same ok flag and text from both readers.
        QTest::newRow("not RTF") << QByteArray("plain text");
        // A header with no content gives the boundary case of an empty result.
        QTest::newRow("empty document") << QByteArray("{\\rtf1}");
    }
    void shapes() {
        QFETCH(QByteArray, rtf);
        checkSameText(rtf);
    }
};

FOLIA_TEST(TextOnlyTests)

#include "tst_textonly.moc"
