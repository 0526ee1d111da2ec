/*
 * Drives the note editor window through its real widgets and checks that what a reader sees
 * survives each trip: storing and reopening, copy and paste between windows, RTF pasted from
 * elsewhere, and a bare picture on the clipboard. describe() reduces a QTextDocument to comparable
 * lines, so two documents count as equal when their describe() output matches. The long test
 * writes one document, stores it with DocumentStore, reads the stored body back into a preview and
 * into a second editor, and compares every stage with the first description. init() clears the
 * clipboard before each test so no paste sees data left by an earlier test.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include "editor/document_editor.h"
#include "editor_harness.h"
#include "editor_testing.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "store/document_store.h"

using namespace folia;
using testing::Editor;

namespace {

// Only the horizontal bits count. Justify is tested first, and anything that is not justify,
// centre or right reads as left, including no bits at all. Example: AlignRight | AlignVCenter
// masks to AlignRight and gives right.
QString alignmentName(Qt::Alignment a) {
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify) return QStringLiteral("justify");
    if (a & Qt::AlignHCenter) return QStringLiteral("centre");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

// What a reader sees of a document: per paragraph its alignment and bullet, per run of equal
// formatting its text, font, size, styles and colour, per picture its shown size and pixels.
QStringList describe(const QTextDocument& doc) {
    QStringList out;
    const QFont base = doc.defaultFont();
    // Each block gets one header line and then its runs. A list is shown by its numeric
    // QTextListFormat::Style, so two bullet styles give different lines.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        out << QStringLiteral("paragraph %1 %2")
                   .arg(alignmentName(block.blockFormat().alignment()),
                        list ? QStringLiteral("bullet%1").arg(int(list->format().style()))
                             : QStringLiteral("plain"));
        // runText gathers adjacent fragments whose format string is the same. flush emits it and
        // does nothing for empty text, so an empty paragraph shows only its header line.
        QString runText, runFormat;
        auto flush = [&] {
            if (!runText.isEmpty()) out << QStringLiteral("  '%1' %2").arg(runText, runFormat);
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // A picture ends the current run. It is described by its decoded pixels, converted to
            // RGB32 so that images held in different pixel formats are compared the same way, and
            // by the size the document shows it at.
            if (f.isImageFormat()) {
                flush();
                const QTextImageFormat image = f.toImageFormat();
                const rtf::Picture picture = rtf::pictureFor(doc, image);
                const QImage pixels = picture.image.convertToFormat(QImage::Format_RGB32);
                out << QStringLiteral("  picture %1x%2 shown %3x%4 sum %5")
                           .arg(pixels.width())
                           .arg(pixels.height())
                           .arg(image.width())
                           .arg(image.height())
                           .arg(qChecksum(
                               QByteArrayView(reinterpret_cast<const char*>(pixels.constBits()),
                                              pixels.sizeInBytes())));
                continue;
            }
            // resolve() fills the properties the fragment leaves unset from the document's default
            // font. A run with no explicit family or size therefore reports the default rather
            // than an empty value.
            const QFont font = f.font().resolve(base);
            const QString format =
                QStringLiteral("%1 %2pt%3%4%5 %6")
                    .arg(font.family())
                    .arg(font.pointSizeF())
                    .arg(font.bold() ? QStringLiteral(" bold") : QString())
                    .arg(font.italic() ? QStringLiteral(" italic") : QString())
                    .arg(f.fontUnderline() ? QStringLiteral(" underline") : QString())
                    .arg(f.foreground().style() == Qt::NoBrush ? QStringLiteral("auto")
                                                               : f.foreground().color().name());
            // Fragments that split for reasons other than formatting join back into one run when
            // their format strings match. The format is compared before the text is appended, so a
            // change starts a new run.
            if (format != runFormat) flush();
            runFormat = format;
            runText += fragment.text();
        }
        flush();
    }
    return out;
}

void typeText(Editor& e, const QString& text) {
    Editor::type(e.body(), text);
}
void newParagraph(Editor& e) {
    QTest::keyClick(e.body(), Qt::Key_Return);
}

}  // namespace

class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }
    void fullDocumentSurvivesStoreAndReopening();
    void copyAndPasteCarryFormattingAndPictures();
    void pasteRtfFromAnotherProgram();
    void pastePicture();
};

void RoundTripTest::fullDocumentSurvivesStoreAndReopening() {
    QTemporaryDir dir;
    const QString picturePath =
        testing::writeFile(dir, QStringLiteral("dibujo ñ.bmp"),
                           testing::encodeImage(testing::patternImage(40, 30), "BMP"));
    const QByteArray jpeg = testing::encodeImage(testing::patternImage(64, 48), "JPEG");
    const QString jpegPath = testing::writeFile(dir, QStringLiteral("foto.jpg"), jpeg);

    // Written through the window as a user writes it.
    Editor e;
    e.openNew();
    const FormatToolBar& format = *e.format();
    QComboBox* fonts = e.window->fontBox();
    const QString otherFont = fonts->itemText(fonts->count() - 1);
    // Leading and trailing spaces, plus the RTF-special backslash and braces, check that the title
    // is trimmed and escaped. The confirmed title below has lost its spaces.
    Editor::type(e.title(), QStringLiteral("  Informe ñ € \\ {llaves}  "));
    Editor::pick(e.window->priorityBox(), QStringLiteral("Debajo de lo Normal"));
    Editor::pickIndex(e.window->iconBox(), 11);
    // Queued before the click, so the colour prompt that the click opens already has its answer.
    e.prompts.colorAnswers.enqueue(QColor(0x20, 0x40, 0x80));
    QTest::mouseClick(e.window->colorButton(), Qt::LeftButton);

    e.click(format.alignCenterAction());
    Editor::pick(e.window->sizeBox(), QStringLiteral("16"));
    e.click(format.boldAction());
    typeText(e, QStringLiteral("Título"));
    newParagraph(e);
    e.click(format.alignLeftAction());
    e.click(format.boldAction());
    Editor::pick(e.window->sizeBox(), QStringLiteral("12"));
    typeText(e, QStringLiteral("normal "));
    e.click(format.italicAction());
    typeText(e, QStringLiteral("cursiva "));
    e.click(format.italicAction());
    e.click(format.underlineAction());
    typeText(e, QStringLiteral("subrayado"));
    e.click(format.underlineAction());
    typeText(e, QStringLiteral(" "));
    e.prompts.colorAnswers.enqueue(QColor(0xC0, 0x10, 0x10));
    e.click(format.textColorAction());
    typeText(e, QStringLiteral("rojo"));
    newParagraph(e);
    e.prompts.colorAnswers.enqueue(QColor(0, 0, 0));
    e.click(format.textColorAction());
    Editor::pick(fonts, otherFont);
    Editor::pick(e.window->sizeBox(), QStringLiteral("9"));
    typeText(e, QStringLiteral("otra fuente: ñ á € \\ { } “comillas”"));
    newParagraph(e);
    // The bullet click starts a list for this paragraph and the next one. The second bullet click
    // below ends the list before the picture paragraph.
    e.click(format.bulletAction());
    typeText(e, QStringLiteral("uno"));
    newParagraph(e);
    typeText(e, QStringLiteral("dos"));
    newParagraph(e);
    e.click(format.bulletAction());
    e.click(format.alignRightAction());
    typeText(e, QStringLiteral("imagen "));
    // Each queued path answers one picture prompt, in order: first the BMP with a non-ASCII file
    // name, then the JPEG.
    e.prompts.fileAnswers.enqueue(picturePath);
    e.click(format.pictureAction());
    typeText(e, QStringLiteral(" y foto "));
    e.prompts.fileAnswers.enqueue(jpegPath);
    e.click(format.pictureAction());
    typeText(e, QStringLiteral(" fin"));
    // No message was shown while the document was being written.
    QVERIFY(e.prompts.messages().isEmpty());

    const QStringList written = describe(*e.body()->document());
    QVERIFY(written.join(u'\n').contains(QStringLiteral("bullet")));
    // Both pictures keep their natural size: 40x30 pixels shown at 40x30, and 64x48 at 64x48.
    QVERIFY(written.join(u'\n').contains(QStringLiteral("picture 40x30 shown 40x30")));
    QVERIFY(written.join(u'\n').contains(QStringLiteral("picture 64x48 shown 64x48")));
    // A fixed clock makes the created time known. For a new document the updated time equals it,
    // as the row checks below expect.
    e.window->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5)); });
    QTest::mouseClick(e.window->okButton(), Qt::LeftButton);
    QVERIFY(e.result());
    const DocumentValues confirmed = *e.result();
    QCOMPARE(confirmed.title, QStringLiteral("Informe ñ € \\ {llaves}"));

    // Saved and listed.
    const QString dbPath = dir.filePath(QStringLiteral("documentos.qbx"));
    QVERIFY(DocumentStore::createFile(dbPath));
    DocumentStore db;
    const StoreResult<> opened = db.open(dbPath);
    QVERIFY2(opened, qPrintable(opened.error()));
    const StoreResult<qint32> group = db.addGroup(QStringLiteral("Trabajo"));
    QVERIFY(group);
    const StoreResult<qint32> id = db.addDocument(*group, confirmed);
    QVERIFY2(id, qPrintable(id.error()));
    const QList<NoteRecord> rows = db.documents(*group).value();
    QCOMPARE(rows.size(), 1);
    const NoteRecord& row = rows.first();
    QCOMPARE(row.title, confirmed.title);
    QCOMPARE(row.created, confirmed.created);
    QCOMPARE(row.updated, confirmed.created);
    QCOMPARE(row.priority, QStringLiteral("Debajo de lo Normal"));
    // The stored icon is one more than the combo index picked while writing.
    QCOMPARE(row.icon, qint16(12));
    // The colour 0x20,0x40,0x80 is stored as a decimal number with red in the low byte and blue in
    // the high byte, which is 0x804020.
    QCOMPARE(row.color, QString::number(0x804020));

    // Rebuilt from the stored row and body alone, so reopening depends only on what the store
    // kept.
    DocumentValues stored;
    stored.title = row.title;
    stored.created = row.created;
    stored.updated = row.updated;
    stored.priority = row.priority;
    stored.icon = row.icon;
    // The colour string is parsed back from its decimal form.
    stored.color = row.color.toInt();
    stored.body = db.documentBody(*id).value();
    QCOMPARE(stored.body, confirmed.body);

    // Previewed: the same codec into a read-only view.
    QTextDocument preview;
    // Uses the same default font as the editor, because describe() resolves unset fonts against
    // it. A different default would change the family or size of every such run.
    preview.setDefaultFont(e.body()->document()->defaultFont());
    // The body is RTF held in a QString; toLatin1 turns it into the bytes that readRtf takes.
    QVERIFY(rtf::readRtf(stored.body.toLatin1(), &preview).ok);
    QCOMPARE(describe(preview), written);

    // Reopened for editing: the same document, and the same again after a second OK.
    Editor again;
    again.openEdit(stored);
    QCOMPARE(again.window->windowTitle(), QStringLiteral("Editar ") + confirmed.title);
    QCOMPARE(again.window->priorityBox()->currentText(), QStringLiteral("Debajo de lo Normal"));
    QCOMPARE(again.window->iconBox()->currentIndex(), 11);
    QCOMPARE(again.window->colorSwatch()->palette().color(QPalette::Window),
             QColor(0x20, 0x40, 0x80));
    // The loaded body must describe exactly as written, and loading must not mark the window as
    // changed.
    QCOMPARE(describe(*again.body()->document()), written);
    QVERIFY(!again.window->hasUnsavedChanges());
    // A second OK with no edits writes the body again, and that body must still read back to the
    // same description.
    QTest::mouseClick(again.window->okButton(), Qt::LeftButton);
    QVERIFY(again.result());
    QTextDocument second;
    second.setDefaultFont(e.body()->document()->defaultFont());
    QVERIFY(rtf::readRtf(again.result()->body.toLatin1(), &second).ok);
    QCOMPARE(describe(second), written);
    // The photo is still the same JPEG.
    bool foundJpeg = false;
    // Checks that the JPEG's original bytes come back rather than a re-encoded picture: both the
    // kind and the byte array must match.
    for (QTextBlock b = second.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const rtf::Picture p =
                    rtf::pictureFor(second, it.fragment().charFormat().toImageFormat());
                if (p.kind == QLatin1String("jpg")) foundJpeg = p.bytes == jpeg;
            }
    QVERIFY(foundJpeg);
}

void RoundTripTest::copyAndPasteCarryFormattingAndPictures() {
    QTemporaryDir dir;
    const QString picturePath = testing::writeFile(
        dir, QStringLiteral("p.png"), testing::encodeImage(testing::patternImage(20, 10), "PNG"));
    Editor from;
    from.openNew();
    from.click(from.format()->boldAction());
    typeText(from, QStringLiteral("negrita "));
    from.click(from.format()->boldAction());
    from.prompts.fileAnswers.enqueue(picturePath);
    from.click(from.format()->pictureAction());
    typeText(from, QStringLiteral(" texto"));
    from.body()->selectAll();
    from.click(from.window->copyAction());
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    const QStringList copied = describe(*from.body()->document());
    // With the source window destroyed, the paste must rebuild everything, the picture included,
    // from the clipboard data alone.
    from.window.reset();  // the source document is gone when the paste happens

    Editor into;
    into.openNew();
    into.click(into.window->pasteAction());
    // U+FFFC is the object replacement character that a QTextDocument uses for the picture between
    // the two words.
    QCOMPARE(into.body()->toPlainText(), QStringLiteral("negrita \uFFFC texto"));
    QCOMPARE(describe(*into.body()->document()), copied);
}

void RoundTripTest::pasteRtfFromAnotherProgram() {
    auto* data = new QMimeData;  // the clipboard takes it
    data->setData(QStringLiteral("text/rtf"),
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 uno {\\i dos}}");
    data->setText(QStringLiteral("uno dos"));
    QGuiApplication::clipboard()->setMimeData(data);
    Editor e;
    e.openNew();
    QVERIFY(e.window->pasteAction()->isEnabled());
    e.click(e.window->pasteAction());
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("uno dos"));
    QTextCursor c(e.body()->document());
    // A cursor reports the format of the character before it. Position 6 follows index 5, which is
    // the o of dos, so the format read is italic.
    c.setPosition(6);
    QVERIFY(c.charFormat().fontItalic());
    QCOMPARE(c.charFormat().fontPointSize(), 10.0);
}

void RoundTripTest::pastePicture() {
    QGuiApplication::clipboard()->setImage(testing::patternImage(12, 8));
    Editor e;
    e.openNew();
    // The paste button follows text only, but a paste still takes the picture.
    QVERIFY(!e.window->pasteAction()->isEnabled());
    // The body's paste is called directly because the button is disabled.
    e.body()->paste();
    QTextCursor c(e.body()->document());
    // Position 1 reads the format of the first character, which is the pasted picture. Its width
    // equals the image's 12 pixels.
    c.setPosition(1);
    QVERIFY(c.charFormat().isImageFormat());
    QCOMPARE(c.charFormat().toImageFormat().width(), 12.0);
}

FOLIA_TEST(RoundTripTest)

#include "tst_roundtrip.moc"
