// RTF reader: the parser's events build the document through a QTextCursor.
//
// Text is gathered per paragraph (runs of equal formatting) and handed to the document when the
// paragraph ends, so that paragraph properties, which RTF gives at the paragraph's end, and
// tables, whose shape is known only at the end of each row, cost nothing extra.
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
#include <memory>
#include <unordered_map>
#include <vector>

#include "richtext/metafile_renderer.h"
#include "richtext/parts.h"
#include "richtext/picturedata.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "richtext/rtfformat.h"
#include "richtext/rtfparser.h"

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

constexpr double kMaxPictureSide = 8000.0;  // shown size in pixels
constexpr qint64 kMaxDocumentPixels = 200'000'000;
constexpr int kMaxCachedFormats = 100000;  // character states remembered with their format
constexpr int kMaxMetafiles = 10000;       // metafiles drawn after the reading
constexpr int kMaxPictureScale = 10000;    // per cent (\picscalex, \picscaley)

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

struct RowBuf {
    std::vector<CellBuf> cells;
    RowDef def;
};

// What the reader is building in one part of the document: the cursor in the part's document,
// the paragraph being gathered, the table being gathered and the lists being continued. The
// current part's is in the sink's own members; the others' are swapped in while a part is read.
struct Flow {
    QTextCursor cursor;
    bool blockFree = true;
    Para para;
    CellBuf cell;
    RowBuf row;
    std::vector<RowBuf> rows;
    bool tableOpen = false;
    ListContinuation<QTextList*> lists;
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

// Builds the QTextDocument.
class DocumentSink final : public RtfSink {
public:
    DocumentSink(QTextDocument* doc, const ReadOptions& options)
        : doc_(doc), cursor_(doc), options_(options) {}

    // After the parser: metafiles drawn, the default tab stops set.
    void complete();

    void start(RtfDefinitions& defs, ReadWarnings& warnings) override {
        defs_ = &defs;
        warnings_ = &warnings;
        cursor_.beginEditBlock();
    }
    void latin1(const char* s, qsizetype n, const CharProps& chr) override;
    void text(const QChar* s, qsizetype n, const CharProps& chr) override;
    void picture(PictState& pict, const ShapeDef* shape, const CharProps& chr) override;
    void paragraphEnd(const CharProps& chr, const ParaProps& para) override {
        endParagraph(false, chr, para);
    }
    void pageBreak(const CharProps& chr, const ParaProps& para) override {
        if (!para_.empty()) endParagraph(false, chr, para);
    }
    void cellEnd(const CharProps& chr, const ParaProps& para) override { endCell(chr, para); }
    void rowEnd(const CharProps& chr, const ParaProps& para) override { endRow(chr, para); }
    void partStarts(Part part) override;
    void partEnds(const CharProps& chr, const ParaProps& para) override;
    bool becomesEndnote() override;
    void noteReference(const CharProps& chr) override;
    void noteLabel(const CharProps& chr) override;
    void tablesChanged() override {
        formatCache_.clear();
        lastFormat_ = -1;
    }
    void finish(const CharProps& chr, const ParaProps& para) override;

private:
    int formatFor(const CharProps& c);
    void warn(const QString& message) { warnings_->add(message); }
    void endParagraph(bool cellEnd, const CharProps& chr, const ParaProps& props);
    void endCell(const CharProps& chr, const ParaProps& para);
    void endRow(const CharProps& chr, const ParaProps& para);
    void flushTable(const CharProps& chr, const ParaProps& para);
    void emitParagraph(QTextCursor& cursor, bool& blockFree, Para& para);
    QTextBlockFormat blockFormat(const ParaProps& p, int listLevel) const;
    void addToList(QTextCursor& cursor, const ParaProps& p, const ListShape& shape, int level);
    void swapFlow(Flow& other);
    PartFlow& partFlow(Part part);
    bool inNotes() const { return isNotes(part_); }
    void noteStarts(bool endnote);
    void noteNumber();
    void placeParts();
    void drawMetafiles();

    QTextDocument* doc_;
    QTextCursor cursor_;
    bool blockFree_ = true;  // the cursor's block is still empty and unused
    ReadOptions options_;
    RtfDefinitions* defs_ = nullptr;
    ReadWarnings* warnings_ = nullptr;
    qint64 pixelsUsed_ = 0;
    int defTab_ = 720;

    // Output
    Para para_;
    std::vector<QTextCharFormat> formats_;
    std::unordered_map<CharProps, int, CharPropsHash> formatCache_;
    CharProps lastProps_;
    int lastFormat_ = -1;

    // Tables
    std::vector<RowBuf> rows_;
    RowBuf row_;
    CellBuf cell_;
    bool tableOpen_ = false;

    // Lists
    ListContinuation<QTextList*> lists_;

    // Parts
    Part part_ = Part::Body;
    Flow bodyFlow_;  // the body's flow while a part is read
    std::array<PartFlow, kPartCount> parts_;
    NoteState note_;
    int noteCount_ = 0;
    int noteIds_ = 0;    // identities given to notes and references
    int noteMarks_ = 0;  // references and labels made
    int footnoteNumber_ = 0, endnoteNumber_ = 0;
    NoteState pendingRef_;  // an automatic reference waiting for its note

    std::vector<PendingMetafile> metafiles_;
};

int DocumentSink::formatFor(const CharProps& c) {
    if (lastFormat_ >= 0 && c == lastProps_) return lastFormat_;
    int index;
    const auto it = formatCache_.find(c);
    if (it != formatCache_.end()) {
        index = it->second;
    } else {
        FormatTables tables;
        // Without \deff the first font is the default one.
        const RtfDefinitions& defs = *defs_;
        const int fontNumber = c.font >= 0 ? c.font : std::max(defs.deff, 0);
        const auto font = defs.fonts.constFind(fontNumber);
        if (font != defs.fonts.constEnd() && !font->name.isEmpty()) tables.fontName = font->name;
        if (c.font >= 0 && font == defs.fonts.constEnd() && !defs.fonts.isEmpty())
            warn(QStringLiteral("Fuente %1 no definida.").arg(c.font));
        if (c.fg > 0) {
            if (c.fg < static_cast<int>(defs.colors.size()))
                tables.foreground = defs.colors[c.fg];
            else
                warn(QStringLiteral("Color %1 no definido.").arg(c.fg));
        }
        if (c.bg > 0) {
            if (c.bg < static_cast<int>(defs.colors.size()))
                tables.background = defs.colors[c.bg];
            else
                warn(QStringLiteral("Color %1 no definido.").arg(c.bg));
        }
        if (c.link > 0 && c.link <= static_cast<int>(defs.links.size()))
            tables.link = defs.links[c.link - 1];
        index = static_cast<int>(formats_.size());
        formats_.push_back(charFormatFor(c, tables));
        if (formatCache_.size() < static_cast<std::size_t>(kMaxCachedFormats))
            formatCache_.emplace(c, index);
    }
    lastProps_ = c;
    lastFormat_ = index;
    return index;
}

void DocumentSink::latin1(const char* s, qsizetype n, const CharProps& chr) {
    const int f = formatFor(chr);
    if (!para_.segs.empty() && para_.segs.back().format == f) {
        para_.segs.back().length += static_cast<int>(n);
    } else {
        para_.segs.push_back({static_cast<int>(n), f});
    }
    para_.text.append(QLatin1StringView(s, n));
}

void DocumentSink::text(const QChar* s, qsizetype n, const CharProps& chr) {
    const int f = formatFor(chr);
    if (!para_.segs.empty() && para_.segs.back().format == f) {
        para_.segs.back().length += static_cast<int>(n);
    } else {
        para_.segs.push_back({static_cast<int>(n), f});
    }
    para_.text.append(s, n);
}

void DocumentSink::picture(PictState& pict, const ShapeDef* shape, const CharProps& chr) {
    if (!options_.pictures) {
        // The text alone: the picture's character in the run's format, with nothing to show.
        lastFormat_ = -1;
        para_.segs.push_back({1, formatFor(chr)});
        para_.text.append(QChar::ObjectReplacementCharacter);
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
    w = std::round(w * (pict.scaleX > 0 ? std::min(pict.scaleX, kMaxPictureScale) : 100) / 100.0) /
        15.0;
    h = std::round(h * (pict.scaleY > 0 ? std::min(pict.scaleY, kMaxPictureScale) : 100) / 100.0) /
        15.0;
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        warn(QStringLiteral("Imagen demasiado grande: se reduce."));
    w = std::clamp(w, 1.0, kMaxPictureSide);
    h = std::clamp(h, 1.0, kMaxPictureSide);
    QTextImageFormat image = addPicture(doc_, picture, QSizeF(w, h));
    if (toDraw && metafiles_.size() < static_cast<std::size_t>(kMaxMetafiles))
        metafiles_.push_back(
            {image.name(), pict.info, std::move(pict.data),
             QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)))});
    QTextCharFormat format = formats_[formatFor(chr)];
    QTextImageFormat combined;
    combined.merge(format);
    combined.setName(image.name());
    combined.setWidth(image.width());
    combined.setHeight(image.height());
    formats_.push_back(combined);
    lastFormat_ = -1;
    para_.segs.push_back({1, static_cast<int>(formats_.size()) - 1});
    para_.text.append(QChar::ObjectReplacementCharacter);
}

void DocumentSink::endParagraph(bool cellEnd, const CharProps& chr, const ParaProps& props) {
    Para para = std::move(para_);
    para_ = Para{};
    para.props = props;
    if (para.props.tabs < 0) para.props.tabs = defs_->internTabs();
    para.markFormat = formatFor(chr);
    // A note holds paragraphs only: a table in a note becomes its cells' paragraphs, as the
    // writer writes it.
    if (inNotes()) para.props.intbl = false;
    const bool inTable = !inNotes() && (cellEnd || para.props.intbl);
    if (inTable) {
        cell_.paras.push_back(std::move(para));
        tableOpen_ = true;
        return;
    }
    if (tableOpen_) flushTable(chr, props);
    emitParagraph(cursor_, blockFree_, para);
}

void DocumentSink::endCell(const CharProps& chr, const ParaProps& para) {
    endParagraph(true, chr, para);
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

void DocumentSink::endRow(const CharProps& chr, const ParaProps& para) {
    if (!cell_.paras.empty() || !para_.empty()) endCell(chr, para);
    if (row_.cells.empty()) return;
    row_.def = defs_->table().row;
    rows_.push_back(std::move(row_));
    row_ = RowBuf{};
    tableOpen_ = true;
}

void DocumentSink::flushTable(const CharProps& chr, const ParaProps& para) {
    if (!cell_.paras.empty()) endCell(chr, para);
    if (!row_.cells.empty()) endRow(chr, para);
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

QTextBlockFormat DocumentSink::blockFormat(const ParaProps& p, int listLevel) const {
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
    const auto& tabLists = defs_->tabLists;
    if (p.tabs > 0 && p.tabs <= static_cast<int>(tabLists.size()))
        f.setTabPositions(
            QList<QTextOption::Tab>(tabLists[p.tabs - 1].begin(), tabLists[p.tabs - 1].end()));
    return f;
}

// Puts the cursor's block into its list: the same list as the items before it, or a new one.
void DocumentSink::addToList(QTextCursor& cursor, const ParaProps& p, const ListShape& shape,
                             int level) {
    bool made = false;
    QTextList* list = lists_.listFor(*defs_, p, level, [&] {
        made = true;
        return cursor.createList(listFormatFor(shape, level));
    });
    if (!made) list->add(cursor.block());
}

void DocumentSink::emitParagraph(QTextCursor& cursor, bool& blockFree, Para& para) {
    const QTextCharFormat& mark = formats_[para.markFormat];
    int level = 0;
    const ListShape* shape = nullptr;
    ListShape listShape;
    if (defs_->listShapeOf(para.props, &listShape, &level))
        shape = &listShape;
    else
        lists_.paragraphOutsideLists(para.props);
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

void DocumentSink::finish(const CharProps& chr, const ParaProps& para) {
    if (!para_.empty()) endParagraph(false, chr, para);
    if (tableOpen_ || !rows_.empty()) flushTable(chr, para);
    placeParts();
    defTab_ = defs_->defTab;
    defs_ = nullptr;  // the parser's, gone after the reading
}

void DocumentSink::complete() {
    cursor_.endEditBlock();
    drawMetafiles();
    QTextOption option = doc_->defaultTextOption();
    option.setTabStopDistance(defTab_ / 15.0);
    doc_->setDefaultTextOption(option);
}

void DocumentSink::drawMetafiles() {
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

void DocumentSink::swapFlow(Flow& other) {
    cursor_.swap(other.cursor);
    std::swap(blockFree_, other.blockFree);
    std::swap(para_, other.para);
    std::swap(cell_, other.cell);
    std::swap(row_, other.row);
    std::swap(rows_, other.rows);
    std::swap(tableOpen_, other.tableOpen);
    std::swap(lists_, other.lists);
}

PartFlow& DocumentSink::partFlow(Part part) {
    PartFlow& p = parts_[static_cast<int>(part)];
    if (!p.doc) {
        p.doc = std::make_unique<QTextDocument>();
        p.doc->setUndoRedoEnabled(false);
        p.flow.cursor = QTextCursor(p.doc.get());
    }
    return p;
}

// A note, header or footer starts: what it holds goes to its part until it ends.
void DocumentSink::partStarts(Part part) {
    if (part == Part::Footnotes) noteStarts(false);
    swapFlow(bodyFlow_);
    swapFlow(partFlow(part).flow);
    part_ = part;
}

// The part's last paragraph, ended by the group rather than by \par, has the group's
// formatting.
void DocumentSink::partEnds(const CharProps& chr, const ParaProps& para) {
    // An empty note is still a note (it has its number): one empty paragraph holds its place.
    if (!para_.empty() || (inNotes() && note_.paragraphs == 0)) endParagraph(false, chr, para);
    if (tableOpen_ || !rows_.empty()) flushTable(chr, para);
    if (part_ == Part::Footnotes || part_ == Part::Endnotes) noteNumber();
    swapFlow(parts_[static_cast<int>(part_)].flow);
    swapFlow(bodyFlow_);
    part_ = Part::Body;
    note_ = {};
}

bool DocumentSink::becomesEndnote() {
    if (!note_.label.isEmpty() || !para_.empty()) return false;
    swapFlow(partFlow(Part::Footnotes).flow);
    swapFlow(partFlow(Part::Endnotes).flow);
    part_ = Part::Endnotes;
    note_.endnote = true;
    return true;
}

// \chftn in the body: the number of the note that follows, where it stands.
void DocumentSink::noteReference(const CharProps& chr) {
    const QString label = defs_->noteLabel(false, footnoteNumber_);
    if (++noteMarks_ > kMaxNoteMarks) {
        // Beyond any real document's notes: the number as plain text, no more formats.
        text(label.constData(), label.size(), chr);
        return;
    }
    QTextCharFormat format = formats_[formatFor(chr)];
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

void DocumentSink::noteStarts(bool endnote) {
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

void DocumentSink::noteNumber() {
    if (!note_.label.isEmpty()) return;
    note_.label = defs_->noteLabel(note_.endnote, note_.endnote ? endnoteNumber_ : footnoteNumber_);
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
void DocumentSink::noteLabel(const CharProps& chr) {
    noteNumber();
    if (++noteMarks_ > kMaxNoteMarks) {
        text(note_.label.constData(), note_.label.size(), chr);
        return;
    }
    QTextCharFormat format = formats_[formatFor(chr)];
    format.setProperty(kNoteIdProperty, note_.id);
    format.setProperty(kNoteMarkProperty, AutoLabel);
    formats_.push_back(format);
    lastFormat_ = -1;
    para_.segs.push_back(
        {static_cast<int>(note_.label.size()), static_cast<int>(formats_.size()) - 1});
    para_.text.append(note_.label);
}

void DocumentSink::placeParts() {
    if (noteCount_ > 0) {
        // The numbering goes with the document, for the writer.
        QTextFrameFormat f = doc_->rootFrame()->frameFormat();
        f.setProperty(kFootnoteStyleProperty, defs_->footnoteStyle);
        f.setProperty(kFootnoteStartProperty, defs_->footnoteStart);
        f.setProperty(kEndnoteStyleProperty, defs_->endnoteStyle);
        f.setProperty(kEndnoteStartProperty, defs_->endnoteStart);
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
    ReadResult result;
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // Without a page size the document's layout ignores the changes; setting it back at the end
    // asks for one layout of the whole text, which a view then does lazily, a screen at a time
    // (a view showing the document would otherwise lay out everything at once).
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    doc->clear();
    clearPageParts(doc);
    result.ok = looksLikeRtf(rtf);
    if (result.ok) {
        DocumentSink sink(doc, options);
        ReadWarnings warnings;
        parseRtf(rtf, sink, warnings);
        sink.complete();
        result.warnings = warnings.list();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setPageSize(pageSize);
    return result;
}

}  // namespace folia::rtf
