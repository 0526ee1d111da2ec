#include "richtext/rtfformat.h"

#include <QFont>

namespace folia::rtf::detail {

QTextCharFormat charFormatFor(const CharProps& c, const FormatTables& tables) {
    QTextCharFormat f;
    if (!tables.fontName.isEmpty()) f.setFontFamilies(QStringList{tables.fontName});
    f.setFontPointSize(c.size / 2.0);
    if (c.bold) f.setFontWeight(QFont::Bold);
    if (c.italic) f.setFontItalic(true);
    if (c.underline) f.setUnderlineStyle(static_cast<QTextCharFormat::UnderlineStyle>(c.underline));
    if (c.strike) f.setFontStrikeOut(true);
    if (c.valign == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (c.valign == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (c.offset != 0) f.setBaselineOffset(c.offset * 100.0 / c.size);
    if (c.caps == 1) f.setFontCapitalization(QFont::AllUppercase);
    if (c.caps == 2) f.setFontCapitalization(QFont::SmallCaps);
    if (tables.foreground.isValid()) f.setForeground(tables.foreground);
    if (tables.background.isValid()) f.setBackground(tables.background);
    if (!tables.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(tables.link);
    }
    return f;
}

QString labelText(QString text) {
    text.removeIf([](QChar ch) { return ch.unicode() < 0x20; });
    return text.left(100);
}

ListShape listShapeFor(int nfc, const QString& levelText, int level, int start) {
    ListShape s;
    s.start = start;
    // \leveltext: a length, then as many literal characters and placeholders (codes 0-8) for the
    // numbers of the levels, then ';'. Without a usable length, the text up to ';' counts.
    QString body;
    if (!levelText.isEmpty()) {
        const int length = levelText[0].unicode();
        if (length > 0 && length < levelText.size())
            body = levelText.mid(1, length);
        else
            body = levelText.mid(1).section(u';', 0, 0);
    }
    QString literal;
    for (QChar ch : body) {
        if (ch.unicode() > 8 && !ch.isSpace()) literal += ch;
    }
    switch (nfc) {
        case 23:
        case 255:
            if (nfc == 255 && literal.isEmpty()) return s;  // "no number": not a list item
            s.isList = true;
            if (literal.contains(u'o') || literal.contains(QChar(0x25E6)) ||
                literal.contains(QChar(0x25CB)))
                s.style = QTextListFormat::ListCircle;
            else if (literal.contains(QChar(0xF0A7)) || literal.contains(QChar(0x25AA)) ||
                     literal.contains(QChar(0x25A0)) || literal.contains(QChar(0xA7)))
                s.style = QTextListFormat::ListSquare;
            else
                s.style = QTextListFormat::ListDisc;
            return s;
        case 1:
            s.style = QTextListFormat::ListUpperRoman;
            break;
        case 2:
            s.style = QTextListFormat::ListLowerRoman;
            break;
        case 3:
            s.style = QTextListFormat::ListUpperAlpha;
            break;
        case 4:
            s.style = QTextListFormat::ListLowerAlpha;
            break;
        default:
            s.style = QTextListFormat::ListDecimal;
            break;
    }
    s.isList = true;
    const qsizetype own = body.indexOf(QChar(static_cast<char16_t>(level)));
    if (own >= 0) {
        qsizetype from = own;
        while (from > 0 && body[from - 1].unicode() > 8) --from;
        qsizetype to = own + 1;
        while (to < body.size() && body[to].unicode() > 8) ++to;
        s.prefix = labelText(body.mid(from, own - from));
        s.suffix = labelText(body.mid(own + 1, to - own - 1));
    }
    return s;
}

QTextListFormat listFormatFor(const ListShape& shape, int indent) {
    QTextListFormat f;
    f.setStyle(shape.style);
    f.setIndent(indent);
    if (!isBulletStyle(shape.style)) {
        f.setNumberPrefix(shape.prefix);
        f.setNumberSuffix(shape.suffix);
        if (shape.start != 1) f.setProperty(kListStartProperty, shape.start);
    }
    return f;
}

bool isBulletStyle(QTextListFormat::Style style) {
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

int nfcForStyle(QTextListFormat::Style style) {
    switch (style) {
        case QTextListFormat::ListDecimal:
            return 0;
        case QTextListFormat::ListUpperRoman:
            return 1;
        case QTextListFormat::ListLowerRoman:
            return 2;
        case QTextListFormat::ListUpperAlpha:
            return 3;
        case QTextListFormat::ListLowerAlpha:
            return 4;
        default:
            return 23;
    }
}

char16_t bulletFor(QTextListFormat::Style style) {
    switch (style) {
        case QTextListFormat::ListCircle:
            return 0x25E6;
        case QTextListFormat::ListSquare:
            return 0x25AA;
        default:
            return 0x2022;
    }
}

}  // namespace folia::rtf::detail
