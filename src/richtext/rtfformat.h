// How RTF formatting maps onto Qt's text formats, shared by the reader and the writer so that
// the two agree. Internal to the codec.
#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextListFormat>

namespace folia::rtf::detail {

// Qt 6.4 list formats have no start number; the number a list starts at is kept here.
constexpr int kListStartProperty = QTextFormat::UserProperty + 0x52;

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
};

// Text around a list number as it is kept: no control characters, at most 100 characters.
QString labelText(QString text);

// A list level as RTF describes it (\levelnfc, \leveltext with its length and placeholder
// bytes, \levelstartat), for the paragraph's level (0-based).
ListShape listShapeFor(int nfc, const QString& levelText, int level, int start);
QTextListFormat listFormatFor(const ListShape& shape, int indent);

// \levelnfc for a list style (23 for bullets) and the bullet character for it.
int nfcForStyle(QTextListFormat::Style style);
char16_t bulletFor(QTextListFormat::Style style);
bool isBulletStyle(QTextListFormat::Style style);

}  // namespace folia::rtf::detail
