/*
 * Maps the RTF reader's character and list properties onto Qt text formats and produces list
 * labels as text. charFormatFor and listFormatFor build the formats. listShapeFor reads a level's
 * number format code and \leveltext into a ListShape, while nfcForStyle and bulletFor map back
 * from a Qt list style. ListLabeler turns a block's list format into its label and keeps per-list
 * counters for lists carrying level text, so its calls must come in document order, once per item.
 * appendPlainText gives the text form of a run with pictures dropped.
 */
#include "richtext/rtfformat.h"

#include <QFont>
#include <QTextList>
#include <algorithm>
#include <limits>

namespace folia::rtf::detail {

// c.size is in half-points, so \fs24 gives 12 pt, and an offset of 6 on it becomes a baseline
// offset of 6 * 100 / 24 = 25 percent.
QTextCharFormat charFormatFor(const CharProps& c, const FormatTables& tables) {
    QTextCharFormat f;
    if (!tables.fontName.isEmpty()) f.setFontFamilies(QStringList{tables.fontName});
    f.setFontPointSize(c.size / 2.0);
    if (c.bold) f.setFontWeight(QFont::Bold);
    if (c.italic) f.setFontItalic(true);
    // c.underline holds a QTextCharFormat::UnderlineStyle value as it is.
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

// Drops control characters, the level placeholders 0-8 among them, and keeps at most 100
// characters.
QString labelText(QString text) {
    text.removeIf([](QChar ch) { return ch.unicode() < 0x20; });
    return text.left(100);
}

// The first character is the body's length, so a length of 3 gives the next three characters. A
// length of 0, or one that reaches the text's size, falls back to everything up to the first ';'.
QString levelTextBody(const QString& levelText) {
    if (levelText.isEmpty()) return {};
    const int length = levelText[0].unicode();
    if (length > 0 && length < levelText.size()) return levelText.mid(1, length);
    return levelText.mid(1).section(u';', 0, 0);
}

// nfc picks the numbering: 1 and 2 are upper and lower Roman below 4000, 3 and 4 are letters, 9 is
// symbols, and 22 adds a leading zero below 10. Any other code, or a number out of range, gives
// decimal.
QString formatNumber(int number, int nfc) {
    switch (nfc) {
        case 1:
        case 2: {
            if (number <= 0 || number >= 4000) break;
            static const char* const ones[] = {"",  "i",  "ii",  "iii",  "iv",
                                               "v", "vi", "vii", "viii", "ix"};
            static const char* const tens[] = {"",  "x",  "xx",  "xxx",  "xl",
                                               "l", "lx", "lxx", "lxxx", "xc"};
            static const char* const hundreds[] = {"",  "c",  "cc",  "ccc",  "cd",
                                                   "d", "dc", "dcc", "dccc", "cm"};
            // 1994 gives m + cm + xc + iv = "mcmxciv", which is upper-cased for nfc 1.
            QString roman =
                QString(number / 1000, u'm') + QLatin1String(hundreds[number / 100 % 10]) +
                QLatin1String(tens[number / 10 % 10]) + QLatin1String(ones[number % 10]);
            return nfc == 1 ? roman.toUpper() : roman;
        }
        case 3:
        case 4: {
            if (number <= 0 || number > 780) break;
            // a .. z, then aa .. zz, as word processors letter their lists
            const QChar letter(static_cast<char16_t>((nfc == 3 ? u'A' : u'a') + (number - 1) % 26));
            // The letter cycles every 26 numbers and is repeated once more per cycle: 27 gives
            // "aa", and 780 gives thirty 'z'.
            return QString((number - 1) / 26 + 1, letter);
        }
        case 9: {
            if (number <= 0 || number > 400) break;
            static const char16_t symbols[] = {u'*', 0x2020, 0x2021, 0x00A7};
            // Four symbols cycle and repeat the same way, so 5 gives "**".
            return QString((number - 1) / 4 + 1, QChar(symbols[(number - 1) % 4]));
        }
        case 22:
            if (number >= 0 && number < 10) return QLatin1Char('0') + QString::number(number);
            break;
        default:
            break;
    }
    return QString::number(number);
}

QString ListLabeler::labelFor(const QTextBlock& block) {
    const QTextList* list = block.textList();
    if (!list) return {};
    const QTextListFormat f = list->format();
    // Only plain numbered lists need the item's number (which takes a search of the list).
    const bool numbered = !isBulletStyle(f.style()) && !f.hasProperty(kListLevelTextProperty);
    return labelFor(f, numbered ? list->itemNumber(block) : 0);
}

QString ListLabeler::labelFor(const QTextListFormat& f, int itemNumber) {
    if (isBulletStyle(f.style())) return QString(QChar(bulletFor(f.style())));
    if (!f.hasProperty(kListLevelTextProperty)) {
        // The third item (itemNumber 2) of a list starting at 1 is labelled 3.
        const int start = f.hasProperty(kListStartProperty) ? f.intProperty(kListStartProperty) : 1;
        return f.numberPrefix() + formatNumber(itemNumber + start, nfcForStyle(f.style())) +
               f.numberSuffix();
    }
    // Lists with level text keep one counter per level for each list id in counters_; unset marks
    // a level that has not appeared yet.
    constexpr int unset = std::numeric_limits<int>::min();
    const QString text = f.stringProperty(kListLevelTextProperty);
    const QString styles = f.stringProperty(kListLevelStylesProperty);
    const QString starts = f.stringProperty(kListLevelStartsProperty);
    // The starts and number formats of the nine levels are stored as character codes, one per
    // level; a missing level starts at 1 and is decimal.
    auto startOf = [&](int k) { return k < starts.size() ? starts[k].unicode() : 1; };
    auto styleOf = [&](int k) { return k < styles.size() ? styles[k].unicode() : 0; };
    auto it = counters_.find(f.intProperty(kListIdProperty));
    if (it == counters_.end()) {
        std::array<int, 9> fresh;
        fresh.fill(unset);
        it = counters_.insert(f.intProperty(kListIdProperty), fresh);
    }
    std::array<int, 9>& counter = *it;
    // List indents 1 to 9 select levels 0 to 8, and indents outside that range are clamped.
    const int level = std::clamp(f.indent() - 1, 0, 8);
    // A level's first item takes its start, each later one adds one, and every deeper level is
    // reset: levels 0, 1, 1, 0 count 1, 1, 2, 2, and a following level 1 starts again.
    counter[level] = counter[level] == unset ? startOf(level) : counter[level] + 1;
    for (int deeper = level + 1; deeper < 9; ++deeper) counter[deeper] = unset;
    QString label;
    for (QChar ch : text) {
        const int k = ch.unicode();
        // A placeholder shows the current number of its level, or that level's start when it has
        // not appeared yet.
        if (k < 9)
            label += formatNumber(counter[k] == unset ? startOf(k) : counter[k], styleOf(k));
        else
            label += ch;
    }
    return labelText(label);
}

ListShape listShapeFor(int nfc, const QString& levelText, int level, int start) {
    ListShape s;
    s.start = start;
    // \leveltext: a length, then as many literal characters and placeholders (codes 0-8) for the
    // numbers of the levels, then ';'. Without a usable length, the text up to ';' counts.
    const QString body = levelTextBody(levelText);
    // literal gathers the characters that are neither placeholders nor spaces; for bullets, it
    // decides the shape.
    QString literal;
    for (QChar ch : body) {
        if (ch.unicode() > 8 && !ch.isSpace()) literal += ch;
    }
    switch (nfc) {
        // Codes 23 and 255 make bullet lists.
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
    // The level's own placeholder is the character whose code equals the level. The literal runs
    // directly before and after it become prefix and suffix: "(\0)" at level 0 gives "(" and ")".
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
    // Bullet lists keep only their style and indent.
    if (!isBulletStyle(shape.style)) {
        f.setNumberPrefix(shape.prefix);
        f.setNumberSuffix(shape.suffix);
        // A start of 1 is left out, because labelFor defaults to it.
        if (shape.start != 1) f.setProperty(kListStartProperty, shape.start);
        // Level text makes labelFor count with its per-list counters instead of the item number.
        if (!shape.levelText.isEmpty()) {
            f.setProperty(kListLevelTextProperty, shape.levelText);
            f.setProperty(kListLevelStylesProperty, shape.levelStyles);
            f.setProperty(kListLevelStartsProperty, shape.levelStarts);
            f.setProperty(kListIdProperty, shape.listId);
        }
    }
    return f;
}

// Pictures vanish, line and paragraph separators become newlines, and no-break spaces become plain
// spaces.
void appendPlainText(QString& out, QStringView text) {
    for (QChar c : text) {
        switch (c.unicode()) {
            case 0xFFFC:  // a picture
                break;
            case 0x2028:
            case 0x2029:
                out += u'\n';
                break;
            case 0x00A0:
                out += u' ';
                break;
            default:
                out += c;
                break;
        }
    }
}

bool isBulletStyle(QTextListFormat::Style style) {
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// Inverts the numbered cases of listShapeFor; bullet styles and any other style give 23.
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

// Disc and every style other than circle and square get the same bullet.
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
