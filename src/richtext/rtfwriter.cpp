// RTF writer: walks the document's frames, tables and blocks once, writing the body into one
// buffer while it gathers the fonts, colours and lists that the header then declares.
//
// Output is 7-bit: ASCII as it is, code page 1252 characters as \'xx, everything else as \uN
// followed by a one-byte fallback for readers without Unicode (\uc1). Character formatting is
// written as the changes from one run to the next; paragraph formatting in full after each \pard.
#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

#include "richtext/codepages.h"
#include "richtext/logging.h"
#include "richtext/parts.h"
#include "richtext/picturedata.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "richtext/rtfformat.h"

namespace folia::rtf {

using namespace detail;

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kPageWidthTwips = 9360;  // 6.5 inches: a letter page inside one-inch margins

// Pixels to twips, rounded to the nearest. The input is clamped to ±1e6 px first, so the product
// stays well inside int range. Example: 4 px gives 60; 2.5 px gives 37.5, which rounds to 38.
int twips(double px) {
    return static_cast<int>(std::lround(std::clamp(px, -1.0e6, 1.0e6) * kTwipsPerPixel));
}

// The output: a byte buffer that grows by doubling and is written through a raw pointer.
class Sink {
public:
    void append(char c) { *grow(1) = c; }
    void append(const char* s) { append(s, std::strlen(s)); }
    // grow counts the n bytes as written before memcpy fills them. So every caller of grow must
    // fill all n bytes or hand the rest back with shrink.
    void append(const char* s, std::size_t n) {
        std::memcpy(grow(static_cast<qsizetype>(n)), s, n);
    }
    void append(const QByteArray& b) { append(b.constData(), static_cast<std::size_t>(b.size())); }
    // Digits are built backwards from the end of a 16-byte buffer. The magnitude is taken as
    // unsigned, so INT_MIN negates without overflow. Example: -305 gives u = 305, writes '5', '0',
    // '3', then '-', and appends "-305".
    void appendNumber(int v) {
        char digits[16];
        char* e = digits + sizeof digits;
        char* d = e;
        unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            *--d = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) *--d = '-';
        append(d, static_cast<std::size_t>(e - d));
    }
    // Room for n more bytes, counted as written.
    char* grow(qsizetype n) {
        // A full buffer grows to twice its size or to the need plus 4096, whichever is larger, so
        // small appends cost amortised constant time. Pointers from earlier grow calls are invalid
        // after this, because resize may move the data.
        if (used_ + n > buffer_.size())
            buffer_.resize(std::max(buffer_.size() * 2, used_ + n + 4096));
        char* at = buffer_.data() + used_;
        used_ += n;
        return at;
    }
    // Gives back bytes that grow reserved but nothing filled. n must not exceed what the last grow
    // handed out.
    void shrink(qsizetype n) { used_ -= n; }
    // Only ever enlarges the storage; the written count is unchanged, so this just spares later
    // regrowth.
    void reserve(qsizetype n) {
        if (n > buffer_.size()) buffer_.resize(n);
    }
    qsizetype size() const { return used_; }
    // Cuts the storage to the written length and resets the count, then moves the bytes out. The
    // Sink holds a moved-from buffer afterwards.
    QByteArray take() {
        buffer_.truncate(used_);
        used_ = 0;
        return std::move(buffer_);
    }

private:
    QByteArray buffer_;
    qsizetype used_ = 0;
};

// What has been written for the characters so far.
struct State {
    int font = 0;
    // Half-points, as \fs takes them: 24 is 12 pt. fg and bg are colour-table indices, where 0 is
    // the table's empty first entry (automatic colour).
    int size = 24;
    int fg = 0, bg = 0;
    int offset = 0;
    int underline = 0;
    int valign = 0;
    int caps = 0;
    bool bold = false, italic = false, strike = false;
    bool image = false;  // the format is a picture's: a note for the writer, nothing to write
    int noteMark = 0;    // a note's reference or label (see NoteMark): for the writer too
    int noteId = 0;
    // The anchor's href; empty when the run is not a link.
    QString link;
};

// A note's number as the reader makes it: digits, letters, Roman numerals or note symbols.
bool isNoteNumber(const QString& text) {
    // Each character must be an ASCII letter or digit, '*', a dagger, a double dagger or a section
    // sign, and there may be at most 12 of them. Example: "12", "iv" and "**" pass; "3 a" fails on
    // the space.
    if (text.isEmpty() || text.size() > 12) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x80 && std::isalnum(c.unicode())) || c == u'*' ||
               c == QChar(0x2020) || c == QChar(0x2021) || c == QChar(0x00A7);
    });
}

// PNG bytes of pictures that came without file bytes, kept for the next save.
QByteArray pngFor(const QImage& image) {
    // Shared by every Writer and thread, guarded by the mutex. The list is kept most-recently-used
    // first and capped at 16 entries.
    static QMutex mutex;
    static std::list<std::pair<qint64, QByteArray>> cache;
    // QImage::cacheKey is shared by copies of one image that share its data, so the same picture
    // found again hits the cache.
    const qint64 key = image.cacheKey();
    {
        QMutexLocker lock(&mutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->first == key) {
                // splice moves the hit to the front without copying it; the bytes themselves are
                // returned by value.
                cache.splice(cache.begin(), cache, it);
                return it->second;
            }
        }
    }
    // Encoding runs outside the lock, so PNG compression in one thread does not hold up lookups in
    // others.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // On failure png stays empty. The empty bytes are cached and returned like any other, and
    // picture() then leaves that picture out.
    if (!image.save(&buffer, "PNG"))
        qCWarning(lcRichText) << "a picture could not be written as PNG and is left out";
    QMutexLocker lock(&mutex);
    cache.emplace_front(key, png);
    // Drops the least recently used entry once there are more than 16.
    if (cache.size() > 16) cache.pop_back();
    return png;
}

// Meant for a single run(). The tables, caches and the output buffer are all filled by that one
// pass, and take() empties the sink at its end.
class Writer {
public:
    // The default font is copied once; stateFor takes every property a format leaves unset from
    // it.
    explicit Writer(const QTextDocument& doc) : doc_(doc), defaultFont_(doc.defaultFont()) {}
    QByteArray run();

private:
    void frame(QTextFrame* frame);
    void table(QTextTable* table);
    void note(int id);
    void notesWithoutReference(int before);
    void pagePart(const PagePartDocument& part);
    void collectFrom(const QTextDocument& doc);
    int notePart(const QTextBlock& b);
    void collectBlocks(QTextFrame* frame, std::vector<QTextBlock>& into);
    void cellBlocks(const QTextTableCell& cell, std::vector<QTextBlock>& into);
    void block(const QTextBlock& block, bool inTable, const char* end);
    void paragraphProps(const QTextBlock& block, bool inTable);
    void applyState(const State& s);
    const State& stateOf(int index, const QTextFragment& fragment);
    State stateFor(const QTextCharFormat& format);
    void closeLink();
    void picture(const QTextImageFormat& format);
    void text(QStringView s);
    template <typename Out>
    void escapedChar(char32_t c, Out& out);
    void word(const char* w) {
        out_.append(w);
        delimit_ = true;
    }
    void word(const char* w, int n) {
        out_.append(w);
        out_.appendNumber(n);
        delimit_ = true;
    }
    int fontIndex(const QString& family);
    int colorIndex(const QBrush& brush);
    void collect();
    void header();

    const QTextDocument& doc_;
    const QFont defaultFont_;
    Sink out_;
    std::vector<int> stateCache_;  // char format index -> index in states_, or -1
    std::deque<State> states_;     // stable addresses
    // Also false after a group brace, an escape or a line break, since each of those already ends
    // a control word.
    bool delimit_ = false;         // a control word was written last: text needs a space first
    State state_;
    // state_ as it was when the link's field opened. RTF drops formatting set inside the field's
    // groups, so closeLink returns state_ to this.
    State beforeLink_;
    bool inLink_ = false;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    std::vector<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    std::vector<QTextList*> lists_;
    QHash<QTextList*, int> listIndex_;
    std::vector<PagePartDocument> pageParts_;
    bool inPagePart_ = false;  // formats are of a header's or footer's document, not cached
    State scratch_;
    QHash<int, std::vector<QTextBlock>> notes_;  // each note's paragraphs, by the note's id
    // Note ids in the order their first paragraph appears in the document.
    std::vector<int> noteOrder_;
    std::vector<int> unreferencedNotes_;  // ascending
    // Makes each note come out once, even when several references share its id or it is reached
    // both by a reference and by run()'s final loop.
    QSet<int> notesWritten_;
    bool inNote_ = false;
    bool hasNotes_ = false;
    std::vector<qint8> noteParts_;  // block format index -> NotePart, -1 while not known
};

// The block's part of the notes (NotePart), looked up once per block format.
int Writer::notePart(const QTextBlock& b) {
    // A negative format index has no block format and so is in no note. For other indices, a
    // format without the property reads as 0 from intProperty, and that value is then cached.
    const int index = b.blockFormatIndex();
    if (index < 0) return NoPart;
    if (index >= static_cast<int>(noteParts_.size())) noteParts_.resize(index + 1, -1);
    qint8& part = noteParts_[index];
    if (part < 0) part = static_cast<qint8>(b.blockFormat().intProperty(kNotePartProperty));
    return part;
}

QByteArray Writer::run() {
    // Three bytes per character plus 8192 avoids most regrowth for typical text; Sink still grows
    // past it when escapes or pictures need more.
    out_.reserve(doc_.characterCount() * 3 + 8192);
    // Headers and footers are fetched before collect, so their fonts, colours and lists reach the
    // header tables.
    pageParts_ = pageParts(doc_);
    // Most documents have no notes: then no paragraph needs a look for them.
    const QList<QTextFormat> formats = doc_.allFormats();
    hasNotes_ = std::any_of(formats.begin(), formats.end(), [](const QTextFormat& f) {
        return f.isBlockFormat() && f.hasProperty(kNotePartProperty);
    });
    // collect must run before the referenced scan below, which reads the states it builds, and
    // before header(), which writes the tables it fills.
    collect();
    if (hasNotes_) {
        // The ids of notes with a reference mark among the main document's character formats.
        // Every other note in noteOrder_ has lost its reference.
        QSet<int> referenced;
        for (const State& st : states_) {
            if (st.noteMark == AutoReference || st.noteMark == TextReference)
                referenced.insert(st.noteId);
        }
        for (int id : noteOrder_) {
            if (!referenced.contains(id)) unreferencedNotes_.push_back(id);
        }
        // Sorted so that notesWithoutReference writes the waiting notes in ascending id order.
        std::sort(unreferencedNotes_.begin(), unreferencedNotes_.end());
    }
    // The header goes into the same buffer first, and the body follows it directly.
    header();
    for (const PagePartDocument& part : pageParts_) pagePart(part);
    frame(doc_.rootFrame());
    closeLink();
    // Left for this loop: notes without a reference whose id is above every reference, and notes
    // referenced from inside another note, which note() skips while inNote_ is set.
    for (int id : noteOrder_) note(id);  // whatever is left
    // Closes the {\rtf1 group that header() opened.
    out_.append("}\r\n");
    return out_.take();
}

// A page header or footer, in its own group, starting from plain formatting.
void Writer::pagePart(const PagePartDocument& part) {
    // Indexed by the int value of part.part, so the order of this array must follow that
    // enumeration.
    static const char* const keywords[] = {"{\\header", "{\\headerl", "{\\headerr", "{\\headerf",
                                           "{\\footer", "{\\footerl", "{\\footerr", "{\\footerf"};
    closeLink();
    // Saved and restored around the group, because the group's closing brace ends whatever
    // formatting was set inside it.
    const State saved = state_;
    out_.append(keywords[static_cast<int>(part.part)]);
    out_.append("\\pard\\plain ");
    // \plain has just reset character formatting, so state_ restarts from State{} (font 0, 24
    // half-points). The part's first run then writes every difference from those defaults.
    state_ = State{};
    delimit_ = false;
    // Makes stateOf compute states without caching, since this document's format indices would
    // clash with the main document's entries in stateCache_.
    inPagePart_ = true;
    frame(part.document->rootFrame());
    closeLink();
    inPagePart_ = false;
    out_.append("}\r\n");
    state_ = saved;
    delimit_ = false;
}

// A footnote or endnote where its reference stands: its paragraphs in a group of their own.
void Writer::note(int id) {
    const auto it = notes_.constFind(id);
    // Returns quietly for an id with no paragraphs, a note already written, or a reference met
    // inside another note. The last case stays unwritten until run()'s final loop.
    if (it == notes_.constEnd() || notesWritten_.contains(id) || inNote_) return;
    notesWritten_.insert(id);
    closeLink();
    const State saved = state_;
    // Whether the note is an endnote (\ftnalt) is decided by its first paragraph alone.
    const bool endnote = it->front().blockFormat().intProperty(kNotePartProperty) == EndnotePart;
    out_.append(endnote ? "{\\footnote\\ftnalt" : "{\\footnote");
    // "{\footnote" ends in a control word, so the first text written needs a space before it.
    delimit_ = true;
    inNote_ = true;
    // The paragraphs were gathered in document order with every paragraph ending in \par. The
    // paragraphs of a table inside a note therefore come out as plain paragraphs.
    for (const QTextBlock& b : *it) block(b, false, "\\par");
    closeLink();
    inNote_ = false;
    out_.append('}');
    state_ = saved;
    delimit_ = false;
}

// Notes whose reference is gone (deleted in the editor) stay notes, each where it came among
// the notes (before the reference to a later one) so that the numbers stay; the rest go after
// the body.
void Writer::notesWithoutReference(int before) {
    // Writes every waiting note whose id is below before, in ascending order; note() skips those
    // already written. Example: waiting notes {2, 5} and a reference to 4 give note 2 before the
    // 4. Note 5 waits for a reference above 5 or for run()'s end.
    for (int id : unreferencedNotes_) {
        if (id < before) note(id);
    }
}

// The fonts, colours and lists the body will use, for the header that comes before it.
void Writer::collect() {
    // The default family is registered first so it gets index 0, matching \deff0 in the header.
    fontIndex(defaultFont_.family());
    for (const PagePartDocument& part : pageParts_) collectFrom(*part.document);
    // Records one State per character format index, exactly as stateOf would, so states_ covers
    // the whole body before header() runs. stateFor also registers the format's font and colours.
    auto note = [&](int index, const auto& formatOf) {
        if (index < 0) return;
        if (index >= static_cast<int>(stateCache_.size())) stateCache_.resize(index + 1, -1);
        if (stateCache_[index] < 0) {
            stateCache_[index] = static_cast<int>(states_.size());
            states_.push_back(stateFor(formatOf()));
        }
    };
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        // Lists are numbered from 1 in the order their first paragraph appears; \ls and the list
        // table use these same numbers.
        if (QTextList* list = b.textList(); list && !listIndex_.contains(list)) {
            lists_.push_back(list);
            listIndex_.insert(list, static_cast<int>(lists_.size()));
        }
        // The block's own character format is collected too: an empty paragraph's height comes
        // from it.
        note(b.charFormatIndex(), [&] { return b.charFormat(); });
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid()) note(f.charFormatIndex(), [&] { return f.charFormat(); });
        }
        const int part = hasNotes_ ? notePart(b) : NoPart;
        // Groups note paragraphs by note id. noteOrder_ gets each id when its first paragraph is
        // seen.
        if (part == FootnotePart || part == EndnotePart) {
            const int id = b.blockFormat().intProperty(kNoteIdProperty);
            auto& blocks = notes_[id];
            if (blocks.empty()) noteOrder_.push_back(id);
            blocks.push_back(b);
        }
    }
}

// The fonts, colours and lists of a header's or footer's document.
void Writer::collectFrom(const QTextDocument& doc) {
    // stateFor is called only for its side effect of registering fonts and colours. The states are
    // discarded, since these format indices belong to another document.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (QTextList* list = b.textList(); list && !listIndex_.contains(list)) {
            lists_.push_back(list);
            listIndex_.insert(list, static_cast<int>(lists_.size()));
        }
        stateFor(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid()) stateFor(it.fragment().charFormat());
        }
    }
}

void Writer::frame(QTextFrame* f) {
    // The notes' paragraphs (and a table inside a note) are written where their reference is.
    auto isNote = [this](const QTextBlock& b) {
        // Inside a header or footer nothing is set aside as a note; every paragraph is written in
        // place.
        return hasNotes_ && !inPagePart_ && notePart(b) != NoPart;
    };
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // A frame whose first paragraph belongs to a note is skipped whole, including a table
            // placed in a note.
            if (isNote(child->firstCursorPosition().block())) continue;
            if (auto* t = qobject_cast<QTextTable*>(child))
                table(t);
            else
                frame(child);
        } else if (!isNote(it.currentBlock())) {
            block(it.currentBlock(), false, "\\par");
        }
    }
}

// Flattens a frame into its paragraphs. A nested table contributes its cells' paragraphs in
// row-major order, and a spanned cell only once, through its top-left position.
void Writer::collectBlocks(QTextFrame* f, std::vector<QTextBlock>& into) {
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child)) {
                // A table inside a cell: its cells' paragraphs, one after another.
                for (int r = 0; r < t->rows(); ++r) {
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() == r && cell.column() == c) cellBlocks(cell, into);
                    }
                }
            } else {
                collectBlocks(child, into);
            }
        } else {
            into.push_back(it.currentBlock());
        }
    }
}

void Writer::cellBlocks(const QTextTableCell& cell, std::vector<QTextBlock>& into) {
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame())
            collectBlocks(child, into);
        else
            into.push_back(it.currentBlock());
    }
}

void Writer::table(QTextTable* t) {
    closeLink();
    const QTextTableFormat tf = t->format();
    const int rows = t->rows();
    const int columns = t->columns();
    if (rows <= 0 || columns <= 0) return;
    // The cell padding becomes \trgaph. \trleft of -gap shifts the row left by the same amount,
    // and the right edges below start there too.
    const int gap = twips(tf.cellPadding());
    const bool bordered = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
    // Cell right edges.
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    // Column widths in twips: a fixed width as pixels × 15, a percentage as a share of the
    // 9360-twip page width. Any other column is variable and shares what remains.
    std::vector<double> share(columns, 0.0);
    double fixed = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength w = c < widths.size() ? widths[c] : QTextLength();
        if (w.type() == QTextLength::FixedLength) {
            share[c] = w.rawValue() * kTwipsPerPixel;
            fixed += share[c];
        } else if (w.type() == QTextLength::PercentageLength) {
            share[c] = w.rawValue() * kPageWidthTwips / 100.0;
            fixed += share[c];
        } else {
            ++variable;
        }
    }
    // Variable columns split the page width left after fixed ones, each at least 720 twips.
    // Example: one fixed 100 px column (1500) and two variable ones give rest = max(1440, 7860) /
    // 2 = 3930.
    const double rest =
        variable ? std::max(720.0 * variable, kPageWidthTwips - fixed) / variable : 0;
    std::vector<int> right(columns);
    // Right edges are cumulative from -gap. With gap 0 the example gives 1500, 5430 and 9360. A
    // fixed or percentage column whose share is 0 takes the variable width here.
    double x = -gap;
    for (int c = 0; c < columns; ++c) {
        x += share[c] > 0 ? share[c] : rest;
        right[c] = static_cast<int>(std::lround(x));
    }
    for (int r = 0; r < rows; ++r) {
        // RTF needs the row definition again before every row, so widths, borders and merges are
        // repeated per row.
        word("\\trowd");
        word("\\trgaph", gap);
        word("\\trleft", -gap);
        if (bordered) {
            for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr"}) {
                word(side);
                word("\\brdrs\\brdrw10");
            }
        }
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // For a covered position cellAt returns the spanning cell, whose row and column are
            // its origin. The origin gets \clmgf or \clvmgf, and the positions it covers get
            // \clmrg or \clvmrg.
            if (cell.columnSpan() > 1) word(cell.column() == c ? "\\clmgf" : "\\clmrg");
            if (cell.rowSpan() > 1) word(cell.row() == r ? "\\clvmgf" : "\\clvmrg");
            if (bordered) {
                for (const char* side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"}) {
                    word(side);
                    word("\\brdrw10\\brdrs");
                }
            }
            // Every grid position gets its own \cellx, merged or not, so a merged cell spans the
            // edges of all the positions it covers.
            word("\\cellx", right[c]);
        }
        out_.append("\r\n");
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            std::vector<QTextBlock> blocks;
            // Only the cell's origin writes its paragraphs; positions covered by a span are
            // written as empty cells.
            if (cell.row() == r && cell.column() == c) cellBlocks(cell, blocks);
            if (blocks.empty()) {
                word("\\pard\\intbl\\cell");
                continue;
            }
            for (std::size_t i = 0; i < blocks.size(); ++i)
                block(blocks[i], true, i + 1 == blocks.size() ? "\\cell" : "\\par");
        }
        word("\\row");
        out_.append("\r\n");
    }
}

void Writer::block(const QTextBlock& b, bool inTable, const char* end) {
    // \pard resets only paragraph formatting, so character formatting in state_ carries over from
    // the previous paragraph and only changes are written.
    paragraphProps(b, inTable);
    bool empty = true;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        empty = false;
        // The reference stays valid through the note() calls below. states_ is a deque, so
        // push_back never moves its elements, and scratch_ is only used in page parts, where
        // reference is false.
        const State& state = stateOf(fragment.charFormatIndex(), fragment);
        applyState(state);
        if (const int mark = state.noteMark; mark != NoMark) {
            const int id = state.noteId;
            // An automatic number is written as \chftn, which readers number again; a number
            // someone typed into, or a reference whose note is gone, as the text it is.
            const bool automatic =
                ((mark == AutoReference && notes_.contains(id)) || mark == AutoLabel) &&
                isNoteNumber(fragment.text());
            const bool reference = (mark == AutoReference || mark == TextReference) && !inPagePart_;
            // Notes are numbered in the order they come: a note without a reference that came
            // before this one goes first (before the number, which would take it for its own).
            if (reference) {
                notesWithoutReference(id);
                // note() closes any open link and restores state_ to before the link, so this
                // run's state, link included, is written again.
                applyState(state);
            }
            if (automatic)
                word("\\chftn");
            else
                text(fragment.text());
            // The note's group follows its reference mark directly, which is where RTF places a
            // \footnote destination.
            if (reference) note(id);
            continue;
        }
        if (state.image) {
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString t = fragment.text();
            for (QChar ch : t) {
                // Each object replacement character in an image run is one picture; any other
                // character in the run is dropped.
                if (ch == QChar::ObjectReplacementCharacter) picture(image);
            }
        } else {
            text(fragment.text());
        }
    }
    if (empty) {
        // The empty line's font sets its height; a link on it would be a group of its own.
        QTextCharFormat mark = b.charFormat();
        // The anchor properties are cleared so that applyState opens no link field for a paragraph
        // without text.
        mark.clearProperty(QTextFormat::IsAnchor);
        mark.clearProperty(QTextFormat::AnchorHref);
        applyState(stateFor(mark));
    }
    closeLink();
    // The line break that follows ends this control word, so the next text needs no space.
    word(end);
    out_.append("\r\n");
    delimit_ = false;
}

void Writer::paragraphProps(const QTextBlock& b, bool inTable) {
    closeLink();
    const QTextBlockFormat f = b.blockFormat();
    // \pard resets every paragraph property, so everything that differs from the defaults is
    // written again after it.
    word("\\pard");
    if (inTable) word("\\intbl");
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    // Centre is checked before justify. Right alignment is written only when left is not also set.
    if (align & Qt::AlignHCenter)
        word("\\qc");
    else if (align & Qt::AlignJustify)
        word("\\qj");
    else if ((align & Qt::AlignRight) && !(align & Qt::AlignLeft))
        word("\\qr");
    // Left indent in pixels: the margin plus the block's indent level times the document's indent
    // width.
    double left = f.leftMargin() + f.indent() * doc_.indentWidth();
    double first = f.textIndent();
    QTextList* list = b.textList();
    int level = 0;
    if (list) {
        // The list's indent, clamped to 1..9, is its level; \ilvl below is that level minus 1.
        level = std::clamp(list->format().indent(), 1, 9);
        left += list->format().indent() * doc_.indentWidth();
        // Example: indent 1 with an indent width of 40 px gives left 40 and first -24, written as
        // \li600 \fi-360.
        if (first <= 0) first = -std::min(left, 24.0);  // the marker's room
    }
    if (twips(left) != 0) word("\\li", twips(left));
    if (twips(f.rightMargin()) != 0) word("\\ri", twips(f.rightMargin()));
    if (twips(first) != 0) word("\\fi", twips(first));
    if (twips(f.topMargin()) != 0) word("\\sb", twips(f.topMargin()));
    if (twips(f.bottomMargin()) != 0) word("\\sa", twips(f.bottomMargin()));
    switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // 100 % is the default and is skipped. Example: 150 % becomes \sl360 with \slmult1.
            if (std::lround(f.lineHeight()) != 100) {
                word("\\sl", static_cast<int>(std::lround(f.lineHeight() * 240 / 100)));
                word("\\slmult1");
            }
            break;
        case QTextBlockFormat::FixedHeight:
            // A negative \sl value requests exactly that line height; the positive form with
            // \slmult0 below is a minimum.
            if (twips(f.lineHeight()) > 0) word("\\sl", -twips(f.lineHeight()));
            break;
        case QTextBlockFormat::MinimumHeight:
            if (twips(f.lineHeight()) > 0) {
                word("\\sl", twips(f.lineHeight()));
                word("\\slmult0");
            }
            break;
        default:
            break;
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) word("\\pagebb");
    // Heading levels 1..6 become outline levels 0..5; other values write nothing.
    if (f.headingLevel() >= 1 && f.headingLevel() <= 6)
        word("\\outlinelevel", f.headingLevel() - 1);
    if (f.layoutDirection() == Qt::RightToLeft) word("\\rtlpar");
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        // A left tab writes no type keyword. Any type keyword must come before its \tx.
        if (tab.type == QTextOption::RightTab)
            word("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("\\tqdec");
        word("\\tx", twips(tab.position));
    }
    if (list) {
        // A list not found in listIndex_ falls back to list 1.
        word("\\ls", listIndex_.value(list, 1));
        word("\\ilvl", level - 1);
        // The label as plain text, for readers without lists.
        const QTextListFormat lf = list->format();
        // The {\listtext} group repeats the label, ending in a tab, for readers that ignore \ls.
        out_.append("{\\listtext ");
        delimit_ = false;
        if (isBulletStyle(lf.style())) {
            QByteArray label;
            escapedChar(bulletFor(lf.style()), label);
            out_.append(label);
        } else {
            QString label = list->itemText(b);
            if (lf.hasProperty(kListStartProperty)) {
                // Qt numbers from 1; the written label follows the list's own start.
                label = lf.numberPrefix() +
                        QString::number(list->itemNumber(b) + lf.intProperty(kListStartProperty)) +
                        lf.numberSuffix();
            }
            text(label);
        }
        out_.append("\\tab}");
        delimit_ = false;
    }
}

State Writer::stateFor(const QTextCharFormat& f) {
    State s;
    // Family choice: the first of FontFamilies, else FontFamily, else the document's default
    // family.
    QString family = defaultFont_.family();
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid() && !families.toStringList().isEmpty())
        family = families.toStringList().constFirst();
    else if (!f.stringProperty(QTextFormat::FontFamily).isEmpty())
        family = f.stringProperty(QTextFormat::FontFamily);
    s.font = fontIndex(family);
    double pt = defaultFont_.pointSizeF();
    // Without a point size the default font's pixel size × 0.75 is used (96 px to 72 pt per inch);
    // failing that, 12 pt.
    if (pt <= 0) pt = defaultFont_.pixelSize() > 0 ? defaultFont_.pixelSize() * 0.75 : 12;
    if (f.hasProperty(QTextFormat::FontPointSize))
        pt = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        pt = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // In half-points. Example: 10.5 pt becomes 21, and 12 pt becomes 24.
    s.size = std::clamp(static_cast<int>(std::lround(pt * 2)), 1, 3276);
    // Bold when the weight, from the format or else from the default font, is DemiBold or heavier.
    s.bold = (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : defaultFont_.weight()) >=
             QFont::DemiBold;
    s.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont_.italic();
    // An explicit underline style wins. Otherwise the FontUnderline flag gives a single underline,
    // and when that flag is absent the default font's underline does.
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        s.underline = f.underlineStyle();
    else if (f.boolProperty(QTextFormat::FontUnderline) ||
             (!f.hasProperty(QTextFormat::FontUnderline) && defaultFont_.underline()))
        s.underline = QTextCharFormat::SingleUnderline;
    s.strike =
        f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : defaultFont_.strikeOut();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s.valign = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s.valign = 2;
    if (f.hasProperty(QTextFormat::TextBaselineOffset))
        s.offset = static_cast<int>(std::lround(f.baselineOffset() * s.size / 100.0));
    if (f.hasProperty(QTextFormat::FontCapitalization)) {
        if (f.fontCapitalization() == QFont::AllUppercase)
            s.caps = 1;
        else if (f.fontCapitalization() == QFont::SmallCaps)
            s.caps = 2;
    }
    // A colour is registered only when the format sets it; otherwise the index stays 0, the
    // automatic colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) s.fg = colorIndex(f.foreground());
    if (f.hasProperty(QTextFormat::BackgroundBrush)) s.bg = colorIndex(f.background());
    if (f.isAnchor() && !f.anchorHref().isEmpty()) s.link = f.anchorHref();
    s.image = f.isImageFormat();
    s.noteMark = f.intProperty(kNoteMarkProperty);
    // The note id is read only for runs that carry a note mark.
    if (s.noteMark) s.noteId = f.intProperty(kNoteIdProperty);
    return s;
}

// The state of a format of the document, computed once per format.
const State& Writer::stateOf(int index, const QTextFragment& fragment) {
    // Page-part formats go into scratch_, which the next call overwrites. The caller must use the
    // result before calling again.
    if (inPagePart_) {
        scratch_ = stateFor(fragment.charFormat());
        return scratch_;
    }
    // The same caching as in collect, so for the main document this normally just returns the
    // state recorded there.
    if (index >= static_cast<int>(stateCache_.size())) stateCache_.resize(index + 1, -1);
    if (stateCache_[index] < 0) {
        stateCache_[index] = static_cast<int>(states_.size());
        states_.push_back(stateFor(fragment.charFormat()));
    }
    return states_[stateCache_[index]];
}

void Writer::applyState(const State& s) {
    // Any change of link closes the open field first. A new non-empty link then opens a field
    // whose result group stays open until closeLink.
    if (s.link != state_.link) {
        closeLink();
        if (!s.link.isEmpty()) {
            beforeLink_ = state_;
            inLink_ = true;
            // Inside the field instruction a backslash escapes the next character.
            QString url = s.link;
            // Example: a URL a"b becomes a\"b inside the quoted instruction.
            url.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
            QString bookmark;
            // "#name" becomes an internal link to bookmark name through the \l switch. A lone "#"
            // stays an ordinary URL.
            if (url.startsWith(u'#') && url.size() > 1) {
                bookmark = url.mid(1);
                url.clear();
            }
            out_.append("{\\field{\\*\\fldinst{HYPERLINK ");
            delimit_ = false;
            if (!bookmark.isEmpty()) {
                out_.append("\\\\l \"");
                text(bookmark);
            } else {
                out_.append('"');
                text(url);
            }
            out_.append("\" }}{\\fldrslt{");
            delimit_ = false;
            state_.link = s.link;
        }
    }
    // Writes only what differs from state_. Each keyword comes out only when its value changed.
    State& w = state_;
    if (s.font != w.font) word("\\f", s.font);
    if (s.size != w.size) word("\\fs", s.size);
    if (s.bold != w.bold) word(s.bold ? "\\b" : "\\b0");
    if (s.italic != w.italic) word(s.italic ? "\\i" : "\\i0");
    if (s.underline != w.underline) {
        switch (s.underline) {
            case QTextCharFormat::NoUnderline:
                word("\\ulnone");
                break;
            case QTextCharFormat::DashUnderline:
                word("\\uldash");
                break;
            case QTextCharFormat::DotLine:
                word("\\uld");
                break;
            case QTextCharFormat::DashDotLine:
                word("\\uldashd");
                break;
            case QTextCharFormat::DashDotDotLine:
                word("\\uldashdd");
                break;
            case QTextCharFormat::WaveUnderline:
            case QTextCharFormat::SpellCheckUnderline:
                word("\\ulwave");
                break;
            default:
                word("\\ul");
                break;
        }
    }
    if (s.strike != w.strike) word(s.strike ? "\\strike" : "\\strike0");
    if (s.valign != w.valign)
        word(s.valign == 1 ? "\\super" : s.valign == 2 ? "\\sub" : "\\nosupersub");
    if (s.offset != w.offset) {
        if (s.offset >= 0)
            word("\\up", s.offset);
        else
            word("\\dn", -s.offset);
    }
    if (s.caps != w.caps)
        word(s.caps == 1   ? "\\caps"
             : s.caps == 2 ? "\\scaps"
                           : (w.caps == 1 ? "\\caps0" : "\\scaps0"));
    if (s.fg != w.fg) word("\\cf", s.fg);
    if (s.bg != w.bg) word("\\highlight", s.bg);
    // state_.link tracks the open field, not s. It changes only by opening a field above or
    // through closeLink, so it is kept across the copy.
    const QString link = w.link;
    w = s;
    w.link = link;
}

void Writer::closeLink() {
    if (!inLink_) return;
    // Closes the result's inner group, the \fldrslt group and the \field group.
    out_.append("}}}");
    delimit_ = false;
    inLink_ = false;
    // Formatting written inside those groups ended with them, so state_ returns to what it was
    // when the field opened.
    state_ = beforeLink_;
    state_.link.clear();
}

void Writer::picture(const QTextImageFormat& format) {
    const Picture pic = pictureFor(doc_, format);
    QByteArray data;
    const char* keyword = "\\pngblip";
    BlipKind kind = BlipKind::Png;
    // The picture's own bytes are used when their kind maps to an RTF picture keyword. Any other
    // kind, or no bytes at all, falls back to a PNG of the decoded image.
    if (!pic.bytes.isEmpty()) {
        kind = kindFromName(pic.kind);
        switch (kind) {
            case BlipKind::Png:
                keyword = "\\pngblip";
                break;
            case BlipKind::Jpeg:
                keyword = "\\jpegblip";
                break;
            case BlipKind::Emf:
                keyword = "\\emfblip";
                break;
            case BlipKind::Wmf:
                keyword = "\\wmetafile8";
                break;
            case BlipKind::Dib:
                keyword = "\\dibitmap0";
                break;
            case BlipKind::MacPict:
                keyword = "\\macpict";
                break;
            case BlipKind::OS2Metafile:
                keyword = "\\pmmetafile";
                break;
            default:
                kind = BlipKind::Unknown;
                break;
        }
        if (kind != BlipKind::Unknown) data = pic.bytes;
    }
    if (data.isEmpty()) {
        // With neither usable bytes nor a decoded image, nothing is written for this picture.
        if (pic.image.isNull()) return;  // nothing known of this picture
        kind = BlipKind::Png;
        keyword = "\\pngblip";
        data = pngFor(pic.image);
        if (data.isEmpty()) return;
    }
    // Shown size; a missing side follows the picture's proportions.
    const QSize pixels = pic.image.isNull() ? QSize(32, 32) : pic.image.size();
    double w = format.width();
    double h = format.height();
    // Example: a shown width of 100 with no height, for a 200 × 150 image, gives a height of 100 ×
    // 150 / 200 = 75.
    if (w <= 0 && h <= 0) {
        w = pixels.width();
        h = pixels.height();
    } else if (w <= 0) {
        w = pixels.height() > 0 ? h * pixels.width() / pixels.height() : h;
    } else if (h <= 0) {
        h = pixels.width() > 0 ? w * pixels.height() / pixels.width() : w;
    }
    const bool metafile = kind == BlipKind::Wmf || kind == BlipKind::Emf ||
                          kind == BlipKind::MacPict || kind == BlipKind::OS2Metafile;
    // \picw and \pich in hundredths of a millimetre, as common writers give them.
    const double sourceW = metafile ? w : pixels.width();
    const double sourceH = metafile ? h : pixels.height();
    out_.append("{\\pict");
    word(keyword);
    word("\\picw", static_cast<int>(std::lround(sourceW * 2540 / 96)));
    word("\\pich", static_cast<int>(std::lround(sourceH * 2540 / 96)));
    word("\\picwgoal", twips(w));
    word("\\pichgoal", twips(h));
    out_.append("\r\n");
    static const char hex[] = "0123456789abcdef";
    const qsizetype n = data.size();
    // Two hex digits per byte, plus a CRLF after each full 64 bytes. Example: 130 bytes need 260 +
    // 2 × 2 = 264 bytes.
    const qsizetype room = n * 2 + n / 64 * 2;
    char* const start = out_.grow(room);
    char* o = start;
    const auto* d = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < n; ++i) {
        *o++ = hex[d[i] >> 4];
        *o++ = hex[d[i] & 15];
        if ((i & 63) == 63) {
            *o++ = '\r';
            *o++ = '\n';
        }
    }
    // Hands back any reserved bytes the loop did not fill.
    out_.shrink(room - (o - start));
    out_.append('}');
    delimit_ = false;
}

template <typename Out>
void Writer::escapedChar(char32_t c, Out& out) {
    // Printable ASCII passes as it is, except the three characters RTF reserves.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
        out.append(static_cast<char>(c));
        return;
    }
    switch (c) {
        case '\\':
            out.append("\\\\");
            return;
        case '{':
            out.append("\\{");
            return;
        case '}':
            out.append("\\}");
            return;
        // The no-break space, soft hyphen and non-breaking hyphen have RTF control symbols of
        // their own.
        case 0x00A0:
            out.append("\\~");
            return;
        case 0x00AD:
            out.append("\\-");
            return;
        case 0x2011:
            out.append("\\_");
            return;
        default:
            break;
    }
    static const char hex[] = "0123456789abcdef";
    if (c < 0x10000) {
        const unsigned char b = toCp1252(static_cast<char16_t>(c));
        if (b >= 0x80) {
            out.append("\\'");
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
            return;
        }
    }
    // \uN takes a signed 16-bit number; characters beyond go as a surrogate pair.
    auto unit = [&](char16_t u, char fallback) {
        out.append("\\u");
        const int v = static_cast<qint16>(u);
        char digits[8];
        char* e = digits + sizeof digits;
        char* d = e;
        unsigned m = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            *--d = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
        if (v < 0) *--d = '-';
        out.append(d, static_cast<std::size_t>(e - d));
        out.append(fallback);
    };
    if (c > 0xFFFF) {
        unit(QChar::highSurrogate(c), '?');
        unit(QChar::lowSurrogate(c), '?');
        return;
    }
    // Fallback: the base letter when the character decomposes into an ASCII letter plus marks
    // (ő -> o), else '?'. Never a digit or a space, which would join the number or be taken as
    // its delimiter.
    char fallback = '?';
    // Example: é decomposes to e plus an accent, so its fallback is 'e'.
    const QString decomposed = QChar(static_cast<char16_t>(c)).decomposition();
    if (!decomposed.isEmpty() && decomposed[0].unicode() < 0x80 &&
        std::isalpha(decomposed[0].unicode()))
        fallback = static_cast<char>(decomposed[0].unicode());
    unit(static_cast<char16_t>(c), fallback);
}

void Writer::text(QStringView s) {
    const qsizetype n = s.size();
    const QChar* d = s.data();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII in one go.
        qsizetype j = i;
        while (j < n) {
            const char16_t u = d[j].unicode();
            // The run stops at a control character, DEL, any non-ASCII character, or one of the
            // three characters RTF reserves.
            if (u < 0x20 || u >= 0x7F || u == '\\' || u == '{' || u == '}') break;
            ++j;
        }
        if (j > i) {
            // The space goes only before a run of plain text that follows a control word; RTF
            // takes it as the word's end, not as text.
            if (delimit_) out_.append(' ');
            delimit_ = false;
            char* o = out_.grow(j - i);
            for (qsizetype k = i; k < j; ++k) *o++ = static_cast<char>(d[k].unicode());
            i = j;
            continue;
        }
        char32_t c = d[i].unicode();
        ++i;
        // A high surrogate followed by a low one becomes one code point. A lone surrogate goes on
        // as its own value.
        if (QChar::isHighSurrogate(c) && i < n && d[i].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), d[i].unicode());
            ++i;
        }
        if (c == '\t') {
            word("\\tab");
        } else if (c == 0x2028 || c == '\n') {
            word("\\line");
        } else if (c < 0x20 || c == 0xFFFC || c == 0x7F || (c >= 0xFDD0 && c <= 0xFDEF)) {
            continue;  // no text: controls, object marks, table marks
        } else {
            // Escapes begin with a backslash: no space needed after a control word.
            delimit_ = false;
            escapedChar(c, out_);
        }
    }
}

int Writer::fontIndex(const QString& family) {
    // Indices count from 0 in order of first use, matching the \f numbers header() writes in
    // fonts_ order.
    const auto it = fontIndex_.constFind(family);
    if (it != fontIndex_.constEnd()) return *it;
    const int index = static_cast<int>(fonts_.size());
    fonts_.append(family);
    fontIndex_.insert(family, index);
    return index;
}

int Writer::colorIndex(const QBrush& brush) {
    // No brush means the automatic colour 0. Alpha is dropped, so colours that differ only in
    // alpha share one entry.
    if (brush.style() == Qt::NoBrush) return 0;
    const QRgb rgb = brush.color().rgb() & 0xFFFFFF;
    const auto it = colorIndex_.constFind(rgb);
    if (it != colorIndex_.constEnd()) return *it;
    colors_.push_back(rgb);
    // Indices count from 1 because the colour table's first entry is left empty for the automatic
    // colour.
    const int index = static_cast<int>(colors_.size());
    colorIndex_.insert(rgb, index);
    return index;
}

void Writer::header() {
    Sink& h = out_;
    h.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat");
    // \deftab comes from the document's default tab distance and is written only when it is
    // positive.
    const int tab = twips(doc_.defaultTextOption().tabStopDistance());
    if (tab > 0) {
        h.append("\\deftab");
        h.appendNumber(tab);
    }
    h.append("{\\fonttbl");
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        QString name = fonts_[i];
        // Semicolons are removed from the name, since a semicolon ends the font entry.
        name.remove(u';');
        const QString lower = name.toLower();
        // Symbol, Wingdings and Webdings families are declared with charset 2; all others with
        // charset 0.
        const bool symbol = lower == QLatin1String("symbol") ||
                            lower.startsWith(QLatin1String("wingdings")) ||
                            lower == QLatin1String("webdings");
        h.append("{\\f");
        h.appendNumber(static_cast<int>(i));
        h.append(symbol ? "\\fnil\\fcharset2 " : "\\fnil\\fcharset0 ");
        for (QChar ch : name) escapedChar(ch.unicode(), h);
        h.append(";}");
    }
    h.append("}\r\n");
    if (!colors_.empty()) {
        h.append("{\\colortbl ;");
        for (QRgb c : colors_) {
            h.append("\\red");
            h.appendNumber(qRed(c));
            h.append("\\green");
            h.appendNumber(qGreen(c));
            h.append("\\blue");
            h.appendNumber(qBlue(c));
            h.append(';');
        }
        h.append("}\r\n");
    }
    if (!lists_.empty()) {
        static const char hex[] = "0123456789abcdef";
        auto hexByte = [&](int v) {
            h.append("\\'");
            h.append(hex[(v >> 4) & 15]);
            h.append(hex[v & 15]);
        };
        h.append("{\\*\\listtable");
        for (std::size_t i = 0; i < lists_.size(); ++i) {
            const QTextListFormat lf = lists_[i]->format();
            const int id = static_cast<int>(i) + 1;
            const bool bullet = isBulletStyle(lf.style());
            const int nfc = nfcForStyle(lf.style());
            const int start =
                lf.hasProperty(kListStartProperty) ? lf.intProperty(kListStartProperty) : 1;
            // A list used at its first level only is a simple list of one level.
            const int levels = lf.indent() > 1 ? 9 : 1;
            const QString prefix = labelText(lf.numberPrefix());
            const QString suffix = labelText(lf.numberSuffix());
            // List i is template id, \listid and \ls i + 1 alike, the numbers listIndex_ holds.
            h.append("\r\n{\\list\\listtemplateid");
            h.appendNumber(id);
            h.append(levels == 1 ? "\\listsimple1" : "\\listsimple0");
            for (int level = 0; level < levels; ++level) {
                h.append("{\\listlevel\\levelnfc");
                h.appendNumber(nfc);
                h.append("\\levelnfcn");
                h.appendNumber(nfc);
                h.append("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat");
                h.appendNumber(start);
                h.append("{\\leveltext");
                if (bullet) {
                    hexByte(1);
                    escapedChar(bulletFor(lf.style()), h);
                } else {
                    // The level text is a length byte, then the prefix, the level placeholder and
                    // the suffix. Example: prefix "(" and suffix ")" give \'03(\'00);.
                    hexByte(static_cast<int>(
                        std::min<qsizetype>(prefix.size() + 1 + suffix.size(), 255)));
                    for (QChar ch : prefix) escapedChar(ch.unicode(), h);
                    hexByte(level);
                    for (QChar ch : suffix) escapedChar(ch.unicode(), h);
                }
                h.append(";}{\\levelnumbers");
                // The 1-based position of the placeholder in the level text; a bullet has no
                // number position.
                if (!bullet) hexByte(static_cast<int>(std::min<qsizetype>(prefix.size() + 1, 255)));
                // Each level indents 720 twips more than the one before, with a 360-twip hanging
                // first line.
                h.append(";}\\fi-360\\li");
                h.appendNumber(720 * (level + 1));
                h.append('}');
            }
            h.append("\\listid");
            h.appendNumber(id);
            h.append('}');
        }
        h.append("}\r\n{\\*\\listoverridetable");
        // Each override maps \ls n to \listid n, with nothing overridden.
        for (std::size_t i = 0; i < lists_.size(); ++i) {
            h.append("{\\listoverride\\listid");
            h.appendNumber(static_cast<int>(i) + 1);
            h.append("\\listoverridecount0\\ls");
            h.appendNumber(static_cast<int>(i) + 1);
            h.append('}');
        }
        h.append("}\r\n");
    }
    h.append("{\\*\\generator Folia;}\\viewkind4\\uc1");
    if (hasNotes_) {
        // The notes' numbering, as it was read.
        const QTextFrameFormat f = doc_.rootFrame()->frameFormat();
        // Maps the stored numbering code to an RTF note numbering keyword; codes other than 1–4
        // and 9 give arabic.
        auto style = [](int nfc) {
            switch (nfc) {
                case 1:
                    return "ruc";
                case 2:
                    return "rlc";
                case 3:
                    return "auc";
                case 4:
                    return "alc";
                case 9:
                    return "chi";
                default:
                    return "ar";
            }
        };
        h.append("\\ftnn");
        h.append(style(f.intProperty(kFootnoteStyleProperty)));
        h.append("\\ftnstart");
        h.appendNumber(f.hasProperty(kFootnoteStartProperty) ? f.intProperty(kFootnoteStartProperty)
                                                             : 1);
        h.append("\\aftnn");
        // Endnotes default to code 2, which writes "rlc".
        h.append(
            style(f.hasProperty(kEndnoteStyleProperty) ? f.intProperty(kEndnoteStyleProperty) : 2));
        h.append("\\aftnstart");
        h.appendNumber(f.hasProperty(kEndnoteStartProperty) ? f.intProperty(kEndnoteStartProperty)
                                                            : 1);
    }
    h.append("\r\n");
}

}  // namespace

// One Writer per call. Among the writer's data, only the PNG cache of pngFor is shared between
// calls.
QByteArray writeRtf(const QTextDocument& doc) {
    Writer writer(doc);
    return writer.run();
}

}  // namespace folia::rtf
