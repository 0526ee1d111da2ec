// Small pictures and documents made in code for the tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace folia::rtf::test {

// A picture with distinct pixels (so that a mix-up shows): a red, a blue half and a border.
QImage testImage(int width, int height);
QByteArray encoded(const QImage& image, const char* format);
// The bytes as RTF hex digits.
QByteArray hex(const QByteArray& bytes);
// A device-independent bitmap (BITMAPINFOHEADER + bits, 24 bits, bottom-up).
QByteArray dib(const QImage& image);
// A Windows metafile holding the bitmap in one StretchDIB record, as rich-edit controls write
// pasted pictures.
QByteArray wmfWithDib(const QImage& image);
// An enhanced metafile holding the bitmap in one StretchDIBits record.
QByteArray emfWithDib(const QImage& image);
// Metafiles that draw, 200 x 100 units: a red square on the left, a blue one on the right.
QByteArray wmfDrawing();
QByteArray emfDrawing();

// Hand-written RTF with its expectations in the samples' form.
struct FixtureCase {
    const char* name;
    QByteArray rtf;
    QByteArray expect;
};
std::vector<FixtureCase> fixtureCases();
// A heading and a table with merged cells.
QByteArray structureDocument();

}  // namespace folia::rtf::test
