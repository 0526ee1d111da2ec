/*
 * Builds test inputs in memory. These are a two-coloured image, its encoding in a named image
 * format, RTF hex text, a bottom-up 24-bit device-independent bitmap, and that bitmap wrapped in a
 * Windows and an enhanced metafile. Two further metafiles draw rectangles with brushes instead,
 * and a set of hand-written RTF cases carries JSON expectations. Every binary structure is written
 * field by field through put16 and put32, so the byte layout follows the call order exactly.
 * wmfWithDib and emfWithDib reuse dib and derive their record and file sizes from its length.
 */
#include "fixtures.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

namespace folia::rtf::test {

namespace {

// Appends v as two little-endian bytes whatever the host's byte order, as the Windows file formats
// below need.
void put16(QByteArray& b, quint16 v) {
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
// The 32-bit counterpart of put16.
void put32(QByteArray& b, quint32 v) {
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

}  // namespace

// The split is at width / 2 and the blue half takes width - width / 2, so an odd width gives blue
// the extra column: width 5 gives 2 red and 3 blue. The border is drawn over both halves on the
// outermost pixels.
QImage testImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, QColor(200, 0, 0));
    p.fillRect(width / 2, 0, width - width / 2, height, QColor(0, 0, 200));
    p.setPen(Qt::black);
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// Writes the image through a buffer into the byte array in the named format. The 95 is the quality
// setting, which only lossy formats use.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// Breaks the hex digits into lines of 128 digits (64 bytes), each ending in CR LF, the last line
// too.
QByteArray hex(const QByteArray& bytes) {
    QByteArray h = bytes.toHex();
    QByteArray out;
    for (qsizetype i = 0; i < h.size(); i += 128) out += h.mid(i, 128) + "\r\n";
    return out;
}

// Converts to RGB32 first so that every scan line can be read as QRgb values whatever the source
// format.
QByteArray dib(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Each row holds 3 bytes per pixel, padded up to a multiple of 4: width 5 gives 15 bytes, and
    // (15 + 3) & ~3 = 16.
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray b;
    // The 40-byte header gives its own size, the width, and a positive height, which marks the
    // rows as stored bottom-up. Then come one plane, 24 bits, no compression and the size of the
    // pixel data, followed by four more 32-bit fields.
    put32(b, 40);
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    // stride * height, which matches exactly the rows appended below.
    put32(b, static_cast<quint32>(stride * image.height()));
    put32(b, 3780);
    put32(b, 3780);
    put32(b, 0);
    put32(b, 0);
    // Rows go from the last scan line to the first, each pixel as blue, green, red, since the
    // positive height in the header says bottom-up.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            row.append(static_cast<char>(qBlue(line[x])));
            row.append(static_cast<char>(qGreen(line[x])));
            row.append(static_cast<char>(qRed(line[x])));
        }
        // Pads with zeros up to the stride; without this every following row would start at the
        // wrong offset.
        row.append(QByteArray(stride - row.size(), '\0'));
        b.append(row);
    }
    return b;
}

// Wraps the DIB in a one-record Windows metafile. Sizes there are in 16-bit words, so the bitmap
// gets a zero byte when its length is odd.
QByteArray wmfWithDib(const QImage& image) {
    QByteArray bitmap = dib(image);
    if (bitmap.size() % 2) bitmap.append('\0');
    // The record's fixed part is 28 bytes: size, function, raster operation and nine 16-bit
    // parameters. A 100-byte bitmap thus makes a 64-word record.
    const quint32 recordWords = static_cast<quint32>((28 + bitmap.size()) / 2);
    QByteArray b;
    put16(b, 1);       // memory metafile
    put16(b, 9);       // header words
    put16(b, 0x0300);  // version
    // Total size in words: the 9-word header, the record and the 3-word end record.
    put32(b, 9 + recordWords + 3);
    // No pen or brush is created, so the object count is 0; the next field is the largest record,
    // which is the stretch record itself.
    put16(b, 0);
    put32(b, recordWords);
    put16(b, 0);
    put32(b, recordWords);
    put16(b, 0x0F43);      // META_STRETCHDIB
    put32(b, 0x00CC0020);  // SRCCOPY
    // Colour usage 0, then the source height, width and origin, then the destination height, width
    // and origin. Both cover the whole image at 0,0, so it is drawn one-to-one.
    put16(b, 0);
    put16(b, static_cast<quint16>(image.height()));
    put16(b, static_cast<quint16>(image.width()));
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<quint16>(image.height()));
    put16(b, static_cast<quint16>(image.width()));
    put16(b, 0);
    put16(b, 0);
    b.append(bitmap);
    // End record: 3 words, function 0.
    put32(b, 3);  // META_EOF
    put16(b, 0);
    return b;
}

// Builds an enhanced metafile of a header, one StretchDIBits record and an end record. Sizes here
// are in bytes, and the record's offsets count from the record's start.
QByteArray emfWithDib(const QImage& image) {
    const QByteArray bitmap = dib(image);
    const QByteArray info = bitmap.left(40);
    const QByteArray bits = bitmap.mid(40);
    // The record's fixed fields take 80 bytes, so the bitmap header follows at 80 and the bits at
    // 120; these offsets are written below.
    const quint32 stretchSize = 80 + 40 + static_cast<quint32>(bits.size());
    // The 88-byte file header, the record and a 20-byte end record.
    const quint32 total = 88 + stretchSize + 20;
    QByteArray b;
    put32(b, 1);
    put32(b, 88);
    for (int i = 0; i < 8; ++i) put32(b, 0);  // bounds and frame
    // Signature and version, then the total size and the record count 3, which includes the header
    // and the end record.
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, total);
    put32(b, 3);
    // One handle, the reserved 16-bit field, then three zero fields for description and palette.
    put16(b, 1);
    put16(b, 0);
    for (int i = 0; i < 3; ++i) put32(b, 0);
    // The reference device: 1024 x 768 pixels and 320 x 240 millimetres.
    put32(b, 1024);
    put32(b, 768);
    put32(b, 320);
    put32(b, 240);
    put32(b, 81);  // EMR_STRETCHDIBITS
    put32(b, stretchSize);
    for (int i = 0; i < 4; ++i) put32(b, 0);  // bounds
    for (int i = 0; i < 4; ++i) put32(b, 0);  // xDest yDest xSrc ySrc
    // Source width and height: the whole image.
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    // Offsets and sizes of the bitmap header and the bits inside this record, then colour usage 0
    // and the raster operation.
    put32(b, 80);
    put32(b, 40);
    put32(b, 120);
    put32(b, static_cast<quint32>(bits.size()));
    put32(b, 0);
    put32(b, 0x00CC0020);
    // Destination width and height equal the source, so nothing is stretched.
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    b.append(info);
    b.append(bits);
    // End record fields: no palette entries, the palette offset 16, then the record's own 20-byte
    // size repeated last.
    put32(b, 14);  // EMR_EOF
    put32(b, 20);
    put32(b, 0);
    put32(b, 16);
    put32(b, 20);
    return b;
}

// Draws without any bitmap, using anisotropic mapping with a 200 x 100 window, a null pen, and two
// brushes that fill the left and right halves.
QByteArray wmfDrawing() {
    QByteArray records;
    // Record size in words is 3, for the 32-bit size and the 16-bit function, plus one per
    // parameter. CREATEPENINDIRECT with five parameters thus takes 8 words, the largest here.
    auto record = [&](quint16 function, std::initializer_list<quint16> params) {
        put32(records, static_cast<quint32>(3 + params.size()));
        put16(records, function);
        for (quint16 p : params) put16(records, p);
    };
    record(0x0103, {8});                     // META_SETMAPMODE MM_ANISOTROPIC
    record(0x020B, {0, 0});                  // META_SETWINDOWORG
    record(0x020C, {100, 200});              // META_SETWINDOWEXT: height, width
    record(0x02FA, {5, 0, 0, 0, 0});         // META_CREATEPENINDIRECT: PS_NULL
    // Objects take the lowest free slot of the metafile's object table, so the pen is object 0 and
    // the brushes are 1 and 2, the numbers selected after each creation.
    record(0x012D, {0});                     // META_SELECTOBJECT
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // META_CREATEBRUSHINDIRECT: solid red
    record(0x012D, {1});
    record(0x041B, {100, 100, 0, 0});        // META_RECTANGLE: bottom, right, top, left
    record(0x02FC, {0, 0x0000, 0x00FF, 0});  // solid blue
    record(0x012D, {2});
    record(0x041B, {100, 200, 0, 100});
    record(0x0000, {});  // META_EOF
    QByteArray b;
    put16(b, 1);
    put16(b, 9);
    put16(b, 0x0300);
    // 9 header words plus the records converted from bytes to words; every record is a whole
    // number of words, so the division is exact.
    put32(b, static_cast<quint32>(9 + records.size() / 2));
    put16(b, 3);  // objects
    put32(b, 8);  // largest record, in words
    put16(b, 0);
    b.append(records);
    return b;
}

// The enhanced-metafile form of the same drawing. count starts at 1 for the header and each record
// adds one, so the header below reports 9 records.
QByteArray emfDrawing() {
    QByteArray records;
    int count = 1;
    auto record = [&](quint32 type, std::initializer_list<quint32> params) {
        put32(records, type);
        // Record size in bytes: 8 for type and size plus 4 per parameter.
        put32(records, static_cast<quint32>(8 + 4 * params.size()));
        for (quint32 p : params) put32(records, p);
        ++count;
    };
    // Brush handle 1 is the first created; handle 0 refers to the metafile itself in EMF, so
    // created objects start at 1.
    record(39, {1, 0, 0x000000FF, 0});  // EMR_CREATEBRUSHINDIRECT: solid red
    record(37, {1});                    // EMR_SELECTOBJECT
    // The high bit marks a stock object, so this selects a built-in pen rather than a handle from
    // the table.
    record(37, {0x80000008});           // the stock NULL_PEN
    record(43, {0, 0, 100, 100});       // EMR_RECTANGLE
    record(39, {2, 0, 0x00FF0000, 0});  // solid blue
    record(37, {2});
    record(43, {100, 0, 200, 100});
    record(14, {0, 16, 20});  // EMR_EOF
    QByteArray b;
    put32(b, 1);  // EMR_HEADER
    put32(b, 88);
    for (quint32 v : {0u, 0u, 199u, 99u}) put32(b, v);     // bounds, pixels
    for (quint32 v : {0u, 0u, 5291u, 2645u}) put32(b, v);  // frame, hundredths of a millimetre
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    // Total bytes: the 88-byte header plus all records, the end record included.
    put32(b, static_cast<quint32>(88 + records.size()));
    put32(b, static_cast<quint32>(count));
    // Three handles: the reserved one and the two brushes.
    put16(b, 3);
    put16(b, 0);
    for (int i = 0; i < 3; ++i) put32(b, 0);
    for (quint32 v : {1024u, 768u, 271u, 203u}) put32(b, v);  // device: pixels, millimetres
    b.append(records);
    return b;
}

// Each row is a case's name, its RTF and a JSON expectation in the form checkExpectations reads.
// "text" is the whole expected text with paragraphs separated by newlines, and "facts" holds
// further checks.
std::vector<FixtureCase> fixtureCases() {
    std::vector<FixtureCase> cases;
    // Rows keep the order in which they are added.
    auto row = [&](const char* name, const QByteArray& rtf, const QByteArray& expect) {
        cases.push_back({name, rtf, expect});
    };
    // Code pages: \ansicpg, a font's \fcharset inside another code page, the upper half of 1252.
    row("cp1251",
        R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 Arial;}}\f0 \'cf\'f0\'e8\'e2\'e5\'f2\par})",
        R"({"text": "Привет"})");
    row("fcharset204 in a 1252 document",
        R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset204 Arial Cyr;}}\f0 caf\'e9 \f1\'cf\'f0\'e8\par})",
        R"({"text": "café При", "facts": [{"font": "Arial Cyr", "text": "При"}]})");
    row("cp1252 0x80-0x9F",
        R"({\rtf1\ansi\ansicpg1252 \'80\'85\'91\'92\'93\'94\'96\'97\'99\'9c\'9f\par})",
        R"({"text": "€…‘’“”–—™œŸ"})");
    row("cp1250", R"({\rtf1\ansi\ansicpg1250 \'8a\'9a\'e8\'f8\par})", R"({"text": "Šščř"})");
    row("cp1253", R"({\rtf1\ansi\ansicpg1253 \'c1\'e8\'de\'ed\'e1\par})", R"({"text": "Αθήνα"})");
    row("cp1254", R"({\rtf1\ansi\ansicpg1254 \'d0\'fd\'de\par})", R"({"text": "ĞıŞ"})");
    row("cp1255", R"({\rtf1\ansi\ansicpg1255 \'f9\'ec\'e5\'ed\par})", R"({"text": "שלום"})");
    row("cp1256", R"({\rtf1\ansi\ansicpg1256 \'e3\'d1\'cd\'c8\'c7\par})", R"({"text": "مرحبا"})");
    row("cp1257", R"({\rtf1\ansi\ansicpg1257 \'e0\'e8\par})", R"({"text": "ąč"})");
    row("cp874", R"({\rtf1\ansi\ansicpg874 \'a1\'d2\'c3\par})", R"({"text": "การ"})");
    row("mac roman", R"({\rtf1\mac \'8e\'87\par})", R"({"text": "éá"})");
    // The one row in an ordinary string literal. The hex escape puts a byte above 0x7F straight
    // into the RTF, and the backslashes of control words must be doubled.
    row("8-bit bytes without escapes", "{\\rtf1\\ansi\\ansicpg1252 ni\xf1o\\par}",
        R"({"text": "niño"})");
    // Double-byte code pages; a trail byte may be a plain ASCII character.
    row("shift-jis",
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fnil\fcharset128 MS Gothic;}}\f0 \'93\'fa\'96\'7b\'83e\par})",
        R"({"text": "日本テ"})");
    row("gbk", R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4 ok\par})",
        R"({"text": "中文 ok"})");
    // \uN and its fallbacks.
    row("uc0", R"({\rtf1\ansi\uc0\u20013\u25991\par})", R"({"text": "中文"})");
    row("uc2", R"({\rtf1\ansi\uc2\u233xy z\par})", R"({"text": "é z"})");
    row("uc inside a group only", R"({\rtf1\ansi{\uc2\u233xy}\u233?z\par})", R"({"text": "ééz"})");
    row("fallback as a control word", R"({\rtf1\ansi\u8212\emdash x\u8364\par y\par})",
        R"({"text": "—x€\ny"})");
    row("lone surrogate", R"({\rtf1\ansi\u-10179?x\par})", R"({"text": "�x"})");
    row("upr and ud", R"({\rtf1\ansi{\upr{ansi}{\*\ud{\u20013?}}}\par})", R"({"text": "中"})");
    // Characters.
    row("line tab page", R"({\rtf1\ansi uno\line dos\tab tres\page cuatro\par})",
        R"({"text": "uno\u2028dos\ttres\ncuatro", "facts": [{"page_break_before": true, "paragraph": 2}, {"page_break_before": false, "paragraph": 1}]})");
    row("symbols",
        R"({\rtf1\ansi a\~b\-c\_d\emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet\par})",
        R"({"text": "a\u00a0b\u00adc\u2011d—–‘’“”•"})");
    row("escaped braces and backslash", R"({\rtf1\ansi \{a\}\\b\par})", R"({"text": "{a}\\b"})");
    // Character formatting.
    row("highlight cb chcbpat",
        R"({\rtf1\ansi{\colortbl;\red255\green255\blue0;\red0\green255\blue0;}{\highlight1 uno} {\cb2 dos} {\chcbpat1 tres} cuatro\par})",
        R"({"text": "uno dos tres cuatro", "facts": [{"background": "#FFFF00", "text": "uno"}, {"background": "#00FF00", "text": "dos"},
               {"background": "#FFFF00", "text": "tres"}, {"background": null, "text": "cuatro"}]})");
    row("underline kinds and double strike",
        R"({\rtf1\ansi{\ulw uno} {\uldb dos} {\ulwave tres} {\striked1 cuatro}\par})",
        R"({"text": "uno dos tres cuatro", "facts": [{"underline": "uno"}, {"underline": "dos"}, {"underline": "tres"}, {"strike": "cuatro"}]})");
    row("up and dn", R"({\rtf1\ansi x{\up6 arriba}{\dn6 abajo}\par})",
        R"({"text": "xarribaabajo", "facts": [{"raised": "arriba"}, {"lowered": "abajo"}]})");
    row("plain resets",
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Courier;}}\f1\fs40\b\i uno\plain  dos\par})",
        R"({"text": "uno dos", "facts": [{"plain": " dos"}, {"font": "Arial", "text": " dos"}, {"size_pt": 12, "text": " dos"}]})");
    row("hidden text", R"({\rtf1\ansi vis{\v oculto}ible\par})", R"({"text": "visible"})");
    // A mail program's RTF: the runs for RTF readers alone are read, the HTML tags are not.
    row("htmlrtf runs are read",
        R"({\rtf1\ansi\fromhtml1 a{\*\htmltag84 &reg;}\htmlrtf \'ae\htmlrtf0 b{\*\htmltag116 <br>}\htmlrtf \line\htmlrtf0 c\par})",
        R"({"text": "a\u00aeb\u2028c"})");
    // Only a "\*" first in its group marks a destination to skip.
    row("star inside a group", R"({\rtf1\ansi{\f0 uno \*\cs7 dos}\par})", R"({"text": "uno dos"})");
    row("star first in a group", R"({\rtf1\ansi a{\*\unknown b}c\par})", R"({"text": "ac"})");
    // Single spacing written out as a multiple: read and written back alike (found by fuzzing).
    row("single line spacing", R"({\rtf1\ansi\sl240\slmult1 uno\par})", R"({"text": "uno"})");
    row("line spacing", R"({\rtf1\ansi\sl276\slmult1 uno\par})",
        R"({"text": "uno", "facts": [{"line_height_percent": 115, "paragraph": 1}]})");
    row("distributed", R"({\rtf1\ansi\qd uno\par})",
        R"({"text": "uno", "facts": [{"align": "justify", "paragraph": 1}]})");
    row("group-scoped paragraph", R"({\rtf1\ansi{\pard\qc uno\par}dos\par})",
        R"({"text": "uno\ndos", "facts": [{"align": "center", "paragraph": 1}, {"align": "left", "paragraph": 2}]})");
    // Lists through \listtable: numbering styles, prefixes, levels, start.
    row("list levels",
        R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'00);}{\levelnumbers\'01;}}{\listlevel\levelnfc2\levelstartat1{\leveltext\'02\'01.;}{\levelnumbers\'01;}}\listid7}}{\*\listoverridetable{\listoverride\listid7\ls3}}
\pard\ls3\ilvl0 uno\par\pard\ls3\ilvl1 a\par\pard\ls3\ilvl1 b\par\pard\ls3\ilvl0 dos\par\pard\ls3\ilvl1 c\par\pard fin\par})",
        R"({"text": "uno\na\nb\ndos\nc\nfin", "facts": [{"numbered": 1, "style": "lower-alpha", "start": 1, "items": ["uno"]},
               {"numbered": 2, "style": "lower-roman", "start": 1, "items": ["a", "b"]}, {"numbered": 1, "style": "lower-roman", "start": 1, "items": ["c"]},
               {"list_level": 2, "paragraph": 2}, {"list_level": 1, "paragraph": 4}, {"list_item": false, "paragraph": 6}]})");
    row("list starting at 5",
        R"({\rtf1\ansi{\*\listtable{\list{\listlevel\levelnfc0\levelstartat5{\leveltext\'02\'00.;}}\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}}\pard\ls1 e\par\pard\ls1 f\par})",
        R"({"text": "e\nf", "facts": [{"numbered": 2, "style": "decimal", "start": 5, "items": ["e", "f"]}]})");
    // Lists as rich-edit controls write them.
    row("pn numbers",
        R"({\rtf1\ansi{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1\pnindent360{\pntxta .}}\fi-360\li360 uno\par{\pntext 2.\tab}dos\par\pard fin\par})",
        R"({"text": "uno\ndos\nfin", "facts": [{"numbered": 2, "style": "decimal", "start": 1, "items": ["uno", "dos"]}, {"list_item": false, "paragraph": 3}]})");
    row("pn letters",
        R"({\rtf1\ansi{\pntext a)\tab}{\*\pn\pnlvlbody\pnlcltr\pnstart1{\pntxta )}}uno\par{\pntext b)\tab}dos\par})",
        R"({"text": "uno\ndos", "facts": [{"numbered": 2, "style": "lower-alpha", "start": 1, "items": ["uno", "dos"]}]})");
    // Links.
    row("link to a bookmark",
        R"({\rtf1\ansi {\field{\*\fldinst HYPERLINK \\l "marca"}{\fldrslt aqu\'ed}} no\par})",
        R"({"text": "aquí no", "facts": [{"link": "#marca", "text": "aquí"}, {"link": null, "text": " no"}]})");
    row("link instruction in pieces",
        R"({\rtf1\ansi {\field{\*\fldinst {\rtlch HYPERLINK }{"https://ejemplo.es/a b" \\o "consejo"}}{\fldrslt {\ul web}}}\par})",
        R"({"text": "web", "facts": [{"link": "https://ejemplo.es/a b", "text": "web"}]})");
    row("other fields show their result",
        R"({\rtf1\ansi P\'e1gina {\field{\*\fldinst PAGE}{\fldrslt 3}}\par})",
        R"({"text": "Página 3"})");
    // Tables: merged cells keep their text; a nested table's text stays in its cell.
    row("merged cells",
        R"({\rtf1\ansi\trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\pard\intbl ab\cell\cell c\cell\row\trowd\cellx1000\cellx2000\cellx3000\pard\intbl d\cell e\cell f\cell\row\pard fin\par})",
        R"({"text": "ab\n\nc\nd\ne\nf\nfin", "text_alternatives": ["ab\nc\nd\ne\nf\nfin"], "facts": [{"table": {"rows": 2, "cols": 3}}]})");
    row("nested table",
        R"({\rtf1\ansi\trowd\cellx4000\pard\intbl fuera\par\itap2 dentro1\nestcell dentro2\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}\itap1\cell\row\pard fin\par})",
        R"({"text": "fuera\ndentro1\ndentro2\n\nfin", "text_regex": "fuera\ndentro1\ndentro2\n*fin"})");
    row("table without row end",
        R"({\rtf1\ansi\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell})",
        R"({"text": "a\nb", "facts": [{"table": {"rows": 1, "cols": 2}, "cells": [["a", "b"]]}]})");
    // Skipped things.
    row("unknown words and destinations",
        R"({\rtf1\ansi\foo123 texto {\*\bar ignorado}{\info{\title T}} visible\par})",
        R"({"text": "texto  visible"})");
    row("header is no body text; a note follows the body",
        R"({\rtf1\ansi{\header cabecera}cuerpo{\super *}{\footnote{\super *} nota}\par})",
        R"({"text": "cuerpo*\n\n* nota"})");
    row("shape text",
        R"({\rtf1\ansi antes {\shp{\*\shpinst{\sp{\sn fillColor}{\sv 255}}{\shptxt dentro}}} despu\'e9s\par})",
        R"({"text": "antes dentro después"})");
    return cases;
}

// One RTF text holding a heading given by outline level, then a table. The table's first row has
// its first two cells merged across, and the first cell of the second row is merged down into the
// third. An ordinary paragraph ends it.
QByteArray structureDocument() {
    return R"({\rtf1\ansi\pard\outlinelevel1 T\'edtulo\par
\trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\pard\intbl ab\cell\cell c\cell\row
\trowd\clvmgf\cellx1000\cellx2000\cellx3000\pard\intbl d\cell e\cell f\cell\row
\trowd\clvmrg\cellx1000\cellx2000\cellx3000\pard\intbl\cell h\cell i\cell\row\pard fin\par})";
}

}  // namespace folia::rtf::test
