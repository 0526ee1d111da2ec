/*
 * Turns the picture data RTF carries into QImages and keeps pictures in a QTextDocument's
 * resources. decodeBlip dispatches on the blip kind. PNG and JPEG go straight to the Qt image
 * readers, a DIB is wrapped into a BMP file first, and a device bitmap is copied row by row. For
 * WMF or EMF, the records are walked to find the largest embedded bitmap. Every decoding path
 * checks the pixel count against maxPixels before pixels are allocated. addPicture names each
 * picture by a hash of its bytes (or pixels) and stores the image and the known original bytes
 * under two schemes, which pictureFor reads back from an image format's name.
 */
#include "richtext/pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "richtext/logging.h"
#include "richtext/picturedata.h"

namespace folia::rtf {

namespace detail {

namespace {

// Reads a little-endian integer at a raw pointer; no bounds are checked here, so each caller
// checks the length before reading.
quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// A device-independent bitmap (header, colours, bits) as a BMP file, which the image readers
// understand. Empty when the header is not sane.
QByteArray dibToBmp(const char* dib, qint64 length) {
    // Twelve bytes is the smallest header accepted below, so shorter data cannot be a DIB.
    if (length < 12) return {};
    const quint32 headerSize = u32(dib);
    qint64 paletteBytes = 0;
    // A 12-byte header keeps bits per pixel at offset 10 and uses 3-byte palette entries: 4 bpp
    // gives 3 << 4 = 48 palette bytes.
    if (headerSize == 12) {
        const int bpp = u16(dib + 10);
        if (bpp <= 8) paletteBytes = 3LL << bpp;
    } else if (headerSize >= 40 && headerSize <= 256 && length >= headerSize) {
        // For headers of 40 to 256 bytes that fit in the data, bpp is at 14, compression at 16 and
        // the used-colour count at 32. Entries are 4 bytes, so 8 bpp with no count gives 4 << 8 =
        // 1024 palette bytes.
        const int bpp = u16(dib + 14);
        const quint32 compression = u32(dib + 16);
        const quint32 used = u32(dib + 32);
        if (used != 0)
            paletteBytes = 4LL * used;
        else if (bpp <= 8)
            paletteBytes = 4LL << bpp;
        // Only a 40-byte header gets these mask bytes added before the bits.
        if (headerSize == 40 && compression == 3) paletteBytes += 12;  // BI_BITFIELDS masks
        if (headerSize == 40 && compression == 6) paletteBytes += 16;  // BI_ALPHABITFIELDS
    } else {
        return {};
    }
    // The 14-byte file header is prepended, so the bits start past it, the DIB header and the
    // palette: 14 + 40 + 1024 = 1078 for an 8-bit DIB without a colour count.
    const qint64 offBits = 14 + headerSize + paletteBytes;
    // Refused when the palette would run past the data, or when the bits offset or the file size
    // would not fit the 32-bit header fields.
    if (offBits - 14 > length || offBits > 0x7fffffff || length + 14 > 0x7fffffff) return {};
    QByteArray bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The file size goes at offset 2 and the bits offset at 10; the other file-header bytes stay
    // zero.
    qToLittleEndian<quint32>(static_cast<quint32>(14 + length), bmp.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(offBits), bmp.data() + 10);
    bmp.append(dib, static_cast<qsizetype>(length));
    return bmp;
}

// Decodes a DIB held in memory, refusing images above maxPixels; gives a null image on failure.
QImage dibImage(const char* dib, qint64 length, qint64 maxPixels) {
    // A DIB may itself hold a JPEG or PNG (BI_JPEG, BI_PNG).
    if (length >= 40 && u32(dib) >= 40 && u32(dib) <= static_cast<quint64>(length)) {
        const quint32 compression = u32(dib + 16);
        // With compression 4 or 5, a whole JPEG or PNG file follows the header, so it is decoded
        // from there with its format taken from its content.
        if (compression == 4 || compression == 5) {
            const QByteArray inner(dib + u32(dib), static_cast<qsizetype>(length - u32(dib)));
            return readImage(inner, nullptr, maxPixels);
        }
    }
    // Any other DIB goes through a synthesized BMP file, which the BMP reader understands.
    const QByteArray bmp = dibToBmp(dib, length);
    if (bmp.isEmpty()) return {};
    return readImage(bmp, "BMP", maxPixels);
}

// Builds an image from raw device-bitmap rows using the \picw, \pich and \wbm* values; gives a
// null image for an unsupported depth or too little data.
QImage deviceBitmap(const BlipInfo& info, const QByteArray& data, qint64 maxPixels) {
    const int w = info.width;
    const int h = info.height;
    // The pixel limit is checked before anything is allocated.
    if (w <= 0 || h <= 0 || static_cast<qint64>(w) * h > maxPixels) return {};
    // Planes multiply the depth; of the results, 1 bit becomes mono, 8 bits grey levels, 24 and 32
    // bits colour.
    const int bpp = info.bitsPerPixel * std::max(1, info.planes);
    qint64 stride = info.widthBytes;
    // Without \wbmwidthbytes, rows are padded to 16-bit words: 17 pixels at 1 bpp give ((17 + 15)
    // / 16) * 2 = 4 bytes a row, of which 3 carry pixels.
    if (stride <= 0) stride = ((static_cast<qint64>(w) * bpp + 15) / 16) * 2;
    // Every row must lie within the data, and a row's pixels must fit in the stride.
    if (stride * h > data.size() || (static_cast<qint64>(w) * bpp + 7) / 8 > stride) return {};
    QImage::Format format;
    switch (bpp) {
        case 1:
            format = QImage::Format_Mono;
            break;
        case 8:
            format = QImage::Format_Grayscale8;
            break;
        case 24:
            format = QImage::Format_BGR888;
            break;
        case 32:
            format = QImage::Format_RGB32;
            break;
        default:
            return {};
    }
    QImage image(w, h, format);
    if (image.isNull()) return {};
    // In a mono bitmap, bit 0 is black and bit 1 white.
    if (bpp == 1) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Only the pixel bytes of each row are copied, so padding in the source stride and in the
    // image's scan lines never mixes.
    const qsizetype rowBytes = (static_cast<qsizetype>(w) * bpp + 7) / 8;
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), data.constData() + y * stride,
                    static_cast<size_t>(rowBytes));
    return image;
}

// The largest bitmap inside a Windows metafile (StretchDIBits, DIBStretchBlt, DIBBitBlt,
// SetDIBitsToDevice records).
QImage wmfBitmap(const QByteArray& data, qint64 maxPixels) {
    const char* p = data.constData();
    qint64 n = data.size();
    if (n >= 22 && u32(p) == 0x9AC6CDD7u) {  // placeable header
        // The 22-byte placeable header comes before the standard header and is skipped.
        p += 22;
        n -= 22;
    }
    if (n < 18) return {};
    // The header size is counted in 16-bit words; records start after the header, and never before
    // byte 18.
    const qint64 headerWords = u16(p + 2);
    qint64 pos = std::max<qint64>(18, headerWords * 2);
    QImage best;
    int records = 0;
    // At most 100000 records are looked at, so damaged data cannot keep the walk going for long.
    while (pos + 6 <= n && records++ < 100000) {
        // The record size is stored in words and includes the 6-byte record header (size and
        // function).
        const qint64 size = static_cast<qint64>(u32(p + pos)) * 2;
        const quint16 function = u16(p + pos + 4);
        // A record smaller than its own header, or one running past the data, ends the walk.
        if (size < 6 || pos + size > n) break;
        qint64 dibOffset = -1;
        switch (function) {
            case 0x0F43:
                // A DIB record's bitmap starts after the 6-byte record header and that function's
                // fixed parameters. DIBSTRETCHBLT and DIBBITBLT records that end at their
                // parameters carry no bitmap.
                dibOffset = 6 + 22;
                break;    // META_STRETCHDIB
            case 0x0B41:  // META_DIBSTRETCHBLT
                if (size > 6 + 20) dibOffset = 6 + 20;
                break;
            case 0x0940:  // META_DIBBITBLT
                if (size > 6 + 16) dibOffset = 6 + 16;
                break;
            case 0x0D33:
                dibOffset = 6 + 18;
                break;  // META_SETDIBTODEV
            default:
                break;
        }
        // The DIB runs from its offset to the end of the record.
        if (dibOffset > 0 && dibOffset < size) {
            QImage image = dibImage(p + pos + dibOffset, size - dibOffset, maxPixels);
            // An image is kept when its area beats the best so far; a null best has area 0, so the
            // first decoded bitmap is always taken.
            if (!image.isNull() && static_cast<qint64>(image.width()) * image.height() >
                                       static_cast<qint64>(best.width()) * best.height())
                best = image;
        }
        // This check comes after the record is looked at, so the end record still ends the walk.
        if (function == 0x0000) break;  // META_EOF
        pos += size;
    }
    return best;
}

// The largest bitmap inside an enhanced metafile.
QImage emfBitmap(const QByteArray& data, qint64 maxPixels) {
    const char* p = data.constData();
    const qint64 n = data.size();
    // The first record's type must be 1; otherwise the data is not read as an EMF.
    if (n < 8 || u32(p) != 1) return {};
    qint64 pos = 0;
    QImage best;
    int records = 0;
    while (pos + 8 <= n && records++ < 100000) {
        const quint32 type = u32(p + pos);
        const qint64 size = u32(p + pos + 4);
        // EMF record sizes are in bytes, must be multiples of four and must fit in the data.
        if (size < 8 || pos + size > n || (size & 3)) break;
        qint64 at = -1;  // where offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc are
        switch (type) {
            case 81:
                at = 48;
                break;  // EMR_STRETCHDIBITS
            case 80:
                at = 48;
                break;  // EMR_SETDIBITSTODEVICE
            case 76:    // EMR_BITBLT
            case 77:
                at = 84;
                break;  // EMR_STRETCHBLT
            default:
                break;
        }
        // The four fields must fit inside the record, and their offsets are relative to the
        // record's start.
        if (at > 0 && at + 16 <= size) {
            const qint64 offBmi = u32(p + pos + at);
            const qint64 cbBmi = u32(p + pos + at + 4);
            const qint64 offBits = u32(p + pos + at + 8);
            const qint64 cbBits = u32(p + pos + at + 12);
            // The header-and-colours part and the bits may lie apart within the record, so they
            // are joined into one contiguous DIB for dibImage.
            if (cbBmi >= 12 && offBmi + cbBmi <= size && offBits + cbBits <= size && cbBits > 0) {
                QByteArray dib(p + pos + offBmi, static_cast<qsizetype>(cbBmi));
                dib.append(p + pos + offBits, static_cast<qsizetype>(cbBits));
                QImage image = dibImage(dib.constData(), dib.size(), maxPixels);
                if (!image.isNull() && static_cast<qint64>(image.width()) * image.height() >
                                           static_cast<qint64>(best.width()) * best.height())
                    best = image;
            }
        }
        if (type == 14) break;  // EMR_EOF
        pos += size;
    }
    return best;
}

// Lists the WMF functions that draw something other than a DIB; metafileHasDrawing stops at the
// first one it meets.
bool isWmfDrawing(quint16 function) {
    switch (function) {
        case 0x0817:  // META_ARC
        case 0x0830:  // META_CHORD
        case 0x0418:  // META_ELLIPSE
        case 0x0548:  // META_EXTFLOODFILL
        case 0x0A32:  // META_EXTTEXTOUT
        case 0x0228:  // META_FILLREGION
        case 0x0419:  // META_FLOODFILL
        case 0x0429:  // META_FRAMEREGION
        case 0x012A:  // META_INVERTREGION
        case 0x0213:  // META_LINETO
        case 0x012B:  // META_PAINTREGION
        case 0x081A:  // META_PIE
        case 0x0324:  // META_POLYGON
        case 0x0325:  // META_POLYLINE
        case 0x0538:  // META_POLYPOLYGON
        case 0x041B:  // META_RECTANGLE
        case 0x061C:  // META_ROUNDRECT
        case 0x041F:  // META_SETPIXEL
        case 0x0521:  // META_TEXTOUT
        case 0x0922:  // META_BITBLT, device-dependent: only the libraries draw it
        case 0x0B23:  // META_STRETCHBLT, likewise
            return true;
        default:
            return false;
    }
}

// The EMF counterpart takes the record too, because a comment record counts as drawing only when
// it carries EMF+ records.
bool isEmfDrawing(quint32 type, const char* record, qint64 size) {
    switch (type) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:   // poly-lines, -gons, Béziers
        case 15:  // EMR_SETPIXELV
        case 41:
        case 42:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:  // arcs, shapes
        case 53:
        case 54:
        case 55:
        case 56:  // fill, lines, POLYDRAW
        case 62:
        case 63:
        case 64:  // paths
        case 71:
        case 72:
        case 73:
        case 74:  // regions
        case 83:
        case 84:  // text
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:  // 16-bit
        case 96:
        case 97:
        case 108:  // more text
        case 118:  // EMR_GRADIENTFILL
            return true;
        case 70:  // EMR_COMMENT: EMF+ records draw too
            // The comment's identifier follows the record type, size and data size, at byte 12.
            return size >= 16 && std::memcmp(record + 12, "EMF+", 4) == 0;
        default:
            return false;
    }
}

}  // namespace

// Decodes an image file from memory; null when the data is empty, unreadable or larger than
// maxPixels.
QImage readImage(const QByteArray& data, const char* format, qint64 maxPixels) {
    if (data.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    // The content decides the format, so a wrong hint, such as JPEG bytes under \pngblip, still
    // reads.
    reader.setDecideFormatFromContent(true);
    // The size comes from the file header alone, so an oversized or unreadable image is refused
    // before its pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<qint64>(size.width()) * size.height() > maxPixels)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

// Walks the records the same way as wmfBitmap and emfBitmap, with a 1000000-record cap, and
// returns true at the first drawing record.
bool metafileHasDrawing(BlipKind kind, const QByteArray& data) {
    const char* p = data.constData();
    qint64 n = data.size();
    int records = 0;
    if (kind == BlipKind::Wmf) {
        if (n >= 22 && u32(p) == 0x9AC6CDD7u) {  // placeable header
            p += 22;
            n -= 22;
        }
        if (n < 18) return false;
        qint64 pos = std::max<qint64>(18, static_cast<qint64>(u16(p + 2)) * 2);
        while (pos + 6 <= n && records++ < 1'000'000) {
            const qint64 size = static_cast<qint64>(u32(p + pos)) * 2;
            const quint16 function = u16(p + pos + 4);
            if (size < 6 || pos + size > n) break;
            if (isWmfDrawing(function)) return true;
            if (function == 0x0000) break;  // META_EOF
            pos += size;
        }
        // A WMF holding only bitmaps, or data that cannot be walked, counts as having no drawing.
        return false;
    }
    if (kind == BlipKind::Emf) {
        if (n < 8 || u32(p) != 1) return false;
        qint64 pos = 0;
        while (pos + 8 <= n && records++ < 1'000'000) {
            const quint32 type = u32(p + pos);
            const qint64 size = u32(p + pos + 4);
            if (size < 8 || pos + size > n) break;
            if (isEmfDrawing(type, p + pos, size)) return true;
            if (type == 14) break;  // EMR_EOF
            pos += size;
        }
    }
    return false;
}

// Dispatches on the kind named by the RTF keyword; the image stays null when no path can decode
// the data.
DecodedBlip decodeBlip(const BlipInfo& info, const QByteArray& data, qint64 maxPixels) {
    DecodedBlip out;
    switch (info.kind) {
        case BlipKind::Png:
        case BlipKind::Jpeg: {
            out.image = readImage(data, nullptr, maxPixels);
            if (!out.image.isNull()) {
                // Keep the bytes in the kind they really are, whatever the keyword said.
                const bool isJpeg = data.startsWith("\xFF\xD8");
                const bool isPng = data.startsWith("\x89PNG");
                // Data matching neither signature keeps only its decoded image.
                if (isJpeg || isPng) {
                    out.fileBytes = data;
                    out.fileKind = isJpeg ? QStringLiteral("jpg") : QStringLiteral("png");
                }
            }
            break;
        }
        case BlipKind::Dib:
            out.image = dibImage(data.constData(), data.size(), maxPixels);
            break;
        case BlipKind::DeviceBitmap:
            out.image = deviceBitmap(info, data, maxPixels);
            break;
        case BlipKind::Wmf:
            out.image = wmfBitmap(data, maxPixels);
            break;
        case BlipKind::Emf:
            out.image = emfBitmap(data, maxPixels);
            break;
        // Mac PICT, OS/2 metafiles and unknown kinds are not decoded and give a null image.
        default:
            break;
    }
    return out;
}

// Draws a 16 by 16 light grey square with a darker frame and both diagonals.
QImage placeholderImage() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(0, 0, 15, 15);
    painter.drawLine(0, 15, 15, 0);
    return image;
}

// DeviceBitmap and Unknown have no name and give an empty string.
QString kindName(BlipKind kind) {
    switch (kind) {
        case BlipKind::Png:
            return QStringLiteral("png");
        case BlipKind::Jpeg:
            return QStringLiteral("jpg");
        case BlipKind::Emf:
            return QStringLiteral("emf");
        case BlipKind::Wmf:
            return QStringLiteral("wmf");
        case BlipKind::Dib:
            return QStringLiteral("dib");
        case BlipKind::MacPict:
            return QStringLiteral("pict");
        case BlipKind::OS2Metafile:
            return QStringLiteral("pmm");
        default:
            return {};
    }
}

// Inverts kindName by a linear search; the match is case-sensitive, and any unlisted name gives
// Unknown.
BlipKind kindFromName(const QString& name) {
    static const BlipKind kinds[] = {BlipKind::Png,        BlipKind::Jpeg, BlipKind::Emf,
                                     BlipKind::Wmf,        BlipKind::Dib,  BlipKind::MacPict,
                                     BlipKind::OS2Metafile};
    for (BlipKind k : kinds) {
        if (kindName(k) == name) return k;
    }
    return BlipKind::Unknown;
}

}  // namespace detail

namespace {

// The pixel cap for pictures that the editor reads from files or from raw resource bytes.
constexpr qint64 kMaxEditorPixels = 100'000'000;
// Resources are kept by address alone, whatever their kind: the decoded image and the original
// bytes of a picture need two addresses.
const QString kImageScheme = QStringLiteral("folia-pic:");
const QString kBytesScheme = QStringLiteral("folia-pic-bytes:");

// Takes the first 20 hex digits (80 bits) of the data's SHA-1 as a resource name stem.
QString hashName(const QByteArray& data) {
    return QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(20));
}

// Builds a key from the pixel bytes followed by width, height and format, e.g. "640x480:4", so
// that images with equal bytes but another shape or format hash apart.
QByteArray imageKey(const QImage& image) {
    QByteArray key(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    key.append(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':' +
               QByteArray::number(static_cast<int>(image.format())));
    return key;
}

}  // namespace

QTextImageFormat addPicture(QTextDocument* doc, const Picture& picture, QSizeF shownSize) {
    // Original bytes are used only together with their kind; otherwise the name comes from the
    // pixels and the suffix is png.
    const bool withBytes = !picture.bytes.isEmpty() && !picture.kind.isEmpty();
    const QString stem = hashName(withBytes ? picture.bytes : imageKey(picture.image));
    const QString suffix = withBytes ? picture.kind : QStringLiteral("png");
    QString name = stem + u'.' + suffix;
    // Tries stem.suffix, then stem-2.suffix, stem-3.suffix, and so on, until it finds a free name
    // or the same picture.
    for (int n = 2;; ++n) {
        const QUrl url(kImageScheme + name);
        const QVariant existing = doc->resource(QTextDocument::ImageResource, url);
        // For a free name, the image goes in under it, and the bytes go in under the same name in
        // the bytes scheme.
        if (existing.isNull()) {
            doc->addResource(QTextDocument::ImageResource, url, picture.image);
            if (withBytes)
                doc->addResource(QTextDocument::UserResource, QUrl(kBytesScheme + name),
                                 picture.bytes);
            break;
        }
        // Same name: the same picture unless the hash collided.
        const QVariant bytes =
            doc->resource(QTextDocument::UserResource, QUrl(kBytesScheme + name));
        // With bytes, a match needs equal bytes, so a picture stored without bytes under this name
        // counts as a different one; without bytes, the images are compared.
        if (withBytes ? bytes.toByteArray() == picture.bytes
                      : qvariant_cast<QImage>(existing) == picture.image)
            break;
        name = stem + u'-' + QString::number(n) + u'.' + suffix;
    }
    QTextImageFormat format;
    format.setName(kImageScheme + name);
    // An invalid or empty shown size falls back to the image's own pixel size.
    if (!shownSize.isValid() || shownSize.isEmpty()) shownSize = picture.image.size();
    format.setWidth(shownSize.width());
    format.setHeight(shownSize.height());
    return format;
}

std::optional<Picture> pictureFromFileData(const QByteArray& data) {
    Picture picture;
    picture.image = detail::readImage(data, nullptr, kMaxEditorPixels);
    // Bytes that no image reader accepts, or an image above kMaxEditorPixels, give nullopt.
    if (picture.image.isNull()) return std::nullopt;
    if (data.startsWith("\xFF\xD8")) {
        picture.bytes = data;
        picture.kind = QStringLiteral("jpg");
    } else if (data.startsWith("\x89PNG")) {
        picture.bytes = data;
        picture.kind = QStringLiteral("png");
    } else {
        // Other kinds (BMP, GIF, ...) are stored as PNG once, here, so that saving is quick.
        QBuffer buffer(&picture.bytes);
        buffer.open(QIODevice::WriteOnly);
        if (picture.image.save(&buffer, "PNG")) {
            picture.kind = QStringLiteral("png");
        } else {
            qCWarning(lcRichText) << "picture not kept as PNG: it will be written from its image";
            // With no bytes and no kind, addPicture names the picture by its pixels and its suffix
            // is png.
            picture.bytes.clear();
        }
    }
    return picture;
}

void insertPicture(QTextCursor& cursor, const Picture& picture) {
    // A cursor without a document inserts nothing.
    if (!cursor.document()) return;
    const QTextImageFormat format = addPicture(cursor.document(), picture);
    cursor.insertImage(format);
}

Picture pictureFor(const QTextDocument& doc, const QTextImageFormat& format) {
    Picture picture;
    const QString name = format.name();
    const QUrl url(name);
    if (name.startsWith(kImageScheme)) {
        // rest is "<hash>.<kind>" or "<hash>-<n>.<kind>". The kind is what follows the last dot,
        // and a name whose only dot is its first character gives no kind.
        const QString rest = name.mid(kImageScheme.size());
        const QVariant bytes = doc.resource(QTextDocument::UserResource, QUrl(kBytesScheme + rest));
        const qsizetype dot = rest.lastIndexOf(u'.');
        if (bytes.userType() == QMetaType::QByteArray && !bytes.toByteArray().isEmpty() &&
            dot > 0) {
            picture.bytes = bytes.toByteArray();
            picture.kind = rest.mid(dot + 1);
        }
    }
    // The image is looked up under the full name whatever its scheme, so a format with another
    // name still finds its image.
    const QVariant image = doc.resource(QTextDocument::ImageResource, url);
    if (image.userType() == QMetaType::QImage || image.userType() == QMetaType::QPixmap) {
        picture.image = qvariant_cast<QImage>(image);
    } else if (image.userType() == QMetaType::QByteArray) {
        const QByteArray data = image.toByteArray();
        picture.image = detail::readImage(data, nullptr, kMaxEditorPixels);
        if (picture.bytes.isEmpty() && !picture.image.isNull()) {
            if (data.startsWith("\xFF\xD8")) {
                picture.bytes = data;
                picture.kind = QStringLiteral("jpg");
            } else if (data.startsWith("\x89PNG")) {
                picture.bytes = data;
                picture.kind = QStringLiteral("png");
            }
        }
    }
    return picture;
}

}  // namespace folia::rtf
