#include "richtext/convert.h"

#include <QTextDocument>

namespace folia::rtf {

std::optional<Format> formatForPath(const QString&) {
    return std::nullopt;
}
std::optional<Format> formatForName(const QString&) {
    return std::nullopt;
}
QString toHtml(const QTextDocument& doc) {
    return doc.toHtml();
}
QString toPlainText(const QTextDocument& doc) {
    return doc.toPlainText();
}
void readHtml(const QByteArray& html, QTextDocument* doc) {
    doc->setHtml(QString::fromUtf8(html));
}
void readPlainText(const QByteArray& text, QTextDocument* doc) {
    doc->setPlainText(QString::fromUtf8(text));
}
ReadResult readDocument(const QByteArray& data, Format format, QTextDocument* doc) {
    if (format == Format::Rtf) return readRtf(data, doc);
    if (format == Format::Html)
        readHtml(data, doc);
    else
        readPlainText(data, doc);
    return {true, {}};
}
QByteArray writeDocument(const QTextDocument& doc, Format format) {
    if (format == Format::Rtf) return writeRtf(doc);
    if (format == Format::Html) return toHtml(doc).toUtf8();
    return toPlainText(doc).toUtf8();
}
ConvertResult convertFile(const QString&, const QString&) {
    return {false, QStringLiteral("not yet"), {}};
}

}  // namespace folia::rtf
