// Pictures inside a document.
//
// A picture is an image character (QTextImageFormat) named "folia-pic:<hash>.<kind>". The
// document holds two resources for it: the decoded image under that name
// (QTextDocument::ImageResource, a QImage, what the views paint), and the original file bytes
// under "folia-pic-bytes:<hash>.<kind>" (a QByteArray) that the RTF writer puts back unchanged,
// so that a JPEG stays the same JPEG. (The document keeps resources by address alone, hence two
// addresses.) The kind is "png", "jpg", "wmf", "emf", ...; pictures that could not be decoded
// keep their bytes and show a grey placeholder. The shown size is the image format's width and
// height in pixels at 96 dpi (15 twips a pixel).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextImageFormat>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace folia::rtf {

struct Picture {
    QImage image;      // decoded image, or a placeholder
    QByteArray bytes;  // original bytes, empty when only the image is known
    QString kind;      // "png", "jpg", "wmf", "emf"; empty when only the image is known
};

// Registers a picture in the document's resources (by content, so the same picture twice is
// stored once) and returns the image format to insert, shown at `shownSize` pixels (the image's
// own size when invalid).
QTextImageFormat addPicture(QTextDocument* doc, const Picture& picture, QSizeF shownSize = {});

// Reads a picture file's bytes (BMP, GIF, JPEG, PNG, ...) for insertion by the editor. JPEG and
// PNG keep their bytes; other kinds are stored as PNG. nullopt when the bytes are no image.
std::optional<Picture> pictureFromFileData(const QByteArray& data);

// Inserts a picture at the cursor (replacing its selection), shown at its own pixel size.
void insertPicture(QTextCursor& cursor, const Picture& picture);

// The picture behind an image format of `doc`: its image (decoded, or loaded by the document)
// and, when known, its original bytes and kind.
Picture pictureFor(const QTextDocument& doc, const QTextImageFormat& format);

}  // namespace folia::rtf
