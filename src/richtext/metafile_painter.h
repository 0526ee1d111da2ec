// Drawing Windows metafiles (WMF, EMF) into images: the metafile libraries turn them into SVG
// and Qt SVG paints that. This code reads untrusted bytes with outside libraries, so it runs in
// the folia-metafile helper process (see metafile_renderer.h), never inside the program, and in
// the fuzzer.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace folia::rtf::detail {

enum class MetafileKind : quint8 { Wmf = 1, Emf = 2 };

// Limits of one picture, whatever the metafile claims.
constexpr qint64 kMaxMetafileBytes = 64 << 20;
constexpr qint64 kMaxMetafilePixels = 16'000'000;
constexpr int kMaxMetafileSide = 8000;
constexpr qint64 kMaxSvgBytes = 128 << 20;

struct MetafilePainting {
    QImage image;  // null when the metafile could not be drawn
    QString error;
};

// The metafile as SVG text from the libraries, made safe for Qt's reader (text escaped, no
// pictures outside the file); empty with `error` set when the libraries cannot read it.
QByteArray metafileToSvg(MetafileKind kind, const QByteArray& data, QString* error);

// Repairs libwmf's SVG: its text elements hold the metafile's bytes as they are, unescaped and
// in the metafile's code page; its root does not declare the xlink namespace its pictures use;
// its open lines are left to SVG's default fill.
QByteArray repairWmfSvg(const QByteArray& svg);

// Empty when the SVG is fit to paint; else why not (not well-formed, a picture that is not
// inside the file, too many elements).
QString checkSvg(const QByteArray& svg);

// Draws the metafile stretched to `size` pixels on a transparent background.
MetafilePainting paintMetafile(MetafileKind kind, const QByteArray& data, QSize size);

// True when every pixel of the image is the same (nothing was drawn).
bool isBlank(const QImage& image);

}  // namespace folia::rtf::detail
