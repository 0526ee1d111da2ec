// Tests of the RTF codec: the sample files with their expectations, round trips, small
// fixtures per feature, hostile input, and the converter.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtEndian>
#include <QtTest>
#include <functional>

#include "common/test_main.h"
#include "docmodel.h"
#include "fixtures.h"
#include "richtext/convert.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "samplecheck.h"

using namespace folia::rtf;
using namespace folia::rtf::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file shows up later as empty
// input or an empty expectation, not as an error here.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString samplesDir() {
    // RICHTEXT_TEST_DIR is a string-literal macro joined to "/samples" at compile time; each
    // sample there is a name.rtf beside a name.expect.json.
    return QStringLiteral(RICHTEXT_TEST_DIR "/samples");
}

// Reads, writes and reads again; the two documents must describe alike. Reading the written
// RTF warns of nothing, but what the first reading warned of (a picture kept undecoded).
void checkRoundTrip(const QTextDocument& first, const QStringList& firstWarnings = {}) {
    // The first document is written with writeRtf and read into a fresh QTextDocument, so nothing
    // from the first reading can carry over into the second.
    const QByteArray written = writeRtf(first);
    QTextDocument second;
    const ReadResult again = readRtf(written, &second);
    QVERIFY2(again.ok, "the writer's output is not RTF");
    // Each warning from the second reading must already be among the first reading's warnings; a
    // new one would mean the reader had to repair something the writer produced.
    for (const QString& w : again.warnings) QVERIFY2(firstWarnings.contains(w), qPrintable(w));
    // describe turns each document into text for comparison. On a mismatch the message gives
    // firstDifference and then the first 3000 bytes of the written RTF.
    const QString a = describe(first);
    const QString b = describe(second);
    QVERIFY2(a == b, qPrintable(firstDifference(a, b) + QStringLiteral("\n--- written:\n") +
                                QString::fromLatin1(written.left(3000))));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class SampleTests : public QObject {
    Q_OBJECT
private slots:
    // There is one row for each *.rtf file in the samples directory, sorted by name. An empty
    // directory fails here instead of passing with no rows at all.
    void samples_data() {
        QTest::addColumn<QString>("name");
        const QStringList files =
            QDir(samplesDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) {
            // chopped(4) drops the ".rtf" suffix, leaving the base name that the RTF and its
            // .expect.json share.
            const QString name = f.chopped(4);
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void samples() {
        QFETCH(QString, name);
        const QByteArray rtf = readFile(samplesDir() + u'/' + name + QStringLiteral(".rtf"));
        // An expectation file that is missing or is not a JSON object yields an empty object,
        // which the next check rejects.
        const QJsonObject expect = QJsonDocument::fromJson(readFile(samplesDir() + u'/' + name +
                                                                    QStringLiteral(".expect.json")))
                                       .object();
        QVERIFY(!expect.isEmpty());
        QTextDocument doc;
        const ReadResult read = readRtf(rtf, &doc);
        // checkExpectations gets the ReadResult as well as the document, so an expectation may
        // concern the ok flag and the warnings as well as the content. All failures are joined
        // into one message.
        const QStringList failures = checkExpectations(expect, read, doc);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
    // Whatever a sample holds, writing it and reading it back keeps it.
    void samplesRoundTrip_data() { samples_data(); }
    void samplesRoundTrip() {
        QFETCH(QString, name);
        QTextDocument doc;
        const ReadResult read =
            readRtf(readFile(samplesDir() + u'/' + name + QStringLiteral(".rtf")), &doc);
        // A sample whose reading fails has no document to write back, so it skips the round trip.
        if (!read.ok) return;
        checkRoundTrip(doc, read.warnings);
    }
};

// ---------------------------------------------------------------------------------------------
// Small hand-written documents for what the samples do not show. Each row: the RTF and the
// expectations in the samples' own form.

class FixtureTests : public QObject {
    Q_OBJECT
private slots:
    // Each FixtureCase supplies a row name, the RTF bytes and the expectation as JSON text.
    void fixtures_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QByteArray>("expect");
        for (const FixtureCase& c : fixtureCases()) QTest::newRow(c.name) << c.rtf << c.expect;
    }
    void fixtures() {
        QFETCH(QByteArray, rtf);
        QFETCH(QByteArray, expect);
        QJsonParseError error;
        // The expectation is parsed with an error report, so a malformed JSON literal in the
        // fixtures fails with the parser's message instead of quietly becoming an empty object.
        const QJsonObject e = QJsonDocument::fromJson(expect, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QTextDocument doc;
        const ReadResult read = readRtf(rtf, &doc);
        const QStringList failures = checkExpectations(e, read, doc);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        // Every fixture is also written and read back, and its own first-read warnings are allowed
        // again.
        checkRoundTrip(doc, read.warnings);
    }

    // Headings keep their level; merged cells their span.
    void structure() {
        QTextDocument doc;
        // The ReadResult is not checked here; if the document did not read, the comparisons below
        // fail.
        readRtf(structureDocument(), &doc);
        QCOMPARE(doc.begin().blockFormat().headingLevel(), 2);
        QTextTable* table = nullptr;
        // Walks the blocks until one lies inside a table. frameAt gives the innermost frame at a
        // position, and qobject_cast yields null for frames that are not tables, so plain
        // paragraphs are passed over.
        for (QTextBlock b = doc.begin(); b.isValid() && !table; b = b.next())
            table = qobject_cast<QTextTable*>(doc.frameAt(b.position()));
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        // A merged cell is reached through its top-left cell. Cell (0,0) carries a column span of
        // 2, and cell (1,0) carries a row span covering rows 1 and 2.
        QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
        QCOMPARE(table->cellAt(1, 0).rowSpan(), 2);
        // 1000.0 / 15 is about 66.67. At 96 dpi a pixel is 1440 / 96 = 15 twips, so this is 1000
        // twips expressed in pixels.
        QCOMPARE(table->format().columnWidthConstraints().value(1).rawValue(), 1000.0 / 15);
        checkRoundTrip(doc);
    }
};

// ---------------------------------------------------------------------------------------------
// Pictures in every form the reader takes, made here from one known image.

class PictureTests : public QObject {
    Q_OBJECT
private slots:
    void pictures_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("shownPt");
        QTest::addColumn<QString>("kept");
        // One 40 x 20 test image is encoded as both PNG and JPEG. Every row except the placeholder
        // row expects these pixel dimensions back.
        const QImage image = testImage(40, 20);
        const QByteArray png = encoded(image, "PNG");
        const QByteArray jpeg = encoded(image, "JPEG");
        // Puts the picture group between the letters x and y in a minimal document, so the test
        // can check that the picture became exactly one character between them.
        auto doc = [](const QByteArray& pict) { return "{\\rtf1\\ansi x" + pict + "y\\par}"; };
        // \picwgoal and \pichgoal are in twips: 1200 / 20 = 60 pt and 600 / 20 = 30 pt, the shown
        // size expected.
        QTest::newRow("png with goal")
            << doc("{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " + hex(png) + "}")
            << QSize(40, 20) << QSizeF(60, 30) << QStringLiteral("png");
        // With no goal size, the expected shown size follows from the pixels at 96 dpi: 40 px x
        // 0.75 = 30 pt and 20 px x 0.75 = 15 pt.
        QTest::newRow("png without goal: pixels at 96 dpi")
            << doc("{\\pict\\pngblip\\picw1058\\pich529 " + hex(png) + "}") << QSize(40, 20)
            << QSizeF(30, 15) << QStringLiteral("png");
        // The goal of 600 x 300 twips is 30 x 15 pt, and the percentage scales apply on top of it:
        // 30 x 200% = 60 pt wide and 15 x 50% = 7.5 pt high. The JPEG bytes are expected to be
        // kept as they came, with kind "jpg".
        QTest::newRow("jpeg scaled keeps its bytes")
            << doc("{\\pict\\jpegblip\\picwgoal600\\pichgoal300\\picscalex200\\picscaley50 " +
                   hex(jpeg) + "}")
            << QSize(40, 20) << QSizeF(60, 7.5) << QStringLiteral("jpg");
        // \binN announces N raw bytes after the delimiting space, so here the PNG is embedded
        // unencoded; N is taken from the real encoded length.
        QTest::newRow("binary data") << doc("{\\pict\\pngblip\\picwgoal600\\pichgoal300\\bin" +
                                            QByteArray::number(png.size()) + " " + png + "}")
                                     << QSize(40, 20) << QSizeF(30, 15) << QStringLiteral("png");
        // Rows with an empty kind expect the picture to be decoded into an image with no original
        // bytes kept.
        QTest::newRow("dibitmap")
            << doc("{\\pict\\dibitmap0\\picw40\\pich20\\picwgoal600\\pichgoal300 " +
                   hex(dib(image)) + "}")
            << QSize(40, 20) << QSizeF(30, 15) << QString();
        // The metafile and EMF rows wrap the same image as a bitmap record, and they expect that
        // bitmap to come out as the picture's pixels.
        QTest::newRow("wmetafile8 holding a bitmap")
            << doc("{\\pict\\wmetafile8\\picw1058\\pich529\\picwgoal600\\pichgoal300 " +
                   hex(wmfWithDib(image)) + "}")
            << QSize(40, 20) << QSizeF(30, 15) << QString();
        QTest::newRow("emfblip holding a bitmap")
            << doc("{\\pict\\emfblip\\picw1058\\pich529\\picwgoal600\\pichgoal300 " +
                   hex(emfWithDib(image)) + "}")
            << QSize(40, 20) << QSizeF(30, 15) << QString();
        {
            // A device-dependent bitmap: 24 bits, rows top-down, as \wbitmap gives them.
            const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
            QByteArray bits;
            // 40 pixels of 3 bytes each make 120 bytes per row, matching \wbmwidthbytes120.
            // Copying exactly stride bytes per scan line leaves out any padding QImage keeps at
            // the end of its rows.
            const int stride = 40 * 3;
            for (int y = 0; y < 20; ++y)
                bits.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), stride);
            QTest::newRow("wbitmap") << doc("{\\pict\\wbitmap0\\picw40\\pich20\\wbmbitspixel24\\wbm"
                                            "planes1\\wbmwidthbytes120\\picwgoal600\\pichgoal300 " +
                                            hex(bits) + "}")
                                     << QSize(40, 20) << QSizeF(30, 15) << QString();
        }
        // Both alternatives are present. The expected 40 x 20 PNG shows that the \shppict picture
        // is taken and the 8 x 8 metafile in \nonshppict is not.
        QTest::newRow("shppict chosen over nonshppict")
            << doc("{\\*\\shppict{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + hex(png) +
                   "}}{\\nonshppict{\\pict\\wmetafile8 " + hex(wmfWithDib(testImage(8, 8))) + "}}")
            << QSize(40, 20) << QSizeF(30, 15) << QStringLiteral("png");
        // Going by the row's name, the reader shows a 16 x 16 placeholder and keeps the bytes as
        // "wmf". The expected 72 x 36 pt matches \picw2540 and \pich1270 read as hundredths of a
        // millimetre: 25.4 mm is one inch, or 72 pt.
        QTest::newRow("metafile without a bitmap: placeholder, bytes kept")
            << doc("{\\pict\\wmetafile8\\picw2540\\pich1270 "
                   "0100090000030a00000000000000030000000000}")
            << QSize(16, 16) << QSizeF(72, 36) << QStringLiteral("wmf");
        // Of an embedded object, only the picture in its \result group is expected to appear; its
        // class and \objdata leave no trace in the expectations.
        QTest::newRow("object result")
            << doc("{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata "
                   "0102}{\\result{\\pict\\pngblip\\picwgoal600\\pichgoal300 " +
                   hex(png) + "}}}")
            << QSize(40, 20) << QSizeF(30, 15) << QStringLiteral("png");
    }
    void pictures() {
        QFETCH(QByteArray, rtf);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, shownPt);
        QFETCH(QString, kept);
        QTextDocument doc;
        const ReadResult read = readRtf(rtf, &doc);
        QVERIFY(read.ok);
        // The picture must be exactly one object replacement character (U+FFFC) between x and y,
        // with nothing else added.
        const QString raw = doc.toRawText();
        QCOMPARE(raw, QStringLiteral("x\uFFFCy"));
        const QTextBlock b = doc.begin();
        QTextImageFormat format;
        // Scans the first block's fragments and keeps the last image format found. A default,
        // invalid format afterwards means no image was inserted.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                format = it.fragment().charFormat().toImageFormat();
        }
        QVERIFY(format.isValid());
        // pictureFor gives the decoded image together with any original bytes and their kind, as
        // stored for this image format.
        const Picture p = pictureFor(doc, format);
        QCOMPARE(p.image.size(), pixels);
        // The format's width and height are in pixels at 96 dpi; multiplying by 0.75 (72 / 96)
        // turns them into the points given in the row.
        QCOMPARE(QSizeF(format.width() * 0.75, format.height() * 0.75), shownPt);
        // The kind is only compared when bytes were kept, so rows expecting a picture that is only
        // decoded give an empty string.
        QCOMPARE(p.bytes.isEmpty() ? QString() : p.kind, kept);
        // Only the real test image has known colours, so the placeholder row skips this check.
        if (pixels == QSize(40, 20)) {
            // The decoded pixels are the picture's: left red, right blue.
            QVERIFY(qRed(p.image.pixel(10, 10)) > 150 && qBlue(p.image.pixel(10, 10)) < 80);
            QVERIFY(qBlue(p.image.pixel(30, 10)) > 150 && qRed(p.image.pixel(30, 10)) < 80);
        }
        checkRoundTrip(doc, read.warnings);
    }
    // The same picture twice is stored once.
    void sharedResource() {
        // The same hex data is given twice, with no goal sizes.
        const QByteArray h = hex(encoded(testImage(10, 10), "PNG"));
        QTextDocument doc;
        readRtf("{\\rtf1{\\pict\\pngblip " + h + "}{\\pict\\pngblip " + h + "}}", &doc);
        QStringList names;
        // Both pictures must refer to one resource name, so once duplicates are removed a single
        // name remains, however the fragments fall.
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().toImageFormat().name();
        names.removeDuplicates();
        QCOMPARE(names.size(), 1);
    }
};

// ---------------------------------------------------------------------------------------------

class WriterTests : public QObject {
    Q_OBJECT
private slots:
    void header() {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("hola"));
        const QByteArray rtf = writeRtf(doc);
        // Expects the RTF 1 header declaring code page 1252 and font 0 as the default, a font
        // table starting with font 0, and an outer group that is closed at the end.
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        QVERIFY(rtf.contains("{\\fonttbl{\\f0"));
        QVERIFY(rtf.trimmed().endsWith('}'));
    }
    // Characters as they must appear in the RTF: 7-bit, escaped, \uN with a fallback.
    void escaping_data() {
        // Worked values: Ő is U+0150 = 336, with O as the fallback; 中 is U+4E2D = 20013. U+F8FF is
        // 63743, above 32767, so it goes out in signed 16-bit form as 63743 - 65536 = -1793.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("backslash and braces")
            << QStringLiteral("a\\b{c}") << QByteArray("a\\\\b\\{c\\}");
        QTest::newRow("1252 character, not UTF-8") << QStringLiteral("é") << QByteArray("\\'e9");
        QTest::newRow("euro sign is in 1252") << QStringLiteral("€") << QByteArray("\\'80");
        QTest::newRow("outside 1252: letter fallback")
            << QStringLiteral("Ő") << QByteArray("\\u336O");
        QTest::newRow("outside 1252: question mark")
            << QStringLiteral("中") << QByteArray("\\u20013?");
        QTest::newRow("negative for high code units")
            << QStringLiteral("\uF8FF") << QByteArray("\\u-1793?");
        // The emoji is written as its two UTF-16 surrogates, 0xD83D and 0xDE00, each in signed
        // form: 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
        QTest::newRow("surrogate pair") << QStringLiteral("😀") << QByteArray("\\u-10179?\\u-8704?");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a\\tab b");
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << QByteArray("a\\~b");
        // The space after \tab ends the control word, so the following 1 is not read as its
        // numeric parameter.
        QTest::newRow("digits after a control word")
            << QStringLiteral("\t1") << QByteArray("\\tab 1");
        // U+0384 is 900. The fallback is a question mark, never a digit that would run into the
        // number or a space that would be taken as the word's delimiter.
        QTest::newRow("fallback never a digit or space")
            << QStringLiteral("\u0384x") << QByteArray("\\u900?x");
    }
    void escaping() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QTextDocument doc;
        doc.setPlainText(text);
        const QByteArray rtf = writeRtf(doc);
        // Only the expected fragment is searched for, since the header and font table surround it
        // in the output.
        QVERIFY2(rtf.contains(written), rtf.constData());
        // Every byte of the writer's output must be below 0x80, whatever the text.
        for (char c : rtf)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, "byte outside 7-bit ASCII");
        QTextDocument back;
        readRtf(rtf, &back);
        QCOMPARE(back.toRawText(), text);
    }
    // A JPEG goes out as the same JPEG, with its shown size.
    void jpegKept() {
        const QByteArray jpeg = encoded(testImage(30, 20), "JPEG");
        QTextDocument doc;
        QTextCursor c(&doc);
        const auto picture = pictureFromFileData(jpeg);
        QVERIFY(picture);
        // The shown size is in pixels: 60 x 0.75 = 45 pt = 900 twips and 40 x 0.75 = 30 pt = 600
        // twips, the goal sizes expected below.
        c.insertImage(addPicture(&doc, *picture, QSizeF(60, 40)));
        const QByteArray rtf = writeRtf(doc);
        QVERIFY(rtf.contains("\\jpegblip"));
        QVERIFY(rtf.contains("\\picwgoal900\\pichgoal600"));
        // Gathers the hex digits from \jpegblip up to the group's closing brace, so line breaks
        // inside the hex data do not matter. Letters and digits of the control words are gathered
        // too, but the JPEG's hex must still appear unbroken among them.
        QByteArray digits;
        for (char ch : rtf.mid(rtf.indexOf("\\jpegblip"))) {
            if (std::isxdigit(static_cast<unsigned char>(ch))) digits += ch;
            if (ch == '}') break;
        }
        QVERIFY(digits.contains(jpeg.toHex()));
    }
    // A picture the document only knows as an image (pasted) goes out as PNG.
    void pastedImage() {
        QTextDocument doc;
        QTextCursor c(&doc);
        // The image exists only as a QImage resource named "pasted", with no original file bytes,
        // so the writer has to encode it itself.
        c.insertImage(testImage(12, 6), QStringLiteral("pasted"));
        const QByteArray rtf = writeRtf(doc);
        QVERIFY(rtf.contains("\\pngblip"));
        QTextDocument back;
        readRtf(rtf, &back);
        // The first fragment of the read-back document is expected to be the picture.
        QTextImageFormat f = back.begin().begin().fragment().charFormat().toImageFormat();
        QCOMPARE(pictureFor(back, f).image.size(), QSize(12, 6));
    }
};

// ---------------------------------------------------------------------------------------------
// Documents as the editor makes them: written and read back, they are the same.

class RoundTripTests : public QObject {
    Q_OBJECT
private slots:
    void editorDocuments_data() {
        // A row only picks a case number; editorDocuments builds the matching document.
        QTest::addColumn<int>("kind");
        QTest::newRow("fonts and sizes") << 0;
        QTest::newRow("bold italic underline") << 1;
        QTest::newRow("colours") << 2;
        QTest::newRow("alignment") << 3;
        QTest::newRow("bullets") << 4;
        QTest::newRow("pictures") << 5;
        QTest::newRow("date stamp and text") << 6;
        QTest::newRow("unicode") << 7;
        QTest::newRow("characters RTF uses itself") << 8;
        QTest::newRow("empty paragraphs") << 9;
        QTest::newRow("html with links, lists and a table") << 10;
    }
    void editorDocuments() {
        QFETCH(int, kind);
        QTextDocument doc;
        // The default font is 8.25 pt while text is put at 8 pt, so the sizes in the text differ
        // from the document default and must be carried explicitly.
        QFont base(QStringLiteral("Arial"));
        base.setPointSizeF(8.25);
        doc.setDefaultFont(base);
        QTextCursor c(&doc);
        QTextCharFormat f;
        // put inserts text at the cursor in Arial 8 pt, then lets the optional change adjust it.
        // The format is made fresh on each call, so nothing carries over from one piece of text to
        // the next.
        auto put = [&](const QString& text,
                       const std::function<void(QTextCharFormat&)>& change = {}) {
            QTextCharFormat g;
            g.setFontFamilies({QStringLiteral("Arial")});
            g.setFontPointSize(8);
            if (change) change(g);
            c.insertText(text, g);
        };
        switch (kind) {
            case 0:
                put(QStringLiteral("Arial 8 "));
                // 10.5 pt is not a whole point; RTF's \fs counts half points, so it is 21 half
                // points.
                put(QStringLiteral("Times 10,5 "), [](auto& g) {
                    g.setFontFamilies({QStringLiteral("Times New Roman")});
                    g.setFontPointSize(10.5);
                });
                put(QStringLiteral("Courier 72"), [](auto& g) {
                    g.setFontFamilies({QStringLiteral("Courier New")});
                    g.setFontPointSize(72);
                });
                break;
            case 1:
                put(QStringLiteral("negrita "), [](auto& g) { g.setFontWeight(QFont::Bold); });
                put(QStringLiteral("cursiva "), [](auto& g) { g.setFontItalic(true); });
                put(QStringLiteral("subrayada "), [](auto& g) { g.setFontUnderline(true); });
                put(QStringLiteral("todo"), [](auto& g) {
                    g.setFontWeight(QFont::Bold);
                    g.setFontItalic(true);
                    g.setFontUnderline(true);
                });
                break;
            case 2:
                put(QStringLiteral("negro "), [](auto& g) { g.setForeground(QColor(0, 0, 0)); });
                put(QStringLiteral("rojo "), [](auto& g) { g.setForeground(QColor(255, 0, 0)); });
                put(QStringLiteral("gris"),
                    [](auto& g) { g.setForeground(QColor(128, 128, 128)); });
                break;
            case 3: {
                const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                for (Qt::Alignment a : aligns) {
                    QTextBlockFormat bf;
                    bf.setAlignment(a);
                    // The first alignment goes to the block the cursor is already in, and each
                    // later one opens a new block first, giving three paragraphs: left, centred,
                    // right.
                    if (a != Qt::AlignLeft) c.insertBlock();
                    c.setBlockFormat(bf);
                    put(QStringLiteral("párrafo"));
                }
                break;
            }
            case 4:
                put(QStringLiteral("Compra:"));
                c.insertBlock();
                // createList turns the current block into the first item of a disc list. The
                // blocks inserted after it stay in that list.
                c.createList(QTextListFormat::ListDisc);
                put(QStringLiteral("pan"));
                c.insertBlock();
                put(QStringLiteral("leche "), [](auto& g) { g.setFontWeight(QFont::Bold); });
                c.insertBlock();
                // A plain block format replaces the list membership of the last block, so "fin"
                // follows as an ordinary paragraph after the two items.
                c.setBlockFormat(QTextBlockFormat());
                put(QStringLiteral("fin"));
                break;
            case 5: {
                // The editor inserts BMP, GIF and JPEG files; Qt writes no GIF, so a small one
                // is given here.
                const QByteArray gif = QByteArray::fromBase64(
                    "R0lGODlhAwACAPAAAP8AAAAA/yH5BAAAAAAALAAAAAADAAIAAAIDhB0FADs=");
                // pictureFromFileData yields an optional picture. All four must decode, or the row
                // fails before anything is inserted.
                const auto png = pictureFromFileData(encoded(testImage(32, 16), "PNG"));
                const auto jpeg = pictureFromFileData(encoded(testImage(20, 20), "JPEG"));
                const auto bmp = pictureFromFileData(encoded(testImage(9, 7), "BMP"));
                const auto gifPicture = pictureFromFileData(gif);
                QVERIFY(png && jpeg && bmp && gifPicture);
                put(QStringLiteral("PNG "));
                // insertPicture is given no size here, while the GIF below is given a fractional
                // shown size, to cover sizes that are not whole numbers.
                insertPicture(c, *png);
                put(QStringLiteral(" JPEG "));
                insertPicture(c, *jpeg);
                put(QStringLiteral(" BMP "));
                insertPicture(c, *bmp);
                c.insertBlock();
                QTextBlockFormat centred;
                centred.setAlignment(Qt::AlignHCenter);
                c.setBlockFormat(centred);
                c.insertImage(addPicture(&doc, *gifPicture, QSizeF(100.2, 50.1)));
                break;
            }
            case 6:
                put(QStringLiteral("Reunión: "));
                put(QStringLiteral("16/12/2026 9:58:19"));
                break;
            case 7:
                put(QStringLiteral("¿Dónde? Ελλάδα 中文 😀🎉 שלום e\u0301"));
                break;
            case 8:
                put(QStringLiteral(
                    "C:\\notas\\{rtf1} \\par \\'e9 \\u233? {\\b x}\ttab\u2028línea\u00A0fin"));
                break;
            case 9:
                put(QStringLiteral("uno"));
                c.insertBlock();
                // After "uno" come two empty paragraphs, the second with a 20 pt block character
                // format even though it holds no text, then "dos" and a trailing empty paragraph.
                c.insertBlock();
                c.setBlockCharFormat([] {
                    QTextCharFormat g;
                    g.setFontPointSize(20);
                    return g;
                }());
                c.insertBlock();
                put(QStringLiteral("dos"));
                c.insertBlock();
                break;
            case 10:
                // setHtml replaces the document's content, so the cursor and put are not used in
                // this case. The link's query has two parameters joined by an escaped ampersand.
                doc.setHtml(QStringLiteral(
                    "<h2>Título</h2><p style='margin-left:30px'>Un <a "
                    "href='https://ejemplo.es/?a=1&amp;b=2'>enlace</a> y "
                    "<span "
                    "style='background:#ffff00'>marcado</span>.</p><ol><li>uno</li><li>dos<ol "
                    "type='a'><li>dos a</li></ol></li>"
                    "</ol><table border='1'><tr><td>a</td><td><b>b</b></td></tr><tr><td "
                    "colspan='2'>c</td></tr></table><p>fin</p>"));
                break;
        }
        // Every case ends with the same round trip, with no warnings allowed.
        checkRoundTrip(doc);
    }
};

// ---------------------------------------------------------------------------------------------
// Input that must neither crash, hang nor take memory out of proportion.

class HostileTests : public QObject {
    Q_OBJECT
private slots:
    void hostile_data() {
        QTest::addColumn<QByteArray>("input");
        // 1 means readRtf must report success. 0 means it must fail and leave the document empty.
        QTest::addColumn<int>("ok");
        QTest::addColumn<QString>("kept");  // text that must survive
        QTest::addColumn<int>("warned");    // 1 must warn, 0 must not, -1 either
        // Input without an RTF header is refused without a warning.
        QTest::newRow("empty") << QByteArray() << 0 << QString() << 0;
        QTest::newRow("not RTF") << QByteArray("hola") << 0 << QString() << 0;
        // A bare header with no closing brace still reads, but with a warning.
        QTest::newRow("header only") << QByteArray("{\\rtf1") << 1 << QString() << 1;
        QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 {\\b negrita {\\i y cursiva") << 1
                                         << QStringLiteral("negrita y cursiva") << 1;
        QTest::newRow("truncated picture")
            << QByteArray("{\\rtf1 antes{\\pict\\pngblip\\picwgoal100 89504e470d0a1a") << 1
            << QStringLiteral("antes") << 1;
        QTest::newRow("absurd font size") << QByteArray("{\\rtf1\\fs999999999 grande\\par}") << 1
                                          << QStringLiteral("grande") << 1;
        QTest::newRow("colour index 5000")
            << QByteArray("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf5000 texto\\par}") << 1
            << QStringLiteral("texto") << 1;
        // 10,000 levels of nesting, all closed again; the text in the innermost group must
        // survive.
        QTest::newRow("10,000 nested groups") << QByteArray("{\\rtf1 ") + QByteArray(10000, '{') +
                                                     "hondo" + QByteArray(10000, '}') + "}"
                                              << 1 << QStringLiteral("hondo") << 1;
        // A million groups that are never closed, about a megabyte of input. It must still read,
        // keep the x and warn.
        QTest::newRow("a million open groups")
            << QByteArray("{\\rtf1 ") + QByteArray(1000000, '{') + "x" << 1 << QStringLiteral("x")
            << 1;
        // The \bin count exceeds both the input and any 32-bit value; the text before it must
        // survive.
        QTest::newRow("huge \\bin")
            << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin999999999999 xyz}}") << 1
            << QStringLiteral("a") << 1;
        QTest::newRow("huge \\bin outside a picture")
            << QByteArray("{\\rtf1 a\\bin2147483647 xyz}") << 1 << QStringLiteral("a") << 1;
        // Trace: \bin3 after its space takes the three bytes "}}}" as data, so they close nothing.
        // The b is still inside the skipped \*\foo group, the next } closes that group, and c
        // follows a in the text.
        QTest::newRow("\\bin in a skipped group")
            << QByteArray("{\\rtf1 a{\\*\\foo\\bin3 }}}b}c\\par}") << 1 << QStringLiteral("ac")
            << 0;
        // Code points out of any range are dropped without a warning, and the text after them must
        // still be there.
        QTest::newRow("huge unicode") << QByteArray("{\\rtf1 \\u999999999?\\u-999999?ok\\par}") << 1
                                      << QStringLiteral("ok") << 0;
        // A 1000-letter control word is unknown; its delimiting space ends it, and it is expected
        // to be passed over silently.
        QTest::newRow("long control word")
            << QByteArray("{\\rtf1 \\") + QByteArray(1000, 'a') + " ok\\par}" << 1
            << QStringLiteral("ok") << 0;
        // A parameter of 100 nines overflows any integer and is expected to warn.
        QTest::newRow("long number")
            << QByteArray("{\\rtf1 \\fs") + QByteArray(100, '9') + " ok\\par}" << 1
            << QStringLiteral("ok") << 1;
        // One \cellx per cell declares 1000 columns, then 1000 cells are filled. This is expected
        // to warn, while the cell text still appears.
        QTest::newRow("a thousand cells in a row")
            << QByteArray("{\\rtf1\\trowd") + QByteArray("\\cellx100").repeated(1000) +
                   "\\pard\\intbl" + QByteArray("c\\cell ").repeated(1000) + "\\row}"
            << 1 << QStringLiteral("c") << 1;
        // \' needs two hex digits after it, and here the input ends before any come.
        QTest::newRow("hex escape at the end")
            << QByteArray("{\\rtf1 ok\\'") << 1 << QStringLiteral("ok") << 1;
        // The length 15 is explicit because the literal holds a NUL, where the const char*
        // constructor would stop. The NUL is expected to vanish silently, joining o and k.
        QTest::newRow("NUL bytes")
            << QByteArray("{\\rtf1 o\0k\\par}", 15) << 1 << QStringLiteral("ok") << 0;
        // Goal and scale values this large must not produce an enormous image, only a warning.
        // "00" is one byte of picture data.
        QTest::newRow("huge picture size")
            << QByteArray(
                   "{\\rtf1{\\pict\\pngblip\\picwgoal999999999\\pichgoal5\\picscalex99999 00}}")
            << 1 << QString() << 1;
        // \footnote stands in the document's outermost group, not in a group of its own. The
        // expectation "ab" shows that the rest of the document does not become a note.
        QTest::newRow("footnote word in the document's own group")
            << QByteArray("{\\rtf1 a\\footnote b\\par}") << 1 << QStringLiteral("ab") << 0;
        // Only "ae" is expected in the body: the note and header groups, nested or not, leave the
        // main text. Whether a warning comes is left open.
        QTest::newRow("notes inside notes and headers")
            << QByteArray(
                   "{\\rtf1 a{\\footnote b{\\footnote c}{\\header d}\\chftn}e{\\header "
                   "f{\\footnote g}\\chftn}\\par}")
            << 1 << QStringLiteral("ae") << -1;
        // The reference before the unclosed note gives the "1" after a, and a warning is expected.
        QTest::newRow("unclosed footnote")
            << QByteArray("{\\rtf1 a\\chftn{\\footnote\\chftn b") << 1 << QStringLiteral("a1") << 1;
        // A note number without its note must not take the next note's place (found by
        // fuzzing).
        QTest::newRow("note number without its note")
            << QByteArray(
                   "{\\rtf1 uno{\\super\\chftn}{\\footnotX x} dos{\\super\\chftn}"
                   "{\\footnote\\ftnalt{\\super\\chftn} final.}\\par}")
            << 1 << QStringLiteral("uno1") << 0;
        // Found by fuzzing: a table inside a note is its paragraphs, read and written alike.
        QTest::newRow("table inside a note")
            << QByteArray(
                   "{\\rtf1 a{\\super\\chftn}{\\footnote\\trowd\\cellx100\\cellx200"
                   "\\pard\\intbl x\\cell y\\cell\\row}b\\par}")
            << 1 << QStringLiteral("a1b") << 0;
        // Found by fuzzing: a note number whose note never comes keeps its number when written.
        QTest::newRow("note number before another note's")
            << QByteArray("{\\rtf1 a{\\footnote{\\super\\chftn} uno} b{\\super\\chftn}\\par}") << 1
            << QStringLiteral("a b2") << 0;
        // Found by fuzzing: a note without a reference keeps its place among the notes.
        QTest::newRow("note without a reference before one with")
            << QByteArray(
                   "{\\rtf1 {\\footnote{\\super\\chftn} uno}a{\\super\\chftn}"
                   "{\\footnote{\\super\\chftn} dos}\\par}")
            << 1 << QStringLiteral("a2") << 0;
        // Found by fuzzing: an empty note keeps its number, and the notes after it theirs.
        QTest::newRow("empty note") << QByteArray(
                                           "{\\rtf1 a{\\super\\chftn}{\\footnote}b{\\super\\chftn}"
                                           "{\\footnote{\\super\\chftn} dos}\\par}")
                                    << 1 << QStringLiteral("a1b2") << 0;
        // Found by fuzzing: notes numbered from another number or in letters stay so.
        QTest::newRow("notes numbered from 3 in letters")
            << QByteArray(
                   "{\\rtf1\\ftnnalc\\ftnstart3 a{\\super\\chftn}{\\footnote{\\super"
                   "\\chftn} uno}\\par}")
            << 1 << QStringLiteral("ac") << 0;
        // A million note numbers outside any note, with no text; this must read without a warning.
        QTest::newRow("a million note numbers")
            << QByteArray("{\\rtf1 ") + QByteArray("\\chftn").repeated(1000000) + "}" << 1
            << QString() << 0;
        // 100,000 empty paragraphs must read without a warning.
        QTest::newRow("100,000 paragraphs")
            << QByteArray("{\\rtf1 ") + QByteArray("\\par").repeated(100000) + "}" << 1 << QString()
            << 0;
        {
            QByteArray garbage("{\\rtf1 ");
            // The fixed seed and a linear congruential step give the same 200,000 bytes on every
            // run. The top byte is taken because the low bits of such a generator repeat with
            // short periods.
            quint32 x = 12345;
            for (int i = 0; i < 200000; ++i) {
                x = x * 1664525u + 1013904223u;
                garbage.append(static_cast<char>(x >> 24));
            }
            // Garbage may or may not warn, so warned is -1; it must only read and survive the
            // round trip.
            QTest::newRow("binary garbage") << garbage << 1 << QString() << -1;
        }
        {
            // A PNG whose header claims 30000 x 30000 pixels: it is not decoded.
            QByteArray png = encoded(testImage(2, 2), "PNG");
            // The PNG signature is 8 bytes, followed by the IHDR chunk's 4-byte length and 4-byte
            // type. The chunk's data thus starts at byte 16, with the big-endian width at 16 and
            // the height at 20.
            qToBigEndian<quint32>(30000, png.data() + 16);
            qToBigEndian<quint32>(30000, png.data() + 20);
            // The chunk's CRC-32 covers its type and 13 data bytes, bytes 12 to 28, and is stored
            // at byte 29. It is recomputed with the reflected polynomial 0xEDB88320, an all-ones
            // start and a final inversion, so the file stays valid and only the claimed size
            // stands in the way of decoding.
            quint32 crc = 0xFFFFFFFF;
            for (int i = 12; i < 29; ++i) {
                crc ^= static_cast<unsigned char>(png[i]);
                // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
                // polynomial is XORed in only in that case, without a branch.
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
            }
            qToBigEndian<quint32>(~crc, png.data() + 29);
            // The 30000 x 30000 claim is expected to warn, and the text before the picture must
            // survive.
            QTest::newRow("picture bomb")
                << "{\\rtf1 x{\\pict\\pngblip " + hex(png) + "}}" << 1 << QStringLiteral("x") << 1;
        }
    }
    void hostile() {
        QFETCH(QByteArray, input);
        QFETCH(int, ok);
        QFETCH(QString, kept);
        QFETCH(int, warned);
        QTextDocument doc;
        const ReadResult read = readRtf(input, &doc);
        QCOMPARE(read.ok, ok == 1);
        // A failed read must leave nothing in the document.
        if (!ok) QVERIFY(doc.isEmpty());
        QString text = doc.toRawText();
        // Pictures and placeholders are object replacement characters; removing them lets the kept
        // text match across a picture.
        text.remove(QChar::ObjectReplacementCharacter);
        QVERIFY2(text.contains(kept), qPrintable(text.left(200)));
        // warned -1 skips this check. Otherwise, whether any warning came must match the row.
        if (warned >= 0) QCOMPARE(!read.warnings.isEmpty(), warned == 1);
        // Whatever was read can be written and read back.
        checkRoundTrip(doc, read.warnings);
    }
    // The reader leaves what it was given in the document, even when reused.
    void documentReused() {
        QTextDocument doc;
        readRtf("{\\rtf1 uno\\par}", &doc);
        readRtf("{\\rtf1 dos\\par}", &doc);
        // The second read replaces the first text instead of appending to it, and the replacement
        // is not left undoable.
        QCOMPARE(doc.toPlainText(), QStringLiteral("dos"));
        QVERIFY(!doc.isUndoAvailable());
        // A preview reads note after note into one document: pictures do not pile up.
        readRtf("{\\rtf1{\\pict\\pngblip " + hex(encoded(testImage(4, 4), "PNG")) + "}}", &doc);
        const QString name = doc.begin().begin().fragment().charFormat().toImageFormat().name();
        // After reading a picture, its image resource is found under the name in its format.
        QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(name)).isNull());
        readRtf("{\\rtf1 tres\\par}", &doc);
        // After the next read into the same document, that resource is gone, so repeated reads do
        // not accumulate images.
        QVERIFY(doc.resource(QTextDocument::ImageResource, QUrl(name)).isNull());
    }

    // Files the fuzzer found trouble with: they read, and read back the same after writing.
    void regressions_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(RICHTEXT_TEST_DIR "/regressions"));
        // Every file in the directory is a row, whatever its extension.
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString& f : files) QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
    void regressions() {
        QFETCH(QString, path);
        QByteArray input = readFile(path);
        // Inputs without an RTF header get one prepended, so they reach the reader's body instead
        // of being refused at the header check.
        if (!looksLikeRtf(input)) input.prepend("{\\rtf1 ");  // as the fuzzer reads it
        QTextDocument doc;
        const ReadResult read = readRtf(input, &doc);
        // Each file must read successfully, then survive the round trip with its own warnings.
        QVERIFY(read.ok);
        checkRoundTrip(doc, read.warnings);
    }
};

// ---------------------------------------------------------------------------------------------

class ConvertTests : public QObject {
    Q_OBJECT
private:
    // The directory name holds a space and ñ, so conversions run on paths outside plain ASCII.
    // QTemporaryDir replaces the XXXXXX with unique characters.
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/notas ñ-XXXXXX")};
    QString path(const QString& name) { return dir_.filePath(name); }
    // Writes the bytes to the path, failing the current test if the file cannot be opened for
    // writing.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
private slots:
    void formats_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        // The extension is matched whatever its case (".RTF"), and the directories before the file
        // name play no part.
        QTest::newRow("rtf") << QStringLiteral("/a/nota.RTF") << static_cast<int>(Format::Rtf);
        QTest::newRow("html") << QStringLiteral("nota.html") << static_cast<int>(Format::Html);
        QTest::newRow("htm") << QStringLiteral("nota.htm") << static_cast<int>(Format::Html);
        QTest::newRow("txt") << QStringLiteral("nota.txt") << static_cast<int>(Format::Text);
        QTest::newRow("unknown") << QStringLiteral("nota.doc") << -1;
        QTest::newRow("none") << QStringLiteral("nota") << -1;
    }
    void formats() {
        QFETCH(QString, path);
        QFETCH(int, format);
        const auto f = formatForPath(path);
        // formatForPath returns an optional; -1 stands for no format, as with an unknown extension
        // or none at all.
        QCOMPARE(f ? static_cast<int>(*f) : -1, format);
    }
    void rtfToHtmlIsSelfContained() {
        const QByteArray png = encoded(testImage(32, 16), "PNG");
        // The input file name holds a space and é. The document is centred Arial 12 pt, with a red
        // bold word, a 480 x 240 twip picture (24 x 12 pt, so 32 x 16 px at 96 dpi) and a bulleted
        // paragraph in the older \pn list form.
        write(
            path(QStringLiteral("entrada é.rtf")),
            "{\\rtf1\\ansi{\\fonttbl{\\f0 "
            "Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\qc\\f0\\fs24 Hola {\\cf1\\b rojo} "
            "{\\pict\\pngblip\\picwgoal480\\pichgoal240 " +
                hex(png) +
                "}\\par{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\li720 punto\\par}");
        const ConvertResult r =
            convertFile(path(QStringLiteral("entrada é.rtf")), path(QStringLiteral("salida.html")));
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString html = QString::fromUtf8(readFile(path(QStringLiteral("salida.html"))));
        // The picture must be embedded as a base64 data URL of the very same PNG bytes, so the
        // HTML needs no files beside it.
        QVERIFY(html.contains(QStringLiteral("data:image/png;base64,") +
                              QString::fromLatin1(png.toBase64())));
        QVERIFY(html.contains(QStringLiteral("width=\"32\"")) &&
                html.contains(QStringLiteral("height=\"16\"")));
        // No internal resource name of the "folia-pic:" form may remain in the output.
        QVERIFY(!html.contains(QStringLiteral("folia-pic:")));
        QVERIFY(html.contains(QStringLiteral("#ff0000")));
        QVERIFY(html.contains(QStringLiteral("align=\"center\"")));
        QVERIFY(html.contains(QStringLiteral("Arial")));
        QVERIFY(html.contains(QStringLiteral("<ul")));
        // Finds any element with two style attributes one after the other. On failure, 100
        // characters before and after the match are shown.
        const qsizetype twice =
            html.indexOf(QRegularExpression(QStringLiteral("style=\"[^\"]*\" style=\"")));
        QVERIFY2(twice < 0,
                 qPrintable(QStringLiteral("two style attributes: ") + html.mid(twice - 100, 200)));
        // Read back, the HTML has the same picture at the same size.
        QTextDocument back;
        readHtml(html.toUtf8(), &back);
        // In the text form the picture leaves no trace, the list item starts with a bullet and a
        // space, and each paragraph ends in a newline.
        QCOMPARE(writeDocument(back, Format::Text), QByteArray("Hola rojo \n\u2022 punto\n"));
        const QByteArray rtf = writeRtf(back);
        // The size survives the HTML: 32 px x 0.75 = 24 pt = 480 twips, and 16 px gives 240 twips.
        QVERIFY(rtf.contains("\\picwgoal480\\pichgoal240"));
        // The first 32 bytes of the PNG, as hex, must appear in the RTF written from the HTML.
        QVERIFY(rtf.contains(png.toHex().left(64)));
    }
    void rtfToText() {
        // \line, the paragraph end, each table cell and the final \par are each expected to end a
        // line of text, and the picture leaves nothing.
        write(path(QStringLiteral("t.rtf")), "{\\rtf1 uno\\line dos{\\pict\\pngblip " +
                                                 hex(encoded(testImage(2, 2), "PNG")) +
                                                 "}\\par\\trowd\\cellx100\\cellx200\\pard\\intbl "
                                                 "a\\cell b\\cell\\row\\pard fin\\par}");
        QVERIFY(convertFile(path(QStringLiteral("t.rtf")), path(QStringLiteral("t.txt"))).ok);
        QCOMPARE(readFile(path(QStringLiteral("t.txt"))), QByteArray("uno\ndos\na\nb\nfin\n"));
    }
    void htmlJpegBecomesJpegBlip() {
        const QByteArray jpeg = encoded(testImage(20, 10), "JPEG");
        // 40 x 20 px shown gives 30 x 15 pt, which is 600 x 300 twips, and the JPEG data is
        // expected to go out as \jpegblip.
        write(path(QStringLiteral("p.html")),
              "<html><body><p>foto <img src=\"data:image/jpeg;base64," + jpeg.toBase64() +
                  "\" width=\"40\" height=\"20\"></p></body></html>");
        QVERIFY(convertFile(path(QStringLiteral("p.html")), path(QStringLiteral("p.rtf"))).ok);
        const QByteArray rtf = readFile(path(QStringLiteral("p.rtf")));
        QVERIFY(rtf.contains("\\jpegblip"));
        QVERIFY(rtf.contains("\\picwgoal600\\pichgoal300"));
    }
    void textEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // CRLF is read as a single line end, and the final line end adds no empty line.
        QTest::newRow("utf-8") << QByteArray("ni\xc3\xb1o\r\nfin\n") << QStringLiteral("niño\nfin");
        QTest::newRow("utf-8 with mark")
            << QByteArray("\xef\xbb\xbfni\xc3\xb1o") << QStringLiteral("niño");
        // These bytes are not valid UTF-8, and as code page 1252 0xF1 is ñ and 0x80 is €.
        QTest::newRow("code page 1252") << QByteArray("ni\xf1o \x80") << QStringLiteral("niño €");
        // FF FE is the UTF-16 little-endian byte order mark, followed by n and ñ as two-byte
        // units.
        QTest::newRow("utf-16 little endian")
            << QByteArray("\xff\xfen\0\xf1\0", 6) << QStringLiteral("nñ");
        // The first line end ends "a"; the second ends an empty line, which is kept as the
        // trailing newline.
        QTest::newRow("two line ends keep an empty line")
            << QByteArray("a\n\n") << QStringLiteral("a\n");
    }
    void textEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTextDocument doc;
        QVERIFY(readDocument(bytes, Format::Text, &doc).ok);
        QCOMPARE(doc.toPlainText(), text);
    }
    void errors() {
        ConvertResult r =
            convertFile(path(QStringLiteral("no.doc")), path(QStringLiteral("x.rtf")));
        QVERIFY(!r.ok && !r.error.isEmpty());
        r = convertFile(path(QStringLiteral("falta.rtf")), path(QStringLiteral("x.txt")));
        QVERIFY(!r.ok && !r.error.isEmpty());
        write(path(QStringLiteral("falso.rtf")), "no soy RTF");
        r = convertFile(path(QStringLiteral("falso.rtf")), path(QStringLiteral("x.txt")));
        QVERIFY(!r.ok && !r.error.isEmpty());
        // A failed conversion must not leave an output file behind.
        QVERIFY(!QFile::exists(path(QStringLiteral("x.txt"))));
    }
};

FOLIA_TEST(SampleTests)
FOLIA_TEST(FixtureTests)
FOLIA_TEST(PictureTests)
FOLIA_TEST(WriterTests)
FOLIA_TEST(RoundTripTests)
FOLIA_TEST(HostileTests)
FOLIA_TEST(ConvertTests)
FOLIA_TEST_MAIN()

#include "tst_richtext.moc"
