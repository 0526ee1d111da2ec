// Decoding of the picture kinds RTF carries (\pngblip, \jpegblip, \dibitmap, \wbitmap,
// \wmetafile, \emfblip, ...) into images. Internal to the codec.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace folia::rtf::detail {

enum class BlipKind { Unknown, Png, Jpeg, Emf, Wmf, Dib, DeviceBitmap, MacPict, OS2Metafile };

struct BlipInfo {
    BlipKind kind = BlipKind::Unknown;
    int width = 0;  // \picw, \pich: pixels for bitmaps
    int height = 0;
    int bitsPerPixel = 1;  // \wbmbitspixel
    int planes = 1;        // \wbmplanes
    int widthBytes = 0;    // \wbmwidthbytes
};

struct DecodedBlip {
    QImage image;          // null when the data could not be decoded
    QByteArray fileBytes;  // PNG or JPEG bytes worth keeping as they are
    QString fileKind;      // "png" or "jpg" when fileBytes is set
};

// Decodes the data of one picture. A metafile holding a bitmap (how rich-edit controls store a
// pasted picture) gives that bitmap. The decoded size is bounded by `maxPixels`.
DecodedBlip decodeBlip(const BlipInfo& info, const QByteArray& data, qint64 maxPixels);

// True when a WMF or EMF draws more than bitmaps (lines, shapes, text, EMF+ records): such a
// picture is drawn by the metafile helper; a metafile of bitmaps alone gives its largest bitmap.
bool metafileHasDrawing(BlipKind kind, const QByteArray& data);

// Reads a PNG/JPEG/BMP/GIF... file from memory, refusing images larger than `maxPixels`.
QImage readImage(const QByteArray& data, const char* format, qint64 maxPixels);

// A grey box shown in place of a picture that cannot be decoded.
QImage placeholderImage();

// The file suffix and RTF keyword of a kept original ("png" -> "\pngblip", ...).
QString kindName(BlipKind kind);
BlipKind kindFromName(const QString& name);

}  // namespace folia::rtf::detail
