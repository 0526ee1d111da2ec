/*
 * Turns a QTextDocument into line-based text so that two documents can be compared. describe walks
 * the blocks in order. For each block it writes one "P" line from blockLine, giving alignment,
 * indents in twips, list, table cell and the empty-paragraph mark. It then writes one indented
 * line per run from runFormat, or per picture from pictureOf. Run formatting is resolved against
 * the document's default font, and lengths are rounded to twips and half points, so equivalent
 * documents print alike. firstDifference splits two such descriptions on newlines and reports the
 * first line that differs.
 */
#include "docmodel.h"

#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <cmath>

#include "richtext/pictures.h"

namespace folia::rtf::test {

namespace {

// Rounds to hundredths before printing, so tiny floating differences vanish: 1.156 prints as 1.16.
// The 'g' format drops trailing zeros, so 1.50 prints as 1.5.
QString num(double v) {
    return QString::number(std::round(v * 100) / 100, 'g', 10);
}

// Lengths in whole twips and sizes in half points, the units RTF keeps: finer differences do not
// show and do not survive any RTF writer.
QString twips(double px) {
    // Multiplies pixels by 15, the twips in 0.75 pt: 24 px gives "360".
    return QString::number(std::lround(px * 15));
}
QString halfPoints(double pt) {
    // Rounds to the nearest half point and prints in points: 10.3 pt becomes 21 half points,
    // printed "10.5".
    return QString::number(std::lround(pt * 2) / 2.0);
}

// Prints "-" both for an unset brush and for one set to NoBrush, so the two compare equal.
// Otherwise it prints the colour as #rrggbb, without alpha.
QString colorOf(const QTextFormat& f, int property) {
    if (!f.hasProperty(property)) return QStringLiteral("-");
    const QBrush b = f.brushProperty(property);
    if (b.style() == Qt::NoBrush) return QStringLiteral("-");
    return b.color().name(QColor::HexRgb);
}

// Builds one run's format string with every attribute resolved. A property the format leaves unset
// takes the document's default font value, so a run that states the default and one that inherits
// it print alike. Only attributes that differ from plain text are appended, except fg and bg,
// which always appear.
QString runFormat(const QTextDocument& doc, const QTextCharFormat& f) {
    const QFont def = doc.defaultFont();
    QString family = def.family();
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    // Only the first family counts; fallback families do not show in the string.
    if (!families.isEmpty()) family = families.first();
    double pt = def.pointSizeF();
    if (f.hasProperty(QTextFormat::FontPointSize)) pt = f.fontPointSize();
    // Weights from DemiBold up print as bold, so heavier weights are not told apart.
    const bool bold =
        (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : def.weight()) >= QFont::DemiBold;
    const bool italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic();
    int underline = 0;
    // An explicit underline style wins and prints its enum number; the plain underline flag alone
    // prints 1.
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        underline = f.underlineStyle();
    else if (f.boolProperty(QTextFormat::FontUnderline))
        underline = 1;
    const bool strike =
        f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : def.strikeOut();
    QString s = QStringLiteral("font=%1 size=%2").arg(family, halfPoints(pt));
    if (bold) s += QStringLiteral(" bold");
    if (italic) s += QStringLiteral(" italic");
    if (underline) s += QStringLiteral(" underline=%1").arg(underline);
    if (strike) s += QStringLiteral(" strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) s += QStringLiteral(" super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) s += QStringLiteral(" sub");
    // The baseline offset is a percentage of the font size and prints as half points: 33% of 12 pt
    // gives lround(7.92) = 8. Offsets within 0.01 count as none.
    if (f.hasProperty(QTextFormat::TextBaselineOffset) && std::abs(f.baselineOffset()) > 0.01)
        s += QStringLiteral(" offset=%1").arg(std::lround(f.baselineOffset() * pt * 2 / 100));
    if (f.hasProperty(QTextFormat::FontCapitalization) &&
        f.fontCapitalization() != QFont::MixedCase)
        s += QStringLiteral(" caps=%1").arg(f.fontCapitalization());
    s += QStringLiteral(" fg=") + colorOf(f, QTextFormat::ForegroundBrush);
    s += QStringLiteral(" bg=") + colorOf(f, QTextFormat::BackgroundBrush);
    // A link prints only when it has a target; an anchor with no href looks like plain text.
    if (f.isAnchor() && !f.anchorHref().isEmpty()) s += QStringLiteral(" link=") + f.anchorHref();
    return s;
}

// Identifies a picture by its decoded pixels rather than its stored bytes. The image is converted
// to ARGB32 so that two encodings of the same pixels hash alike, and only the first 12 hex digits
// of the MD5 are kept. The shown size comes from the image format, in twips.
QString pictureOf(const QTextDocument& doc, const QTextImageFormat& f) {
    const Picture p = pictureFor(doc, f);
    QImage image = p.image.convertToFormat(QImage::Format_ARGB32);
    const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return QStringLiteral("picture %1x%2 pixels=%3 shown=%4x%5 kept=%6")
        .arg(image.width())
        .arg(image.height())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex().left(12)))
        .arg(twips(f.width()))
        .arg(twips(f.height()))
        // PNG or no bytes at all: the writer stores both as PNG. Other kinds must stay.
        .arg(p.bytes.isEmpty() || p.kind == QLatin1String("png") ? QStringLiteral("-") : p.kind);
}

// Builds the "P" line for one paragraph in a fixed order. It writes alignment, the list label and
// level, then margins in twips. Line height, page break, heading, direction, tabs, table cell and
// an empty paragraph's font and size follow only when they apply.
QString blockLine(const QTextDocument& doc, const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    QStringList parts;
    // Only the horizontal bits are kept. Right counts only without left, so a mask holding both
    // left and right prints left.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    parts << (a & Qt::AlignHCenter                           ? QStringLiteral("center")
              : a & Qt::AlignJustify                         ? QStringLiteral("justify")
              : (a & Qt::AlignRight) && !(a & Qt::AlignLeft) ? QStringLiteral("right")
                                                             : QStringLiteral("left"));
    // Block indent and list indent are counted in levels; they are turned into pixels with the
    // document's indent width before being added to the margin.
    double left = f.leftMargin() + f.indent() * doc.indentWidth();
    if (QTextList* list = b.textList()) {
        const QTextListFormat lf = list->format();
        left += lf.indent() * doc.indentWidth();
        // Qt's bullet styles are -1 to -3, so negating gives bullet1 to bullet3. Any other style
        // is a numbering style and also prints prefix, suffix and the item's position in its list,
        // counted from 0 by itemNumber.
        QString label =
            lf.style() <= QTextListFormat::ListDisc && lf.style() >= QTextListFormat::ListSquare
                ? QStringLiteral("bullet%1").arg(-lf.style())
                : QStringLiteral("number%1[%2|%3] #%4")
                      .arg(-lf.style())
                      .arg(lf.numberPrefix(), lf.numberSuffix())
                      .arg(list->itemNumber(b));
        parts << QStringLiteral("list=%1 level=%2").arg(label).arg(lf.indent());
    }
    parts << QStringLiteral("left=%1 right=%2 first=%3 top=%4 bottom=%5")
                 .arg(twips(left), twips(f.rightMargin()), twips(f.textIndent()),
                      twips(f.topMargin()), twips(f.bottomMargin()));
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        parts << QStringLiteral("line=%1:%2").arg(f.lineHeightType()).arg(num(f.lineHeight()));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        parts << QStringLiteral("pagebreak");
    if (f.headingLevel() > 0) parts << QStringLiteral("heading=%1").arg(f.headingLevel());
    if (f.layoutDirection() == Qt::RightToLeft) parts << QStringLiteral("rtl");
    if (!f.tabPositions().isEmpty()) {
        QStringList tabs;
        for (const auto& t : f.tabPositions())
            tabs << QStringLiteral("%1:%2").arg(twips(t.position)).arg(t.type);
        parts << QStringLiteral("tabs=") + tabs.join(u',');
    }
    // frameAt gives the innermost frame at the block's start. Only a table frame adds the cell
    // part, and border prints 1 for any positive width.
    if (QTextTable* t = qobject_cast<QTextTable*>(b.document()->frameAt(b.position()))) {
        const QTextTableCell cell = t->cellAt(b.position());
        parts << QStringLiteral("cell=%1,%2 span=%3x%4 of %5x%6 border=%7")
                     .arg(cell.row())
                     .arg(cell.column())
                     .arg(cell.rowSpan())
                     .arg(cell.columnSpan())
                     .arg(t->rows())
                     .arg(t->columns())
                     .arg(t->format().border() > 0 ? 1 : 0);
    }
    // A block's length counts its closing separator, so 1 or less means no text. The block's char
    // format is then the only trace of its font, and section keeps just the first two fields, font
    // and size.
    if (b.length() <= 1)
        parts << QStringLiteral("empty mark: ") +
                     runFormat(doc, b.charFormat()).section(u' ', 0, 1);
    return QStringLiteral("P ") + parts.join(u' ');
}

}  // namespace

// Fragments hold one character per picture, so an image fragment of length 3 prints three picture
// lines.
QString describe(const QTextDocument& doc) {
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        lines << blockLine(doc, b);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat()) {
                for (int i = 0; i < f.length(); ++i)
                    lines << QStringLiteral("  ") + pictureOf(doc, cf.toImageFormat());
                continue;
            }
            QString text = f.text();
            // Tabs and line separators are printed as escapes so that every run stays on one line
            // of the description.
            text.replace(u'\t', QLatin1String("\\t")).replace(QChar(0x2028), QLatin1String("\\n"));
            // Equal neighbours merge: runs split differently but formatted alike are the same.
            const QString line = QStringLiteral("  [") + runFormat(doc, cf) + QStringLiteral("] ");
            // Merging only joins a run to the line just before it. A paragraph or picture line in
            // between starts a new run line.
            if (!lines.isEmpty() && lines.last().startsWith(line))
                lines.last() += text;
            else
                lines << line + text;
        }
    }
    return lines.join(u'\n');
}

QString firstDifference(const QString& a, const QString& b) {
    const QStringList la = a.split(u'\n');
    const QStringList lb = b.split(u'\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QString x = i < la.size() ? la[i] : QStringLiteral("<none>");
        const QString y = i < lb.size() ? lb[i] : QStringLiteral("<none>");
        if (x != y)
            return QStringLiteral("line %1:\n  first:  %2\n  second: %3").arg(i + 1).arg(x, y);
    }
    return {};
}

}  // namespace folia::rtf::test
