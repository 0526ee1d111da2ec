// Tests of what documents from other programs bring: Mac code pages, mail programs' RTF, notes,
// page headers and footers, list labels in the text export, drawn metafiles (and what a
// hostile metafile or a failing helper costs), and the real documents of tests/richtext/real.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>
#include <QtTest>

#include "docmodel.h"
#include "fixtures.h"
#include "richtext/body.h"
#include "richtext/convert.h"
#include "richtext/metafile_renderer.h"
#include "richtext/parts.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "richtext/rtfformat.h"
#include "common/test_main.h"

using namespace folia::rtf;
using namespace folia::rtf::detail;
using namespace folia::rtf::test;

namespace {

// Raw text keeps one U+FFFC per picture; removing them leaves only the words, so "a", a picture
// and "b" compare as "ab".
QString bodyText(const QTextDocument& doc) {
    QString text = doc.toRawText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// The image behind the first picture of the document.
Picture firstPicture(const QTextDocument& doc, QTextImageFormat* shown = nullptr) {
    // Walks blocks and their fragments in document order and stops at the first fragment with an
    // image format; a document without pictures gives a default Picture.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            // The caller's format receives the shown width and height of the picture, while
            // pictureFor gives the image behind it.
            if (shown) *shown = f.toImageFormat();
            return pictureFor(doc, f.toImageFormat());
        }
    }
    return {};
}

bool isRed(QRgb c) {
    // The thresholds leave room for near colours: (230, 20, 10, 255) counts as red, (230, 90, 10,
    // 255) does not.
    return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isBlue(QRgb c) {
    return qAlpha(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60 && qRed(c) < 60;
}

// Reads, writes and reads again: both readings describe alike.
void checkRoundTrip(const QTextDocument& first) {
    QTextDocument second;
    // The first document is written to RTF and read into a fresh document; that reading must
    // succeed before the descriptions are compared.
    QVERIFY(readRtf(writeRtf(first), &second).ok);
    const QString a = describe(first);
    const QString b = describe(second);
    // On a mismatch only the first place where the two descriptions part is printed.
    QVERIFY2(a == b, qPrintable(firstDifference(a, b)));
}

}  // namespace

// Each row reads Mac-encoded bytes and compares the plain text with the expected string.
class CodePageTests : public QObject {
    Q_OBJECT
private slots:
    // Each row: bytes of one code page, named by \ansicpg, \mac or a font's \fcharset; the
    // text expected comes from an independent converter.
    void macCodePages_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // Names the code page through \mac and \ansicpg: cpg(10000, "\\'8e\\'87") gives
        // {\rtf1\mac\ansicpg10000 \'8e\'87\par}.
        auto cpg = [](int cp, const char* bytes) {
            return "{\\rtf1\\mac\\ansicpg" + QByteArray::number(cp) + " " + bytes + "\\par}";
        };
        // Names the code page only through font 0's \fcharset; an "x" in font 1 under \ansicpg1252
        // comes first, so each expected text starts with "x" and only the bytes after \f0 take the
        // Mac charset.
        auto charset = [](int cs, const char* bytes) {
            return "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil\\fcharset" +
                   QByteArray::number(cs) + " Mac;\\f1\\fswiss Arial;}\\f1 x\\f0 " + bytes +
                   "\\par}";
        };
        // Without \ansicpg, \mac alone must give the same text as code page 10000 in the next row.
        QTest::newRow("\\mac alone is Mac Roman")
            << QByteArray("{\\rtf1\\mac \\'8e\\'87\\par}") << QStringLiteral("éá");
        QTest::newRow("10000 Roman") << cpg(10000, "\\'8e\\'87") << QStringLiteral("éá");
        QTest::newRow("10001 Japanese")
            << cpg(10001, "\\'82\\'a8\\'93\\'c7") << QStringLiteral("お読");
        QTest::newRow("10002 Chinese Big5")
            << cpg(10002, "\\'a4\\'a4\\'a4\\'e5") << QStringLiteral("中文");
        QTest::newRow("10003 Korean")
            << cpg(10003, "\\'c7\\'d1\\'b1\\'db") << QStringLiteral("한글");
        QTest::newRow("10004 Arabic letters") << cpg(10004, "\\'c7\\'e4") << QStringLiteral("ال");
        QTest::newRow("10005 Hebrew letters") << cpg(10005, "\\'e0\\'e1") << QStringLiteral("אב");
        QTest::newRow("10006 Greek") << cpg(10006, "\\'c1\\'e1") << QStringLiteral("Να");
        QTest::newRow("10007 Cyrillic") << cpg(10007, "\\'80\\'e0") << QStringLiteral("Аа");
        QTest::newRow("10008 Chinese GB2312")
            << cpg(10008, "\\'d6\\'d0\\'ce\\'c4") << QStringLiteral("中文");
        QTest::newRow("10029 Central European") << cpg(10029, "\\'8e\\'87") << QStringLiteral("éá");
        QTest::newRow("10079 Icelandic") << cpg(10079, "\\'de\\'df") << QStringLiteral("Þþ");
        QTest::newRow("10081 Turkish") << cpg(10081, "\\'da\\'db") << QStringLiteral("Ğğ");
        QTest::newRow("fcharset77 Mac Roman") << charset(77, "\\'8e") << QStringLiteral("xé");
        QTest::newRow("fcharset78 Mac Japanese")
            << charset(78, "\\'82\\'a8") << QStringLiteral("xお");
        QTest::newRow("fcharset79 Mac Korean")
            << charset(79, "\\'c7\\'d1") << QStringLiteral("x한");
        QTest::newRow("fcharset80 Mac Chinese GB")
            << charset(80, "\\'d6\\'d0") << QStringLiteral("x中");
        QTest::newRow("fcharset81 Mac Chinese Big5")
            << charset(81, "\\'a4\\'a4") << QStringLiteral("x中");
        QTest::newRow("fcharset83 Mac Hebrew") << charset(83, "\\'e0") << QStringLiteral("xא");
        QTest::newRow("fcharset84 Mac Arabic") << charset(84, "\\'c7") << QStringLiteral("xا");
        QTest::newRow("fcharset85 Mac Greek") << charset(85, "\\'e1") << QStringLiteral("xα");
        QTest::newRow("fcharset86 Mac Turkish") << charset(86, "\\'da") << QStringLiteral("xĞ");
        QTest::newRow("fcharset87 Mac Thai") << charset(87, "\\'a1") << QStringLiteral("xก");
        QTest::newRow("fcharset88 Mac Central European")
            << charset(88, "\\'87") << QStringLiteral("xá");
        QTest::newRow("fcharset89 Mac Cyrillic") << charset(89, "\\'80") << QStringLiteral("xА");
        // TextEdit writes its font table without a group per font.
        QTest::newRow("TextEdit font table")
            << QByteArray(
                   "{\\rtf1\\mac\\ansicpg10001\\cocoartf824{\\fonttbl\\f0\\fnil\\fcharset78 "
                   "HiraKakuPro-W6;\\f1\\fswiss\\fcharset77 Helvetica;}\\f1 A\\'8e\\f0 "
                   "\\'82\\'a8\\'93\\'c7\\\n}")
            << QStringLiteral("Aéお読");
    }
    void macCodePages() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        // Each row reads into a new document, and the reading must succeed.
        const ReadResult read = readRtf(rtf, &doc);
        QVERIFY(read.ok);
        // Trimmed because each row's text ends with a paragraph break.
        QCOMPARE(doc.toPlainText().trimmed(), text);
        // Any warning holding "desconocida" fails the row, and all warnings are printed with the
        // failure.
        QVERIFY2(!read.warnings.join(u' ').contains(QStringLiteral("desconocida")),
                 qPrintable(read.warnings.join(u'\n')));
    }
};

class NoteTests : public QObject {
    Q_OBJECT
private:
    // Three notes: footnotes after "uno" and "tres", and between them a \ftnalt note of two
    // paragraphs; \ftnnar and \aftnnrlc ask for Arabic footnote numbers and lowercase Roman
    // endnote numbers.
    static QByteArray notesDocument() {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\ftnnar\\aftnnrlc "
               "\\pard uno{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Primera nota.}"
               " dos{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} Al "
               "final.\\par "
               "Segundo p\\'e1rrafo.} tres{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
               "Segunda nota.}\\par}";
    }
private slots:
    // The numbers stay where they stand, superscript; the notes follow the body, footnotes
    // first, each with its number.
    void reading() {
        QTextDocument doc;
        QVERIFY(readRtf(notesDocument(), &doc).ok);
        // The marks read "1", "i" and "2": footnotes and endnotes are counted apart, so the third
        // note is footnote 2.
        QCOMPARE(doc.begin().text(), QStringLiteral("uno1 dosi tres2"));
        const QTextCharFormat ref = doc.begin().begin().fragment().charFormat();
        QTextCursor c(doc.begin());
        // A cursor's format is that of the character before it, so position 4 tests the "1" at
        // index 3.
        c.setPosition(4);
        QCOMPARE(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
        QCOMPARE(c.charFormat().intProperty(kNoteMarkProperty), int(AutoReference));
        Q_UNUSED(ref);
        // The export lists footnotes before the endnote, so "i Al final." follows "2 Segunda
        // nota." although its mark stands earlier in the body.
        const QString text = toPlainText(doc);
        QCOMPARE(text, QStringLiteral("uno1 dosi tres2\n[Notas]\n1 Primera nota.\n2 Segunda "
                                      "nota.\ni Al final.\nSegundo párrafo.\n[/Notas]"));
        const QString html = toHtml(doc);
        // The HTML puts the notes after the body, under a rule.
        QVERIFY(html.contains(QStringLiteral("<hr")));
        QVERIFY(html.indexOf(QStringLiteral("Primera nota")) >
                html.indexOf(QStringLiteral("tres")));
    }
    // Written back, the notes are notes again, at the same places.
    void writing() {
        QTextDocument doc;
        readRtf(notesDocument(), &doc);
        const QByteArray rtf = writeRtf(doc);
        // One group per note, and only the one endnote carries \ftnalt.
        QCOMPARE(rtf.count("{\\footnote"), 3);
        QCOMPARE(rtf.count("\\ftnalt"), 1);
        // The numbering settings are written with explicit starts at 1.
        QVERIFY(rtf.contains("\\ftnnar\\ftnstart1\\aftnnrlc\\aftnstart1"));
        // The first note's text must not be followed by \par and then, on the next line, \pard;
        // the written RTF is printed on failure.
        QVERIFY2(!rtf.contains("Primera nota.\\par\r\n\\pard"), rtf.constData());
        QTextDocument back;
        readRtf(rtf, &back);
        // The written notes read back to the same plain export, and checkRoundTrip then compares
        // the full descriptions.
        QCOMPARE(toPlainText(back), toPlainText(doc));
        checkRoundTrip(doc);
    }
    // A note whose reference was deleted in the editor is kept, as a note.
    void referenceDeleted() {
        QTextDocument doc;
        readRtf(notesDocument(), &doc);
        QTextCursor c(doc.begin());
        // Positions 3 to 4 select the first note's mark, as the comparison checks; deleting it
        // leaves that note with no reference in the body.
        c.setPosition(3);
        c.setPosition(4, QTextCursor::KeepAnchor);
        QCOMPARE(c.selectedText(), QStringLiteral("1"));
        c.removeSelectedText();
        QTextDocument back;
        readRtf(writeRtf(doc), &back);
        // With the mark gone, "uno" is followed directly by " dos".
        QVERIFY(back.begin().text().startsWith(QStringLiteral("uno dos")));
        QCOMPARE(toPlainText(back).count(QStringLiteral("Primera nota.")), 1);
        int notes = 0;
        for (QTextBlock b = back.begin(); b.isValid(); b = b.next())
            notes += b.blockFormat().intProperty(kNotePartProperty) == FootnotePart;
        QCOMPARE(notes, 2);
    }
    // OpenOffice.org writes a "\*" in the middle of a group: the rest of the group is text.
    void starInTheMiddleKeepsText() {
        QTextDocument doc;
        // The "\*" stands after text, not at a group's start; the row expects the words after \cs7
        // to remain text.
        readRtf(
            "{\\rtf1\\ansi{\\fonttbl{\\f1 Arial;}}{\\f1 Todo el texto \\*\\cs7 sigue "
            "aqu\\'ed.\\par}}",
            &doc);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Todo el texto sigue aquí."));
    }
};

class PagePartTests : public QObject {
    Q_OBJECT
private slots:
    // Headers and footers stay beside the body, with their pictures, in the exports and when
    // written back.
    void headersAndFooters() {
        // A 20 by 10 image as PNG; 300 by 150 twips is its shown size inside the header.
        const QByteArray png = encoded(testImage(20, 10), "PNG");
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard\\plain Cabecera "
            "{\\pict\\pngblip\\picwgoal300\\pichgoal150 " +
            hex(png) +
            "}\\par}{\\footerf\\pard\\plain P\\'e1gina uno\\par}{\\footer\\pard\\plain "
            "Pie\\par}\\pard cuerpo\\par}";
        QTextDocument doc;
        QVERIFY(readRtf(rtf, &doc).ok);
        // The body reads only "cuerpo": the header and footers are kept apart from the document's
        // own text.
        QCOMPARE(doc.toPlainText(), QStringLiteral("cuerpo"));
        const std::vector<PagePartDocument> parts = pageParts(doc);
        // Parts come back as Header, Footer, FooterFirst, not in the order \footerf and \footer
        // stand in the source.
        QCOMPARE(parts.size(), std::size_t(3));
        QCOMPARE(parts[0].part, PagePart::Header);
        QCOMPARE(parts[1].part, PagePart::Footer);
        QCOMPARE(parts[2].part, PagePart::FooterFirst);
        // The plain export wraps each part in tags, the header before the body and the footers
        // after it in the order of pageParts; the picture adds no text, leaving the space after
        // "Cabecera".
        QCOMPARE(toPlainText(doc),
                 QStringLiteral("[Encabezado]\nCabecera \n[/Encabezado]\ncuerpo\n[Pie de "
                                "página]\nPie\n[/Pie de página]\n[Pie de la primera página]\n"
                                "Página uno\n[/Pie de la primera página]"));
        const QString html = toHtml(doc);
        const qsizetype header = html.indexOf(QStringLiteral("class=\"header\""));
        // header > 0 also shows that the header's class was found at all.
        QVERIFY(header > 0 && header < html.indexOf(QStringLiteral("cuerpo")));
        QVERIFY(html.indexOf(QStringLiteral("class=\"footer\"")) >
                html.indexOf(QStringLiteral("cuerpo")));
        // The HTML embeds the picture's own PNG bytes, base64 encoded.
        QVERIFY(html.contains(QStringLiteral("data:image/png;base64,") +
                              QString::fromLatin1(png.toBase64())));
        const QByteArray written = writeRtf(doc);
        QVERIFY(written.contains("{\\header\\pard\\plain"));
        QVERIFY(written.contains("{\\footerf\\pard\\plain"));
        QTextDocument back;
        readRtf(written, &back);
        // The written page parts read back to the same plain export.
        QCOMPARE(toPlainText(back), toPlainText(doc));
        // Reading another document into the same one drops them.
        readRtf("{\\rtf1 otro\\par}", &doc);
        QVERIFY(pageParts(doc).empty());
    }
};

class TextExportTests : public QObject {
    Q_OBJECT
private slots:
    // List labels and Word's heading numbers at the start of their paragraphs.
    void labels_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // \pntext carries the label WordPad shows and the \pn group the list's kind; the export
        // puts "• " before each item and none after \pard.
        QTest::newRow("bullets (WordPad)")
            << QByteArray(
                   "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}uno\\par "
                   "{\\pntext\\'b7\\tab}dos\\par\\pard fin\\par}")
            << QStringLiteral("• uno\n• dos\nfin");
        // Numbering starts at \pnstart3 and \pntxta puts ")" after the number: 3), then 4).
        QTest::newRow("numbers with a start (WordPad)")
            << QByteArray(
                   "{\\rtf1{\\*\\pn\\pnlvlbody\\pndec\\pnstart3{\\pntxta )}}uno\\par dos\\par}")
            << QStringLiteral("3) uno\n4) dos");
        // Level 1's text holds both levels' numbers, and level 1 counts again after each level-0
        // item, so A and B read 1.1 and 1.2, and C under Dos reads 2.1.
        QTest::newRow("Word heading numbers")
            << QByteArray(
                   "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1"
                   "{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc0\\levelstartat1"
                   "{\\leveltext\\'04\\'00.\\'01.;}}\\listid9}}{\\*\\listoverridetable"
                   "{\\listoverride\\listid9\\ls1}}\\pard\\ls1\\ilvl0\\outlinelevel0 Uno\\par"
                   "\\pard\\ls1\\ilvl1 A\\par\\pard\\ls1\\ilvl1 B\\par\\pard\\ls1\\ilvl0 Dos\\par"
                   "\\pard\\ls1\\ilvl1 C\\par\\pard texto\\par}")
            << QStringLiteral("1. Uno\n1.1. A\n1.2. B\n2. Dos\n2.1. C\ntexto");
        // Level 0 numbers with letters and level 1 with lowercase Roman numbers, each with its own
        // sign: a), i., ii., then b) when level 0 resumes.
        QTest::newRow("letters and Roman numbers")
            << QByteArray(
                   "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat1"
                   "{\\leveltext\\'02\\'00);}}{\\listlevel\\levelnfc2\\levelstartat1"
                   "{\\leveltext\\'02\\'01.;}}\\listid7}}{\\*\\listoverridetable"
                   "{\\listoverride\\listid7\\ls3}}\\pard\\ls3\\ilvl0 uno\\par"
                   "\\pard\\ls3\\ilvl1 x\\par\\pard\\ls3\\ilvl1 y\\par\\pard\\ls3\\ilvl0 dos\\par}")
            << QStringLiteral("a) uno\ni. x\nii. y\nb) dos");
        // Word's \ls0 is "no list"; a writer that numbers its overrides from 0 means its first.
        QTest::newRow("overrides numbered from 0")
            << QByteArray(
                   "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1"
                   "{\\leveltext\\'02\\'00.;}}\\listid1}}{\\*\\listoverridetable"
                   "{\\listoverride\\listid1\\ls0}}\\pard\\ls0\\ilvl0 uno\\par"
                   "\\pard\\ls0\\ilvl0 dos\\par\\pard fin\\par}")
            << QStringLiteral("1. uno\n2. dos\nfin");
        // With no override numbered 0, \ls0 keeps Word's meaning and the paragraph gets no label.
        QTest::newRow("\\ls0 without such an override is no list")
            << QByteArray("{\\rtf1\\pard\\ls0 uno\\par}") << QStringLiteral("uno");
    }
    void labels() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        QVERIFY(readRtf(rtf, &doc).ok);
        QCOMPARE(toPlainText(doc), text);
    }
};

// Draws metafiles through MetafileRenderer, alone or through the reader, including damaged data
// and helper programs that fail.
class MetafileTests : public QObject {
    Q_OBJECT
private slots:
    // Metafiles that draw are drawn at their shown size, and keep their own bytes.
    void drawn_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("kind");
        // \picw and \pich give the metafile's own size, \picwgoal and \pichgoal its shown size in
        // twips: 3000 by 1500 twips at fifteen to a pixel make the expected 200 by 100.
        auto doc = [](const char* keyword, const QByteArray& data) {
            return QByteArray("{\\rtf1\\ansi x{\\pict") + keyword +
                   "\\picw5292\\pich2646\\picwgoal3000\\pichgoal1500 " + hex(data) + "}y\\par}";
        };
        QTest::newRow("wmf") << doc("\\wmetafile8", wmfDrawing()) << QStringLiteral("wmf");
        QTest::newRow("emf") << doc("\\emfblip", emfDrawing()) << QStringLiteral("emf");
    }
    void drawn() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, kind);
        QTextDocument doc;
        const ReadResult read = readRtf(rtf, &doc);
        // Any warning fails the row, so a metafile that could not be drawn shows up here.
        QVERIFY2(read.warnings.isEmpty(), qPrintable(read.warnings.join(u'\n')));
        QTextImageFormat shown;
        const Picture p = firstPicture(doc, &shown);
        QCOMPARE(QSizeF(shown.width(), shown.height()), QSizeF(200, 100));
        QCOMPARE(p.image.size(), QSize(200, 100));
        // The row expects red at the left point and blue at the right point of the 200 by 100
        // image.
        QVERIFY(isRed(p.image.pixel(50, 50)));
        QVERIFY(isBlue(p.image.pixel(150, 50)));
        // The picture keeps its kind, "wmf" or "emf", as the row names it.
        QCOMPARE(p.kind, kind);
        // The HTML shows the drawing; the RTF keeps the metafile.
        QVERIFY(toHtml(doc).contains(QStringLiteral("data:image/png;base64,")));
        // Written back, the picture is still a metafile of the same kind, under its own keyword.
        QVERIFY(
            writeRtf(doc).contains(kind == QLatin1String("wmf") ? "\\wmetafile8" : "\\emfblip"));
        checkRoundTrip(doc);
    }

    // Whatever a metafile holds, the helper neither crashes nor runs out of time on it, and
    // the reader keeps the grey box or what could be drawn.
    void hostile_data() {
        // Kind 1 marks WMF data and kind 2 EMF data: hostile casts it to MetafileKind and picks
        // the RTF keyword by it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("data");
        const QByteArray wmf = wmfDrawing();
        const QByteArray emf = emfDrawing();
        // Half a file ends inside a record.
        QTest::newRow("wmf cut in half") << 1 << wmf.left(wmf.size() / 2);
        QTest::newRow("emf cut in half") << 2 << emf.left(emf.size() / 2);
        {
            QByteArray bad = wmf;
            qToLittleEndian<quint32>(0x7FFFFFFF, bad.data() + 18);  // a record of 4 GB
            QTest::newRow("wmf record larger than the file") << 1 << bad;
        }
        {
            QByteArray bad = wmf;
            qToLittleEndian<quint16>(0x7FFF, bad.data() + 28);  // window extent
            qToLittleEndian<quint16>(0x7FFF, bad.data() + 30);
            QTest::newRow("wmf with a huge extent") << 1 << bad;
        }
        {
            // A polygon of 30,000 points.
            QByteArray big = wmf.left(wmf.size() - 6);
            QByteArray poly;
            const quint32 points = 30000;
            // Record length in 16-bit words: 4 for the length, the two bytes after it and the
            // count, plus 2 per point, so 4 + 30000 × 2 = 60004.
            qToLittleEndian<quint32>(4 + points * 2, (poly.resize(4), poly.data()));
            poly.append("\x24\x03", 2);
            QByteArray n(2, '\0');
            qToLittleEndian<quint16>(static_cast<quint16>(points), n.data());
            poly.append(n);
            for (quint32 i = 0; i < points; ++i) {
                QByteArray xy(4, '\0');
                // Points stay inside 200 by 100: point 15 is (15, 5), point 230 is (30, 10).
                qToLittleEndian<quint16>(static_cast<quint16>(i % 200), xy.data());
                qToLittleEndian<quint16>(static_cast<quint16>(i * 7 % 100), xy.data() + 2);
                poly.append(xy);
            }
            big.append(poly).append(wmf.right(6));
            QTest::newRow("wmf polygon of 30,000 points") << 1 << big;
        }
        {
            // A pattern brush whose bitmap header claims 39 bytes, then a polygon: libwmf loops
            // without end on it (found by fuzzing, reduced).
            const QByteArray records = QByteArray::fromHex(
                "3500000042010500f6ff27000000080000000800000001000100000000000800000012"
                "0b0000120b00000000000000000000d400000000000000aa00000055000000aa000000"
                "55000000aa00000055000000aa000000550000003333302054360000040000002d0103"
                "00"
                "0e00000024030500480008ff600020ff480038ff300020ff480008ff"
                "030000000000");
            // Only the length at offset 6 is set here, in 16-bit words over header and records: 18
            // header bytes and 100 record bytes would give 59.
            QByteArray bad = QByteArray::fromHex("010009000003000000000600350000000000");
            qToLittleEndian<quint32>(static_cast<quint32>((18 + records.size()) / 2),
                                     bad.data() + 6);
            QTest::newRow("wmf pattern brush with a damaged bitmap header") << 1 << bad + records;
        }
        {
            QByteArray bad = emf;
            qToLittleEndian<quint32>(0xFFFFFFF0, bad.data() + 4);  // header size
            QTest::newRow("emf header size past the end") << 2 << bad;
        }
        {
            QByteArray bad = emf;
            // Sets the eight 32-bit fields from offset 8 through 36 to the largest positive value.
            for (int i = 8; i < 40; i += 4) qToLittleEndian<quint32>(0x7FFFFFFF, bad.data() + i);
            QTest::newRow("emf with huge bounds") << 2 << bad;
        }
        {
            // Keeps the first 88 bytes of the EMF and follows them with 20,000 bytes from a fixed
            // sequence seeded with 7, the top byte of each step, so every run gets the same
            // garbage.
            QByteArray garbage = emf.left(88);
            quint32 x = 7;
            for (int i = 0; i < 20000; ++i) {
                x = x * 1664525u + 1013904223u;
                garbage.append(static_cast<char>(x >> 24));
            }
            QTest::newRow("emf header then garbage") << 2 << garbage;
            // The WMF row reuses the same 20,000 bytes after the first 18 bytes of the WMF.
            QByteArray wgarbage = wmf.left(18) + garbage.mid(88);
            QTest::newRow("wmf header then garbage") << 1 << wgarbage;
        }
        {
            // EMF+ records that say nothing sensible.
            QByteArray plus = emf.left(88);
            // 28 bytes: type 70, a length of 28, a data size of 16 that covers "EMF+" and the 12
            // bytes after it.
            QByteArray comment(8 + 4 + 4 + 12, '\0');
            qToLittleEndian<quint32>(70, comment.data());
            qToLittleEndian<quint32>(static_cast<quint32>(comment.size()), comment.data() + 4);
            qToLittleEndian<quint32>(16, comment.data() + 8);
            std::memcpy(comment.data() + 12, "EMF+", 4);
            qToLittleEndian<quint32>(0x4008FFFF, comment.data() + 16);  // object record, bad id
            qToLittleEndian<quint32>(0xFFFFFFFF, comment.data() + 20);
            // Fifty copies of the record follow the 88 header bytes, then the EMF's last 20 bytes
            // close the file.
            for (int i = 0; i < 50; ++i) plus.append(comment);
            plus.append(emf.right(20));
            QTest::newRow("emf+ nonsense") << 2 << plus;
        }
    }
    void hostile() {
        QFETCH(int, kind);
        QFETCH(QByteArray, data);
        MetafileRendererOptions options;
        // Turns the renderer's cache option off for this row.
        options.useCache = false;
        MetafileRenderer renderer(options);
        QStringList errors;
        QElapsedTimer clock;
        clock.start();
        const std::vector<QImage> images =
            renderer.render({{static_cast<MetafileKind>(kind), data, QSize(300, 200)}}, &errors);
        QCOMPARE(images.size(), std::size_t(1));
        for (const QString& e : errors) {
            // "stopped" and "too long" are the messages of a helper that died or hung, as
            // failingHelper shows, so only errors of other kinds are allowed here.
            QVERIFY2(
                !e.contains(QStringLiteral("stopped")) && !e.contains(QStringLiteral("too long")),
                qPrintable(e));
        }
        // A picture either failed, and is null, or came out at the size asked for.
        QVERIFY(images[0].isNull() || images[0].size() == QSize(300, 200));
        // The whole render must finish within 20 seconds.
        QVERIFY(clock.elapsed() < 20000);
        // Through the reader: the picture is kept, as a drawing, a bitmap or the grey box.
        QTextDocument doc;
        // The same data as a picture of 1500 by 1000 twips between "a" and "b".
        const QByteArray rtf = "{\\rtf1 a{\\pict" +
                               QByteArray(kind == 1 ? "\\wmetafile8" : "\\emfblip") +
                               "\\picwgoal1500\\pichgoal1000 " + hex(data) + "}b\\par}";
        QVERIFY(readRtf(rtf, &doc).ok);
        QCOMPARE(bodyText(doc), QStringLiteral("ab"));
        // Whatever could be drawn, the picture keeps its bytes and stays in the document.
        QVERIFY(!firstPicture(doc).bytes.isEmpty());
    }

    // A helper that hangs, dies or talks nonsense costs the picture, within the time limit.
    void failingHelper_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Each row puts an ordinary program in the helper's place: sleep outlasts the limit, false
        // exits at once, cat sends its input back, and the missing path cannot start.
        QTest::newRow("hangs") << QStringLiteral("/bin/sleep") << QStringList{QStringLiteral("30")}
                               << QStringLiteral("took too long");
        QTest::newRow("dies") << QStringLiteral("/bin/false") << QStringList()
                              << QStringLiteral("stopped");
        QTest::newRow("echoes") << QStringLiteral("/bin/cat") << QStringList()
                                << QStringLiteral("nonsense");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/folia-metafile") << QStringList()
                                 << QStringLiteral("did not start");
    }
    void failingHelper() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        MetafileRendererOptions options;
        options.program = program;
        options.arguments = arguments;
        // Half a second per picture, so even a hanging helper on both pictures stays under the 5
        // seconds checked below.
        options.pictureMilliseconds = 500;
        options.useCache = false;
        QStringList errors;
        QElapsedTimer clock;
        clock.start();
        const std::vector<QImage> images =
            MetafileRenderer(options).render({{MetafileKind::Wmf, wmfDrawing(), QSize(20, 10)},
                                              {MetafileKind::Emf, emfDrawing(), QSize(20, 10)}},
                                             &errors);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(images.size(), std::size_t(2));
        // Both pictures are lost and each gives one error; only the first error's text is checked
        // against the row.
        QVERIFY(images[0].isNull() && images[1].isNull());
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains(error), qPrintable(errors.join(u'\n')));
    }
    // A size beyond the limits is refused before anything is drawn.
    void tooLarge() {
        QStringList errors;
        // Default options, with 9000 by 9000 asked; the first error must mention the size.
        const std::vector<QImage> images = MetafileRenderer().render(
            {{MetafileKind::Wmf, wmfDrawing(), QSize(9000, 9000)}}, &errors);
        QVERIFY(images[0].isNull());
        QVERIFY(errors.value(0).contains(QStringLiteral("size")));
    }
};

// The documents of tests/richtext/real (see SOURCES.md there): each reads without harm, within
// its limits, and what is read can be written and read back.
class RealDocumentTests : public QObject {
    Q_OBJECT
private slots:
    void documents_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(RICHTEXT_TEST_DIR "/real"));
        const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        // Without documents the whole function is skipped instead of passing with no rows.
        if (files.isEmpty()) QSKIP("no real documents in tests/richtext/real");
        for (const QString& f : files) QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
    void documents() {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        QVERIFY(readRtf(f.readAll(), &doc).ok);
        QTextDocument back;
        // Written and read again, the document must read without failure and give the same plain
        // export.
        QVERIFY(readRtf(writeRtf(doc), &back).ok);
        QCOMPARE(toPlainText(back), toPlainText(doc));

        // Read for its text alone (as the search index does), the document has the same text,
        // notes, page parts and list labels included, and not one picture.
        QTextDocument textOnly;
        // The file is rewound for a second reading with pictures off; its text and even its
        // character count must match the full reading, while no picture character remains.
        QVERIFY(readRtf(f.seek(0) ? f.readAll() : QByteArray(), &textOnly, {.pictures = false}).ok);
        QCOMPARE(toPlainText(textOnly), toPlainText(doc));
        QCOMPARE(textOnly.characterCount(), doc.characterCount());
        QCOMPARE(pictureCount(textOnly), 0);

        // Nothing of what LibreOffice reads is lost: its words are found in our text, which
        // also holds the page headers, footers, notes and text boxes that its text leaves out.
        const QFileInfo info(path);
        // The reference text lies in ref/ beside the document under the same base name, so a.rtf
        // pairs with ref/a.txt; without it the check ends here.
        QFile ref(info.dir().filePath(QStringLiteral("ref/") + info.completeBaseName() +
                                      QStringLiteral(".txt")));
        if (!ref.open(QIODevice::ReadOnly)) return;
        const QStringList wanted = words(QString::fromUtf8(ref.readAll()));
        QHash<QString, int> ours;
        // Counting our words lets each reference word use up one occurrence: if the reference has
        // "nota" twice and ours once, one is found and one is missing.
        for (const QString& w : words(toPlainText(doc))) ++ours[w];
        int found = 0;
        QStringList missing;
        for (const QString& w : wanted) {
            if (ours.value(w) > 0) {
                --ours[w];
                ++found;
            } else if (missing.size() < 10) {
                missing << w;
            }
        }
        // An empty reference would make the share below 0 divided by 0.
        if (wanted.isEmpty()) return;
        // Known differences, each read by hand.
        QEXPECT_FAIL("rtfpipe_phprtflite_footnotes.rtf",
                     "LibreOffice numbers these notes 0; we number them 3 and 4", Continue);
        QEXPECT_FAIL("rtfpipe_rtf2xml_outline_list.rtf",
                     "one item's label: LibreOffice reads \"5.\", we read the level's \"b.\"",
                     Continue);
        QEXPECT_FAIL("rtfde_encapsulated_example.rtf",
                     "the mail's list is an HTML <ol>: its label \"1.\" is only in the runs for RTF readers", Continue);
        // At least 99 in 100 reference words must be found: 990 of 1000 passes, 989 does not.
        const double share = double(found) / double(wanted.size());
        QVERIFY2(share >= 0.99, qPrintable(QStringLiteral("%1 of LibreOffice's words found; missing: %2")
                                               .arg(share, 0, 'f', 4)
                                               .arg(missing.join(u' '))));
    }

private:
    // The picture characters of the document (body, notes and page parts).
    static int pictureCount(const QTextDocument& doc) {
        // Sums the lengths of picture fragments over the document and over every page part's
        // document.
        int n = 0;
        auto count = [&](const QTextDocument& d) {
            for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat()) n += it.fragment().length();
        };
        count(doc);
        for (const PagePartDocument& part : pageParts(doc)) count(*part.document);
        return n;
    }
    // Runs of letters and digits, case folded.
    static QStringList words(const QString& text) {
        // "Página 2-b" gives "página", "2" and "b"; spaces and punctuation separate words.
        static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
        QStringList out;
        for (auto it = word.globalMatch(text); it.hasNext();) out << it.next().captured().toCaseFolded();
        return out;
    }
};

// The stored body and its RTF bytes: one conversion for the preview, the editor and foliactl.
class StoredBodyTests : public QObject {
    Q_OBJECT
private slots:
    void bytes_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");  // what the document then reads
        // A body of 7-bit characters is its own bytes, escapes included.
        QTest::newRow("7-bit as is") << QStringLiteral("{\\rtf1 caf\\'e9}")
                                     << QByteArray("{\\rtf1 caf\\'e9}") << QStringLiteral("café");
        QTest::newRow("Latin-1 letter as its byte")
            << QStringLiteral("{\\rtf1 é}") << QByteArray("{\\rtf1 \xe9}") << QStringLiteral("é");
        QTest::newRow("beyond one byte as a Unicode escape")
            << QStringLiteral("{\\rtf1 €}") << QByteArray("{\\rtf1 {\\uc0\\u8364}}")
            << QStringLiteral("€");
        // Written by another program: the editor used to read "?" here.
        QTest::newRow("Cyrillic outside code page 1252")
            << QStringLiteral("{\\rtf1 Жук}")
            << QByteArray("{\\rtf1 {\\uc0\\u1046}{\\uc0\\u1091}{\\uc0\\u1082}}")
            << QStringLiteral("Жук");
        // A character beyond 16 bits is written as its two UTF-16 halves, signed: 0xD83D − 65536 =
        // −10179 and 0xDE00 − 65536 = −8704.
        QTest::newRow("surrogate pair")
            << QStringLiteral("{\\rtf1 a😀b}")
            << QByteArray("{\\rtf1 a{\\uc0\\u-10179}{\\uc0\\u-8704}b}") << QStringLiteral("a😀b");
        // A fallback count in force must not swallow the characters after the escape.
        QTest::newRow("where \\uc2 is in force")
            << QStringLiteral("{\\rtf1\\uc2 Жxy}") << QByteArray("{\\rtf1\\uc2 {\\uc0\\u1046}xy}")
            << QStringLiteral("Жxy");
        // A font-table name keeps its escape; the text read is only "a".
        QTest::newRow("in a font name")
            << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Ж;}}\\f0 a}")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 {\\uc0\\u1046};}}\\f0 a}") << QStringLiteral("a");
    }
    void bytes() {
        QFETCH(QString, body);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(rtfFromStoredBody(body), bytes);
        QTextDocument doc;
        QVERIFY(readRtf(rtfFromStoredBody(body), &doc).ok);
        QCOMPARE(doc.toPlainText(), text);
        // Stored again (the editor's OK without changes), the body reads the same.
        QTextDocument again;
        // storedBodyFor turns the read document back into a body, which must convert and read to
        // the same text.
        QVERIFY(readRtf(rtfFromStoredBody(storedBodyFor(doc)), &again).ok);
        QCOMPARE(again.toPlainText(), text);
    }
    // Bytes to body and back is the identity, whatever the bytes.
    void bytesBackAndForth() {
        QByteArray all;
        // Every byte value from 0 to 255, once each.
        for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
        QCOMPARE(rtfFromStoredBody(storedBodyFromRtf(all)), all);
    }
    void fontNameOutsideCodePage() {
        QTextDocument doc;
        // The font name, outside code page 1252, must reach the document intact through its
        // escape.
        readRtf(rtfFromStoredBody(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Жирный;}}\\f0 a}")), &doc);
        QTextCursor c(doc.begin());
        // After one step the cursor's format is that of "a", the first character, set in font 0.
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Жирный"));
    }
};

FOLIA_TEST(CodePageTests)
FOLIA_TEST(NoteTests)
FOLIA_TEST(PagePartTests)
FOLIA_TEST(TextExportTests)
FOLIA_TEST(MetafileTests)
FOLIA_TEST(RealDocumentTests)
FOLIA_TEST(StoredBodyTests)

#include "tst_realworld.moc"
