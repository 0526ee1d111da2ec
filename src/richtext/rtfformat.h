// How RTF formatting maps onto Qt's text formats, shared by the reader and the writer so that
// the two agree. Internal to the codec.
#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextListFormat>
#include <array>

namespace folia::rtf::detail {

// Qt 6.4 list formats have no start number; the number a list starts at is kept here.
constexpr int kListStartProperty = QTextFormat::UserProperty + 0x52;

// Word's numbering text for a list level ("1.2.", with the numbers of the levels above), kept
// for the plain-text export: the \leveltext with its placeholders (characters 0-8 for the
// levels' numbers), each level's number style (\levelnfc, one character per level) and start,
// and the list's identity (the levels of one list count together).
constexpr int kListLevelTextProperty = QTextFormat::UserProperty + 0x56;
constexpr int kListLevelStylesProperty = QTextFormat::UserProperty + 0x57;
constexpr int kListLevelStartsProperty = QTextFormat::UserProperty + 0x58;
constexpr int kListIdProperty = QTextFormat::UserProperty + 0x59;

// Footnotes and endnotes. The body keeps each note's number where it stands (a character run
// marked as the note's reference); the notes' paragraphs follow the body, after a separator
// paragraph, each note starting with its number (marked as the note's label).
constexpr int kNotePartProperty = QTextFormat::UserProperty + 0x53;  // block: NotePart
constexpr int kNoteIdProperty = QTextFormat::UserProperty + 0x54;    // block and mark: the note
constexpr int kNoteMarkProperty = QTextFormat::UserProperty + 0x55;  // character: NoteMark
// How the notes are numbered (root frame of a document with notes): each kind's number style
// (\levelnfc values, see formatNumber) and first number.
constexpr int kFootnoteStyleProperty = QTextFormat::UserProperty + 0x5A;
constexpr int kFootnoteStartProperty = QTextFormat::UserProperty + 0x5B;
constexpr int kEndnoteStyleProperty = QTextFormat::UserProperty + 0x5C;
constexpr int kEndnoteStartProperty = QTextFormat::UserProperty + 0x5D;
enum NotePart : int { NoPart = 0, FootnotePart = 1, EndnotePart = 2, NoteSeparatorPart = 3 };
// A mark is automatic when its text is the note's number (\chftn); else it is written as it is.
enum NoteMark : int {
    NoMark = 0,
    AutoReference = 1,
    TextReference = 2,
    AutoLabel = 3,
    TextLabel = 4
};

struct CharProps {
    int font = -1;         // font number; -1: the document's default font (\deff)
    int size = 24;         // half points
    int fg = 0, bg = 0;    // colour table indexes; 0: automatic / none
    int offset = 0;        // \up (positive) or \dn (negative), half points
    int link = 0;          // 1-based index of a hyperlink target; 0: none
    quint8 underline = 0;  // QTextCharFormat::UnderlineStyle
    quint8 valign = 0;     // 0 normal, 1 superscript, 2 subscript
    quint8 caps = 0;       // 0 none, 1 all capitals, 2 small capitals
    bool bold = false, italic = false, strike = false, hidden = false;
    bool operator==(const CharProps&) const = default;
};

struct FormatTables {
    QString fontName;
    QColor foreground, background;  // invalid: automatic / none
    QString link;
};

QTextCharFormat charFormatFor(const CharProps& c, const FormatTables& tables);

struct ListShape {
    bool isList = false;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix, suffix = QStringLiteral(".");
    int start = 1;
    // Word's numbering text of the level and what it needs (see kListLevelTextProperty);
    // empty for lists without one.
    QString levelText, levelStyles, levelStarts;
    int listId = 0;
};

// Text around a list number as it is kept: no control characters, at most 100 characters.
QString labelText(QString text);

// The characters of a \\leveltext after its length: literal text and placeholders (codes 0-8).
QString levelTextBody(const QString& levelText);

// A list level as RTF describes it (\levelnfc, \leveltext with its length and placeholder
// bytes, \levelstartat), for the paragraph's level (0-based).
ListShape listShapeFor(int nfc, const QString& levelText, int level, int start);
QTextListFormat listFormatFor(const ListShape& shape, int indent);

// A number as a list or note style writes it: \levelnfc 0 decimal, 1 upper and 2 lower Roman,
// 3 upper and 4 lower letters, 9 the footnote symbols (*, †, ‡, §, then doubled), 22 decimal
// with a leading zero; any other style as decimal.
QString formatNumber(int number, int nfc);

// The label of each list paragraph, as Word numbers it (levels counted together per list,
// deeper levels starting again after a shallower item), by block number.
class ListLabeler {
public:
    QString labelFor(const QTextBlock& block);
    // The same for an item of a list of that format, the list's item `itemNumber` (0-based).
    QString labelFor(const QTextListFormat& format, int itemNumber);

private:
    QHash<int, std::array<int, 9>> counters_;  // by list identity
};

// A paragraph's text as the plain-text export writes it: pictures left out, line separators as
// line ends, no-break spaces as spaces.
void appendPlainText(QString& out, QStringView text);

// \levelnfc for a list style (23 for bullets) and the bullet character for it.
int nfcForStyle(QTextListFormat::Style style);
char16_t bulletFor(QTextListFormat::Style style);
bool isBulletStyle(QTextListFormat::Style style);

}  // namespace folia::rtf::detail
