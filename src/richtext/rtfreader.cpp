// RTF reader: one pass over the bytes, building the document through a QTextCursor.
//
// Text is gathered per paragraph (runs of equal formatting) and handed to the document when the
// paragraph ends, so that paragraph properties, which RTF gives at the paragraph's end, and
// tables, whose shape is known only at the end of each row, cost nothing extra. Groups keep the
// character and paragraph state on an explicit stack (no recursion), bounded in depth.
#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "richtext/codepages.h"
#include "richtext/logging.h"
#include "richtext/metafile_renderer.h"
#include "richtext/parts.h"
#include "richtext/picturedata.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "richtext/rtfformat.h"
#include "richtext/rtfkeywords.h"

namespace folia::rtf {

using namespace detail;

bool looksLikeRtf(const QByteArray& data) {
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.size() - i >= 5 && std::memcmp(data.constData() + i, "{\\rtf", 5) == 0;
}

namespace {

// Limits that keep hostile input from costing time or memory out of proportion.
constexpr int kMaxDepth = 2000;             // nested groups kept apart; deeper ones share state
constexpr int kMaxColumns = 64;             // table columns
constexpr int kMaxFontSize = 3276;          // half points (1638 pt)
constexpr int kMaxTwips = 31680;            // 22 inches, for indents and spacing
constexpr double kMaxPictureSide = 8000.0;  // shown size in pixels
constexpr qint64 kMaxDocumentPixels = 200'000'000;
constexpr int kMaxCollected = 1 << 16;  // characters kept of a field instruction, name, ...
constexpr int kMaxWarnings = 30;
constexpr int kMaxNotes = 100000;
constexpr int kMaxNoteMarks = 2 * kMaxNotes;

enum class Dest : quint8 {
    Body,        // document text
    Ignore,      // text dropped, groups still read (shape instructions, objects)
    FontTable,   // font names
    ColorTable,  // ';' ends a colour
    FieldInst,   // field instruction text
    Picture,     // hex or binary picture data
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Pn,
    PnTextBefore,
    PnTextAfter,
    ShapeInst,
    ShapeName,
    ShapeValue,
};

// Work a group must finish when it closes.
enum class Owns : quint8 { None, Picture, Field, Pn, ListOverride, FontEntry, Part };

// Where text goes: the body, the notes after it, or a page header or footer (kept in a
// document of its own beside the body).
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

struct Group {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Body;
    Owns owns = Owns::None;
    quint8 uc = 1;
    bool ignorable = false;  // "\*" came just before, first in the group
    bool inUpr = false, inUd = false;
    bool pib = false;  // inside the value of a shape's "pib" property
    int shape = -1;    // innermost shape
    int field = -1;    // field owned or whose result this is
};

struct Seg {
    int length;
    int format;
};

struct Para {
    QString text;
    std::vector<Seg> segs;
    ParaProps props;
    int markFormat = -1;
    bool empty() const { return segs.empty(); }
};

struct CellBuf {
    std::vector<Para> paras;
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

struct RowBuf {
    std::vector<CellBuf> cells;
    RowDef def;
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

struct FieldDef {
    QString inst;
    int link = 0;
    bool hasResult = false;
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

struct PnList {
    QTextList* list = nullptr;
    int key = 0;
};

// What the reader is building in one part of the document: the cursor in the part's document,
// the paragraph being gathered, the table being gathered and the lists being continued. The
// body's is in the reader's own members; a part's is swapped in while its group is read.
struct Flow {
    QTextCursor cursor;
    bool blockFree = true;
    Para para;
    CellBuf cell;
    RowBuf row;
    std::vector<RowBuf> rows;
    bool tableOpen = false;
    RowDef rowDef;
    CellDef pendingCell;
    bool borderForTable = false;
    QHash<qint64, QTextList*> lsLists;
    PnList pnLists[9];
};

struct PartFlow {
    std::unique_ptr<QTextDocument> doc;
    Flow flow;
};

// The note being read, and the reference to it in the body.
struct NoteState {
    int id = 0;
    bool endnote = false;
    QString label;       // its number, once known
    int paragraphs = 0;  // paragraphs of it in the notes so far
    int refSeg = -1;     // the reference's run in the body's paragraph, when automatic
    qsizetype refPos = 0;
};

// Metafile pictures drawn after the whole document is read, all in one go.
struct PendingMetafile {
    QString name;  // the picture's address in the document's resources
    BlipInfo info;
    QByteArray data;
    QSize size;
};

struct CharPropsHash {
    std::size_t operator()(const CharProps& c) const noexcept {
        auto u = [](int v) { return static_cast<std::size_t>(static_cast<unsigned>(v)); };
        std::size_t h = u(c.font) * 1000003u;
        h ^= u(c.size) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= u(c.fg) * 31 + u(c.bg) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= u(c.offset) * 7 + u(c.link) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= static_cast<std::size_t>(c.underline | c.valign << 4 | c.caps << 6 | c.bold << 8 |
                                      c.italic << 9 | c.strike << 10 | c.hidden << 11);
        return h;
    }
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    Reader(const QByteArray& input, QTextDocument* doc, const ReadOptions& options)
        : p_(input.constData()),
          begin_(input.constData()),
          end_(input.constData() + input.size()),
          doc_(doc),
          cursor_(doc),
          options_(options) {}

    ReadResult run();

private:
    // Tokens
    void parse();
    void controlWord();
    void controlSymbol(unsigned char c);
    void openGroup();
    void closeGroup();
    void skipGroup();
    void finishGroup(Group& closing);
    void text(const char* s, const char* e);
    void byte(unsigned char b);
    void unicode(int n);
    void character(char32_t c);
    void bodyChar(char32_t c);
    void collected(QString& into, char32_t c);

    // Control words: the table and its handlers (see kControlWords).
    struct Param {
        bool has;
        int value;
        bool on() const { return !has || value != 0; }
    };
    using Handler = bool (Reader::*)(int arg, Param p);
    enum class WordKind : quint8 {
        Property,     // formatting, tables, anything else
        Destination,  // starts a destination in its group
        Character,    // stands for a character, so also counts as a \uN's fallback
        Unicode,      // \uN itself
    };
    struct ControlWord {
        std::string_view name;
        Handler handler;
        WordKind kind;
        int arg;  // what the handler is given: a character, a style, a field, ...
    };
    static const ControlWord kControlWords[];
    static const ControlWord* controlWordFor(std::string_view name);
    // The WordPad numbering values beside the number styles (which are \levelnfc values).
    static constexpr int kPnBullet = 100, kPnBody = 101, kPnContinue = 102, kPnOutline = 103,
                         kPnStart = 104;

    bool beginDestination(int dest, Param);
    bool fontTable(int, Param);
    bool colorTable(int, Param);
    bool listDefinition(int, Param);
    bool listLevel(int, Param);
    bool levelText(int, Param);
    bool listOverride(int, Param);
    bool paragraphNumbering(int, Param);
    bool numberingText(int dest, Param);
    bool field(int, Param);
    bool fieldInstruction(int, Param);
    bool fieldResult(int, Param);
    bool picture(int, Param);
    bool keepGroup(int, Param);
    bool shape(int, Param);
    bool shapeInstructions(int, Param);
    bool shapePropertyName(int, Param);
    bool shapePropertyValue(int, Param);
    bool shapeResult(int, Param);
    bool unicodeAlternative(int ud, Param);
    bool part(int part, Param);
    bool skippedDestination(int, Param);
    bool documentCodePage(int codePage, Param);
    bool ansiCodePage(int, Param p);
    bool defaultFont(int, Param p);
    bool defaultTab(int, Param p);
    bool unicodeSkip(int, Param p);
    bool font(int, Param p);
    bool fontCharset(int, Param p);
    bool fontCodePage(int, Param p);
    bool colorComponent(int which, Param p);
    bool levelNumbering(int, Param p);
    bool levelStart(int, Param p);
    bool listId(int, Param p);
    bool listOverrideNumber(int, Param p);
    bool listLevelNumber(int, Param p);
    bool numberingValue(int what, Param p);
    bool pictureKind(int kind, Param);
    bool pictureValue(int what, Param p);
    bool binaryData(int, Param p);
    bool shapeEdge(int edge, Param p);
    bool plainCharacters(int, Param);
    bool bold(int, Param p);
    bool italic(int, Param p);
    bool strikeOut(int, Param p);
    bool hiddenText(int, Param p);
    bool underline(int style, Param p);
    bool noUnderline(int, Param);
    bool verticalAlignment(int align, Param p);
    bool noVerticalAlignment(int, Param);
    bool baselineOffset(int sign, Param p);
    bool fontSize(int, Param p);
    bool foreground(int, Param p);
    bool background(int, Param p);
    bool capitals(int caps, Param p);
    bool paragraphEnd(int, Param);
    bool plainParagraph(int, Param);
    bool pageBreak(int, Param);
    bool pageBreakBefore(int, Param p);
    bool alignment(int align, Param);
    bool indent(int which, Param p);
    bool spacing(int after, Param p);
    bool lineSpacing(int, Param p);
    bool lineSpacingMultiple(int, Param p);
    bool inTable(int, Param p);
    bool outlineLevel(int, Param p);
    bool rightToLeft(int rtl, Param);
    bool tabType(int type, Param);
    bool tabStop(int, Param p);
    bool rowDefinition(int, Param);
    bool rowLeft(int, Param p);
    bool rowGap(int, Param p);
    bool cellMerge(int bit, Param);
    bool cellEdge(int, Param p);
    bool borderFor(int table, Param);
    bool borderStyle(int, Param);
    bool cellEnd(int, Param);
    bool rowEnd(int, Param);
    bool noteNumberWord(int, Param);
    bool endnote(int, Param);
    bool noteStart(int endnote, Param p);
    bool noteNumbering(int what, Param);
    bool characterWord(int c, Param);

    // Destinations
    void beginDest(Dest d) { g_.dest = d; }
    void commitFont();
    void commitColor();
    void fieldResultStarts();
    void finishField(const FieldDef& f);
    void finishPicture();

    // Paragraphs, tables, lists
    int formatFor(const CharProps& c);
    int codePage();
    void appendText(const QChar* s, qsizetype n);
    void appendLatin1(const char* s, qsizetype n);
    void endParagraph(bool cellEnd);
    int internTabs();
    void endCell();
    void endRow();
    void flushTable();
    void emitParagraph(QTextCursor& cursor, bool& blockFree, Para& para);
    QTextBlockFormat blockFormat(const ParaProps& p, int listLevel) const;
    bool listShapeOf(const ParaProps& p, ListShape* shape, int* level) const;
    void addToList(QTextCursor& cursor, const ParaProps& p, const ListShape& shape, int level);
    void warn(const QString& message);
    void finish();

    // Notes, page headers and footers
    void swapFlow(Flow& other);
    PartFlow& partFlow(Part part);
    bool inNotes() const { return part_ == Part::Footnotes || part_ == Part::Endnotes; }
    void enterPart(Part part);
    void leavePart(Group& closing);
    void noteStarts(bool endnote);
    void noteNumber();
    void noteReference();
    void noteLabel();
    QString nextNoteLabel(bool endnote);
    void placeParts();
    void drawMetafiles();

    const char* p_;
    const char* begin_;
    const char* end_;
    QTextDocument* doc_;
    QTextCursor cursor_;
    bool blockFree_ = true;  // the cursor's block is still empty and unused
    ReadResult result_;

    Group g_;
    std::vector<Group> stack_;
    int overflow_ = 0;  // groups opened beyond kMaxDepth
    bool rootOpen_ = false;
    bool done_ = false;

    int docCodePage_ = 1252;
    int deff_ = -1;
    int defTab_ = 720;  // twips between default tab stops
    QHash<int, FontDef> fonts_;
    int defFont_ = -1;
    FontDef pendingFont_;
    std::vector<QColor> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;
    QHash<int, ListDef> lists_;
    ListDef pendingList_;
    int pendingListId_ = 0;
    QHash<int, int> overrides_;  // \ls -> \listid
    int overrideListId_ = 0, overrideLs_ = -1;  // -1: the override gave no \ls
    std::vector<PnDef> pns_;
    std::vector<std::vector<QTextOption::Tab>> tabLists_;
    QHash<QByteArray, int> tabListIndex_;  // identical tab lists share one entry
    std::vector<QTextOption::Tab> pendingTabs_;
    int pendingTabType_ = 0;
    std::vector<FieldDef> fields_;
    std::vector<ShapeDef> shapes_;
    std::vector<QString> links_;
    PictState pict_;
    qint64 pixelsUsed_ = 0;

    // Unicode
    int skip_ = 0;  // fallback characters still to skip after \uN
    char16_t highSurrogate_ = 0;
    int leadByte_ = -1;  // pending lead byte of a double-byte character
    int cacheFont_ = std::numeric_limits<int>::min(), cacheCp_ = 1252;

    // Output
    Para para_;
    std::vector<QTextCharFormat> formats_;
    std::unordered_map<CharProps, int, CharPropsHash> formatCache_;
    CharProps lastProps_;
    int lastFormat_ = -1;

    // Tables
    RowDef rowDef_;
    CellDef pendingCell_;
    bool borderForTable_ = false;
    std::vector<RowBuf> rows_;
    RowBuf row_;
    CellBuf cell_;
    bool tableOpen_ = false;

    // Lists
    QHash<qint64, QTextList*> lsLists_;  // (\ls, level) -> list
    PnList pnLists_[9];

    // Parts
    bool groupStart_ = true;  // nothing read yet in the current group
    Part part_ = Part::Body;
    Flow bodyFlow_;  // the body's flow while a part is read
    std::array<PartFlow, static_cast<std::size_t>(Part::Count)> parts_;
    NoteState note_;
    int noteCount_ = 0;
    int noteIds_ = 0;    // identities given to notes and references
    int noteMarks_ = 0;  // references and labels made
    int footnoteNumber_ = 0, endnoteNumber_ = 0;
    int footnoteStyle_ = 0, endnoteStyle_ = 2;  // \levelnfc numbering styles
    int footnoteStart_ = 1, endnoteStart_ = 1;
    NoteState pendingRef_;  // an automatic reference waiting for its note

    std::vector<PendingMetafile> metafiles_;
    ReadOptions options_;
};

void Reader::warn(const QString& message) {
    if (result_.warnings.size() < kMaxWarnings && !result_.warnings.contains(message)) {
        result_.warnings.append(message);
        qCInfo(lcRichText) << "RTF read with a repair:" << message;
    }
}

ReadResult Reader::run() {
    const bool undo = doc_->isUndoRedoEnabled();
    doc_->setUndoRedoEnabled(false);
    // Without a page size the document's layout ignores the changes; setting it back at the end
    // asks for one layout of the whole text, which a view then does lazily, a screen at a time
    // (a view showing the document would otherwise lay out everything at once).
    const QSizeF pageSize = doc_->pageSize();
    doc_->setPageSize(QSizeF(0, 0));
    doc_->clear();
    clearPageParts(doc_);
    cursor_ = QTextCursor(doc_);
    result_.ok = looksLikeRtf(QByteArray::fromRawData(begin_, end_ - begin_));
    if (result_.ok) {
        cursor_.beginEditBlock();
        while (p_ < end_ && *p_ != '{') ++p_;
        parse();
        finish();
        cursor_.endEditBlock();
        drawMetafiles();
        QTextOption option = doc_->defaultTextOption();
        option.setTabStopDistance(defTab_ / 15.0);
        doc_->setDefaultTextOption(option);
    }
    doc_->setUndoRedoEnabled(undo);
    doc_->setPageSize(pageSize);
    return result_;
}

void Reader::parse() {
    while (p_ < end_ && !done_) {
        const unsigned char c = static_cast<unsigned char>(*p_);
        switch (c) {
            case '{':
                ++p_;
                openGroup();
                break;
            case '}':
                ++p_;
                closeGroup();
                break;
            case '\\':
                ++p_;
                if (p_ >= end_) break;
                if (isLetter(*p_))
                    controlWord();
                else
                    controlSymbol(static_cast<unsigned char>(*p_++));
                break;
            case '\r':
            case '\n':
                ++p_;
                break;
            default: {
                if (g_.dest == Dest::Picture) {
                    // Hex digits, in one tight loop.
                    QByteArray& data = pict_.data;
                    int nibble = pict_.nibble;
                    const char* s = p_;
                    while (s < end_ && *s != '\\' && *s != '{' && *s != '}') {
                        const int v = hexValue(static_cast<unsigned char>(*s++));
                        if (v < 0) continue;
                        if (nibble < 0) {
                            nibble = v;
                        } else {
                            data.append(static_cast<char>(nibble << 4 | v));
                            nibble = -1;
                        }
                    }
                    pict_.nibble = nibble;
                    p_ = s;
                    break;
                }
                const char* s = p_;
                while (s < end_ && *s != '\\' && *s != '{' && *s != '}' && *s != '\r' && *s != '\n')
                    ++s;
                text(p_, s);
                p_ = s;
                break;
            }
        }
    }
}

void Reader::openGroup() {
    skip_ = 0;
    groupStart_ = true;
    if (!rootOpen_) {
        rootOpen_ = true;
        return;  // the document's own group: its state is g_ itself
    }
    if (static_cast<int>(stack_.size()) >= kMaxDepth) {
        ++overflow_;
        warn(QStringLiteral("Grupos anidados en exceso: los más profundos comparten formato."));
        return;
    }
    stack_.push_back(g_);
    Group& n = g_;
    n.ignorable = false;
    n.owns = Owns::None;
}

void Reader::closeGroup() {
    skip_ = 0;
    groupStart_ = false;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.empty()) {
        // The document's group closes. RTF after it (a control word or a group) means the
        // brace was a stray one: keep reading with the document's state. Only white space and
        // braces after it, or bytes that are no RTF (junk some programs leave after the end):
        // the end.
        const char* s = p_;
        while (s < end_ &&
               (*s == ' ' || *s == '\r' || *s == '\n' || *s == '\t' || *s == '\0' || *s == '}'))
            ++s;
        if (s >= end_ || !std::memchr(s, '\\', static_cast<std::size_t>(end_ - s))) {
            done_ = true;
        } else {
            warn(QStringLiteral("Llave de cierre sobrante: se sigue leyendo."));
        }
        return;
    }
    Group closing = g_;
    g_ = stack_.back();
    stack_.pop_back();
    finishGroup(closing);
}

void Reader::finishGroup(Group& closing) {
    switch (closing.owns) {
        case Owns::Picture:
            finishPicture();
            break;
        case Owns::Field:
            if (closing.field >= 0 && closing.field < static_cast<int>(fields_.size()))
                finishField(fields_[closing.field]);
            break;
        case Owns::Pn:
            // The numbering belongs to the paragraph around the group.
            g_.para.pn = closing.para.pn;
            break;
        case Owns::ListOverride:
            if (overrideLs_ >= 0 && overrideListId_ != 0)
                overrides_.insert(overrideLs_, overrideListId_);
            overrideLs_ = -1;
            overrideListId_ = 0;
            break;
        case Owns::FontEntry:
            commitFont();
            break;
        case Owns::Part:
            leavePart(closing);
            break;
        case Owns::None:
            break;
    }
    if (closing.dest == Dest::FontTable && g_.dest != Dest::FontTable) {
        commitFont();
        formatCache_.clear();
        lastFormat_ = -1;
        cacheFont_ = std::numeric_limits<int>::min();
    }
    if (closing.dest == Dest::ColorTable && g_.dest != Dest::ColorTable) {
        formatCache_.clear();
        lastFormat_ = -1;
    }
    if (closing.dest == Dest::List && g_.dest == Dest::ListTable) {
        if (pendingListId_ != 0) lists_.insert(pendingListId_, pendingList_);
        pendingList_ = {};
        pendingListId_ = 0;
    }
}

// Skips the rest of the current group without looking at it, then closes it.
void Reader::skipGroup() {
    int depth = 1;
    const char* s = p_;
    while (s < end_) {
        const char c = *s++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) break;
        } else if (c == '\\' && s < end_) {
            if (*s == 'b' && end_ - s > 3 && std::memcmp(s, "bin", 3) == 0 &&
                (isDigit(s[3]) || s[3] == '-')) {
                s += 3;
                qint64 n = 0;
                bool negative = false;
                if (*s == '-') {
                    negative = true;
                    ++s;
                }
                while (s < end_ && isDigit(*s)) {
                    n = std::min<qint64>(n * 10 + (*s - '0'), end_ - begin_);
                    ++s;
                }
                if (s < end_ && *s == ' ') ++s;
                if (!negative) s += std::min<qint64>(n, end_ - s);
            } else {
                ++s;  // an escaped brace or backslash is no group mark
            }
        }
    }
    p_ = s;
    if (depth > 0) warn(QStringLiteral("Faltan llaves de cierre al final del documento."));
    closeGroup();
}

void Reader::controlSymbol(unsigned char c) {
    if (c == '*') {
        // Only "{\*\word" marks a destination that may be skipped; a "\*" anywhere else in a
        // group (some writers put one before a style reference) means nothing.
        if (groupStart_) g_.ignorable = true;
        return;
    }
    groupStart_ = false;
    switch (c) {
        case '\\':
        case '{':
        case '}': {
            if (skip_ > 0) {
                --skip_;
                return;
            }
            character(c);
            return;
        }
        case '\'': {
            if (end_ - p_ >= 2) {
                const int hi = hexValue(static_cast<unsigned char>(p_[0]));
                const int lo = hexValue(static_cast<unsigned char>(p_[1]));
                if (hi >= 0 && lo >= 0) {
                    p_ += 2;
                    byte(static_cast<unsigned char>(hi << 4 | lo));
                    return;
                }
            }
            warn(QStringLiteral("Carácter \\' sin cifras hexadecimales."));
            return;
        }
        case '~':
            character(0x00A0);
            return;
        case '-':
            character(0x00AD);
            return;
        case '_':
            character(0x2011);
            return;
        case '\r':
        case '\n':
            paragraphEnd(0, {});
            return;
        case '\t':
            characterWord('\t', {});
            return;
        default:
            return;  // \: \| and unknown symbols
    }
}

void Reader::controlWord() {
    groupStart_ = false;
    const char* s = p_;
    while (p_ < end_ && isLetter(*p_)) ++p_;
    const qint64 letters = p_ - s;
    const std::string_view word(s, static_cast<std::size_t>(std::min<qint64>(letters, 40)));
    bool hasParam = false;
    qint64 value = 0;
    bool negative = false;
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && isDigit(p_[1])) {
        negative = true;
        ++p_;
    }
    while (p_ < end_ && isDigit(*p_)) {
        hasParam = true;
        if (value < (qint64(1) << 40)) value = value * 10 + (*p_ - '0');
        ++p_;
    }
    if (p_ < end_ && *p_ == ' ') ++p_;
    if (negative) value = -value;
    const int param = static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
    const ControlWord* w = letters > 40 ? nullptr : controlWordFor(word);
    const bool ignorable = g_.ignorable;
    g_.ignorable = false;
    if (w && w->kind == WordKind::Unicode) {
        unicode(hasParam ? param : 0);
        return;
    }
    if (skip_ > 0) {
        // A fallback may be a character's control word (\emdash after \u8212, say): it counts
        // as one. Any other control word ends the fallback, so that a missing fallback never
        // costs a paragraph mark or a cell.
        if (w && w->kind == WordKind::Character) {
            --skip_;
            return;
        }
        skip_ = 0;
    }
    const Param p{hasParam, param};
    if (w && w->kind == WordKind::Destination && (this->*w->handler)(w->arg, p)) return;
    if (ignorable) {
        skipGroup();
        return;
    }
    if (w && w->kind != WordKind::Destination) (this->*w->handler)(w->arg, p);
}

// ----- Control words -----
//
// Each control word the reader knows has an entry in kControlWords: its handler and the value
// the handler is given, and its kind. A destination's handler answers whether it took the word
// (a destination word out of place is left to the "{\*" rule); the others' answers are not used.

// Destinations

bool Reader::beginDestination(int dest, Param) {
    beginDest(static_cast<Dest>(dest));
    return true;
}

bool Reader::fontTable(int, Param) {
    beginDest(Dest::FontTable);
    defFont_ = -1;
    return true;
}

bool Reader::colorTable(int, Param) {
    beginDest(Dest::ColorTable);
    colors_.clear();
    red_ = green_ = blue_ = -1;
    return true;
}

bool Reader::listDefinition(int, Param) {
    if (g_.dest != Dest::ListTable) return false;
    beginDest(Dest::List);
    pendingList_ = {};
    pendingListId_ = 0;
    return true;
}

bool Reader::listLevel(int, Param) {
    if (g_.dest != Dest::List) return false;
    beginDest(Dest::ListLevel);
    if (pendingList_.levels.size() < 9) pendingList_.levels.emplace_back();
    return true;
}

bool Reader::levelText(int, Param) {
    if (g_.dest != Dest::ListLevel) return false;
    beginDest(Dest::LevelText);
    if (!pendingList_.levels.empty()) {
        pendingList_.levels.back().text.clear();
        pendingList_.levels.back().hasText = true;
    }
    return true;
}

bool Reader::listOverride(int, Param) {
    if (g_.dest != Dest::ListOverrideTable) return false;
    beginDest(Dest::ListOverride);
    g_.owns = Owns::ListOverride;
    overrideLs_ = -1;
    overrideListId_ = 0;
    return true;
}

bool Reader::paragraphNumbering(int, Param) {
    if (g_.dest != Dest::Body) {
        skipGroup();
        return true;
    }
    pns_.emplace_back();
    g_.para.pn = static_cast<int>(pns_.size());
    beginDest(Dest::Pn);
    g_.owns = Owns::Pn;
    return true;
}

bool Reader::numberingText(int dest, Param) {
    if (g_.dest != Dest::Pn) {
        skipGroup();
        return true;
    }
    beginDest(static_cast<Dest>(dest));
    return true;
}

bool Reader::field(int, Param) {
    if (g_.dest != Dest::Body) return false;
    if (fields_.size() < 100000) {
        fields_.emplace_back();
        g_.field = static_cast<int>(fields_.size()) - 1;
        g_.owns = Owns::Field;
    }
    return true;
}

bool Reader::fieldInstruction(int, Param) {
    if (g_.field < 0 || g_.dest != Dest::Body) {
        skipGroup();
        return true;
    }
    beginDest(Dest::FieldInst);
    return true;
}

bool Reader::fieldResult(int, Param) {
    if (g_.dest != Dest::Body) {
        skipGroup();
        return true;
    }
    fieldResultStarts();
    return true;
}

bool Reader::picture(int, Param) {
    if (g_.dest == Dest::Picture || (g_.dest == Dest::ShapeValue && !g_.pib) ||
        (g_.dest != Dest::Body && g_.dest != Dest::ShapeValue)) {
        skipGroup();
        return true;
    }
    pict_ = {};
    pict_.shape = g_.shape;
    beginDest(Dest::Picture);
    g_.owns = Owns::Picture;
    return true;
}

bool Reader::keepGroup(int, Param) {
    return true;  // {\*\shppict}: its \pict is read ({\nonshppict} is skipped)
}

bool Reader::shape(int, Param) {
    if (shapes_.size() < 100000) {
        shapes_.emplace_back();
        g_.shape = static_cast<int>(shapes_.size()) - 1;
    }
    return true;
}

bool Reader::shapeInstructions(int, Param) {
    if (g_.shape < 0) {
        skipGroup();
        return true;
    }
    beginDest(Dest::ShapeInst);
    return true;
}

bool Reader::shapePropertyName(int, Param) {
    if (g_.dest != Dest::ShapeInst || g_.shape < 0) return false;
    shapes_[g_.shape].sn.clear();
    beginDest(Dest::ShapeName);
    return true;
}

bool Reader::shapePropertyValue(int, Param) {
    if (g_.dest != Dest::ShapeInst || g_.shape < 0) return false;
    g_.pib = shapes_[g_.shape].sn.trimmed() == QLatin1String("pib");
    beginDest(Dest::ShapeValue);
    return true;
}

bool Reader::shapeResult(int, Param) {
    if (g_.shape >= 0 && shapes_[g_.shape].gotPicture) {
        skipGroup();
        return true;
    }
    beginDest(Dest::Body);
    return true;
}

bool Reader::unicodeAlternative(int ud, Param) {
    (ud ? g_.inUd : g_.inUpr) = true;
    return true;
}

bool Reader::part(int part, Param) {
    enterPart(static_cast<Part>(part));
    return true;
}

bool Reader::skippedDestination(int, Param) {
    if (stack_.empty()) return false;  // never skip the document's own group
    skipGroup();
    return true;
}

// Document and tables of fonts and colours

bool Reader::documentCodePage(int codePage, Param) {
    docCodePage_ = codePage;
    return true;
}

bool Reader::ansiCodePage(int, Param p) {
    if (singleByteTable(p.value) || isDoubleByte(p.value))
        docCodePage_ = p.value;
    else if (p.value != 0)
        warn(QStringLiteral("Página de códigos %1 desconocida: se lee como 1252.").arg(p.value));
    cacheFont_ = std::numeric_limits<int>::min();
    return true;
}

bool Reader::defaultFont(int, Param p) {
    deff_ = p.value;
    return true;
}

bool Reader::defaultTab(int, Param p) {
    defTab_ = std::clamp(p.value, 15, kMaxTwips);
    return true;
}

bool Reader::unicodeSkip(int, Param p) {
    g_.uc = static_cast<quint8>(std::clamp(p.value, 0, 10));
    return true;
}

bool Reader::font(int, Param p) {
    if (g_.dest == Dest::FontTable) {
        commitFont();
        defFont_ = p.value;
        pendingFont_ = {};
        if (stack_.size() > 0 && stack_.back().dest == Dest::FontTable) g_.owns = Owns::FontEntry;
    } else {
        g_.chr.font = p.value;
    }
    return true;
}

bool Reader::fontCharset(int, Param p) {
    if (g_.dest == Dest::FontTable) pendingFont_.charset = p.value;
    return true;
}

bool Reader::fontCodePage(int, Param p) {
    if (g_.dest == Dest::FontTable && (singleByteTable(p.value) || isDoubleByte(p.value)))
        pendingFont_.codePage = p.value;
    return true;
}

bool Reader::colorComponent(int which, Param p) {
    (which == 0 ? red_ : which == 1 ? green_ : blue_) = std::clamp(p.value, 0, 255);
    return true;
}

// Lists

bool Reader::levelNumbering(int, Param p) {
    if (g_.dest == Dest::ListLevel && !pendingList_.levels.empty())
        pendingList_.levels.back().nfc = p.value;
    return true;
}

bool Reader::levelStart(int, Param p) {
    if (g_.dest == Dest::ListLevel && !pendingList_.levels.empty())
        pendingList_.levels.back().start = p.value;
    return true;
}

bool Reader::listId(int, Param p) {
    if (g_.dest == Dest::List)
        pendingListId_ = p.value;
    else if (g_.dest == Dest::ListOverride)
        overrideListId_ = p.value;
    return true;
}

bool Reader::listOverrideNumber(int, Param p) {
    if (g_.dest == Dest::ListOverride)
        overrideLs_ = p.value;
    else if (g_.dest == Dest::Body)
        // Word numbers its list overrides from 1 and writes \ls0 for "no list"; other writers
        // number them from 0, and then \ls0 is a list like any other.
        g_.para.ls = (p.value > 0 || (p.value == 0 && overrides_.contains(0)))
                         ? std::min(p.value, 0xFFFF) + 1
                         : 0;
    return true;
}

bool Reader::listLevelNumber(int, Param p) {
    g_.para.ilvl = std::clamp(p.value, 0, 8);
    return true;
}

// WordPad's numbering: the kind of paragraph, the number style, the start.
bool Reader::numberingValue(int what, Param p) {
    if (g_.dest != Dest::Pn || g_.para.pn <= 0) return true;
    PnDef& d = pns_[g_.para.pn - 1];
    switch (what) {
        case kPnBullet:
            d.kind = 1;
            d.style = 23;
            break;
        case kPnBody:
            d.kind = 2;
            break;
        case kPnContinue:
            d.kind = 3;
            break;
        case kPnOutline:
            d.kind = 10 + std::clamp(p.value, 1, 9);
            break;
        case kPnStart:
            d.start = p.value;
            break;
        default:  // a number style (\levelnfc)
            d.style = what;
            break;
    }
    return true;
}

// Pictures and shapes

bool Reader::pictureKind(int kind, Param) {
    pict_.info.kind = static_cast<BlipKind>(kind);
    return true;
}

bool Reader::pictureValue(int what, Param p) {
    int* const fields[] = {&pict_.info.width,
                           &pict_.info.height,
                           &pict_.goalW,
                           &pict_.goalH,
                           &pict_.scaleX,
                           &pict_.scaleY,
                           &pict_.info.bitsPerPixel,
                           &pict_.info.planes,
                           &pict_.info.widthBytes};
    *fields[what] = p.value;
    return true;
}

bool Reader::binaryData(int, Param p) {
    const qint64 n = std::clamp<qint64>(p.value, 0, end_ - p_);
    if (p.value > n) warn(QStringLiteral("Datos binarios (\\bin) truncados."));
    if (g_.dest == Dest::Picture) pict_.data.append(p_, static_cast<qsizetype>(n));
    p_ += n;
    return true;
}

bool Reader::shapeEdge(int edge, Param p) {
    if (g_.shape < 0) return true;
    ShapeDef& s = shapes_[g_.shape];
    (edge == 0 ? s.left : edge == 1 ? s.top : edge == 2 ? s.right : s.bottom) = p.value;
    return true;
}

// Character formatting

bool Reader::plainCharacters(int, Param) {
    const int link = g_.chr.link;
    g_.chr = CharProps{};
    g_.chr.link = link;
    return true;
}

bool Reader::bold(int, Param p) {
    g_.chr.bold = p.on();
    return true;
}

bool Reader::italic(int, Param p) {
    g_.chr.italic = p.on();
    return true;
}

bool Reader::strikeOut(int, Param p) {
    g_.chr.strike = p.on();
    return true;
}

bool Reader::hiddenText(int, Param p) {
    g_.chr.hidden = p.on();
    return true;
}

bool Reader::underline(int style, Param p) {
    g_.chr.underline = static_cast<quint8>(p.on() ? style : QTextCharFormat::NoUnderline);
    return true;
}

bool Reader::noUnderline(int, Param) {
    g_.chr.underline = QTextCharFormat::NoUnderline;
    return true;
}

bool Reader::verticalAlignment(int align, Param p) {
    g_.chr.valign = static_cast<quint8>(p.on() ? align : 0);
    return true;
}

bool Reader::noVerticalAlignment(int, Param) {
    g_.chr.valign = 0;
    return true;
}

bool Reader::baselineOffset(int sign, Param p) {
    g_.chr.offset = sign * std::clamp(p.has ? p.value : 6, -kMaxFontSize, kMaxFontSize);
    return true;
}

bool Reader::fontSize(int, Param p) {
    if (p.value < 1 || p.value > kMaxFontSize) {
        if (p.has && p.value != 0)
            warn(QStringLiteral("Tamaño de letra fuera de rango: %1.").arg(p.value));
        g_.chr.size = p.value < 1 ? 24 : kMaxFontSize;
    } else {
        g_.chr.size = p.value;
    }
    return true;
}

bool Reader::foreground(int, Param p) {
    g_.chr.fg = std::max(0, p.value);
    return true;
}

bool Reader::background(int, Param p) {
    g_.chr.bg = std::max(0, p.value);
    return true;
}

bool Reader::capitals(int caps, Param p) {
    g_.chr.caps = static_cast<quint8>(p.on() ? caps : 0);
    return true;
}

// Paragraphs

bool Reader::paragraphEnd(int, Param) {
    if (g_.dest == Dest::Body) endParagraph(false);
    return true;
}

bool Reader::plainParagraph(int, Param) {
    g_.para = ParaProps{};
    pendingTabs_.clear();
    return true;
}

bool Reader::pageBreak(int, Param) {
    if (g_.dest != Dest::Body) return true;
    if (!para_.empty()) endParagraph(false);
    g_.para.pagebb = true;
    return true;
}

bool Reader::pageBreakBefore(int, Param p) {
    g_.para.pagebb = p.on();
    return true;
}

bool Reader::alignment(int align, Param) {
    g_.para.align = align;
    return true;
}

bool Reader::indent(int which, Param p) {
    const int v = std::clamp(p.value, -kMaxTwips, kMaxTwips);
    (which == 0 ? g_.para.li : which == 1 ? g_.para.ri : g_.para.fi) = v;
    return true;
}

bool Reader::spacing(int after, Param p) {
    (after ? g_.para.sa : g_.para.sb) = std::max(0, std::clamp(p.value, -kMaxTwips, kMaxTwips));
    return true;
}

bool Reader::lineSpacing(int, Param p) {
    g_.para.sl = std::clamp(p.value, -kMaxTwips, kMaxTwips);
    return true;
}

bool Reader::lineSpacingMultiple(int, Param p) {
    g_.para.slmult = p.on();
    return true;
}

bool Reader::inTable(int, Param p) {
    g_.para.intbl = p.on();
    return true;
}

bool Reader::outlineLevel(int, Param p) {
    g_.para.outline = (p.value >= 0 && p.value <= 5) ? p.value : -1;
    return true;
}

bool Reader::rightToLeft(int rtl, Param) {
    g_.para.rtl = rtl != 0;
    return true;
}

bool Reader::tabType(int type, Param) {
    pendingTabType_ = type;
    return true;
}

bool Reader::tabStop(int, Param p) {
    if (pendingTabs_.size() >= 64) return true;
    QTextOption::Tab tab;
    tab.position = std::clamp(p.value, 0, kMaxTwips) / 15.0;
    tab.type = pendingTabType_ == 2   ? QTextOption::RightTab
               : pendingTabType_ == 1 ? QTextOption::CenterTab
               : pendingTabType_ == 3 ? QTextOption::DelimiterTab
                                      : QTextOption::LeftTab;
    if (pendingTabType_ == 3) tab.delimiter = QLatin1Char('.');
    pendingTabType_ = 0;
    pendingTabs_.push_back(tab);
    g_.para.tabs = -1;  // the tab stops gathered so far; kept when the paragraph ends
    return true;
}

// Tables

bool Reader::rowDefinition(int, Param) {
    rowDef_ = RowDef{};
    pendingCell_ = {};
    return true;
}

bool Reader::rowLeft(int, Param p) {
    rowDef_.left = std::clamp(p.value, -kMaxTwips, kMaxTwips);
    return true;
}

bool Reader::rowGap(int, Param p) {
    rowDef_.gap = std::clamp(p.value, 0, 1440);
    return true;
}

bool Reader::cellMerge(int bit, Param) {
    pendingCell_.merge |= static_cast<quint8>(bit);
    return true;
}

bool Reader::cellEdge(int, Param p) {
    if (rowDef_.cells.size() < static_cast<std::size_t>(kMaxColumns)) {
        pendingCell_.right = std::clamp(p.value, -kMaxTwips, kMaxTwips);
        rowDef_.cells.push_back(pendingCell_);
    }
    pendingCell_ = {};
    return true;
}

// Which border the border words that follow describe: the table's or a paragraph's.
bool Reader::borderFor(int table, Param) {
    borderForTable_ = table != 0;
    return true;
}

bool Reader::borderStyle(int, Param) {
    if (borderForTable_) rowDef_.bordered = true;
    return true;
}

bool Reader::cellEnd(int, Param) {
    if (g_.dest != Dest::Body) return true;
    if (inNotes())
        endParagraph(false);
    else
        endCell();
    return true;
}

bool Reader::rowEnd(int, Param) {
    if (g_.dest == Dest::Body && !inNotes()) endRow();
    return true;
}

// Notes

bool Reader::noteNumberWord(int, Param) {
    if (g_.dest != Dest::Body) return true;
    if (part_ == Part::Body)
        noteReference();
    else if (part_ == Part::Footnotes || part_ == Part::Endnotes)
        noteLabel();
    return true;
}

bool Reader::endnote(int, Param) {
    if (part_ == Part::Footnotes && note_.label.isEmpty() && para_.empty()) {
        // An endnote: nothing of it is written yet, so it moves to the endnotes.
        swapFlow(partFlow(Part::Footnotes).flow);
        swapFlow(partFlow(Part::Endnotes).flow);
        part_ = Part::Endnotes;
        note_.endnote = true;
    }
    return true;
}

bool Reader::noteStart(int endnote, Param p) {
    (endnote ? endnoteStart_ : footnoteStart_) = std::clamp(p.value, 0, 100000);
    return true;
}

bool Reader::noteNumbering(int what, Param) {
    // The low byte is the number style (\levelnfc), the next says the notes are endnotes.
    ((what & 0x100) ? endnoteStyle_ : footnoteStyle_) = what & 0xFF;
    return true;
}

// Characters

bool Reader::characterWord(int c, Param) {
    character(static_cast<char32_t>(c));
    return true;
}

// The control words. A C++ keyword is spelt with a trailing '_' in the handlers' names only.
const Reader::ControlWord Reader::kControlWords[] = {
    {"u", nullptr, WordKind::Unicode, 0},
    // Destinations
    {"fonttbl", &Reader::fontTable, WordKind::Destination, 0},
    {"colortbl", &Reader::colorTable, WordKind::Destination, 0},
    {"listtable", &Reader::beginDestination, WordKind::Destination, int(Dest::ListTable)},
    {"list", &Reader::listDefinition, WordKind::Destination, 0},
    {"listlevel", &Reader::listLevel, WordKind::Destination, 0},
    {"leveltext", &Reader::levelText, WordKind::Destination, 0},
    {"listoverridetable", &Reader::beginDestination, WordKind::Destination,
     int(Dest::ListOverrideTable)},
    {"listoverride", &Reader::listOverride, WordKind::Destination, 0},
    {"pn", &Reader::paragraphNumbering, WordKind::Destination, 0},
    {"pntxta", &Reader::numberingText, WordKind::Destination, int(Dest::PnTextAfter)},
    {"pntxtb", &Reader::numberingText, WordKind::Destination, int(Dest::PnTextBefore)},
    {"field", &Reader::field, WordKind::Destination, 0},
    {"fldinst", &Reader::fieldInstruction, WordKind::Destination, 0},
    {"fldrslt", &Reader::fieldResult, WordKind::Destination, 0},
    {"pict", &Reader::picture, WordKind::Destination, 0},
    {"shppict", &Reader::keepGroup, WordKind::Destination, 0},
    {"shp", &Reader::shape, WordKind::Destination, 0},
    {"shpgrp", &Reader::shape, WordKind::Destination, 0},
    {"shpinst", &Reader::shapeInstructions, WordKind::Destination, 0},
    {"sn", &Reader::shapePropertyName, WordKind::Destination, 0},
    {"sv", &Reader::shapePropertyValue, WordKind::Destination, 0},
    {"shprslt", &Reader::shapeResult, WordKind::Destination, 0},
    {"shptxt", &Reader::beginDestination, WordKind::Destination, int(Dest::Body)},
    {"object", &Reader::beginDestination, WordKind::Destination, int(Dest::Ignore)},
    {"result", &Reader::beginDestination, WordKind::Destination, int(Dest::Body)},
    {"ud", &Reader::unicodeAlternative, WordKind::Destination, 1},
    {"upr", &Reader::unicodeAlternative, WordKind::Destination, 0},
    {"header", &Reader::part, WordKind::Destination, int(Part::Header)},
    {"headerl", &Reader::part, WordKind::Destination, int(Part::HeaderLeft)},
    {"headerr", &Reader::part, WordKind::Destination, int(Part::HeaderRight)},
    {"headerf", &Reader::part, WordKind::Destination, int(Part::HeaderFirst)},
    {"footer", &Reader::part, WordKind::Destination, int(Part::Footer)},
    {"footerl", &Reader::part, WordKind::Destination, int(Part::FooterLeft)},
    {"footerr", &Reader::part, WordKind::Destination, int(Part::FooterRight)},
    {"footerf", &Reader::part, WordKind::Destination, int(Part::FooterFirst)},
    {"footnote", &Reader::part, WordKind::Destination, int(Part::Footnotes)},
    // Destinations whose text is no part of the document
    {"info", &Reader::skippedDestination, WordKind::Destination, 0},
    {"stylesheet", &Reader::skippedDestination, WordKind::Destination, 0},
    {"annotation", &Reader::skippedDestination, WordKind::Destination, 0},
    {"atnid", &Reader::skippedDestination, WordKind::Destination, 0},
    {"atnauthor", &Reader::skippedDestination, WordKind::Destination, 0},
    {"revtbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"rsidtbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"filetbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"pntext", &Reader::skippedDestination, WordKind::Destination, 0},
    {"listtext", &Reader::skippedDestination, WordKind::Destination, 0},
    {"nonshppict", &Reader::skippedDestination, WordKind::Destination, 0},
    {"pnseclvl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"objdata", &Reader::skippedDestination, WordKind::Destination, 0},
    {"objclass", &Reader::skippedDestination, WordKind::Destination, 0},
    {"objname", &Reader::skippedDestination, WordKind::Destination, 0},
    {"xe", &Reader::skippedDestination, WordKind::Destination, 0},
    {"tc", &Reader::skippedDestination, WordKind::Destination, 0},
    {"txe", &Reader::skippedDestination, WordKind::Destination, 0},
    {"rxe", &Reader::skippedDestination, WordKind::Destination, 0},
    {"bkmkstart", &Reader::skippedDestination, WordKind::Destination, 0},
    {"bkmkend", &Reader::skippedDestination, WordKind::Destination, 0},
    {"comment", &Reader::skippedDestination, WordKind::Destination, 0},
    {"template", &Reader::skippedDestination, WordKind::Destination, 0},
    {"do", &Reader::skippedDestination, WordKind::Destination, 0},
    {"listname", &Reader::skippedDestination, WordKind::Destination, 0},
    {"levelnumbers", &Reader::skippedDestination, WordKind::Destination, 0},
    {"fldtype", &Reader::skippedDestination, WordKind::Destination, 0},
    {"xmlnstbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"themedata", &Reader::skippedDestination, WordKind::Destination, 0},
    {"colorschememapping", &Reader::skippedDestination, WordKind::Destination, 0},
    {"datastore", &Reader::skippedDestination, WordKind::Destination, 0},
    {"latentstyles", &Reader::skippedDestination, WordKind::Destination, 0},
    {"pgdsctbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"generator", &Reader::skippedDestination, WordKind::Destination, 0},
    {"mmathPr", &Reader::skippedDestination, WordKind::Destination, 0},
    {"userprops", &Reader::skippedDestination, WordKind::Destination, 0},
    {"docvar", &Reader::skippedDestination, WordKind::Destination, 0},
    {"listpicture", &Reader::skippedDestination, WordKind::Destination, 0},
    {"ftnsep", &Reader::skippedDestination, WordKind::Destination, 0},
    {"ftnsepc", &Reader::skippedDestination, WordKind::Destination, 0},
    {"aftnsep", &Reader::skippedDestination, WordKind::Destination, 0},
    {"aftnsepc", &Reader::skippedDestination, WordKind::Destination, 0},
    {"private", &Reader::skippedDestination, WordKind::Destination, 0},
    {"fchars", &Reader::skippedDestination, WordKind::Destination, 0},
    {"lchars", &Reader::skippedDestination, WordKind::Destination, 0},
    {"pgptbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"protusertbl", &Reader::skippedDestination, WordKind::Destination, 0},
    {"wgrffmtfilter", &Reader::skippedDestination, WordKind::Destination, 0},
    {"nesttableprops", &Reader::skippedDestination, WordKind::Destination, 0},
    // Document, fonts and colours
    {"ansi", &Reader::documentCodePage, WordKind::Property, 1252},
    {"mac", &Reader::documentCodePage, WordKind::Property, 10000},
    {"pc", &Reader::documentCodePage, WordKind::Property, 437},
    {"pca", &Reader::documentCodePage, WordKind::Property, 850},
    {"ansicpg", &Reader::ansiCodePage, WordKind::Property, 0},
    {"deff", &Reader::defaultFont, WordKind::Property, 0},
    {"deftab", &Reader::defaultTab, WordKind::Property, 0},
    {"uc", &Reader::unicodeSkip, WordKind::Property, 0},
    {"f", &Reader::font, WordKind::Property, 0},
    {"fcharset", &Reader::fontCharset, WordKind::Property, 0},
    {"cpg", &Reader::fontCodePage, WordKind::Property, 0},
    {"red", &Reader::colorComponent, WordKind::Property, 0},
    {"green", &Reader::colorComponent, WordKind::Property, 1},
    {"blue", &Reader::colorComponent, WordKind::Property, 2},
    // Lists
    {"levelnfc", &Reader::levelNumbering, WordKind::Property, 0},
    {"levelnfcn", &Reader::levelNumbering, WordKind::Property, 0},
    {"levelstartat", &Reader::levelStart, WordKind::Property, 0},
    {"listid", &Reader::listId, WordKind::Property, 0},
    {"ls", &Reader::listOverrideNumber, WordKind::Property, 0},
    {"ilvl", &Reader::listLevelNumber, WordKind::Property, 0},
    {"pnlvlblt", &Reader::numberingValue, WordKind::Property, kPnBullet},
    {"pnlvlbody", &Reader::numberingValue, WordKind::Property, kPnBody},
    {"pnlvlcont", &Reader::numberingValue, WordKind::Property, kPnContinue},
    {"pnlvl", &Reader::numberingValue, WordKind::Property, kPnOutline},
    {"pnstart", &Reader::numberingValue, WordKind::Property, kPnStart},
    {"pndec", &Reader::numberingValue, WordKind::Property, 0},
    {"pnucrm", &Reader::numberingValue, WordKind::Property, 1},
    {"pnlcrm", &Reader::numberingValue, WordKind::Property, 2},
    {"pnucltr", &Reader::numberingValue, WordKind::Property, 3},
    {"pnlcltr", &Reader::numberingValue, WordKind::Property, 4},
    // Pictures and shapes
    {"pngblip", &Reader::pictureKind, WordKind::Property, int(BlipKind::Png)},
    {"jpegblip", &Reader::pictureKind, WordKind::Property, int(BlipKind::Jpeg)},
    {"emfblip", &Reader::pictureKind, WordKind::Property, int(BlipKind::Emf)},
    {"wmetafile", &Reader::pictureKind, WordKind::Property, int(BlipKind::Wmf)},
    {"dibitmap", &Reader::pictureKind, WordKind::Property, int(BlipKind::Dib)},
    {"wbitmap", &Reader::pictureKind, WordKind::Property, int(BlipKind::DeviceBitmap)},
    {"macpict", &Reader::pictureKind, WordKind::Property, int(BlipKind::MacPict)},
    {"pmmetafile", &Reader::pictureKind, WordKind::Property, int(BlipKind::OS2Metafile)},
    {"picw", &Reader::pictureValue, WordKind::Property, 0},
    {"pich", &Reader::pictureValue, WordKind::Property, 1},
    {"picwgoal", &Reader::pictureValue, WordKind::Property, 2},
    {"pichgoal", &Reader::pictureValue, WordKind::Property, 3},
    {"picscalex", &Reader::pictureValue, WordKind::Property, 4},
    {"picscaley", &Reader::pictureValue, WordKind::Property, 5},
    {"wbmbitspixel", &Reader::pictureValue, WordKind::Property, 6},
    {"wbmplanes", &Reader::pictureValue, WordKind::Property, 7},
    {"wbmwidthbytes", &Reader::pictureValue, WordKind::Property, 8},
    {"bin", &Reader::binaryData, WordKind::Property, 0},
    {"shpleft", &Reader::shapeEdge, WordKind::Property, 0},
    {"shptop", &Reader::shapeEdge, WordKind::Property, 1},
    {"shpright", &Reader::shapeEdge, WordKind::Property, 2},
    {"shpbottom", &Reader::shapeEdge, WordKind::Property, 3},
    // Character formatting
    {"plain", &Reader::plainCharacters, WordKind::Property, 0},
    {"b", &Reader::bold, WordKind::Property, 0},
    {"i", &Reader::italic, WordKind::Property, 0},
    {"strike", &Reader::strikeOut, WordKind::Property, 0},
    {"striked", &Reader::strikeOut, WordKind::Property, 0},
    {"v", &Reader::hiddenText, WordKind::Property, 0},
    {"ul", &Reader::underline, WordKind::Property, QTextCharFormat::SingleUnderline},
    {"ulw", &Reader::underline, WordKind::Property, QTextCharFormat::SingleUnderline},
    {"uldb", &Reader::underline, WordKind::Property, QTextCharFormat::SingleUnderline},
    {"ulth", &Reader::underline, WordKind::Property, QTextCharFormat::SingleUnderline},
    {"uld", &Reader::underline, WordKind::Property, QTextCharFormat::DotLine},
    {"ulthd", &Reader::underline, WordKind::Property, QTextCharFormat::DotLine},
    {"uldash", &Reader::underline, WordKind::Property, QTextCharFormat::DashUnderline},
    {"ulldash", &Reader::underline, WordKind::Property, QTextCharFormat::DashUnderline},
    {"ulthdash", &Reader::underline, WordKind::Property, QTextCharFormat::DashUnderline},
    {"ulthldash", &Reader::underline, WordKind::Property, QTextCharFormat::DashUnderline},
    {"uldashd", &Reader::underline, WordKind::Property, QTextCharFormat::DashDotLine},
    {"ulthdashd", &Reader::underline, WordKind::Property, QTextCharFormat::DashDotLine},
    {"uldashdd", &Reader::underline, WordKind::Property, QTextCharFormat::DashDotDotLine},
    {"ulthdashdd", &Reader::underline, WordKind::Property, QTextCharFormat::DashDotDotLine},
    {"ulwave", &Reader::underline, WordKind::Property, QTextCharFormat::WaveUnderline},
    {"ulhwave", &Reader::underline, WordKind::Property, QTextCharFormat::WaveUnderline},
    {"ululdbwave", &Reader::underline, WordKind::Property, QTextCharFormat::WaveUnderline},
    {"ulnone", &Reader::noUnderline, WordKind::Property, 0},
    {"super", &Reader::verticalAlignment, WordKind::Property, 1},
    {"sub", &Reader::verticalAlignment, WordKind::Property, 2},
    {"nosupersub", &Reader::noVerticalAlignment, WordKind::Property, 0},
    {"up", &Reader::baselineOffset, WordKind::Property, 1},
    {"dn", &Reader::baselineOffset, WordKind::Property, -1},
    {"fs", &Reader::fontSize, WordKind::Property, 0},
    {"cf", &Reader::foreground, WordKind::Property, 0},
    {"cb", &Reader::background, WordKind::Property, 0},
    {"highlight", &Reader::background, WordKind::Property, 0},
    {"chcbpat", &Reader::background, WordKind::Property, 0},
    {"caps", &Reader::capitals, WordKind::Property, 1},
    {"scaps", &Reader::capitals, WordKind::Property, 2},
    // Paragraphs
    {"par", &Reader::paragraphEnd, WordKind::Property, 0},
    {"sect", &Reader::paragraphEnd, WordKind::Property, 0},
    {"nestcell", &Reader::paragraphEnd, WordKind::Property, 0},
    {"pard", &Reader::plainParagraph, WordKind::Property, 0},
    {"line", &Reader::characterWord, WordKind::Property, 0x2028},
    {"lbr", &Reader::characterWord, WordKind::Property, 0x2028},
    {"tab", &Reader::characterWord, WordKind::Property, '\t'},
    {"page", &Reader::pageBreak, WordKind::Property, 0},
    {"pagebb", &Reader::pageBreakBefore, WordKind::Property, 0},
    {"ql", &Reader::alignment, WordKind::Property, 0},
    {"qc", &Reader::alignment, WordKind::Property, 1},
    {"qr", &Reader::alignment, WordKind::Property, 2},
    {"qj", &Reader::alignment, WordKind::Property, 3},
    {"qd", &Reader::alignment, WordKind::Property, 3},
    {"li", &Reader::indent, WordKind::Property, 0},
    {"lin", &Reader::indent, WordKind::Property, 0},
    {"ri", &Reader::indent, WordKind::Property, 1},
    {"rin", &Reader::indent, WordKind::Property, 1},
    {"fi", &Reader::indent, WordKind::Property, 2},
    {"sb", &Reader::spacing, WordKind::Property, 0},
    {"sa", &Reader::spacing, WordKind::Property, 1},
    {"sl", &Reader::lineSpacing, WordKind::Property, 0},
    {"slmult", &Reader::lineSpacingMultiple, WordKind::Property, 0},
    {"intbl", &Reader::inTable, WordKind::Property, 0},
    {"outlinelevel", &Reader::outlineLevel, WordKind::Property, 0},
    {"rtlpar", &Reader::rightToLeft, WordKind::Property, 1},
    {"ltrpar", &Reader::rightToLeft, WordKind::Property, 0},
    {"tqr", &Reader::tabType, WordKind::Property, 2},
    {"tqc", &Reader::tabType, WordKind::Property, 1},
    {"tqdec", &Reader::tabType, WordKind::Property, 3},
    {"tx", &Reader::tabStop, WordKind::Property, 0},
    // Tables
    {"trowd", &Reader::rowDefinition, WordKind::Property, 0},
    {"trleft", &Reader::rowLeft, WordKind::Property, 0},
    {"trgaph", &Reader::rowGap, WordKind::Property, 0},
    {"clmgf", &Reader::cellMerge, WordKind::Property, 1},
    {"clmrg", &Reader::cellMerge, WordKind::Property, 2},
    {"clvmgf", &Reader::cellMerge, WordKind::Property, 4},
    {"clvmrg", &Reader::cellMerge, WordKind::Property, 8},
    {"cellx", &Reader::cellEdge, WordKind::Property, 0},
    {"clbrdrt", &Reader::borderFor, WordKind::Property, 1},
    {"clbrdrb", &Reader::borderFor, WordKind::Property, 1},
    {"clbrdrl", &Reader::borderFor, WordKind::Property, 1},
    {"clbrdrr", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrt", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrb", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrl", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrr", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrh", &Reader::borderFor, WordKind::Property, 1},
    {"trbrdrv", &Reader::borderFor, WordKind::Property, 1},
    {"brdrt", &Reader::borderFor, WordKind::Property, 0},
    {"brdrb", &Reader::borderFor, WordKind::Property, 0},
    {"brdrl", &Reader::borderFor, WordKind::Property, 0},
    {"brdrr", &Reader::borderFor, WordKind::Property, 0},
    {"box", &Reader::borderFor, WordKind::Property, 0},
    {"brdrs", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrth", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrdb", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrdot", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrdash", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrsh", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrhair", &Reader::borderStyle, WordKind::Property, 0},
    {"brdrtriple", &Reader::borderStyle, WordKind::Property, 0},
    {"cell", &Reader::cellEnd, WordKind::Property, 0},
    {"row", &Reader::rowEnd, WordKind::Property, 0},
    // Notes
    {"chftn", &Reader::noteNumberWord, WordKind::Property, 0},
    {"ftnalt", &Reader::endnote, WordKind::Property, 0},
    {"ftnstart", &Reader::noteStart, WordKind::Property, 0},
    {"aftnstart", &Reader::noteStart, WordKind::Property, 1},
    {"ftnnar", &Reader::noteNumbering, WordKind::Property, 0},
    {"ftnnalc", &Reader::noteNumbering, WordKind::Property, 4},
    {"ftnnauc", &Reader::noteNumbering, WordKind::Property, 3},
    {"ftnnrlc", &Reader::noteNumbering, WordKind::Property, 2},
    {"ftnnruc", &Reader::noteNumbering, WordKind::Property, 1},
    {"ftnnchi", &Reader::noteNumbering, WordKind::Property, 9},
    {"aftnnar", &Reader::noteNumbering, WordKind::Property, 0x100 | 0},
    {"aftnnalc", &Reader::noteNumbering, WordKind::Property, 0x100 | 4},
    {"aftnnauc", &Reader::noteNumbering, WordKind::Property, 0x100 | 3},
    {"aftnnrlc", &Reader::noteNumbering, WordKind::Property, 0x100 | 2},
    {"aftnnruc", &Reader::noteNumbering, WordKind::Property, 0x100 | 1},
    {"aftnnchi", &Reader::noteNumbering, WordKind::Property, 0x100 | 9},
    // Characters, which also count as a \uN's fallback
    {"emdash", &Reader::characterWord, WordKind::Character, 0x2014},
    {"endash", &Reader::characterWord, WordKind::Character, 0x2013},
    {"emspace", &Reader::characterWord, WordKind::Character, 0x2003},
    {"enspace", &Reader::characterWord, WordKind::Character, 0x2002},
    {"qmspace", &Reader::characterWord, WordKind::Character, 0x2005},
    {"bullet", &Reader::characterWord, WordKind::Character, 0x2022},
    {"lquote", &Reader::characterWord, WordKind::Character, 0x2018},
    {"rquote", &Reader::characterWord, WordKind::Character, 0x2019},
    {"ldblquote", &Reader::characterWord, WordKind::Character, 0x201C},
    {"rdblquote", &Reader::characterWord, WordKind::Character, 0x201D},
    {"zwj", &Reader::characterWord, WordKind::Character, 0x200D},
    {"zwnj", &Reader::characterWord, WordKind::Character, 0x200C},
    {"zwbo", &Reader::characterWord, WordKind::Character, 0x200B},
    {"zwnbo", &Reader::characterWord, WordKind::Character, 0xFEFF},
    {"ltrmark", &Reader::characterWord, WordKind::Character, 0x200E},
    {"rtlmark", &Reader::characterWord, WordKind::Character, 0x200F},
};

const Reader::ControlWord* Reader::controlWordFor(std::string_view name) {
    static const ControlWordIndex index = [] {
        std::vector<std::string_view> names;
        for (const ControlWord& w : kControlWords) names.push_back(w.name);
        return ControlWordIndex(names);
    }();
    const int i = index.find(name);
    return i < 0 ? nullptr : &kControlWords[i];
}

void Reader::text(const char* s, const char* e) {
    groupStart_ = false;
    // Fast path: printable ASCII straight into the paragraph.
    while (s < e) {
        if (skip_ > 0) {
            --skip_;
            ++s;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*s);
        if (g_.dest == Dest::Body && leadByte_ < 0 && c >= 0x20 && c < 0x7F && !g_.chr.hidden &&
            !(g_.inUpr && !g_.inUd) && !(highSurrogate_)) {
            const char* t = s;
            while (t < e && static_cast<unsigned char>(*t) >= 0x20 &&
                   static_cast<unsigned char>(*t) < 0x7F)
                ++t;
            // Every code page read here keeps ASCII as it is.
            appendLatin1(s, t - s);
            s = t;
            continue;
        }
        byte(c);
        ++s;
    }
}

int Reader::codePage() {
    const int font = g_.dest == Dest::FontTable
                         ? defFont_
                         : (g_.chr.font >= 0 ? g_.chr.font : std::max(deff_, 0));
    if (g_.dest == Dest::FontTable) {
        const int cp = pendingFont_.codePage ? pendingFont_.codePage
                                             : codePageForCharset(pendingFont_.charset);
        return cp ? cp : docCodePage_;
    }
    if (font != cacheFont_) {
        cacheFont_ = font;
        const auto it = fonts_.constFind(font);
        cacheCp_ = it != fonts_.constEnd() && it->codePage ? it->codePage : docCodePage_;
    }
    return cacheCp_;
}

void Reader::byte(unsigned char b) {
    if (skip_ > 0) {
        --skip_;
        return;
    }
    if (g_.dest == Dest::LevelText && b < 9) {
        character(b);  // level placeholders are bytes, not characters
        return;
    }
    if (g_.dest == Dest::LevelText && !pendingList_.levels.empty() &&
        pendingList_.levels.back().text.isEmpty()) {
        character(b);  // the length comes first
        return;
    }
    if (g_.dest == Dest::Picture || g_.dest == Dest::Ignore || g_.dest == Dest::ShapeInst ||
        g_.dest == Dest::ShapeValue)
        return;
    const int cp = codePage();
    if (isDoubleByte(cp)) {
        if (leadByte_ >= 0) {
            const char pair[2] = {static_cast<char>(leadByte_), static_cast<char>(b)};
            leadByte_ = -1;
            character(decodeDoubleByte(cp, pair, 2));
            return;
        }
        if (isLeadByte(cp, b)) {
            leadByte_ = b;
            return;
        }
        if (b < 0x80) {
            character(b);
        } else {
            const char single = static_cast<char>(b);
            character(decodeDoubleByte(cp, &single, 1));
        }
        return;
    }
    if (leadByte_ >= 0) leadByte_ = -1;
    if (b < 0x80) {
        character(b);
        return;
    }
    const char16_t* table = singleByteTable(cp);
    if (!table) table = singleByteTable(1252);
    character(table[b - 0x80]);
}

void Reader::unicode(int n) {
    leadByte_ = -1;
    char32_t c = static_cast<char32_t>(n < 0 ? n + 65536 : n);
    if (n < -32768 || c > 0x10FFFF) c = 0xFFFD;
    skip_ = 0;
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (highSurrogate_) character(0xFFFD);
        highSurrogate_ = static_cast<char16_t>(c);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
        if (highSurrogate_) {
            const char32_t full = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
            highSurrogate_ = 0;
            character(full);
        } else {
            character(0xFFFD);
        }
    } else {
        character(c);
    }
    skip_ = g_.uc;
}

void Reader::character(char32_t c) {
    if (highSurrogate_ && !(c >= 0xDC00 && c <= 0xDFFF)) {
        highSurrogate_ = 0;
        character(0xFFFD);
    }
    switch (g_.dest) {
        case Dest::Body:
            bodyChar(c);
            return;
        case Dest::FontTable:
            if (c == ';') {
                commitFont();
            } else if (defFont_ >= 0 || g_.owns == Owns::FontEntry) {
                collected(pendingFont_.name, c);
            }
            return;
        case Dest::ColorTable:
            if (c == ';') commitColor();
            return;
        case Dest::FieldInst:
            if (g_.field >= 0) collected(fields_[g_.field].inst, c);
            return;
        case Dest::LevelText:
            if (!pendingList_.levels.empty()) collected(pendingList_.levels.back().text, c);
            return;
        case Dest::PnTextBefore:
        case Dest::PnTextAfter:
            if (g_.para.pn > 0) {
                PnDef& d = pns_[g_.para.pn - 1];
                collected(g_.dest == Dest::PnTextBefore ? d.before : d.after, c);
            }
            return;
        case Dest::ShapeName:
            if (g_.shape >= 0) collected(shapes_[g_.shape].sn, c);
            return;
        default:
            return;
    }
}

void Reader::collected(QString& into, char32_t c) {
    if (into.size() >= kMaxCollected) return;
    if (c > 0xFFFF) {
        into.append(QChar::highSurrogate(c));
        into.append(QChar::lowSurrogate(c));
    } else {
        into.append(QChar(static_cast<char16_t>(c)));
    }
}

void Reader::bodyChar(char32_t c) {
    if (g_.chr.hidden || (g_.inUpr && !g_.inUd)) return;
    if (c < 0x20 && c != '\t') return;
    // Characters that would change the document's structure, or that are no characters.
    if (c == 0x2029) c = 0x2028;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || c == 0xFFFC || c == 0x7F) return;
    if (c > 0xFFFF) {
        const QChar pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        appendText(pair, 2);
    } else {
        const QChar one(static_cast<char16_t>(c));
        appendText(&one, 1);
    }
}

int Reader::formatFor(const CharProps& c) {
    if (lastFormat_ >= 0 && c == lastProps_) return lastFormat_;
    int index;
    const auto it = formatCache_.find(c);
    if (it != formatCache_.end()) {
        index = it->second;
    } else {
        FormatTables tables;
        // Without \deff the first font is the default one.
        const int fontNumber = c.font >= 0 ? c.font : std::max(deff_, 0);
        const auto font = fonts_.constFind(fontNumber);
        if (font != fonts_.constEnd() && !font->name.isEmpty()) tables.fontName = font->name;
        if (c.font >= 0 && font == fonts_.constEnd() && !fonts_.isEmpty())
            warn(QStringLiteral("Fuente %1 no definida.").arg(c.font));
        if (c.fg > 0) {
            if (c.fg < static_cast<int>(colors_.size()))
                tables.foreground = colors_[c.fg];
            else
                warn(QStringLiteral("Color %1 no definido.").arg(c.fg));
        }
        if (c.bg > 0) {
            if (c.bg < static_cast<int>(colors_.size()))
                tables.background = colors_[c.bg];
            else
                warn(QStringLiteral("Color %1 no definido.").arg(c.bg));
        }
        if (c.link > 0 && c.link <= static_cast<int>(links_.size()))
            tables.link = links_[c.link - 1];
        index = static_cast<int>(formats_.size());
        formats_.push_back(charFormatFor(c, tables));
        if (formatCache_.size() < 100000) formatCache_.emplace(c, index);
    }
    lastProps_ = c;
    lastFormat_ = index;
    return index;
}

void Reader::appendLatin1(const char* s, qsizetype n) {
    const int f = formatFor(g_.chr);
    if (!para_.segs.empty() && para_.segs.back().format == f) {
        para_.segs.back().length += static_cast<int>(n);
    } else {
        para_.segs.push_back({static_cast<int>(n), f});
    }
    para_.text.append(QLatin1StringView(s, n));
}

void Reader::appendText(const QChar* s, qsizetype n) {
    const int f = formatFor(g_.chr);
    if (!para_.segs.empty() && para_.segs.back().format == f) {
        para_.segs.back().length += static_cast<int>(n);
    } else {
        para_.segs.push_back({static_cast<int>(n), f});
    }
    para_.text.append(s, n);
}

void Reader::commitFont() {
    if (defFont_ < 0 && pendingFont_.name.isEmpty()) return;
    if (defFont_ >= 0 && fonts_.size() < 100000) {
        FontDef font = pendingFont_;
        font.name = font.name.trimmed();
        if (!font.codePage) font.codePage = codePageForCharset(font.charset);
        if (!fonts_.contains(defFont_) || !font.name.isEmpty()) fonts_.insert(defFont_, font);
    }
    pendingFont_ = {};
    defFont_ = -1;
}

void Reader::commitColor() {
    if (colors_.size() < 100000) {
        if (red_ < 0 && green_ < 0 && blue_ < 0)
            colors_.emplace_back();  // automatic
        else
            colors_.emplace_back(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0));
    }
    red_ = green_ = blue_ = -1;
}

// Reads a field instruction: HYPERLINK "url" [\l "bookmark"] gives a link.
void Reader::fieldResultStarts() {
    if (g_.field < 0 || g_.field >= static_cast<int>(fields_.size())) return;
    FieldDef& field = fields_[g_.field];
    field.hasResult = true;
    const QString inst = field.inst.trimmed();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return;
    QStringList args;
    QList<bool> switches;
    for (qsizetype i = 9; i < inst.size();) {
        const QChar ch = inst[i];
        if (ch.isSpace()) {
            ++i;
        } else if (ch == u'"') {
            QString arg;
            ++i;
            while (i < inst.size() && inst[i] != u'"') {
                if (inst[i] == u'\\' && i + 1 < inst.size()) ++i;
                arg += inst[i++];
            }
            ++i;
            args.append(arg);
            switches.append(false);
        } else {
            QString arg;
            while (i < inst.size() && !inst[i].isSpace()) arg += inst[i++];
            args.append(arg);
            switches.append(arg.startsWith(u'\\'));
        }
    }
    QString url, bookmark;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (switches[i]) {
            const QString s = args[i].toLower();
            if (s == QLatin1String("\\l") && i + 1 < args.size())
                bookmark = args[++i];
            else if ((s == QLatin1String("\\o") || s == QLatin1String("\\t")) &&
                     i + 1 < args.size())
                ++i;
        } else if (url.isEmpty()) {
            url = args[i];
        }
    }
    if (!bookmark.isEmpty()) url += u'#' + bookmark;
    // No control characters or non-characters in an address.
    url.removeIf([](QChar ch) {
        const char16_t u = ch.unicode();
        return (u < 0x20 && u != '\t') || u == 0x7F || u == 0xFFFC || u == 0xFFFE || u == 0xFFFF ||
               (u >= 0xFDD0 && u <= 0xFDEF);
    });
    if (url.isEmpty()) return;
    if (links_.size() < 100000) {
        links_.push_back(url);
        field.link = static_cast<int>(links_.size());
    }
    g_.chr.link = field.link;
}

void Reader::finishField(const FieldDef& field) {
    if (field.hasResult) return;
    // SYMBOL 183 \f "Symbol" without a shown result: the character itself.
    const QString inst = field.inst.trimmed();
    if (inst.startsWith(QLatin1String("SYMBOL"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QString number = inst.mid(6).trimmed().section(u' ', 0, 0);
        const int code = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? number.mid(2).toInt(&ok, 16)
                             : number.toInt(&ok);
        if (ok && code > 0 && code < 0x110000) {
            if (code < 256)
                byte(static_cast<unsigned char>(code));
            else
                character(static_cast<char32_t>(code));
        }
    }
}

void Reader::finishPicture() {
    PictState pict = std::move(pict_);
    pict_ = {};
    if (pict.data.isEmpty()) {
        warn(QStringLiteral("Imagen sin datos: se omite."));
        return;
    }
    if (g_.dest != Dest::Body && g_.dest != Dest::ShapeValue) return;
    if (g_.chr.hidden || (g_.inUpr && !g_.inUd)) return;
    const ShapeDef* shape = pict.shape >= 0 ? &shapes_[pict.shape] : nullptr;
    if (!options_.pictures) {
        // The text alone: the picture's character in the run's format, with nothing to show.
        lastFormat_ = -1;
        para_.segs.push_back({1, formatFor(g_.chr)});
        para_.text.append(QChar::ObjectReplacementCharacter);
        if (shape) shapes_[pict.shape].gotPicture = true;
        return;
    }
    const qint64 budget = std::min<qint64>(kMaxDocumentPixels - pixelsUsed_,
                                           std::max<qint64>(4'000'000, 64 * pict.data.size()));
    // A metafile that draws is drawn once the whole document is read (all its pictures in one
    // go, by the helper); until then it shows the grey box.
    const bool toDraw = (pict.info.kind == BlipKind::Wmf || pict.info.kind == BlipKind::Emf) &&
                        metafileHasDrawing(pict.info.kind, pict.data);
    DecodedBlip decoded;
    if (!toDraw) decoded = decodeBlip(pict.info, pict.data, std::max<qint64>(budget, 0));
    Picture picture;
    bool placeholder = false;
    if (decoded.image.isNull()) {
        placeholder = true;
        picture.image = placeholderImage();
        picture.kind = kindName(pict.info.kind);
        if (!picture.kind.isEmpty()) picture.bytes = pict.data;
        if (!toDraw)
            warn(QStringLiteral("Imagen que no se puede mostrar: se conserva un marcador."));
    } else {
        pixelsUsed_ += static_cast<qint64>(decoded.image.width()) * decoded.image.height();
        picture.image = std::move(decoded.image);
        picture.bytes = std::move(decoded.fileBytes);
        picture.kind = decoded.fileKind;
    }
    // Shown size in twips: goal size, else the shape's box, else the bitmap's pixels (or the
    // metafile's size in hundredths of a millimetre); then the scale.
    const bool metafile = pict.info.kind == BlipKind::Wmf || pict.info.kind == BlipKind::Emf ||
                          pict.info.kind == BlipKind::MacPict ||
                          pict.info.kind == BlipKind::OS2Metafile;
    auto side = [&](int goal, int shapeSide, int pixels, int picSize) -> double {
        if (goal > 0) return goal;
        if (shapeSide > 0) return shapeSide;
        if (!placeholder && !metafile) return pixels * 15.0;
        if (picSize > 0) return metafile ? picSize * 1440.0 / 2540.0 : picSize * 15.0;
        return placeholder ? 32 * 15.0 : pixels * 15.0;
    };
    double w = side(pict.goalW, shape ? shape->right - shape->left : 0, picture.image.width(),
                    pict.info.width);
    double h = side(pict.goalH, shape ? shape->bottom - shape->top : 0, picture.image.height(),
                    pict.info.height);
    // Whole twips, so that writing the size and reading it again gives the same size.
    w = std::round(w * (pict.scaleX > 0 ? std::min(pict.scaleX, 10000) : 100) / 100.0) / 15.0;
    h = std::round(h * (pict.scaleY > 0 ? std::min(pict.scaleY, 10000) : 100) / 100.0) / 15.0;
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        warn(QStringLiteral("Imagen demasiado grande: se reduce."));
    w = std::clamp(w, 1.0, kMaxPictureSide);
    h = std::clamp(h, 1.0, kMaxPictureSide);
    QTextImageFormat image = addPicture(doc_, picture, QSizeF(w, h));
    if (toDraw && metafiles_.size() < 10000)
        metafiles_.push_back(
            {image.name(), pict.info, std::move(pict.data),
             QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)))});
    QTextCharFormat format = formats_[formatFor(g_.chr)];
    QTextImageFormat combined;
    combined.merge(format);
    combined.setName(image.name());
    combined.setWidth(image.width());
    combined.setHeight(image.height());
    formats_.push_back(combined);
    lastFormat_ = -1;
    para_.segs.push_back({1, static_cast<int>(formats_.size()) - 1});
    para_.text.append(QChar::ObjectReplacementCharacter);
    if (shape) shapes_[pict.shape].gotPicture = true;
}

// ----- Paragraphs, tables and lists -----

void Reader::endParagraph(bool cellEnd) {
    Para para = std::move(para_);
    para_ = Para{};
    para.props = g_.para;
    if (para.props.tabs < 0) para.props.tabs = internTabs();
    para.markFormat = formatFor(g_.chr);
    // A note holds paragraphs only: a table in a note becomes its cells' paragraphs, as the
    // writer writes it.
    if (inNotes()) para.props.intbl = false;
    const bool inTable = !inNotes() && (cellEnd || para.props.intbl);
    if (inTable) {
        cell_.paras.push_back(std::move(para));
        tableOpen_ = true;
        return;
    }
    if (tableOpen_) flushTable();
    emitParagraph(cursor_, blockFree_, para);
}

int Reader::internTabs() {
    QByteArray key;
    for (const QTextOption::Tab& t : pendingTabs_)
        key += QByteArray::number(t.position) + ':' + QByteArray::number(t.type) + ';';
    int index = tabListIndex_.value(key, 0);
    if (!index && tabLists_.size() < 10000) {
        tabLists_.push_back(pendingTabs_);
        index = static_cast<int>(tabLists_.size());
        tabListIndex_.insert(key, index);
    }
    return index;
}

void Reader::endCell() {
    endParagraph(true);
    if (row_.cells.size() < static_cast<std::size_t>(kMaxColumns)) {
        row_.cells.push_back(std::move(cell_));
    } else {
        // More cells than a table may have: their paragraphs join the last cell.
        warn(QStringLiteral("Tabla con demasiadas columnas: las sobrantes se unen a la última."));
        auto& last = row_.cells.back().paras;
        for (Para& p : cell_.paras) last.push_back(std::move(p));
    }
    cell_ = CellBuf{};
}

void Reader::endRow() {
    if (!cell_.paras.empty() || !para_.empty()) endCell();
    if (row_.cells.empty()) return;
    row_.def = rowDef_;
    rows_.push_back(std::move(row_));
    row_ = RowBuf{};
    tableOpen_ = true;
}

void Reader::flushTable() {
    if (!cell_.paras.empty()) endCell();
    if (!row_.cells.empty()) endRow();
    tableOpen_ = false;
    if (rows_.empty()) return;
    std::vector<RowBuf> rows = std::move(rows_);
    rows_.clear();
    int columns = 1;
    for (const RowBuf& r : rows) columns = std::max(columns, static_cast<int>(r.cells.size()));
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    const RowDef& def0 = rows.front().def;
    tf.setCellPadding(def0.gap / 15.0);
    tf.setBorder(def0.bordered ? 1 : 0);
    if (def0.bordered) tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Column widths from the first row that defines every column.
    for (const RowBuf& r : rows) {
        if (static_cast<int>(r.def.cells.size()) != columns) continue;
        QList<QTextLength> widths;
        int left = r.def.left;
        bool ok = true;
        for (const CellDef& c : r.def.cells) {
            if (c.right <= left) ok = false;
            widths.append(QTextLength(QTextLength::FixedLength, (c.right - left) / 15.0));
            left = c.right;
        }
        if (ok) tf.setColumnWidthConstraints(widths);
        break;
    }
    QTextTable* table = cursor_.insertTable(static_cast<int>(rows.size()), columns, tf);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].cells.size()); ++c) {
            QTextCursor cc = table->cellAt(r, c).firstCursorPosition();
            bool free = true;
            for (Para& p : rows[r].cells[c].paras) {
                // A cell's last paragraph ends with \cell, not \par.
                emitParagraph(cc, free, p);
            }
        }
    }
    // Merged cells: horizontal first, then vertical.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& cells = rows[r].def.cells;
        for (int c = 0; c < static_cast<int>(cells.size()) && c < columns; ++c) {
            if (cells[c].merge & 1) {
                int span = 1;
                while (c + span < static_cast<int>(cells.size()) && c + span < columns &&
                       (cells[c + span].merge & 2))
                    ++span;
                if (span > 1) table->mergeCells(r, c, 1, span);
                c += span - 1;
            }
        }
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const auto& cells = rows[r].def.cells;
            if (c >= static_cast<int>(cells.size()) || !(cells[c].merge & 4)) continue;
            int span = 1;
            while (r + span < static_cast<int>(rows.size()) &&
                   c < static_cast<int>(rows[r + span].def.cells.size()) &&
                   (rows[r + span].def.cells[c].merge & 8))
                ++span;
            const QTextTableCell cell = table->cellAt(r, c);
            if (span > 1 && cell.row() == r && cell.column() == c && cell.rowSpan() == 1)
                table->mergeCells(r, c, span, cell.columnSpan());
            r += span - 1;
        }
    }
    cursor_.movePosition(QTextCursor::End);
    blockFree_ = true;
}

QTextBlockFormat Reader::blockFormat(const ParaProps& p, int listLevel) const {
    QTextBlockFormat f;
    switch (p.align) {
        case 1:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case 2:
            f.setAlignment(Qt::AlignRight);
            break;
        case 3:
            f.setAlignment(Qt::AlignJustify);
            break;
        default:
            break;
    }
    double left = p.li / 15.0;
    double indent = p.fi / 15.0;
    if (listLevel > 0) {
        // The list's own indent holds the marker; the rest of the RTF indent stays a margin, and
        // the hanging first line is where the marker goes.
        left = std::max(0.0, left - listLevel * doc_->indentWidth());
        indent = std::max(0.0, indent);
    }
    if (left != 0) f.setLeftMargin(left);
    if (indent != 0) f.setTextIndent(indent);
    if (p.ri != 0) f.setRightMargin(p.ri / 15.0);
    if (p.sb != 0) f.setTopMargin(p.sb / 15.0);
    if (p.sa != 0) f.setBottomMargin(p.sa / 15.0);
    if (p.sl != 0) {
        if (p.slmult && p.sl > 0) {
            // Single spacing (\sl240\slmult1) is what a paragraph has anyway.
            if (std::lround(p.sl * 100.0 / 240.0) != 100)
                f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        } else if (p.sl > 0)
            f.setLineHeight(p.sl / 15.0, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / 15.0, QTextBlockFormat::FixedHeight);
    }
    if (p.pagebb) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.outline >= 0 && listLevel == 0) f.setHeadingLevel(p.outline + 1);
    if (p.rtl) f.setLayoutDirection(Qt::RightToLeft);
    if (p.tabs > 0 && p.tabs <= static_cast<int>(tabLists_.size()))
        f.setTabPositions(
            QList<QTextOption::Tab>(tabLists_[p.tabs - 1].begin(), tabLists_[p.tabs - 1].end()));
    return f;
}

// The list a paragraph belongs to, if any, and its level (1-based).
bool Reader::listShapeOf(const ParaProps& p, ListShape* shape, int* level) const {
    *level = 0;
    if (p.ls > 0) {
        const auto def = lists_.constFind(overrides_.value(p.ls - 1, 0));
        if (def != lists_.constEnd() && !def->levels.empty()) {
            const LevelDef& ld = def->levels[std::min<std::size_t>(p.ilvl, def->levels.size() - 1)];
            *shape = listShapeFor(ld.nfc, ld.text, p.ilvl, ld.start);
            if (shape->isList && !isBulletStyle(shape->style)) {
                // Word's numbering text, with the numbers of the levels above ("1.2.").
                shape->levelText = levelTextBody(ld.text);
                for (const LevelDef& each : def->levels) {
                    shape->levelStyles +=
                        QChar(static_cast<char16_t>(std::clamp(each.nfc, 0, 255)));
                    shape->levelStarts +=
                        QChar(static_cast<char16_t>(std::clamp(each.start, 0, 0xD7FF)));
                }
                shape->listId = def.key();
            }
        } else {
            *shape = listShapeFor(23, QString(), p.ilvl, 1);
        }
        if (!shape->isList) return false;
        *level = p.ilvl + 1;
        return true;
    }
    if (p.pn > 0 && p.pn <= static_cast<int>(pns_.size())) {
        const PnDef& d = pns_[p.pn - 1];
        if (d.kind == 0 || d.kind == 3) return false;
        const int lvl = d.kind >= 10 ? d.kind - 11 : 0;
        *shape = listShapeFor(d.kind == 1 ? 23 : d.style, QString(), lvl, d.start);
        if (d.kind != 1) {
            shape->prefix = labelText(d.before);
            shape->suffix = labelText(d.after);
        }
        *level = lvl + 1;
        return true;
    }
    return false;
}

// Puts the cursor's block into its list: the same list as the items before it, or a new one.
void Reader::addToList(QTextCursor& cursor, const ParaProps& p, const ListShape& shape, int level) {
    const int lvl = level - 1;
    if (p.ls > 0) {
        const qint64 base = static_cast<qint64>(p.ls) << 8;
        // A deeper level numbers afresh after each item of a shallower one.
        for (int deeper = lvl + 1; deeper < 9; ++deeper) lsLists_.remove(base | deeper);
        QTextList* list = lsLists_.value(base | lvl);
        if (list)
            list->add(cursor.block());
        else
            lsLists_.insert(base | lvl, cursor.createList(listFormatFor(shape, level)));
        return;
    }
    const PnDef& d = pns_[p.pn - 1];
    const int key = (d.kind == 1 ? 100 : d.style) * 16 + lvl;
    for (int deeper = lvl + 1; deeper < 9; ++deeper) pnLists_[deeper] = {};
    PnList& current = pnLists_[lvl];
    if (current.list && current.key == key) {
        current.list->add(cursor.block());
    } else {
        current.list = cursor.createList(listFormatFor(shape, level));
        current.key = key;
    }
}

void Reader::emitParagraph(QTextCursor& cursor, bool& blockFree, Para& para) {
    const QTextCharFormat& mark = formats_[para.markFormat];
    int level = 0;
    const ListShape* shape = nullptr;
    ListShape listShape;
    if (listShapeOf(para.props, &listShape, &level))
        shape = &listShape;
    else if (para.props.pn == 0) {
        for (PnList& l : pnLists_) l = {};
    }
    QTextBlockFormat bf = blockFormat(para.props, level);
    if (part_ == Part::Footnotes || part_ == Part::Endnotes) {
        bf.setProperty(kNotePartProperty, part_ == Part::Footnotes ? FootnotePart : EndnotePart);
        bf.setProperty(kNoteIdProperty, note_.id);
        ++note_.paragraphs;
    }
    if (blockFree) {
        blockFree = false;
        cursor.setBlockFormat(bf);
        cursor.setBlockCharFormat(mark);
    } else {
        cursor.insertBlock(bf, mark);
    }
    if (shape) addToList(cursor, para.props, *shape, level);
    if (para.segs.size() == 1) {
        cursor.insertText(para.text, formats_[para.segs.front().format]);
        return;
    }
    qsizetype pos = 0;
    for (const Seg& s : para.segs) {
        cursor.insertText(para.text.mid(pos, s.length), formats_[s.format]);
        pos += s.length;
    }
}

void Reader::finish() {
    // Groups left open at the end: close them so that pictures and fields finish.
    if (!done_) warn(QStringLiteral("Faltan llaves de cierre al final del documento."));
    overflow_ = 0;
    while (!stack_.empty()) closeGroup();
    if (!para_.empty()) endParagraph(false);
    if (tableOpen_ || !rows_.empty()) flushTable();
    placeParts();
}

// ----- Metafiles -----

void Reader::drawMetafiles() {
    if (metafiles_.empty()) return;
    // One drawing per picture address, at the largest size it is shown at.
    std::vector<MetafileJob> jobs;
    std::vector<const PendingMetafile*> sources;
    QHash<QString, std::size_t> byName;
    for (const PendingMetafile& m : metafiles_) {
        const auto it = byName.constFind(m.name);
        if (it != byName.constEnd()) {
            jobs[*it].size = jobs[*it].size.expandedTo(m.size);
            continue;
        }
        byName.insert(m.name, jobs.size());
        jobs.push_back(
            {m.info.kind == BlipKind::Wmf ? MetafileKind::Wmf : MetafileKind::Emf, m.data, m.size});
        sources.push_back(&m);
    }
    for (MetafileJob& job : jobs) {
        QSizeF size = job.size;
        const double area = size.width() * size.height();
        if (area > kMaxMetafilePixels) size *= std::sqrt(kMaxMetafilePixels / area);
        size = size.boundedTo(QSizeF(kMaxMetafileSide, kMaxMetafileSide));
        job.size = QSize(std::max(1, static_cast<int>(size.width())),
                         std::max(1, static_cast<int>(size.height())));
        const qint64 pixels = static_cast<qint64>(job.size.width()) * job.size.height();
        if (pixelsUsed_ + pixels > kMaxDocumentPixels)
            job.size = QSize();  // no room left: not drawn
        else
            pixelsUsed_ += pixels;
    }
    QStringList errors;
    const std::vector<QImage> images = MetafileRenderer().render(jobs, &errors);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        QImage image = images[i];
        if (image.isNull()) {
            // The bitmap inside the metafile is better than nothing.
            const qint64 budget = std::max<qint64>(0, kMaxDocumentPixels - pixelsUsed_);
            image = decodeBlip(sources[i]->info, sources[i]->data, budget).image;
            if (image.isNull()) {
                warn(QStringLiteral("Imagen que no se puede mostrar: se conserva un marcador."));
                continue;
            }
            pixelsUsed_ += static_cast<qint64>(image.width()) * image.height();
        }
        doc_->addResource(QTextDocument::ImageResource, QUrl(sources[i]->name), image);
    }
    metafiles_.clear();
}

// ----- Notes, page headers and footers -----

void Reader::swapFlow(Flow& other) {
    cursor_.swap(other.cursor);
    std::swap(blockFree_, other.blockFree);
    std::swap(para_, other.para);
    std::swap(cell_, other.cell);
    std::swap(row_, other.row);
    std::swap(rows_, other.rows);
    std::swap(tableOpen_, other.tableOpen);
    std::swap(rowDef_, other.rowDef);
    std::swap(pendingCell_, other.pendingCell);
    std::swap(borderForTable_, other.borderForTable);
    std::swap(lsLists_, other.lsLists);
    std::swap(pnLists_, other.pnLists);
}

// The part's document and flow, made when first needed.
PartFlow& Reader::partFlow(Part part) {
    PartFlow& p = parts_[static_cast<int>(part)];
    if (!p.doc) {
        p.doc = std::make_unique<QTextDocument>();
        p.doc->setUndoRedoEnabled(false);
        p.flow.cursor = QTextCursor(p.doc.get());
    }
    return p;
}

// A note, header or footer group starts: what it holds goes to its part until the group closes.
void Reader::enterPart(Part part) {
    // The document's own group is no part: the word is ignored there.
    if (stack_.empty()) return;
    // Parts do not nest (a note in a header is dropped).
    if (part_ != Part::Body || g_.dest != Dest::Body ||
        (part == Part::Footnotes && noteCount_ >= kMaxNotes)) {
        skipGroup();
        return;
    }
    if (part == Part::Footnotes) noteStarts(false);
    swapFlow(bodyFlow_);
    swapFlow(partFlow(part).flow);
    part_ = part;
    g_.owns = Owns::Part;
}

void Reader::leavePart(Group& closing) {
    if (part_ == Part::Body) return;
    // The part's last paragraph, ended by the group rather than by \par, has the group's
    // formatting.
    std::swap(g_, closing);
    // An empty note is still a note (it has its number): one empty paragraph holds its place.
    if (!para_.empty() || (inNotes() && note_.paragraphs == 0)) endParagraph(false);
    if (tableOpen_ || !rows_.empty()) flushTable();
    std::swap(g_, closing);
    if (part_ == Part::Footnotes || part_ == Part::Endnotes) noteNumber();
    swapFlow(parts_[static_cast<int>(part_)].flow);
    swapFlow(bodyFlow_);
    part_ = Part::Body;
    note_ = {};
}

QString Reader::nextNoteLabel(bool endnote) {
    return endnote ? formatNumber(endnoteStart_ + endnoteNumber_, endnoteStyle_)
                   : formatNumber(footnoteStart_ + footnoteNumber_, footnoteStyle_);
}

// \chftn in the body: the number of the note that follows, where it stands.
void Reader::noteReference() {
    const QString label = nextNoteLabel(false);
    if (++noteMarks_ > kMaxNoteMarks) {
        // Beyond any real document's notes: the number as plain text, no more formats.
        const QChar* text = label.constData();
        appendText(text, label.size());
        return;
    }
    QTextCharFormat format = formats_[formatFor(g_.chr)];
    // Every reference gets an identity of its own: one that no note follows (a damaged
    // document) must not take the next note's.
    const int id = ++noteIds_;
    format.setProperty(kNoteIdProperty, id);
    format.setProperty(kNoteMarkProperty, AutoReference);
    formats_.push_back(format);
    lastFormat_ = -1;
    pendingRef_ = {};
    pendingRef_.id = id;
    pendingRef_.refSeg = static_cast<int>(para_.segs.size());
    pendingRef_.refPos = para_.text.size();
    para_.segs.push_back({static_cast<int>(label.size()), static_cast<int>(formats_.size()) - 1});
    para_.text.append(label);
}

// A note starts (the body's flow is still the reader's own).
void Reader::noteStarts(bool endnote) {
    note_ = {};
    ++noteCount_;
    note_.endnote = endnote;
    // The automatic reference just made, if it is still in the paragraph being read.
    const bool referenced =
        pendingRef_.id != 0 && pendingRef_.refSeg < static_cast<int>(para_.segs.size()) &&
        formats_[para_.segs[pendingRef_.refSeg].format].intProperty(kNoteIdProperty) ==
            pendingRef_.id;
    note_.id = referenced ? pendingRef_.id : ++noteIds_;
    if (referenced) {
        note_.refSeg = pendingRef_.refSeg;
        note_.refPos = pendingRef_.refPos;
    } else if (!para_.segs.empty()) {
        // A mark of the writer's own choosing ({\super *}{\footnote ...}): the superscript
        // run just before the note is its reference.
        Seg& last = para_.segs.back();
        const QTextCharFormat& f = formats_[last.format];
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript &&
            !f.hasProperty(kNoteIdProperty)) {
            QTextCharFormat marked = f;
            marked.setProperty(kNoteIdProperty, note_.id);
            marked.setProperty(kNoteMarkProperty, TextReference);
            formats_.push_back(marked);
            last.format = static_cast<int>(formats_.size()) - 1;
            lastFormat_ = -1;
        }
    }
    pendingRef_ = {};
}

// The note's number, once it is known whether it is a footnote or an endnote; the automatic
// reference in the body gets the same number.
void Reader::noteNumber() {
    if (!note_.label.isEmpty()) return;
    note_.label = nextNoteLabel(note_.endnote);
    ++(note_.endnote ? endnoteNumber_ : footnoteNumber_);
    if (note_.refSeg < 0) return;
    Para& body = bodyFlow_.para;
    if (note_.refSeg >= static_cast<int>(body.segs.size())) return;
    Seg& seg = body.segs[note_.refSeg];
    body.text.replace(note_.refPos, seg.length, note_.label);
    seg.length = static_cast<int>(note_.label.size());
    QTextCharFormat format = formats_[seg.format];
    format.setProperty(kNoteIdProperty, note_.id);
    formats_.push_back(format);
    seg.format = static_cast<int>(formats_.size()) - 1;
    note_.refSeg = -1;
}

// \chftn inside a note: the note's own number at its start.
void Reader::noteLabel() {
    noteNumber();
    if (++noteMarks_ > kMaxNoteMarks) {
        appendText(note_.label.constData(), note_.label.size());
        return;
    }
    QTextCharFormat format = formats_[formatFor(g_.chr)];
    format.setProperty(kNoteIdProperty, note_.id);
    format.setProperty(kNoteMarkProperty, AutoLabel);
    formats_.push_back(format);
    lastFormat_ = -1;
    para_.segs.push_back(
        {static_cast<int>(note_.label.size()), static_cast<int>(formats_.size()) - 1});
    para_.text.append(note_.label);
}

// The notes go after the body, after a separator; headers and footers stay beside it.
void Reader::placeParts() {
    if (noteCount_ > 0) {
        // The numbering goes with the document, for the writer.
        QTextFrameFormat f = doc_->rootFrame()->frameFormat();
        f.setProperty(kFootnoteStyleProperty, footnoteStyle_);
        f.setProperty(kFootnoteStartProperty, footnoteStart_);
        f.setProperty(kEndnoteStyleProperty, endnoteStyle_);
        f.setProperty(kEndnoteStartProperty, endnoteStart_);
        doc_->rootFrame()->setFrameFormat(f);
    }
    bool separated = false;
    for (Part part : {Part::Footnotes, Part::Endnotes}) {
        PartFlow& notes = parts_[static_cast<int>(part)];
        if (!notes.doc || notes.doc->isEmpty()) continue;
        if (!separated) {
            QTextBlockFormat rule;
            rule.setProperty(kNotePartProperty, NoteSeparatorPart);
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                             QTextLength(QTextLength::PercentageLength, 30));
            if (blockFree_)
                cursor_.setBlockFormat(rule);
            else
                cursor_.insertBlock(rule, QTextCharFormat());
            blockFree_ = false;
            separated = true;
        }
        // A fragment's first block joins the block at the cursor, taking its format: an empty
        // block put first in the notes joins instead, and the notes keep theirs.
        QTextCursor(notes.doc.get()).insertBlock();
        cursor_.insertFragment(QTextDocumentFragment(notes.doc.get()));
    }
    for (int p = static_cast<int>(Part::Header); p < static_cast<int>(Part::Count); ++p) {
        PartFlow& page = parts_[p];
        if (!page.doc || page.doc->isEmpty()) continue;
        setPagePart(doc_, static_cast<PagePart>(p - static_cast<int>(Part::Header)),
                    page.doc.release());
    }
}

}  // namespace

ReadResult readRtf(const QByteArray& rtf, QTextDocument* doc, const ReadOptions& options) {
    if (!doc) return {};
    Reader reader(rtf, doc, options);
    return reader.run();
}

}  // namespace folia::rtf
