/*
 * Checks a read document against a JSON expectation. checkExpectations first decides whether the
 * input had to be rejected, then compares the whole text, and finally hands each fact to a
 * Checker. The text comes from a View built by makeView, which joins paragraphs with newlines and
 * keeps one character format per character, so a character offset found in the text indexes the
 * formats directly. When the plain view does not match, a second view without the empty paragraphs
 * beside tables is tried and, if it matches, replaces the first. Checker collects failures as
 * messages instead of stopping at the first.
 */
#include "samplecheck.h"

#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <cmath>
#include <vector>

#include "richtext/pictures.h"
#include "richtext/rtfformat.h"

namespace folia::rtf::test {

namespace {

// The document as the expectations see it: paragraphs as lines, a format per character.
struct View {
    // The paragraphs' texts joined with '\n'.
    QString text;
    // The blocks in view order; an index here is a zero-based paragraph number of the view.
    std::vector<QTextBlock> blocks;
    // One format per character of text, with a default format for each joining '\n', so formats[i]
    // belongs to text[i].
    std::vector<QTextCharFormat> formats;
};

// True when the innermost frame at the block's start is a table, that is when the block sits in a
// cell.
bool inTable(const QTextDocument& doc, const QTextBlock& b) {
    return qobject_cast<QTextTable*>(doc.frameAt(b.position())) != nullptr;
}

// With dropTableEdges, an empty paragraph outside any table is left out when the paragraph just
// before or just after it is in a table. Neighbours are taken from the full block list, not from
// the view being built.
View makeView(const QTextDocument& doc, bool dropTableEdges) {
    std::vector<QTextBlock> all;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) all.push_back(b);
    View v;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QTextBlock& b = all[i];
        if (dropTableEdges && b.length() <= 1 && !inTable(doc, b)) {
            const bool before = i + 1 < all.size() && inTable(doc, all[i + 1]);
            const bool after = i > 0 && inTable(doc, all[i - 1]);
            if (before || after) continue;
        }
        // The separator and its placeholder format are added before every paragraph but the first,
        // so text and formats keep the same length.
        if (!v.blocks.empty()) {
            v.text += u'\n';
            v.formats.emplace_back();
        }
        v.blocks.push_back(b);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            v.text += f.text();
            // A fragment's format is repeated once per character, pictures included, since each
            // picture is one character of text.
            for (int k = 0; k < f.length(); ++k) v.formats.push_back(f.charFormat());
        }
    }
    return v;
}

// Removes every occurrence of each character listed in ignore.
QString stripped(QString s, const QString& ignore) {
    for (QChar c : ignore) s.remove(c);
    return s;
}

// Runs the facts of one expectation against one document and view, appending a message to failures
// for each fact that does not hold. A failure ends only the fact it belongs to.
struct Checker {
    const QTextDocument& doc;
    View view;
    QStringList failures;

    // The message starts with the fact itself in compact JSON, so a failure shows which fact it
    // is.
    void fail(const QJsonObject& fact, const QString& why) {
        failures << QStringLiteral("%1: %2").arg(
            QString::fromUtf8(QJsonDocument(fact).toJson(QJsonDocument::Compact)), why);
    }

    // The span of a fact's text: unique in the text, or inside a unique "in" context.
    bool span(const QJsonObject& fact, const QString& piece, qsizetype* start) {
        // With "in", the context must occur exactly once and the piece's first occurrence inside
        // it is used. In "a b a", piece "a" alone fails, but with context "b a" it starts at 2 + 2
        // = 4.
        const QString context = fact.value(QStringLiteral("in")).toString();
        if (!context.isEmpty()) {
            const qsizetype at = view.text.indexOf(context);
            if (at < 0 || view.text.indexOf(context, at + 1) >= 0) {
                fail(fact, QStringLiteral("context not found exactly once"));
                return false;
            }
            const qsizetype inner = context.indexOf(piece);
            if (inner < 0) {
                fail(fact, QStringLiteral("text not inside its context"));
                return false;
            }
            *start = at + inner;
            return true;
        }
        // Without a context the piece itself must occur exactly once. The second search starts one
        // position later, so overlapping repeats also fail.
        const qsizetype at = view.text.indexOf(piece);
        if (at < 0 || view.text.indexOf(piece, at + 1) >= 0) {
            fail(fact, QStringLiteral("text not found exactly once"));
            return false;
        }
        *start = at;
        return true;
    }

    template <typename Pred>
    void eachChar(const QJsonObject& fact, const QString& piece, Pred pred, const QString& what) {
        qsizetype start = 0;
        if (!span(fact, piece, &start)) return;
        for (qsizetype i = start; i < start + piece.size(); ++i) {
            if (piece[i - start] == u'\n') continue;
            if (!pred(view.formats[i])) {
                fail(fact, QStringLiteral("character %1 is not %2").arg(i - start).arg(what));
                return;
            }
        }
    }

    // Falls back to the default font's size when the format sets none, as describe does.
    double pointSize(const QTextCharFormat& f) const {
        return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                         : doc.defaultFont().pointSizeF();
    }
    // Reads the format's own weight, with no fallback to the default font; DemiBold and above
    // count as bold.
    static bool bold(const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; }
    // Either the plain underline flag or any non-zero underline style counts.
    static bool underline(const QTextCharFormat& f) {
        return f.fontUnderline() ||
               (f.hasProperty(QTextFormat::TextUnderlineStyle) && f.underlineStyle() != 0);
    }
    // Superscript alignment or any positive baseline offset counts as raised; lowered is the
    // mirror image.
    static bool raised(const QTextCharFormat& f) {
        return f.verticalAlignment() == QTextCharFormat::AlignSuperScript || f.baselineOffset() > 0;
    }
    static bool lowered(const QTextCharFormat& f) {
        return f.verticalAlignment() == QTextCharFormat::AlignSubScript || f.baselineOffset() < 0;
    }
    // An empty string stands for no colour, and a JSON null expectation maps to it too. Names are
    // upper-cased to match expectations written like "#FFFF00".
    static QString colorName(const QTextCharFormat& f, int property) {
        if (!f.hasProperty(property) || f.brushProperty(property).style() == Qt::NoBrush) return {};
        return f.brushProperty(property).color().name(QColor::HexRgb).toUpper();
    }

    // Finds the paragraph by "paragraph", counted from 1, or else by exact text under
    // "paragraph_text", taking the first match; it returns -1 after recording a failure. Without
    // either key the text is empty, so the first empty paragraph is taken.
    int paragraphIndex(const QJsonObject& fact) {
        if (fact.contains(QStringLiteral("paragraph"))) {
            const int n = fact.value(QStringLiteral("paragraph")).toInt();
            if (n < 1 || n > static_cast<int>(view.blocks.size())) {
                fail(fact, QStringLiteral("no such paragraph"));
                return -1;
            }
            return n - 1;
        }
        const QString text = fact.value(QStringLiteral("paragraph_text")).toString();
        for (std::size_t i = 0; i < view.blocks.size(); ++i) {
            if (view.blocks[i].text() == text) return static_cast<int>(i);
        }
        fail(fact, QStringLiteral("no paragraph with this text"));
        return -1;
    }

    // Left indent in points: the margin plus block and list indent levels times the indent width,
    // all in pixels, times 0.75. A 24 px margin and one level at 40 px give 64 px, which is 48 pt.
    double leftIndentPt(const QTextBlock& b) const {
        const QTextBlockFormat f = b.blockFormat();
        double px = f.leftMargin() + f.indent() * doc.indentWidth();
        if (b.textList()) px += b.textList()->format().indent() * doc.indentWidth();
        return px * 0.75;
    }

    // A difference exactly equal to the tolerance still passes.
    void near(const QJsonObject& fact, double actual, double expected, double tolerance,
              const QString& what) {
        if (std::abs(actual - expected) > tolerance)
            fail(fact, QStringLiteral("%1 is %2, expected %3").arg(what).arg(actual).arg(expected));
    }

    // Consecutive paragraphs with these texts; the index of the first, or -1.
    int findItems(const QJsonObject& fact, const QJsonArray& items) {
        for (std::size_t i = 0; i + items.size() <= view.blocks.size(); ++i) {
            bool all = true;
            for (qsizetype k = 0; k < items.size() && all; ++k)
                all = view.blocks[i + k].text() == items[k].toString();
            if (all) return static_cast<int>(i);
        }
        fail(fact, QStringLiteral("list items not found as consecutive paragraphs"));
        return -1;
    }

    // Chooses one test by the first key found in the order below and returns after it, so a fact
    // with both "bold" and "italic" is checked only for bold. Colour, font, size and link facts
    // take their piece from "text". Any other fact is a paragraph fact, and every paragraph key it
    // carries is checked.
    void check(const QJsonObject& fact) {
        using F = QTextCharFormat;
        const auto str = [&](const char* key) { return fact.value(QLatin1String(key)).toString(); };
        const auto has = [&](const char* key) { return fact.contains(QLatin1String(key)); };
        if (has("bold"))
            return eachChar(
                fact, str("bold"), [](const F& f) { return bold(f); }, "bold");
        if (has("not_bold"))
            return eachChar(
                fact, str("not_bold"), [](const F& f) { return !bold(f); }, "not bold");
        if (has("italic"))
            return eachChar(
                fact, str("italic"), [](const F& f) { return f.fontItalic(); }, "italic");
        if (has("not_italic"))
            return eachChar(
                fact, str("not_italic"), [](const F& f) { return !f.fontItalic(); }, "not italic");
        if (has("underline")) return eachChar(fact, str("underline"), underline, "underlined");
        if (has("strike"))
            return eachChar(
                fact, str("strike"), [](const F& f) { return f.fontStrikeOut(); }, "struck");
        if (has("superscript"))
            return eachChar(
                fact, str("superscript"),
                [](const F& f) { return f.verticalAlignment() == F::AlignSuperScript; },
                "superscript");
        if (has("subscript"))
            return eachChar(
                fact, str("subscript"),
                [](const F& f) { return f.verticalAlignment() == F::AlignSubScript; }, "subscript");
        if (has("raised")) return eachChar(fact, str("raised"), raised, "raised");
        if (has("lowered")) return eachChar(fact, str("lowered"), lowered, "lowered");
        if (has("plain"))
            return eachChar(
                fact, str("plain"),
                [](const F& f) {
                    return !bold(f) && !f.fontItalic() && !underline(f) && !f.fontStrikeOut() &&
                           !raised(f) && !lowered(f);
                },
                "plain");
        // When both "color" and "background" are present, only the foreground colour is checked.
        if (has("color") || has("background")) {
            const bool fg = has("color");
            const QJsonValue want =
                fact.value(fg ? QStringLiteral("color") : QStringLiteral("background"));
            const QString expected = want.isNull() ? QString() : want.toString().toUpper();
            const int property = fg ? QTextFormat::ForegroundBrush : QTextFormat::BackgroundBrush;
            return eachChar(
                fact, str("text"), [&](const F& f) { return colorName(f, property) == expected; },
                QStringLiteral("coloured ") +
                    (expected.isEmpty() ? QStringLiteral("automatic") : expected));
        }
        if (has("font"))
            return eachChar(
                fact, str("text"),
                [&](const F& f) {
                    const QStringList fam = f.property(QTextFormat::FontFamilies).toStringList();
                    return !fam.isEmpty() && fam.first() == str("font");
                },
                QStringLiteral("in font ") + str("font"));
        if (has("size_pt")) {
            const double pt = fact.value(QStringLiteral("size_pt")).toDouble();
            return eachChar(
                fact, str("text"), [&](const F& f) { return std::abs(pointSize(f) - pt) <= 0.25; },
                QStringLiteral("%1 pt").arg(pt));
        }
        if (has("link")) {
            const QJsonValue want = fact.value(QStringLiteral("link"));
            return eachChar(
                fact, str("text"),
                [&](const F& f) {
                    const QString href = f.isAnchor() ? f.anchorHref() : QString();
                    // A null link expects no target at all; otherwise the href must match exactly.
                    return want.isNull() ? href.isEmpty() : href == want.toString();
                },
                QStringLiteral("a link to ") +
                    (want.isNull() ? QStringLiteral("nothing") : want.toString()));
        }
        // Searches the whole view text, across paragraph boundaries.
        if (has("not_in_text")) {
            if (view.text.contains(str("not_in_text")))
                fail(fact, QStringLiteral("found in the text"));
            return;
        }
        if (has("paragraphs")) {
            const int n = fact.value(QStringLiteral("paragraphs")).toInt();
            if (static_cast<int>(view.blocks.size()) != n)
                fail(fact,
                     QStringLiteral("the document has %1 paragraphs").arg(view.blocks.size()));
            return;
        }
        // Picture, table and list facts are handled whole by their own methods and skip the
        // paragraph checks below.
        if (has("images") || has("images_at_most")) return checkImages(fact);
        if (has("table")) return checkTable(fact);
        if (has("bullets") || has("numbered")) return checkList(fact);
        // Paragraph facts.
        const int p = paragraphIndex(fact);
        if (p < 0) return;
        const QTextBlock b = view.blocks[p];
        const QTextBlockFormat bf = b.blockFormat();
        if (has("align")) {
            // Names alignments the same way as describe.
            const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
            const QString actual = a & Qt::AlignHCenter   ? QStringLiteral("center")
                                   : a & Qt::AlignJustify ? QStringLiteral("justify")
                                   : (a & Qt::AlignRight) && !(a & Qt::AlignLeft)
                                       ? QStringLiteral("right")
                                       : QStringLiteral("left");
            if (actual != str("align")) fail(fact, QStringLiteral("alignment is ") + actual);
        }
        if (has("indent_left_pt"))
            near(fact, leftIndentPt(b), fact.value(QStringLiteral("indent_left_pt")).toDouble(),
                 0.5, "left indent");
        if (has("indent_right_pt"))
            near(fact, bf.rightMargin() * 0.75,
                 fact.value(QStringLiteral("indent_right_pt")).toDouble(), 0.5, "right indent");
        if (has("first_line_indent_pt"))
            near(fact, bf.textIndent() * 0.75,
                 fact.value(QStringLiteral("first_line_indent_pt")).toDouble(), 0.5,
                 "first-line indent");
        if (has("space_before_pt"))
            near(fact, bf.topMargin() * 0.75,
                 fact.value(QStringLiteral("space_before_pt")).toDouble(), 0.5, "space before");
        if (has("space_after_pt"))
            near(fact, bf.bottomMargin() * 0.75,
                 fact.value(QStringLiteral("space_after_pt")).toDouble(), 0.5, "space after");
        if (has("line_height_percent")) {
            // Any height type other than proportional counts as 100%, so a proportional 100 and an
            // unset height both read 100.
            const double actual =
                bf.lineHeightType() == QTextBlockFormat::ProportionalHeight ? bf.lineHeight() : 100;
            near(fact, actual, fact.value(QStringLiteral("line_height_percent")).toDouble(), 0.5,
                 "line height");
        }
        if (has("page_break_before")) {
            const bool actual = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            if (actual != fact.value(QStringLiteral("page_break_before")).toBool())
                fail(fact, QStringLiteral("page break differs"));
        }
        // Only "list_item": false is tested; a true value adds no check.
        if (has("list_item") && !fact.value(QStringLiteral("list_item")).toBool() && b.textList())
            fail(fact, QStringLiteral("the paragraph is a list item"));
        if (has("list_level")) {
            // The list format's indent is taken as the level; a paragraph outside any list is
            // level 0.
            const int level = b.textList() ? b.textList()->format().indent() : 0;
            if (level != fact.value(QStringLiteral("list_level")).toInt())
                fail(fact, QStringLiteral("list level is %1").arg(level));
        }
    }

    // Counts pictures over the whole document, not the view, one per picture character.
    void checkImages(const QJsonObject& fact) {
        std::vector<QTextImageFormat> images;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (f.isValid() && f.charFormat().isImageFormat()) {
                    for (int i = 0; i < f.length(); ++i)
                        images.push_back(f.charFormat().toImageFormat());
                }
            }
        }
        // With "images_at_most" only the count is checked.
        if (fact.contains(QStringLiteral("images_at_most"))) {
            if (static_cast<int>(images.size()) >
                fact.value(QStringLiteral("images_at_most")).toInt())
                fail(fact, QStringLiteral("%1 pictures").arg(images.size()));
            return;
        }
        const int n = fact.value(QStringLiteral("images")).toInt();
        if (static_cast<int>(images.size()) != n) {
            fail(fact, QStringLiteral("%1 pictures").arg(images.size()));
            return;
        }
        // sizes_px gives decoded pixel sizes and display_pt gives shown sizes in points. Either
        // array may be shorter than the picture count, and pictures past its end are not checked
        // for it.
        const QJsonArray sizes = fact.value(QStringLiteral("sizes_px")).toArray();
        const QJsonArray shown = fact.value(QStringLiteral("display_pt")).toArray();
        for (int i = 0; i < n; ++i) {
            const Picture p = pictureFor(doc, images[i]);
            if (i < sizes.size()) {
                const QJsonArray s = sizes[i].toArray();
                if (p.image.width() != s[0].toInt() || p.image.height() != s[1].toInt())
                    fail(fact, QStringLiteral("picture %1 is %2x%3 pixels")
                                   .arg(i)
                                   .arg(p.image.width())
                                   .arg(p.image.height()));
            }
            if (i < shown.size()) {
                const QJsonArray s = shown[i].toArray();
                // The shown size is stored in pixels; times 0.75 gives points, checked within 1
                // pt.
                near(fact, images[i].width() * 0.75, s[0].toDouble(), 1,
                     QStringLiteral("picture %1 width").arg(i));
                near(fact, images[i].height() * 0.75, s[1].toDouble(), 1,
                     QStringLiteral("picture %1 height").arg(i));
            }
        }
    }

    // Checks the first table met while walking blocks from the start: first its row and column
    // count, then the text of each cell listed under "cells", row by row. Cells not listed are not
    // checked.
    void checkTable(const QJsonObject& fact) {
        QTextTable* table = nullptr;
        for (QTextBlock b = doc.begin(); b.isValid() && !table; b = b.next())
            table = qobject_cast<QTextTable*>(doc.frameAt(b.position()));
        if (!table) {
            fail(fact, QStringLiteral("no table"));
            return;
        }
        const QJsonObject shape = fact.value(QStringLiteral("table")).toObject();
        if (table->rows() != shape.value(QStringLiteral("rows")).toInt() ||
            table->columns() != shape.value(QStringLiteral("cols")).toInt()) {
            fail(fact, QStringLiteral("table is %1x%2").arg(table->rows()).arg(table->columns()));
            return;
        }
        const QJsonArray rows = fact.value(QStringLiteral("cells")).toArray();
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            for (int c = 0; c < cells.size(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Selecting from the cell's first to its last cursor position takes all its
                // paragraphs. The paragraph separators in the raw text become '\n' to match the
                // expectation.
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QString text = cursor.selection().toRawText();
                text.replace(QChar::ParagraphSeparator, u'\n');
                if (text != cells[c].toString())
                    fail(fact, QStringLiteral("cell %1,%2 is \"%3\"").arg(r).arg(c).arg(text));
            }
        }
    }

    // Checks consecutive paragraphs whose texts are the listed items. The number under "bullets"
    // or "numbered" is not read; the items alone set what is checked.
    void checkList(const QJsonObject& fact) {
        const bool bullets = fact.contains(QStringLiteral("bullets"));
        const QJsonArray items = fact.value(QStringLiteral("items")).toArray();
        const int first = findItems(fact, items);
        if (first < 0) return;
        const QString style = fact.value(QStringLiteral("style")).toString();
        // The expected start defaults to 1 when missing.
        const int start = fact.value(QStringLiteral("start")).toInt(1);
        for (qsizetype k = 0; k < items.size(); ++k) {
            const QTextBlock b = view.blocks[first + k];
            QTextList* list = b.textList();
            if (!list) {
                fail(fact, QStringLiteral("item %1 is not in a list").arg(k));
                return;
            }
            const QTextListFormat lf = list->format();
            // Bullet facts check only that the style is a bullet style.
            if (bullets) {
                if (!detail::isBulletStyle(lf.style()))
                    fail(fact, QStringLiteral("item %1 is not bulleted").arg(k));
                continue;
            }
            // Any style not named here, bullets included, reads as "bullet".
            const QString actual =
                lf.style() == QTextListFormat::ListDecimal      ? QStringLiteral("decimal")
                : lf.style() == QTextListFormat::ListLowerAlpha ? QStringLiteral("lower-alpha")
                : lf.style() == QTextListFormat::ListUpperAlpha ? QStringLiteral("upper-alpha")
                : lf.style() == QTextListFormat::ListLowerRoman ? QStringLiteral("lower-roman")
                : lf.style() == QTextListFormat::ListUpperRoman ? QStringLiteral("upper-roman")
                                                                : QStringLiteral("bullet");
            if (actual != style)
                fail(fact, QStringLiteral("item %1 is numbered %2").arg(k).arg(actual));
            // The list start is kept in a custom property, 1 when absent. itemNumber counts from
            // 0, so with start 5 the second item gives 1 + 5 = 6, the same as the expected 5 + 1.
            const int listStart = lf.hasProperty(detail::kListStartProperty)
                                      ? lf.intProperty(detail::kListStartProperty)
                                      : 1;
            if (list->itemNumber(b) + listStart != start + k)
                fail(fact, QStringLiteral("item %1 has number %2")
                               .arg(k)
                               .arg(list->itemNumber(b) + listStart));
        }
    }
};

}  // namespace

// Returns the failure messages, empty when every expectation holds.
QStringList checkExpectations(const QJsonObject& expect, const ReadResult& read,
                              const QTextDocument& doc) {
    QStringList failures;
    const QJsonValue text = expect.value(QStringLiteral("text"));
    // A null text means the input must be rejected. A successful read still passes when
    // accept_empty_document is set and the document is empty.
    if (text.isNull()) {
        const bool empty = doc.isEmpty();
        if (read.ok && !(expect.value(QStringLiteral("accept_empty_document")).toBool() && empty))
            failures << QStringLiteral("the input must be rejected as not RTF");
        return failures;
    }
    if (!read.ok) {
        failures << QStringLiteral("the input was rejected as not RTF");
        return failures;
    }
    // Characters listed in text_ignore are removed from both sides before any text comparison.
    QString ignore;
    for (const QJsonValue v : expect.value(QStringLiteral("text_ignore")).toArray())
        ignore += v.toString();
    QStringList accepted{text.toString()};
    for (const QJsonValue v : expect.value(QStringLiteral("text_alternatives")).toArray())
        accepted << v.toString();
    const QString regex = expect.value(QStringLiteral("text_regex")).toString();
    // Accepts the text if, after stripping, it equals the main text or an alternative, or fully
    // matches text_regex, which is anchored at both ends.
    auto matches = [&](const QString& actual) {
        const QString a = stripped(actual, ignore);
        for (const QString& e : accepted) {
            if (a == stripped(e, ignore)) return true;
        }
        return !regex.isEmpty() &&
               QRegularExpression(QRegularExpression::anchoredPattern(regex)).match(a).hasMatch();
    };
    Checker checker{doc, makeView(doc, false), {}};
    // The view without table-edge paragraphs is tried only when the plain view fails. If it
    // matches, it replaces the checker's view so that facts see the same text.
    if (!matches(checker.view.text)) {
        View dropped = makeView(doc, true);
        if (!matches(dropped.text)) {
            // The message shows the unstripped plain view, not the one without table edges.
            QString shown = checker.view.text;
            failures << QStringLiteral("text differs:\n  got:      \"%1\"\n  expected: \"%2\"")
                            .arg(shown, text.toString());
            return failures;
        }
        checker.view = std::move(dropped);
    }
    // Facts name pieces of the preferred text; with an alternative outcome only those that
    // still apply are checked.
    const bool preferred = stripped(checker.view.text, ignore) == stripped(text.toString(), ignore);
    for (const QJsonValue v : expect.value(QStringLiteral("facts")).toArray()) {
        const QJsonObject fact = v.toObject();
        if (!preferred) {
            // The piece is "text", or else the string under the first key, which QJsonObject lists
            // in sorted order. A fact whose piece is empty, such as a table fact, is always
            // checked.
            const QString piece = fact.value(QStringLiteral("text"))
                                      .toString(fact.value(fact.keys().value(0)).toString());
            if (!piece.isEmpty() && !checker.view.text.contains(piece)) continue;
        }
        checker.check(fact);
    }
    return failures + checker.failures;
}

}  // namespace folia::rtf::test
