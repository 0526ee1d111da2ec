// The plain text of RTF without a QTextDocument: the parser's events are kept as the lines the
// document reader would make (paragraphs, table cells, list items, notes, page headers and
// footers), and written out as toPlainText() writes the document. No fonts are needed, so no
// QGuiApplication either.
//
// The lines follow the document reader's blocks exactly, including what QTextDocument does on
// its own: the empty block before a table that starts on an empty block, the empty block after
// every table, and the merging of table cells (a cell merged into another moves its text there).
#include <QTextListFormat>
#include <array>
#include <span>
#include <vector>

#include "richtext/parts.h"
#include "richtext/rtf.h"
#include "richtext/rtfformat.h"
#include "richtext/rtfparser.h"

namespace folia::rtf {

using namespace detail;

namespace {

const QString kNotesTitle = QStringLiteral("Notas");

struct TextPara {
    QString text;
    ParaProps props;
    bool empty() const { return text.isEmpty(); }
};

struct TextCell {
    std::vector<TextPara> paras;
};

struct TextRow {
    std::vector<TextCell> cells;
    RowDef def;
};

// One block of the document: its text, and its list (1-based index of the sink's lists).
struct Line {
    QString text;
    int list = 0;
};

// One part of the document being read (see the document reader's Flow).
struct TextFlow {
    std::vector<Line> lines = std::vector<Line>(1);
    bool blockFree = true;  // the last line is still empty and unused
    TextPara para;
    TextCell cell;
    TextRow row;
    std::vector<TextRow> rows;
    bool tableOpen = false;
    ListContinuation<int> lists;
    // As QTextDocument::isEmpty(): one block without text.
    bool empty() const { return lines.size() == 1 && lines.front().text.isEmpty(); }
};

// A table cell while the table is put together, at its top-left position in the grid.
struct GridCell {
    std::vector<Line> lines = std::vector<Line>(1);
    bool free = true;
    int rowSpan = 1, colSpan = 1;
    bool hasContent() const { return lines.size() > 1 || !lines.front().text.isEmpty(); }
};

class TextSink final : public RtfSink {
public:
    QString plainText() const;

    // The pointers are kept for the rest of the parse. emitParagraph, endRow and the note methods
    // dereference them without checks, so start must come before any other callback.
    void start(RtfDefinitions& defs, ReadWarnings& warnings) override {
        defs_ = &defs;
        warnings_ = &warnings;
    }
    // Text always goes into the pending paragraph of the current part's flow. It reaches a line or
    // a cell only when a paragraph or cell end moves it there.
    void latin1(const char* s, qsizetype n, const CharProps&) override {
        flow().para.text.append(QLatin1StringView(s, n));
    }
    void text(const QChar* s, qsizetype n, const CharProps&) override {
        flow().para.text.append(s, n);
    }
    // A picture adds one object replacement character, the character QTextDocument keeps for an
    // inline image. So each picture counts as one character of the line.
    void picture(PictState&, const ShapeDef*, const CharProps&) override {
        flow().para.text.append(QChar::ObjectReplacementCharacter);
    }
    void paragraphEnd(const CharProps&, const ParaProps& para) override {
        endParagraph(false, para);
    }
    // A page break ends the paragraph only when it has text. A break between two paragraphs
    // therefore adds no empty line.
    void pageBreak(const CharProps&, const ParaProps& para) override {
        if (!flow().para.empty()) endParagraph(false, para);
    }
    void cellEnd(const CharProps&, const ParaProps& para) override { endCell(para); }
    void rowEnd(const CharProps&, const ParaProps& para) override { endRow(para); }
    // noteStarts runs before part_ changes, while bodyParagraphs_ still counts only body
    // paragraphs. It then decides whether the reference just made belongs to this note.
    void partStarts(Part part) override {
        if (part == Part::Footnotes) noteStarts();
        part_ = part;
    }
    void partEnds(const CharProps& chr, const ParaProps& para) override;
    bool becomesEndnote() override;
    void noteReference(const CharProps& chr) override;
    void noteLabel(const CharProps& chr) override;
    void tablesChanged() override {}
    void finish(const CharProps& chr, const ParaProps& para) override;

private:
    struct NoteText {
        bool endnote = false;
        QString label;
        int paragraphs = 0;
        bool referenced = false;  // its automatic reference waits in the body's paragraph
        int bodyParagraph = 0;    // that paragraph (bodyParagraphs_ when it was read)
        qsizetype refPos = 0, refLength = 0;
    };

    // flows_ is indexed by the Part value, so every Part must be below kPartCount.
    TextFlow& flow() { return flows_[static_cast<int>(part_)]; }
    bool inNotes() const { return isNotes(part_); }
    void endParagraph(bool cellEnd, const ParaProps& props);
    void endCell(const ParaProps& para);
    void endRow(const ParaProps& para);
    void flushTable(const ParaProps& para);
    void emitParagraph(std::vector<Line>& lines, bool& blockFree, TextPara& para);
    void noteStarts();
    void noteNumber();
    void appendLines(QString& out, bool& first, std::span<const Line> lines, ListLabeler& labeler,
                     std::vector<int>& items) const;
    void appendPart(QString& out, const TextFlow& part) const;

    RtfDefinitions* defs_ = nullptr;
    ReadWarnings* warnings_ = nullptr;
    Part part_ = Part::Body;
    std::array<TextFlow, kPartCount> flows_;
    std::vector<QTextListFormat> lists_;
    int bodyParagraphs_ = 0;  // paragraphs ended in the body
    NoteText note_;
    NoteText pendingRef_;  // an automatic reference waiting for its note
    // noteMarks_ counts both references and labels. Only while it is within kMaxNoteMarks does
    // noteReference record where its reference sits.
    int noteMarks_ = 0;
    int footnoteNumber_ = 0, endnoteNumber_ = 0;
};

// The pending paragraph is moved out and reset first, because endCell and flushTable below read
// flow().para again and must find it empty.
void TextSink::endParagraph(bool cellEnd, const ParaProps& props) {
    TextFlow& f = flow();
    TextPara para = std::move(f.para);
    f.para = TextPara{};
    para.props = props;
    // Table paragraphs are counted too. noteStarts only compares this count for equality, to see
    // whether the body paragraph holding a reference has ended.
    if (part_ == Part::Body) ++bodyParagraphs_;
    // Paragraphs inside notes never join a table, even when their properties say so.
    if (inNotes()) para.props.intbl = false;
    const bool inTable = !inNotes() && (cellEnd || para.props.intbl);
    if (inTable) {
        f.cell.paras.push_back(std::move(para));
        f.tableOpen = true;
        return;
    }
    // A paragraph outside a table closes the collected rows first, so the table's lines come
    // before this paragraph's line.
    if (f.tableOpen) flushTable(props);
    emitParagraph(f.lines, f.blockFree, para);
}

// The cell's paragraph is ended even when it is empty, so every cell holds at least one paragraph.
// For example, "\cell\cell" gives two cells, each with one empty paragraph.
void TextSink::endCell(const ParaProps& para) {
    endParagraph(true, para);
    TextFlow& f = flow();
    // From the column after kMaxColumns on, each extra cell's paragraphs are appended to the last
    // cell, and one warning is added for each such cell.
    if (f.row.cells.size() < static_cast<std::size_t>(kMaxColumns)) {
        f.row.cells.push_back(std::move(f.cell));
    } else {
        warnings_->add(
            QStringLiteral("Tabla con demasiadas columnas: las sobrantes se unen a la última."));
        auto& last = f.row.cells.back().paras;
        for (TextPara& p : f.cell.paras) last.push_back(std::move(p));
    }
    f.cell = TextCell{};
}

void TextSink::endRow(const ParaProps& para) {
    TextFlow& f = flow();
    // An unfinished cell is ended only when it has paragraphs or text. A row end right after a
    // cell end therefore adds no empty trailing cell.
    if (!f.cell.paras.empty() || !f.para.empty()) endCell(para);
    // A row without cells is dropped and does not reopen the table.
    if (f.row.cells.empty()) return;
    // The row takes the table definition current at its end, where the merge flags read by
    // flushTable come from.
    f.row.def = defs_->table().row;
    f.rows.push_back(std::move(f.row));
    f.row = TextRow{};
    f.tableOpen = true;
}

// List state always comes from the current part's flow, even when the lines belong to a grid cell.
// Cells and the surrounding text therefore continue the same lists.
void TextSink::emitParagraph(std::vector<Line>& lines, bool& blockFree, TextPara& para) {
    TextFlow& f = flow();
    int level = 0;
    ListShape shape;
    const bool listed = defs_->listShapeOf(para.props, &shape, &level);
    // Paragraphs that are not in a list are still reported to the flow's list continuation.
    if (!listed) f.lists.paragraphOutsideLists(para.props);
    if (inNotes()) ++note_.paragraphs;
    // The first paragraph fills the free empty block instead of adding one, as QTextDocument fills
    // its initial block.
    if (blockFree) {
        blockFree = false;
        lines.back() = Line{};
    } else {
        lines.emplace_back();
    }
    Line& line = lines.back();
    if (listed) {
        // The callback adds a list format only when listFor asks for a new list, and it returns
        // the list's 1-based index in lists_.
        line.list = f.lists.listFor(*defs_, para.props, level, [&] {
            lists_.push_back(listFormatFor(shape, level));
            return static_cast<int>(lists_.size());
        });
    }
    line.text = std::move(para.text);
}

// The grid is as wide as the widest row. Shorter rows leave positions with one empty line; for
// example, rows of 2 and 3 cells give a 2×3 grid where (0,2) stays empty.
void TextSink::flushTable(const ParaProps& para) {
    TextFlow& f = flow();
    if (!f.cell.paras.empty()) endCell(para);
    if (!f.row.cells.empty()) endRow(para);
    f.tableOpen = false;
    if (f.rows.empty()) return;
    std::vector<TextRow> rows = std::move(f.rows);
    f.rows.clear();
    const int rowCount = static_cast<int>(rows.size());
    int columns = 1;
    for (const TextRow& r : rows) columns = std::max(columns, static_cast<int>(r.cells.size()));
    std::vector<GridCell> cells(static_cast<std::size_t>(rowCount) * columns);
    // The grid: for each position, the top-left position of the cell that covers it.
    std::vector<int> grid(cells.size());
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<int>(i);
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].cells.size()); ++c) {
            // Each cell's paragraphs are laid into its position here, before any merging, so a
            // merge moves finished lines.
            GridCell& cell = cells[r * columns + c];
            for (TextPara& p : rows[r].cells[c].paras) emitParagraph(cell.lines, cell.free, p);
        }
    }
    auto cellAt = [&](int r, int c) {
        // Outside the grid cellAt gives -1, which matches no cell. The grid's edges therefore
        // always count as cell borders in merge's checks.
        return (r < 0 || r >= rowCount || c < 0 || c >= columns) ? -1 : grid[r * columns + c];
    };
    // As QTextTable::mergeCells: the cells merged into the first one give it their text, the
    // first of them after a space (across) or as a paragraph of its own (down).
    auto merge = [&](int row, int column, int numRows, int numCols) {
        const int anchor = cellAt(row, column);
        // Only a position that is the top-left of its own cell can start a merge.
        if (anchor < 0 || anchor != row * columns + column) return;
        GridCell& target = cells[anchor];
        const int rowSpan = target.rowSpan, colSpan = target.colSpan;
        numRows = std::min(numRows, rowCount - row);
        numCols = std::min(numCols, columns - column);
        // The rectangle is clipped to the grid and may not be smaller than the cell's current
        // span.
        if (numRows < rowSpan || numCols < colSpan) return;
        for (int r = row; r < row + numRows; ++r) {
            // The merge is refused if any cell crosses the rectangle's left or right edge (here)
            // or its top or bottom edge (below), since merging would cut that cell.
            if (cellAt(r, column) == cellAt(r, column - 1)) return;
            if (cellAt(r, column + numCols) == cellAt(r, column + numCols - 1)) return;
        }
        for (int c = column; c < column + numCols; ++c) {
            if (cellAt(row, c) == cellAt(row - 1, c)) return;
            if (cellAt(row + numRows, c) == cellAt(row + numRows - 1, c)) return;
        }
        bool rowHasText = true;  // a block's length counts its end: never zero
        // needsParagraph starts true only for a merge straight down. Across, with "A" at (0,0) and
        // "B" at (0,1), the text becomes "A B". Down, with "B" at (1,0), it becomes the lines "A"
        // and "B".
        bool needsParagraph = colSpan == numCols;
        for (int r = row; r < row + numRows; ++r) {
            // In rows the anchor already covers, scanning starts after its current columns.
            const int firstColumn = r < row + rowSpan ? column + colSpan : column;
            for (int c = firstColumn; c < column + numCols; ++c) {
                const int other = grid[r * columns + c];
                if (other == anchor) continue;
                GridCell& merged = cells[other];
                // Every position of the absorbed cell now points to the anchor, so the rest of
                // this scan skips it and the output leaves it out.
                for (int i = r; i < r + merged.rowSpan; ++i)
                    for (int j = c; j < c + merged.colSpan; ++j) grid[i * columns + j] = anchor;
                // Cells without content are absorbed but add no space or paragraph.
                if (!merged.hasContent()) continue;
                std::vector<Line>& into = target.lines;
                auto moved = std::move(merged.lines);
                merged.lines = std::vector<Line>(1);
                if (needsParagraph) {
                    needsParagraph = false;
                    // The new paragraph has the format of the one before it.
                    into.push_back(Line{QString(), into.back().list});
                } else if (rowHasText) {
                    into.back().text += u' ';
                }
                // The first moved line joins the last line of the anchor. The remaining moved
                // lines follow as lines of their own.
                into.back().text += moved.front().text;
                for (std::size_t k = 1; k < moved.size(); ++k) into.push_back(std::move(moved[k]));
                rowHasText = true;
            }
            // A row that contributed text, or the anchor's own first row, makes the next moved
            // text start a new paragraph.
            if (rowHasText) {
                needsParagraph = true;
                rowHasText = false;
            }
        }
        target.rowSpan = numRows;
        target.colSpan = numCols;
    };
    // Merged cells: horizontal first, then vertical, as the document reader merges them.
    for (int r = 0; r < rowCount; ++r) {
        const auto& defs = rows[r].def.cells;
        for (int c = 0; c < static_cast<int>(defs.size()) && c < columns; ++c) {
            // Bit 1 starts a horizontal run that the following cells with bit 2 continue. For
            // flags 1,2,2,0 the span is 3, merge(r,0,1,3) runs, and the scan resumes at column 3.
            if (defs[c].merge & 1) {
                int span = 1;
                while (c + span < static_cast<int>(defs.size()) && c + span < columns &&
                       (defs[c + span].merge & 2))
                    ++span;
                if (span > 1) merge(r, c, 1, span);
                c += span - 1;
            }
        }
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rowCount; ++r) {
            const auto& defs = rows[r].def.cells;
            // Bit 4 starts a vertical run that the cells with bit 8 in the rows below continue.
            if (c >= static_cast<int>(defs.size()) || !(defs[c].merge & 4)) continue;
            int span = 1;
            while (r + span < rowCount && c < static_cast<int>(rows[r + span].def.cells.size()) &&
                   (rows[r + span].def.cells[c].merge & 8))
                ++span;
            const int cell = cellAt(r, c);
            // A column is merged down only from a cell's own top-left that spans one row. It uses
            // that cell's column span, so a horizontally merged cell goes down at its full width.
            if (span > 1 && cell == r * columns + c && cells[cell].rowSpan == 1)
                merge(r, c, span, cells[cell].colSpan);
            r += span - 1;
        }
    }
    // The table goes after the current block (an empty one stays before it), and an empty block
    // follows it.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Cells are written row by row. Only positions that are their own top-left are written, so
        // absorbed cells produce nothing.
        if (grid[i] != static_cast<int>(i)) continue;
        for (Line& line : cells[i].lines) f.lines.push_back(std::move(line));
    }
    f.lines.emplace_back();
    f.blockFree = true;
}

void TextSink::partEnds(const CharProps&, const ParaProps& para) {
    TextFlow& f = flow();
    // A note with no paragraph yet still gets one, possibly empty, so each note takes at least one
    // line.
    if (!f.para.empty() || (inNotes() && note_.paragraphs == 0)) endParagraph(false, para);
    if (f.tableOpen || !f.rows.empty()) flushTable(para);
    // The note's number and label are settled when the note ends, unless noteLabel has already set
    // them.
    if (inNotes()) noteNumber();
    part_ = Part::Body;
    // Every part end returns to the body and forgets the note, so parts do not nest here.
    note_ = {};
}

bool TextSink::becomesEndnote() {
    // A note can become an endnote only before it has a label and while its first paragraph is
    // still empty. Its later text then goes into the endnotes flow.
    if (!note_.label.isEmpty() || !flow().para.empty()) return false;
    part_ = Part::Endnotes;
    note_.endnote = true;
    return true;
}

void TextSink::noteReference(const CharProps&) {
    // The label with the current footnote number is written as a placeholder, and the counter is
    // not advanced. noteNumber later puts the final label in its place.
    const QString label = defs_->noteLabel(false, footnoteNumber_);
    TextPara& para = flow().para;
    if (++noteMarks_ <= kMaxNoteMarks) {
        pendingRef_ = {};
        pendingRef_.referenced = true;
        pendingRef_.bodyParagraph = bodyParagraphs_;
        // refPos is an offset into the body's pending paragraph, valid only until that paragraph
        // ends.
        pendingRef_.refPos = para.text.size();
        pendingRef_.refLength = label.size();
    }
    para.text.append(label);
}

void TextSink::noteStarts() {
    note_ = {};
    // The automatic reference just made, if it is still in the paragraph being read.
    if (pendingRef_.referenced && pendingRef_.bodyParagraph == bodyParagraphs_) {
        note_.referenced = true;
        note_.refPos = pendingRef_.refPos;
        note_.refLength = pendingRef_.refLength;
    }
    pendingRef_ = {};
}

void TextSink::noteNumber() {
    // A note is numbered once. Footnotes and endnotes take numbers from separate counters.
    if (!note_.label.isEmpty()) return;
    int& taken = note_.endnote ? endnoteNumber_ : footnoteNumber_;
    note_.label = defs_->noteLabel(note_.endnote, taken);
    ++taken;
    if (!note_.referenced) return;
    // The placeholder in the body's pending paragraph is replaced, for example with an endnote's
    // own label when the note became an endnote.
    flows_[static_cast<int>(Part::Body)].para.text.replace(note_.refPos, note_.refLength,
                                                           note_.label);
    note_.referenced = false;
}

// The note is numbered first so the label written is its final one, and it is not replaced later.
void TextSink::noteLabel(const CharProps&) {
    noteNumber();
    ++noteMarks_;
    flow().para.text.append(note_.label);
}

// Only the part that is current at the end is closed, with the same steps as partEnds but without
// numbering a note.
void TextSink::finish(const CharProps&, const ParaProps& para) {
    TextFlow& f = flow();
    if (!f.para.empty()) endParagraph(false, para);
    if (f.tableOpen || !f.rows.empty()) flushTable(para);
}

// ----- The text -----

void TextSink::appendLines(QString& out, bool& first, std::span<const Line> lines,
                           ListLabeler& labeler, std::vector<int>& items) const {
    for (const Line& line : lines) {
        // Lines are joined with newlines. first is shared between calls, so consecutive calls
        // continue one run of lines.
        if (!first) out += u'\n';
        first = false;
        if (line.list > 0) {
            // Each list's item counter advances once per line in it. An empty label adds nothing,
            // not even the space.
            const QString label = labeler.labelFor(lists_[line.list - 1], items[line.list - 1]++);
            if (!label.isEmpty()) out += label + u' ';
        }
        appendPlainText(out, line.text);
    }
}

void TextSink::appendPart(QString& out, const TextFlow& part) const {
    ListLabeler labeler;
    // Each page part numbers its lists from fresh counters.
    std::vector<int> items(lists_.size());
    bool first = true;
    appendLines(out, first, part.lines, labeler, items);
}

QString TextSink::plainText() const {
    QString out;
    auto partOf = [&](PagePart p) -> const TextFlow& {
        return flows_[static_cast<int>(Part::Header) + static_cast<int>(p)];
    };
    // Headers come first, each between "[title]" and "[/title]" lines. Empty parts are left out.
    for (int p = 0; p <= static_cast<int>(PagePart::FooterFirst); ++p) {
        const auto part = static_cast<PagePart>(p);
        if (!isHeader(part) || partOf(part).empty()) continue;
        out += u'[' + pagePartTitle(part) + QLatin1String("]\n");
        appendPart(out, partOf(part));
        out += QLatin1String("\n[/") + pagePartTitle(part) + QLatin1String("]\n");
    }
    // The body, then the notes after a separator line.
    const TextFlow& body = flows_[static_cast<int>(Part::Body)];
    const TextFlow& footnotes = flows_[static_cast<int>(Part::Footnotes)];
    const TextFlow& endnotes = flows_[static_cast<int>(Part::Endnotes)];
    // The body and the notes share one labeler and one set of counters, so a list continued in a
    // note keeps numbering.
    ListLabeler labeler;
    std::vector<int> items(lists_.size());
    bool first = true;
    const bool notes = !footnotes.empty() || !endnotes.empty();
    // A free last block would put an empty line before the separator. With body lines "A" and "",
    // the output is "A\n[Notas]", not "A\n\n[Notas]".
    if (notes && body.blockFree) {
        // The body's last block is empty and becomes the separator.
        appendLines(out, first, std::span(body.lines).first(body.lines.size() - 1), labeler, items);
    } else {
        appendLines(out, first, body.lines, labeler, items);
    }
    if (notes) {
        if (!first) out += u'\n';
        first = false;
        out += u'[' + kNotesTitle + u']';
        // Footnotes come before endnotes inside one section.
        for (const TextFlow* n : {&footnotes, &endnotes})
            if (!n->empty()) appendLines(out, first, n->lines, labeler, items);
        out += QLatin1String("\n[/") + kNotesTitle + u']';
    }
    // Footers follow the notes, each starting on a new line.
    for (int p = 0; p <= static_cast<int>(PagePart::FooterFirst); ++p) {
        const auto part = static_cast<PagePart>(p);
        if (isHeader(part) || partOf(part).empty()) continue;
        out += QLatin1String("\n[") + pagePartTitle(part) + QLatin1String("]\n");
        appendPart(out, partOf(part));
        out += QLatin1String("\n[/") + pagePartTitle(part) + u']';
    }
    return out;
}

}  // namespace

// The text is cleared first, so input that does not look like RTF leaves it empty and returns
// without parsing. A null text still parses and collects warnings.
ReadResult readRtfText(const QByteArray& rtf, QString* text) {
    ReadResult result;
    if (text) text->clear();
    result.ok = looksLikeRtf(rtf);
    if (!result.ok) return result;
    TextSink sink;
    ReadWarnings warnings;
    parseRtf(rtf, sink, warnings);
    if (text) *text = sink.plainText();
    result.warnings = warnings.list();
    return result;
}

}  // namespace folia::rtf
