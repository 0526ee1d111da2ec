/*
 * Wraps one QTextEdit, given through SetEditor, with line-oriented text operations; while no
 * editor is set, each method does nothing or returns zero, false or empty. Offsets come from the
 * document's raw text, in which lineText turns paragraph, line-break and frame marks into "\n" one
 * for one. Cursor positions therefore index plainText directly, and lines are counted by "\n".
 * Case conversion maps code points without changing length. Loading decodes UTF-16 when a
 * byte-order mark is present and cp1252 otherwise; saving writes cp1252 with CRLF line ends
 * through QSaveFile. File failures return false with a message that names only the file.
 */
#include "editor/dtxthelper.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "editor/cp1252.h"
#include "settings/tools.h"

namespace folia {

namespace {

// Plain-text files larger than this are refused rather than read into memory.
constexpr qint64 kMaxTextFile = 256 * 1024 * 1024;

const QString kCannotRead = QStringLiteral("No se puede leer el archivo '%1'.");
const QString kTooLarge = QStringLiteral("El archivo '%1' es demasiado grande.");
const QString kCannotWrite = QStringLiteral("No se puede escribir el archivo '%1'.");

// The document's characters one for one, with paragraph ends, forced line breaks and frame
// marks as "\n"; a picture stays U+FFFC.
QString lineText(QString raw) {
    for (QChar& c : raw) {
        switch (c.unicode()) {
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0:  // start of a frame (a table)
            case 0xFDD1:  // end of a frame
                c = u'\n';
                break;
            default:
                break;
        }
    }
    return raw;
}

// Drops U+FFFC picture placeholders, which shortens the text; it runs only once offsets into the
// text are no longer needed.
QString withoutPictures(QString text) {
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// Applies `map` to every code point, so letters outside the basic plane keep their pair. The
// mapping is one code point for one, which keeps the text's length.
template <typename Map>
QString mapCodePoints(const QString& text, Map map) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate without its low half reaches `map` as a single code unit.
        char32_t cp = text.at(i).unicode();
        bool pair = false;
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            pair = true;
        }
        const char32_t mapped = map(cp, i);
        if (QChar::requiresSurrogates(mapped)) {
            out.append(QChar(QChar::highSurrogate(mapped)));
            out.append(QChar(QChar::lowSurrogate(mapped)));
        } else {
            out.append(QChar(char16_t(mapped)));
        }
        // Skips the low surrogate already folded into `cp`.
        if (pair) ++i;
    }
    return out;
}

// A word goes on through letters, digits, combining marks and apostrophes ("don't" is one
// word); anything else ends it.
bool continuesWord(char32_t cp) {
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp) || cp == U'\'' || cp == U'\u2019';
}

// A letter that starts a word goes to upper case and every later letter to lower case. For
// example, "hELLO o'NEIL 3RD" becomes "Hello O'neil 3rd": the apostrophe and the digit keep the
// word going.
QString properCase(const QString& text) {
    bool inWord = false;
    return mapCodePoints(text, [&inWord](char32_t cp, qsizetype) {
        // Read before inWord is updated: a character starts a word when the one before it did not
        // continue one.
        const bool wordStart = !inWord;
        inWord = continuesWord(cp);
        if (!QChar::isLetter(cp)) return cp;
        return wordStart ? QChar::toUpper(cp) : QChar::toLower(cp);
    });
}

// Only the file name, not its folder, goes into the message.
HelperResult failure(const QString& text, const QString& path) {
    return {false, text.arg(QFileInfo(path).fileName())};
}

}  // namespace

void dTxtHelper::SetEditor(QTextEdit* control) {
    Editor = control;
}

QString dTxtHelper::plainText() const {
    return Editor ? lineText(Editor->document()->toRawText()) : QString();
}

int dTxtHelper::selStart() const {
    return Editor ? Editor->textCursor().selectionStart() : 0;
}

int dTxtHelper::selLength() const {
    if (!Editor) return 0;
    const QTextCursor c = Editor->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void dTxtHelper::WordWrap(bool Wrap) {
    if (!Editor) return;
    Editor->setLineWrapMode(Wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    Editor->setHorizontalScrollBarPolicy(Wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

QString dTxtHelper::InvertCase(const QString& text) {
    return mapCodePoints(text, [](char32_t cp, qsizetype) {
        // A character equal to its upper-case form (upper-case or caseless) is lowered, and any
        // other is raised; "aB1" becomes "Ab1".
        return QChar::toUpper(cp) == cp ? QChar::toLower(cp) : QChar::toUpper(cp);
    });
}

void dTxtHelper::Convert(int Mode) {
    // Modes are 0 upper, 1 lower, 2 proper case and 3 inverted; any other value is ignored.
    if (!Editor || Mode < 0 || Mode > 3) return;
    const int s = selStart();
    const int l = selLength();
    QTextCursor cursor = Editor->textCursor();
    const bool onSelection = l > 0;
    // selectedText marks paragraph ends with U+2029; lineText turns them into "\n" like the rest
    // of the document.
    const QString target = onSelection ? lineText(cursor.selectedText()) : plainText();
    QString converted;
    switch (Mode) {
        case 0:
            converted =
                mapCodePoints(target, [](char32_t cp, qsizetype) { return QChar::toUpper(cp); });
            break;
        case 1:
            converted =
                mapCodePoints(target, [](char32_t cp, qsizetype) { return QChar::toLower(cp); });
            break;
        case 2:
            converted = properCase(target);
            break;
        default:
            converted = InvertCase(target);
            break;
    }
    // Pictures are dropped after the mapping so that no placeholder is typed back as text.
    converted = withoutPictures(converted);
    if (onSelection) {
        // Written as plain text in the format found at the start of the selection.
        QTextCursor probe(Editor->document());
        // A cursor's charFormat is that of the character before it, so stepping one past the start
        // gives the format of the first selected character.
        probe.setPosition(s);
        probe.movePosition(QTextCursor::NextCharacter);
        QTextCharFormat format = probe.charFormat();
        // When the first selected character is a picture, these image properties would otherwise
        // make the inserted text an image.
        for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                                   int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                                   int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText),
                                   int(QTextFormat::ImageQuality)})
            format.clearProperty(property);
        cursor.insertText(converted, format);
        Editor->setTextCursor(cursor);
        SelectText(s, l);
    } else {
        // Through the document, so that no format of the caret is carried over.
        Editor->document()->setPlainText(converted);
    }
}

void dTxtHelper::Cut() {
    if (Editor) Editor->cut();
}

void dTxtHelper::Clear() {
    if (!Editor) return;
    QTextCursor c = Editor->textCursor();
    c.removeSelectedText();
    Editor->setTextCursor(c);
}

void dTxtHelper::Copy() {
    if (Editor) Editor->copy();
}

void dTxtHelper::Undo() {
    if (Editor) Editor->undo();
}

void dTxtHelper::Paste() {
    if (Editor) Editor->paste();
}

void dTxtHelper::SelectAll() {
    if (!Editor) return;
    Editor->selectAll();
    Editor->setFocus();
}

int dTxtHelper::SelPos() const {
    return selStart();
}

void dTxtHelper::SelPos(int position) {
    if (!Editor) return;
    // characterCount includes the final paragraph mark, so count - 1 is the last valid position.
    const int last = Editor->document()->characterCount() - 1;
    QTextCursor c = Editor->textCursor();
    c.setPosition(std::clamp(position, 0, last));
    Editor->setTextCursor(c);
}

void dTxtHelper::SelectText(int Start, int Length) {
    if (!Editor) return;
    const int last = Editor->document()->characterCount() - 1;
    const int start = std::clamp(Start, 0, last);
    // A negative length counts as zero. For example, Start 5 with Length 100 in a document of
    // count 21 selects 5 to 20.
    const int end = std::clamp(start + std::max(Length, 0), start, last);
    QTextCursor c = Editor->textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    Editor->setTextCursor(c);
    Editor->setFocus();
}

bool dTxtHelper::CanPaste() const {
    // Without a QGuiApplication there is no clipboard to ask, so pasting is reported as
    // impossible.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && !clipboard->text().isEmpty();
}

int dTxtHelper::LineCount() const {
    if (!Editor) return 0;
    // An empty document counts as one line.
    return int(plainText().count(u'\n')) + 1;
}

namespace {
// The number of "\n" before `position`, which is its 0-based line; the position is clamped into
// the text first.
int lineOf(const QString& text, int position) {
    return int(
        QStringView(text).left(std::clamp<qsizetype>(position, 0, text.size())).count(u'\n'));
}
// Start position of 0-based line `line`, or -1 when there is no such line.
int lineStart(const QString& text, int line) {
    if (line < 0) return -1;
    qsizetype pos = 0;
    for (int i = 0; i < line; ++i) {
        pos = text.indexOf(u'\n', pos);
        if (pos < 0) return -1;
        ++pos;
    }
    return int(pos);
}
}  // namespace

int dTxtHelper::VisableLine() const {
    if (!Editor) return 0;
    // The 0-based line of the character at the viewport's top-left corner, unlike LineIndex, which
    // is 1-based.
    return lineOf(plainText(), Editor->cursorForPosition(QPoint(0, 0)).position());
}

int dTxtHelper::LineIndex() const {
    if (!Editor) return 0;
    // Counts from the end of the selection, not from its start.
    return 1 + lineOf(plainText(), selStart() + selLength());
}

int dTxtHelper::LineLength() const {
    if (!Editor) return 0;
    const QString text = plainText();
    // Measures the line holding the selection start and adds 1 for the line end, even on the last
    // line. For example, "ab\ncd" with the caret in the first line gives 3.
    const int start = lineStart(text, lineOf(text, selStart()));
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    return int(end - start) + 1;
}

QString dTxtHelper::GetLineText(int Index) const {
    if (!Editor) return {};
    const QString text = plainText();
    // Index is 1-based; a missing line gives an empty string, and the text is capped at 255
    // characters.
    const int start = lineStart(text, Index - 1);
    if (start < 0) return {};
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    return text.mid(start, std::min<qsizetype>(end - start, 255));
}

void dTxtHelper::GotoLine(int line) {
    // The requested line is kept even when no editor is set.
    gotoLine_ = line;
    if (!Editor) return;
    QTextCursor c = Editor->textCursor();
    const int start = lineStart(plainText(), line - 1);
    // A line that does not exist leaves the caret at the selection start.
    c.setPosition(start >= 0 ? start : c.selectionStart());
    Editor->setTextCursor(c);
    Editor->setFocus();
}

bool dTxtHelper::CanUndo() const {
    return Editor && Editor->document()->isUndoAvailable();
}

bool dTxtHelper::CanReDo() const {
    return Editor && Editor->document()->isRedoAvailable();
}

HelperResult dTxtHelper::LoadFromFile(const QString& FileName) {
    if (!Editor) return {false, {}};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return failure(kCannotRead, FileName);
    if (file.size() > kMaxTextFile) return failure(kTooLarge, FileName);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return failure(kCannotRead, FileName);

    QString text;
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        // A byte-order mark: the file is UTF-16 in the order it gives.
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
        // NUL characters left by the decoding are removed.
        text.remove(QChar(0));
    } else {
        text = cp1252::decode(bytes);
    }
    // CRLF is replaced first so that each pair becomes a single line end; a lone CR is replaced
    // after.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // The loaded text replaces the whole document with no formatting.
    Editor->document()->setPlainText(text);
    return {true, {}};
}

HelperResult dTxtHelper::writeText(const QString& FileName, const QString& text) const {
    QString out = withoutPictures(text);
    // Every "\n" becomes CRLF, and one more CRLF is appended at the end of the file.
    out.replace(u'\n', QStringLiteral("\r\n"));
    out += QStringLiteral("\r\n");
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return failure(kCannotWrite, FileName);
    file.write(cp1252::encode(out));
    if (!file.commit()) return failure(kCannotWrite, FileName);
    return {true, {}};
}

HelperResult dTxtHelper::SaveToFile(const QString& FileName) {
    if (!Editor) return {false, {}};
    return writeText(FileName, plainText());
}

HelperResult dTxtHelper::SaveSelection(const QString& FileName) {
    if (!Editor) return {false, {}};
    return writeText(FileName, lineText(Editor->textCursor().selectedText()));
}

void dTxtHelper::ForeColor(qint32 bgr) {
    if (!Editor) return;
    QTextCharFormat format;
    // Colours the whole document, not the selection, then puts the caret at the start, which drops
    // any selection.
    format.setForeground(ColorFromBgr(bgr));
    if (Editor->document()->isEmpty()) {
        // Nothing to colour: the text typed next takes the colour.
        Editor->mergeCurrentCharFormat(format);
        return;
    }
    QTextCursor all(Editor->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    QTextCursor start(Editor->document());
    Editor->setTextCursor(start);
}

void dTxtHelper::TabStops(int TabStopSize) {
    if (!Editor) return;
    // Dialog units: a quarter of the font's mean character width. No distance means the
    // usual stops every 32 units.
    const int units = TabStopSize > 0 ? TabStopSize : 32;
    const qreal mean = QFontMetricsF(Editor->font()).averageCharWidth();
    Editor->setTabStopDistance(units * mean / 4.0);
}

}  // namespace folia
