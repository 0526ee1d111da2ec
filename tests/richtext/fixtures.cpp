#include "fixtures.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

namespace folia::rtf::test {

namespace {

void put16(QByteArray& b, quint16 v) {
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
void put32(QByteArray& b, quint32 v) {
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

}  // namespace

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

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

QByteArray hex(const QByteArray& bytes) {
    QByteArray h = bytes.toHex();
    QByteArray out;
    for (qsizetype i = 0; i < h.size(); i += 128) out += h.mid(i, 128) + "\r\n";
    return out;
}

QByteArray dib(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray b;
    put32(b, 40);
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, static_cast<quint32>(stride * image.height()));
    put32(b, 3780);
    put32(b, 3780);
    put32(b, 0);
    put32(b, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            row.append(static_cast<char>(qBlue(line[x])));
            row.append(static_cast<char>(qGreen(line[x])));
            row.append(static_cast<char>(qRed(line[x])));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        b.append(row);
    }
    return b;
}

QByteArray wmfWithDib(const QImage& image) {
    QByteArray bitmap = dib(image);
    if (bitmap.size() % 2) bitmap.append('\0');
    const quint32 recordWords = static_cast<quint32>((28 + bitmap.size()) / 2);
    QByteArray b;
    put16(b, 1);       // memory metafile
    put16(b, 9);       // header words
    put16(b, 0x0300);  // version
    put32(b, 9 + recordWords + 3);
    put16(b, 0);
    put32(b, recordWords);
    put16(b, 0);
    put32(b, recordWords);
    put16(b, 0x0F43);      // META_STRETCHDIB
    put32(b, 0x00CC0020);  // SRCCOPY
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
    put32(b, 3);  // META_EOF
    put16(b, 0);
    return b;
}

QByteArray emfWithDib(const QImage& image) {
    const QByteArray bitmap = dib(image);
    const QByteArray info = bitmap.left(40);
    const QByteArray bits = bitmap.mid(40);
    const quint32 stretchSize = 80 + 40 + static_cast<quint32>(bits.size());
    const quint32 total = 88 + stretchSize + 20;
    QByteArray b;
    put32(b, 1);
    put32(b, 88);
    for (int i = 0; i < 8; ++i) put32(b, 0);  // bounds and frame
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, total);
    put32(b, 3);
    put16(b, 1);
    put16(b, 0);
    for (int i = 0; i < 3; ++i) put32(b, 0);
    put32(b, 1024);
    put32(b, 768);
    put32(b, 320);
    put32(b, 240);
    put32(b, 81);  // EMR_STRETCHDIBITS
    put32(b, stretchSize);
    for (int i = 0; i < 4; ++i) put32(b, 0);  // bounds
    for (int i = 0; i < 4; ++i) put32(b, 0);  // xDest yDest xSrc ySrc
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    put32(b, 80);
    put32(b, 40);
    put32(b, 120);
    put32(b, static_cast<quint32>(bits.size()));
    put32(b, 0);
    put32(b, 0x00CC0020);
    put32(b, static_cast<quint32>(image.width()));
    put32(b, static_cast<quint32>(image.height()));
    b.append(info);
    b.append(bits);
    put32(b, 14);  // EMR_EOF
    put32(b, 20);
    put32(b, 0);
    put32(b, 16);
    put32(b, 20);
    return b;
}

}  // namespace folia::rtf::test
