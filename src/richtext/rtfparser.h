// RTF parser: groups, control words, destinations, code pages, Unicode and the tables a
// document defines (fonts, colours, lists, tab stops, links). What the document says is handed
// to a sink as events: text in its character state, paragraph, cell and row ends in their
// paragraph state, pictures, notes, page headers and footers. One sink builds a QTextDocument
// (rtfreader.cpp), another keeps the plain text alone (rtftextsink.h). Internal to the codec.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextOption>
#include <array>
#include <vector>

#include "richtext/picturedata.h"
#include "richtext/rtfformat.h"

namespace folia::rtf::detail {

// Limits that keep hostile input from costing time or memory out of proportion.
constexpr int kMaxDepth = 2000;         // nested groups kept apart; deeper ones share state
constexpr int kMaxColumns = 64;         // table columns
constexpr int kMaxFontSize = 3276;      // half points (1638 pt)
constexpr int kMaxTwips = 31680;        // 22 inches, for indents and spacing
constexpr int kMaxCollected = 1 << 16;  // characters kept of a field instruction, name, ...
constexpr int kMaxWarnings = 30;
constexpr int kMaxNotes = 100000;             // footnotes and endnotes read
constexpr int kMaxNoteMarks = 2 * kMaxNotes;  // note references and labels given formats
constexpr int kMaxNoteStart = 100000;         // first number of the notes
constexpr int kMaxFields = 100000;            // fields read (their instruction and link)
constexpr int kMaxShapes = 100000;            // drawing shapes read
constexpr int kMaxFonts = 100000;             // font table entries
constexpr int kMaxColors = 100000;            // colour table entries
constexpr int kMaxLinks = 100000;             // hyperlink targets
constexpr int kMaxTabStops = 64;              // tab stops of one paragraph
constexpr int kMaxTabLists = 10000;           // distinct sets of tab stops
constexpr int kMaxListLevels = 9;             // levels of one list

// Where text goes: the body, the notes after it, or a page header or footer.
enum class Part : quint8 {
    Body,
    Footnotes,
    Endnotes,
    Header,
    HeaderLeft,
    HeaderRight,
    HeaderFirst,
    Footer,
    FooterLeft,
    FooterRight,
    FooterFirst,
    Count
};
constexpr int kPartCount = static_cast<int>(Part::Count);

inline bool isNotes(Part part) {
    return part == Part::Footnotes || part == Part::Endnotes;
}

struct ParaProps {
    int align = 0;  // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    int sl = 0;
    int ls = 0;  // the paragraph's \lsN plus one; 0: in no list
    int ilvl = 0;
    int pn = 0;    // 1-based index of a WordPad numbering definition
    int tabs = 0;  // 1-based index of a tab-stop list; -1: the stops being gathered
    int outline = -1;
    bool slmult = false, intbl = false, pagebb = false, rtl = false;
};

struct CellDef {
    int right = 0;  // \cellx, twips
    // Merging: 1 first of cells merged across, 2 merged into the cell on its left,
    // 4 first of cells merged down, 8 merged into the cell above.
    quint8 merge = 0;
};

struct RowDef {
    std::vector<CellDef> cells;
    int left = 0;
    int gap = 0;
    bool bordered = false;
};

// The row being defined (\trowd ... \cellx) in one part of the document.
struct TableDefinition {
    RowDef row;
    CellDef pendingCell;
    bool borderForTable = false;
};

struct FontDef {
    QString name;
    int codePage = 0;  // 0: the document's
    int charset = -1;
};

struct LevelDef {
    int nfc = 0;
    int start = 1;
    QString text;
    bool hasText = false;
};

struct ListDef {
    std::vector<LevelDef> levels;
};

struct PnDef {
    int kind = 0;   // 0 none, 1 bullet, 2 numbered body, 3 continuation, 10+N outline level N
    int style = 0;  // levelnfc numbering
    int start = 1;
    QString before, after;
};

struct ShapeDef {
    int left = 0, top = 0, right = 0, bottom = 0;
    QString sn;
    bool gotPicture = false;
};

struct PictState {
    BlipInfo info;
    int goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    QByteArray data;
    int nibble = -1;
    int shape = -1;
};

// Warnings of one reading, each once, at most kMaxWarnings.
class ReadWarnings {
public:
    void add(const QString& message);
    const QStringList& list() const { return list_; }

private:
    QStringList list_;
};

// What the document defines, as read so far: the sinks look formats, lists and tab stops up
// here.
struct RtfDefinitions {
    int deff = -1;     // \deff
    int defTab = 720;  // twips between default tab stops
    QHash<int, FontDef> fonts;
    std::vector<QColor> colors;
    std::vector<QString> links;
    QHash<int, ListDef> lists;  // by \listid
    QHash<int, int> overrides;  // \ls -> \listid
    std::vector<PnDef> pns;
    std::vector<std::vector<QTextOption::Tab>> tabLists;
    QHash<QByteArray, int> tabListIndex;  // identical tab lists share one entry
    std::vector<QTextOption::Tab> pendingTabs;
    int footnoteStyle = 0, endnoteStyle = 2;  // \levelnfc numbering styles
    int footnoteStart = 1, endnoteStart = 1;
    Part part = Part::Body;  // the part being read
    std::array<TableDefinition, kPartCount> tables;

    TableDefinition& table() { return tables[static_cast<int>(part)]; }
    // The tab stops gathered for the paragraph, as an index into tabLists (1-based).
    int internTabs();
    // The list a paragraph belongs to, if any, and its level (1-based).
    bool listShapeOf(const ParaProps& p, ListShape* shape, int* level) const;
    // The label of the next footnote or endnote, after `taken` of them.
    QString noteLabel(bool endnote, int taken) const;
};

// A paragraph's list, as the document's lists continue: the same (\ls, level) or the same
// WordPad numbering continues one list; a deeper level starts again after a shallower item.
// `List` is what a sink keeps for a list (a QTextList*, an index, ...).
template <typename List>
struct ListContinuation {
    struct PnList {
        List list{};
        int key = 0;
    };
    QHash<qint64, List> lsLists;  // (\ls, level) -> list
    PnList pnLists[kMaxListLevels];

    // A paragraph that is in no list and has no WordPad numbering ends the WordPad lists.
    void paragraphOutsideLists(const ParaProps& p) {
        if (p.pn == 0)
            for (PnList& l : pnLists) l = {};
    }
    // The list the paragraph continues, or null: then `make` makes one and it is kept.
    template <typename Make>
    List listFor(const RtfDefinitions& defs, const ParaProps& p, int level, Make make) {
        const int lvl = level - 1;
        if (p.ls > 0) {
            const qint64 base = static_cast<qint64>(p.ls) << 8;
            for (int deeper = lvl + 1; deeper < kMaxListLevels; ++deeper)
                lsLists.remove(base | deeper);
            const List list = lsLists.value(base | lvl);
            if (list) return list;
            const List made = make();
            lsLists.insert(base | lvl, made);
            return made;
        }
        const PnDef& d = defs.pns[p.pn - 1];
        const int key = (d.kind == 1 ? 100 : d.style) * 16 + lvl;
        for (int deeper = lvl + 1; deeper < kMaxListLevels; ++deeper) pnLists[deeper] = {};
        PnList& current = pnLists[lvl];
        if (current.list && current.key == key) return current.list;
        current.list = make();
        current.key = key;
        return current.list;
    }
};

// Receives what the parser reads, in document order. Character and paragraph states are the
// group's at the time of the event.
class RtfSink {
public:
    virtual ~RtfSink() = default;
    // Before anything else: the definitions the parser fills in as it reads.
    virtual void start(RtfDefinitions& defs, ReadWarnings& warnings) = 0;
    // Text of the current part (hidden text and characters that are no text already dropped):
    // printable ASCII, or any characters.
    virtual void latin1(const char* s, qsizetype n, const CharProps& chr) = 0;
    virtual void text(const QChar* s, qsizetype n, const CharProps& chr) = 0;
    // A picture with data, shown in the current part (one character of text).
    virtual void picture(PictState& pict, const ShapeDef* shape, const CharProps& chr) = 0;
    virtual void paragraphEnd(const CharProps& chr, const ParaProps& para) = 0;
    // \page: the paragraph ends if it has text.
    virtual void pageBreak(const CharProps& chr, const ParaProps& para) = 0;
    virtual void cellEnd(const CharProps& chr, const ParaProps& para) = 0;
    // The row's definition is defs.table().row.
    virtual void rowEnd(const CharProps& chr, const ParaProps& para) = 0;
    // A note, header or footer group starts; it ends with the group's states.
    virtual void partStarts(Part part) = 0;
    virtual void partEnds(const CharProps& chr, const ParaProps& para) = 0;
    // \ftnalt in a footnote: true when the note, nothing of it written yet, becomes an endnote.
    virtual bool becomesEndnote() = 0;
    // \chftn: the next note's number in the body, or the note's own number at its start.
    virtual void noteReference(const CharProps& chr) = 0;
    virtual void noteLabel(const CharProps& chr) = 0;
    // The font or colour table has been read: formats made before may be out of date.
    virtual void tablesChanged() = 0;
    // The end of the document, with the document group's states.
    virtual void finish(const CharProps& chr, const ParaProps& para) = 0;
};

// Reads `rtf` (which starts with "{\rtf", see looksLikeRtf) into `sink`.
void parseRtf(const QByteArray& rtf, RtfSink& sink, ReadWarnings& warnings);

}  // namespace folia::rtf::detail
