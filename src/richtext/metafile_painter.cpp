/*
 * Turns a WMF or EMF metafile into a QImage by way of SVG. First the metafile's size is bounded
 * and the headers of its bitmap records are checked. It is then converted with libwmf (inside a
 * memory and time budget) or with libemf2svg, and libwmf's output is repaired into well-formed
 * SVG. The SVG is checked for its element count and for references to anything outside it. Qt SVG
 * then paints it into an image of the asked size. Every stage reports a failure as an empty result
 * plus an error text, and an image of a single uniform colour also counts as a failure.
 */
#include "richtext/metafile_painter.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

// libemf2svg ends some text conversions with FcFini(), which tears fontconfig down while Qt, in
// the same process, still holds its caches: fontconfig then aborts the process. This definition
// takes the place of fontconfig's own for every library of the process (the helper's and the
// fuzzer's), so fontconfig stays up until the process ends.
extern "C" __attribute__((visibility("default"))) void FcFini(void) {}

namespace folia::rtf::detail {

namespace {

// The budget counts the bytes of blocks still held, so memory libwmf frees can be used again
// within the same picture.
constexpr qint64 kMaxLibraryMemory = 768LL << 20;  // what libwmf may allocate for one picture
// Checked by wmfStatus while libwmf plays the metafile.
constexpr int kMaxWmfMilliseconds = 8000;
constexpr qint64 kMaxSvgElements = 2'000'000;

// libwmf allocates through these, so that a metafile asking for more memory than any picture
// needs fails inside the library instead of taking the machine's memory.
struct WmfBudget {
    // used rises on malloc and on a growing realloc, and falls on free and on a shrinking realloc.
    // clock is started in wmfToSvg before the library is created.
    qint64 used = 0;
    QElapsedTimer clock;
};

// Each block starts with this header, which holds the size asked for, so that budgetFree can
// subtract it. Aligning it to max_align_t makes its size a multiple of that alignment, so block +
// 1 stays aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

void* budgetMalloc(void* context, std::size_t size) {
    auto* budget = static_cast<WmfBudget*>(context);
    // The request is compared with the room left rather than computing used + size, which cannot
    // overflow. For example, with 700 MiB used only 68 MiB is left, so a request for 100 MiB
    // returns nullptr.
    if (size > static_cast<std::size_t>(kMaxLibraryMemory - budget->used)) return nullptr;
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!block) return nullptr;
    block->size = size;
    budget->used += static_cast<qint64>(size);
    return block + 1;
}

void budgetFree(void* context, void* memory) {
    if (!memory) return;
    // Stepping back one header reaches the block std::malloc returned, and with it the recorded
    // size.
    auto* block = static_cast<BlockHeader*>(memory) - 1;
    static_cast<WmfBudget*>(context)->used -= static_cast<qint64>(block->size);
    std::free(block);
}

void* budgetRealloc(void* context, void* memory, std::size_t size) {
    if (!memory) return budgetMalloc(context, size);
    auto* budget = static_cast<WmfBudget*>(context);
    auto* block = static_cast<BlockHeader*>(memory) - 1;
    const std::size_t old = block->size;
    // Only growth beyond the old size is checked against the room left; shrinking is always
    // allowed.
    if (size > old && size - old > static_cast<std::size_t>(kMaxLibraryMemory - budget->used))
        return nullptr;
    // When std::realloc fails, the old block stays valid and used is unchanged; libwmf just gets
    // nullptr.
    auto* grown = static_cast<BlockHeader*>(std::realloc(block, sizeof(BlockHeader) + size));
    if (!grown) return nullptr;
    grown->size = size;
    budget->used += static_cast<qint64>(size) - static_cast<qint64>(old);
    return grown + 1;
}

// Called by libwmf while it plays the metafile: a non-zero answer stops it.
int wmfStatus(void* context, float) {
    // The elapsed time is checked on every call. Past 8000 ms libwmf stops playing, and wmfToSvg
    // reports the resulting wmf_E_UserExit as "took too long".
    return static_cast<WmfBudget*>(context)->clock.elapsed() > kMaxWmfMilliseconds ? 1 : 0;
}

QByteArray wmfToSvg(const QByteArray& data, QString* error) {
    WmfBudget budget;
    budget.clock.start();
    wmfAPI_Options options{};
    options.context = &budget;
    options.malloc = budgetMalloc;
    options.realloc = budgetRealloc;
    options.free = budgetFree;
    options.function = wmf_svg_function;
    // The flags select the budgeted allocator and the SVG device, carry on past non-fatal
    // problems, and silence libwmf's error and debug output.
    const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                                WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    // Even when creation fails, api may have been set, so it is destroyed.
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api) {
        *error = QStringLiteral("libwmf cannot start");
        if (api) wmf_api_destroy(api);
        return {};
    }
    wmf_status_function(api, &budget, wmfStatus);
    wmf_svg_t* device = WMF_SVG_GetData(api);
    device->out = wmf_stream_create(api, nullptr);
    static char description[] = "metafile";
    device->Description = description;
    // Bitmaps go into the SVG as inline data. checkSvg later rejects any href that is neither
    // data: nor '#'.
    device->flags |= WMF_SVG_INLINE_IMAGES;
    QByteArray svg;
    // libwmf reads the buffer without writing to it; its interface takes a non-const pointer.
    QByteArray copy = data;
    wmf_error_t status = wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()),
                                      static_cast<long>(copy.size()));
    if (status == wmf_E_None) {
        wmfD_Rect box{};
        // The scan gives the bounding box, and display_size turns it into pixels at 96 dpi. A zero
        // side is treated as a bad format, so nothing is played.
        status = wmf_scan(api, 0, &box);
        unsigned int width = 0, height = 0;
        if (status == wmf_E_None) status = wmf_display_size(api, &width, &height, 96, 96);
        if (status == wmf_E_None && (width == 0 || height == 0)) status = wmf_E_BadFormat;
        if (status == wmf_E_None) {
            device->bbox = box;
            device->width = width;
            device->height = height;
            status = wmf_play(api, 0, &box);
        }
        char* text = nullptr;
        unsigned long length = 0;
        // The stream is destroyed even after a failure, so its text is handed back and freed. The
        // SVG is kept only on success, when non-empty and no larger than kMaxSvgBytes.
        if (device->out) wmf_stream_destroy(api, device->out, &text, &length);
        device->out = nullptr;
        if (status == wmf_E_None && text && length > 0 &&
            static_cast<qint64>(length) <= kMaxSvgBytes)
            svg = QByteArray(text, static_cast<qsizetype>(length));
        if (text) wmf_free(api, text);
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    if (svg.isEmpty()) {
        *error = status == wmf_E_UserExit ? QStringLiteral("libwmf took too long")
                                          : QStringLiteral("libwmf error %1").arg(int(status));
        return {};
    }
    // Only libwmf's output goes through repairWmfSvg.
    return repairWmfSvg(svg);
}

QByteArray emfToSvg(const QByteArray& data, QString* error) {
    // Options start zeroed. An empty namespace leaves the element names unprefixed, and EMF+
    // records are read as well.
    generatorOptions options{};
    static char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* out = nullptr;
    std::size_t length = 0;
    QByteArray copy = data;  // emf2svg takes a non-const pointer too
    const int ok =
        emf2svg(copy.data(), static_cast<std::size_t>(copy.size()), &out, &length, &options);
    QByteArray svg;
    if (ok && out && length > 0 && static_cast<qint64>(length) <= kMaxSvgBytes)
        svg = QByteArray(out, static_cast<qsizetype>(length));
    // out is freed on every path; std::free(nullptr) does nothing.
    std::free(out);
    if (svg.isEmpty()) *error = QStringLiteral("emf2svg cannot read the metafile");
    return svg;
}

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// A bitmap header (BITMAPCOREHEADER or BITMAPINFOHEADER and its larger kinds) that no picture
// needs to fear: libwmf loops without end on some that are not.
bool saneBitmapHeader(const char* p, qint64 room) {
    // A core header needs 12 bytes and an info header 40. Core sides are unsigned 16-bit values;
    // info sides are signed 32-bit, and a negative height (a top-down bitmap) is made positive
    // below. A compression value above 6 is refused.
    if (room < 12) return false;
    const quint32 size = u32(p);
    qint64 width = 0, height = 0;
    int planes = 0, bits = 0;
    if (size == 12) {
        width = u16(p + 4);
        height = u16(p + 6);
        planes = u16(p + 8);
        bits = u16(p + 10);
    } else if (size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124) {
        if (room < 40) return false;
        width = static_cast<qint32>(u32(p + 4));
        height = static_cast<qint32>(u32(p + 8));
        planes = u16(p + 12);
        bits = u16(p + 14);
        if (u32(p + 16) > 6) return false;  // compression
    } else {
        return false;
    }
    // The product is taken in qint64, so width * height cannot overflow before it is compared with
    // kMaxMetafilePixels.
    height = std::abs(height);
    return planes == 1 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
           width > 0 && height > 0 && width <= kMaxMetafileSide && height <= kMaxMetafileSide &&
           width * height <= kMaxMetafilePixels;
}

// Every bitmap record of the metafile has a sane header (see saneBitmapHeader).
bool bitmapsAreSane(MetafileKind kind, const QByteArray& data) {
    const char* p = data.constData();
    qint64 n = data.size();
    int records = 0;
    if (kind == MetafileKind::Wmf) {
        // The 22 bytes of the placeable header are skipped, so p then points at the standard
        // header.
        if (n >= 22 && u32(p) == 0x9AC6CDD7u) {  // placeable header
            p += 22;
            n -= 22;
        }
        if (n < 18) return true;  // the library refuses it anyway
        // Records start after the header, whose size is read at offset 2 in 16-bit words and then
        // doubled, with at least 18 bytes. A header of 9 words gives pos 18.
        qint64 pos = std::max<qint64>(18, static_cast<qint64>(u16(p + 2)) * 2);
        // A record's size is counted in 16-bit words, so it is doubled to get bytes; its function
        // is read at offset 4. A record that is too small or runs past the end ends the walk
        // without failing, and at most a million records are looked at.
        while (pos + 6 <= n && records++ < 1'000'000) {
            const qint64 size = static_cast<qint64>(u32(p + pos)) * 2;
            const quint16 function = u16(p + pos + 4);
            if (size < 6 || pos + size > n) break;
            // dib is the offset from the record start to its bitmap header: the 6-byte record head
            // plus the fixed parameters before the bitmap. For META_STRETCHDIB that is 6 + 22 =
            // 28.
            qint64 dib = -1;
            switch (function) {
                case 0x0F43:  // META_STRETCHDIB
                    dib = 6 + 22;
                    break;
                case 0x0B41:  // META_DIBSTRETCHBLT (the form without a bitmap is shorter)
                    if (size > 6 + 22) dib = 6 + 20;
                    break;
                case 0x0940:  // META_DIBBITBLT
                    if (size > 6 + 18) dib = 6 + 16;
                    break;
                case 0x0D33:  // META_SETDIBTODEV
                    dib = 6 + 18;
                    break;
                case 0x0142:  // META_DIBCREATEPATTERNBRUSH
                    dib = 6 + 4;
                    break;
                default:
                    break;
            }
            // The room passed on is what remains of this record after the bitmap header's offset.
            if (dib > 0 && !saneBitmapHeader(p + pos + dib, size - dib)) return false;
            if (function == 0x0000) break;  // META_EOF
            pos += size;
        }
        return true;
    }
    // EMF is checked only when the first record has type 1; anything else is left for the library
    // to judge. EMF sizes are already counted in bytes.
    if (n < 8 || u32(p) != 1) return true;
    qint64 pos = 0;
    while (pos + 8 <= n && records++ < 1'000'000) {
        const quint32 type = u32(p + pos);
        const qint64 size = u32(p + pos + 4);
        if (size < 8 || pos + size > n) break;
        qint64 at = -1;  // where offBmi and cbBmi are
        switch (type) {
            case 76:   // EMR_BITBLT
            case 77:   // EMR_STRETCHBLT
            case 78:   // EMR_MASKBLT
            case 114:  // EMR_ALPHABLEND
            case 116:  // EMR_TRANSPARENTBLT
                at = 84;
                break;
            case 80:  // EMR_SETDIBITSTODEVICE
            case 81:  // EMR_STRETCHDIBITS
                at = 48;
                break;
            case 94:  // EMR_CREATEMONOBRUSH
            case 95:  // EMR_CREATEDIBPATTERNBRUSHPT
                at = 16;
                break;
            default:
                break;
        }
        // offBmi and cbBmi are counted from the record's start, and the bitmap header must lie
        // inside the record. With a record of 200 bytes, offBmi 100 and cbBmi 120 give 220 > 200,
        // so the metafile is refused.
        if (at > 0 && at + 8 <= size) {
            const qint64 offBmi = u32(p + pos + at);
            const qint64 cbBmi = u32(p + pos + at + 4);
            if (cbBmi > 0 && (offBmi + cbBmi > size ||
                              !saneBitmapHeader(p + pos + offBmi, std::min(cbBmi, size - offBmi))))
                return false;
        }
        if (type == 14) break;  // EMR_EOF
        pos += size;
    }
    return true;
}

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);  // decoding happens when the result is taken
    return !utf8.hasError();
}

void appendEscaped(QByteArray& out, QByteArrayView text) {
    QByteArray utf8;
    // Valid UTF-8 is kept as it is. Other text is decoded as windows-1252 when Qt has that codec
    // (else as Latin-1) and then encoded again as UTF-8.
    if (isValidUtf8(text)) {
        utf8 = text.toByteArray();
    } else {
        // Metafile text is in a Windows code page; code page 1252 is the usual one.
        QStringDecoder cp1252("windows-1252");
        const QString decoded =
            cp1252.isValid() ? QString(cp1252.decode(text)) : QString::fromLatin1(text);
        utf8 = decoded.toUtf8();
    }
    // Escaping works byte by byte after conversion to UTF-8. The bytes of a multi-byte sequence
    // are all 0x80 or above, so they pass through unchanged; other control bytes are dropped.
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                // XML takes no control characters but tab, line feed and carriage return.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                    out += c;
                break;
        }
    }
}

}  // namespace

QByteArray repairWmfSvg(const QByteArray& input) {
    // An open line must not be filled; libwmf leaves the fill to SVG's default (black).
    QByteArray svg = input;
    // Every polyline start tag gets the attribute: "<polyline points=..." becomes "<polyline
    // fill=\"none\" points=...".
    svg.replace("<polyline ", "<polyline fill=\"none\" ");
    QByteArray out;
    // The reserve leaves an extra sixteenth for added escapes and namespace declarations.
    out.reserve(svg.size() + svg.size() / 16);
    qsizetype at = 0;
    // Inline pictures use xlink:href, which the root element does not declare.
    const qsizetype root = svg.indexOf("<svg");
    // The two namespace declarations are inserted right after "<svg" only when the root start tag
    // has no "xmlns:xlink". at then resumes copying after those four characters; otherwise at
    // stays 0.
    if (root >= 0) {
        const qsizetype rootEnd = svg.indexOf('>', root);
        if (rootEnd > root &&
            QByteArrayView(svg).sliced(root, rootEnd - root).indexOf("xmlns:xlink") < 0) {
            out.append(QByteArrayView(svg).first(root + 4));
            out.append(
                " xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
            at = root + 4;
        }
    }
    // For each <text ...>...</text>, the text before it is copied and the start tag and content
    // are escaped. The walk stops at the first <text with no '>' or no closing tag, and the rest
    // is copied unchanged.
    while (true) {
        const qsizetype open = svg.indexOf("<text", at);
        if (open < 0) break;
        const qsizetype tagEnd = svg.indexOf('>', open);
        const qsizetype close = tagEnd < 0 ? -1 : svg.indexOf("</text>", tagEnd);
        if (close < 0) break;
        out.append(QByteArrayView(svg).sliced(at, open - at));
        // The start tag: a face name may bring '&' or '<' into the style attribute.
        out += '<';
        // The slice runs from just after '<' up to and including the tag's '>'. The opening '<' is
        // written separately so that it is not escaped.
        for (char c : QByteArrayView(svg).sliced(open + 1, tagEnd - open)) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else
                out += c;
        }
        appendEscaped(out, QByteArrayView(svg).sliced(tagEnd + 1, close - tagEnd - 1));
        out += "</text>";
        // 7 is the length of "</text>".
        at = close + 7;
    }
    out.append(QByteArrayView(svg).sliced(at));
    return out;
}

QString checkSvg(const QByteArray& svg) {
    // Start elements are counted, and every attribute whose local name is href (plain href or
    // xlink:href) must hold a data: URL or a '#' reference within the document.
    QXmlStreamReader reader(svg);
    qint64 elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        // Reading stops as soon as the count goes past kMaxSvgElements.
        if (++elements > kMaxSvgElements) return QStringLiteral("too many elements");
        for (const QXmlStreamAttribute& a : reader.attributes()) {
            const QStringView name = a.name();
            if (name != u"href") continue;
            // Pictures come inside the file; no file or address is opened while painting.
            const QStringView value = a.value().trimmed();
            if (!value.startsWith(u"data:", Qt::CaseInsensitive) && !value.startsWith(u'#'))
                return QStringLiteral("a reference outside the picture");
        }
    }
    // A parse error and a document without elements both count as failures; an empty string means
    // the SVG passed.
    if (reader.hasError()) return QStringLiteral("SVG: ") + reader.errorString();
    if (elements == 0) return QStringLiteral("empty SVG");
    return {};
}

QByteArray metafileToSvg(MetafileKind kind, const QByteArray& data, QString* error) {
    QString ignored;
    // error may be null; reports then go to a local string that is thrown away.
    if (!error) error = &ignored;
    if (data.isEmpty() || data.size() > kMaxMetafileBytes) {
        *error = QStringLiteral("no metafile or too large");
        return {};
    }
    // The bitmap check runs before either library sees the bytes.
    if (!bitmapsAreSane(kind, data)) {
        *error = QStringLiteral("a damaged bitmap inside");
        return {};
    }
    QByteArray svg = kind == MetafileKind::Wmf ? wmfToSvg(data, error) : emfToSvg(data, error);
    if (svg.isEmpty()) return {};
    if (const QString problem = checkSvg(svg); !problem.isEmpty()) {
        *error = problem;
        return {};
    }
    return svg;
}

bool isBlank(const QImage& image) {
    if (image.isNull()) return true;
    // The image is brought into one format, and then every pixel is compared with the one at the
    // top left.
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (line[x] != first) return false;
        }
    }
    return true;
}

MetafilePainting paintMetafile(MetafileKind kind, const QByteArray& data, QSize size) {
    MetafilePainting result;
    // The size is checked before any allocation: each side must be from 1 to kMaxMetafileSide, and
    // the area, computed in 64 bits, at most kMaxMetafilePixels.
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxMetafileSide ||
        size.height() > kMaxMetafileSide ||
        static_cast<qint64>(size.width()) * size.height() > kMaxMetafilePixels) {
        result.error = QStringLiteral("picture size out of range");
        return result;
    }
    const QByteArray svg = metafileToSvg(kind, data, &result.error);
    if (svg.isEmpty()) return result;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        result.error = QStringLiteral("Qt SVG cannot read the converted metafile");
        return result;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        result.error = QStringLiteral("no memory for the picture");
        return result;
    }
    // The image starts transparent, so when nothing is drawn every pixel stays equal and isBlank
    // refuses it. A picture painted entirely in one colour is refused the same way.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The SVG is painted into the whole asked rectangle, starting at the origin.
        renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    }
    if (isBlank(image)) {
        result.error = QStringLiteral("nothing drawn");
        return result;
    }
    result.image = std::move(image);
    return result;
}

}  // namespace folia::rtf::detail
