/*
 * Reads and writes a document body as RTF, HTML or plain text, with the format chosen from a file
 * extension, and converts one file into another. Reading HTML decodes by the declared charset, or
 * by sniffing the bytes when Qt does not know it. Every picture the HTML pulls in (a data: URL or
 * a file) then becomes a picture the document owns. Writing HTML embeds each picture as a data:
 * URL and wraps page headers and footers in divisions. Writing text labels list items and puts
 * notes and page parts between marker lines. convertFile chains extension lookup, reading, and a
 * save that replaces the whole output file.
 */
#include "richtext/convert.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "richtext/codepages.h"
#include "richtext/logging.h"
#include "richtext/parts.h"
#include "richtext/pictures.h"
#include "richtext/rtfformat.h"

namespace folia::rtf {

namespace {

// Bytes as text: a byte-order mark decides, else UTF-8 when the bytes are valid UTF-8, else
// code page 1252.
QString decodeText(const QByteArray& bytes) {
    // A byte-order mark is checked first, and its bytes are dropped before decoding: three bytes
    // for UTF-8, two for UTF-16 LE or BE.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // The decoder is stateless, so a sequence cut short at the end counts as an error rather than
    // being held back. Any error at all sends the whole input to code page 1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    const char16_t* table = detail::singleByteTable(1252);
    // Each byte gives exactly one character. Bytes below 0x80 stand for themselves; an upper-half
    // byte is looked up at table[u - 0x80], so byte 0x93 reads table[0x13].
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *o++ = QChar(u < 0x80 ? char16_t(u) : table[u - 0x80]);
    }
    return out;
}

// Decodes a data: URL ("data:image/png;base64,...").
QByteArray dataUrlPayload(const QString& url) {
    // The scheme is matched ignoring case. For "data:image/png;base64,AAA", meta is
    // "image/png;base64" (from after the five letters of "data:" up to the first comma) and the
    // payload is "AAA". Without ";base64" the payload is percent-decoded. Any other scheme, or a
    // missing comma, gives empty bytes, which the caller takes as "not a data URL".
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0) return {};
    const QString meta = url.mid(5, comma - 5);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(payload);
    return QByteArray::fromPercentEncoding(payload);
}

// Pictures of an HTML document (data: URLs, files) become pictures of the document's own, so
// that writing it keeps their bytes.
void adoptPictures(QTextDocument* doc) {
    // Positions and formats are collected in a first pass and changed in a second, because setting
    // a character format can merge or split the fragments being walked.
    struct Item {
        int start;
        int length;
        QTextImageFormat format;
    };
    std::vector<Item> items;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat())
                items.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
    }
    // Blocks inside tables are visited by doc->begin()..next() too.
    QHash<QString, QString> renamed;
    for (const Item& item : items) {
        const QString name = item.format.name();
        // Names with the "folia-pic:" prefix are taken as pictures the document already owns and
        // are left unchanged.
        if (name.startsWith(QLatin1String("folia-pic:"))) continue;
        // renamed maps an original name to its new name. A picture used several times is decoded
        // and added only once, and every use then points to the same new picture.
        QString newName = renamed.value(name);
        if (newName.isEmpty()) {
            Picture picture;
            QByteArray bytes = dataUrlPayload(name);
            // Not a data URL: the name is resolved against the document's base URL, which
            // convertFile sets to the input file. The file is read only when it is local and
            // smaller than 256 MiB; otherwise the reason is logged at info level.
            if (bytes.isEmpty()) {
                const QUrl url = doc->baseUrl().resolved(QUrl(name));
                if (url.isLocalFile()) {
                    QFile file(url.toLocalFile());
                    if (file.size() < (256 << 20) && file.open(QIODevice::ReadOnly))
                        bytes = file.readAll();
                    else
                        qCInfo(lcRichText)
                            << "picture not read:" << url.toLocalFile() << file.errorString();
                }
            }
            // When the bytes form a picture, that picture is used with its bytes kept. Otherwise
            // the image Qt already loaded as a resource for the name is used.
            if (const auto fromBytes = pictureFromFileData(bytes)) {
                picture = *fromBytes;
            } else {
                picture.image =
                    qvariant_cast<QImage>(doc->resource(QTextDocument::ImageResource, QUrl(name)));
            }
            // When there is no image at all, the fragment keeps its old format. The name is not
            // recorded in renamed, so a later fragment with the same name is tried again.
            if (picture.image.isNull()) continue;
            // A side that is not set follows the image's proportions. For example, width 200 on a
            // 400x300 image gives height 200*300/400 = 150. std::max avoids dividing by zero, and
            // when neither side is set the image's own size is used.
            QSizeF shown(item.format.width(), item.format.height());
            if (shown.width() <= 0 && shown.height() <= 0)
                shown = picture.image.size();
            else if (shown.width() <= 0)
                shown.setWidth(shown.height() * picture.image.width() /
                               std::max(1, picture.image.height()));
            else if (shown.height() <= 0)
                shown.setHeight(shown.width() * picture.image.height() /
                                std::max(1, picture.image.width()));
            newName = addPicture(doc, picture, shown).name();
            renamed.insert(name, newName);
        }
        QTextImageFormat format = item.format;
        format.setName(newName);
        // A width or height still unset on this fragment is taken from the image now stored under
        // the new name.
        if (format.width() <= 0 || format.height() <= 0) {
            const QImage image =
                qvariant_cast<QImage>(doc->resource(QTextDocument::ImageResource, QUrl(newName)));
            if (format.width() <= 0) format.setWidth(image.width());
            if (format.height() <= 0) format.setHeight(image.height());
        }
        // The cursor selects exactly the fragment's range, and the renamed format replaces the old
        // one there.
        QTextCursor c(doc);
        c.setPosition(item.start);
        c.setPosition(item.start + item.length, QTextCursor::KeepAnchor);
        c.setCharFormat(format);
    }
}

}  // namespace

// The comparison is exact after lowering the case, with no dot expected: "RTF" gives Rtf, but
// ".rtf" gives nullopt.
std::optional<Format> formatForName(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("rtf")) return Format::Rtf;
    if (n == QLatin1String("html") || n == QLatin1String("htm")) return Format::Html;
    if (n == QLatin1String("txt") || n == QLatin1String("text")) return Format::Text;
    return std::nullopt;
}

// QFileInfo::suffix is the text after the last dot: "a.tar.HTML" gives "HTML", so Html. A name
// without a dot gives an empty suffix and so nullopt.
std::optional<Format> formatForPath(const QString& path) {
    return formatForName(QFileInfo(path).suffix());
}

namespace {

// Qt's HTML of a document, with a list item's two style attributes joined and the pictures
// (found in `resources`) inside the file as data: URLs.
QString selfContainedHtml(const QTextDocument& doc, const QTextDocument& resources) {
    // The markup comes from doc and the pictures from resources. toHtml passes a page part's own
    // document as doc but the main document as resources.
    QString html = doc.toHtml();
    // Qt writes a list item's character and paragraph styles as two style attributes, and
    // browsers keep only the first: join them.
    static const QRegularExpression twoStyles(
        QStringLiteral("<li style=\"([^\"]*)\" style=\"([^\"]*)\""));
    // For example, <li style="a" style="b" becomes <li style="ab". The two captures are joined
    // with nothing between them.
    html.replace(twoStyles, QStringLiteral("<li style=\"\\1\\2\""));
    // Picture names become data: URLs holding the pictures themselves.
    static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]*)\""));
    QHash<QString, QString> uris;
    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    auto it = img.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString escaped = m.captured(1);
        // uris is keyed by the src text as written, so each distinct picture is encoded only once.
        QString uri = uris.value(escaped);
        if (uri.isEmpty()) {
            // The src value is HTML-escaped, so the four entities are undone to get the resource
            // name. &amp; is undone last, so "&amp;lt;" becomes "&lt;" and not "<".
            QString name = escaped;
            name.replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            QTextImageFormat format;
            format.setName(name);
            const Picture picture = pictureFor(resources, format);
            QByteArray bytes;
            QByteArray mime;
            // JPEG and PNG bytes go out as stored; any other picture is encoded again as PNG from
            // its image. When there are no bytes (including a failed PNG save), the src is kept as
            // it was.
            if (picture.kind == QLatin1String("jpg") && !picture.bytes.isEmpty()) {
                bytes = picture.bytes;
                mime = "image/jpeg";
            } else if (picture.kind == QLatin1String("png") && !picture.bytes.isEmpty()) {
                bytes = picture.bytes;
                mime = "image/png";
            } else if (!picture.image.isNull()) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                if (!picture.image.save(&buffer, "PNG"))
                    qCWarning(lcRichText) << "picture not written as PNG for the HTML:" << name;
                mime = "image/png";
            }
            uri = bytes.isEmpty()
                      ? escaped
                      : QStringLiteral("data:") + QLatin1String(mime) + QStringLiteral(";base64,") +
                            QLatin1String(bytes.toBase64());
            uris.insert(escaped, uri);
        }
        // The output copies the HTML between matches and replaces only the src value (capture 1);
        // last then moves past that value.
        out.append(QStringView(html).mid(last, m.capturedStart(1) - last));
        out.append(uri);
        last = m.capturedEnd(1);
    }
    out.append(QStringView(html).mid(last));
    return out;
}

// This title is also the one RtfBodyTextExtractor drops as "[Notas]" and "[/Notas]", so the two
// must agree.
const QString kNotesTitle = QStringLiteral("Notas");

// What is inside the <body> element.
QStringView bodyOf(const QString& html) {
    // The result runs from after the '>' of the first "<body" to the last "</body>". It is an
    // empty view when either is missing or they come in the wrong order.
    const qsizetype open = html.indexOf(QLatin1String("<body"));
    const qsizetype start = open < 0 ? -1 : html.indexOf(u'>', open);
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    if (start < 0 || end < start) return {};
    return QStringView(html).mid(start + 1, end - start - 1);
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Each paragraph on a line, list paragraphs with their label, the notes between lines naming
// them.
void appendDocumentText(QString& out, const QTextDocument& doc) {
    // One labeler serves every block, so list numbering carries across the document. The first
    // flag puts a line break before every block except the first: n blocks give n-1 breaks.
    detail::ListLabeler labeler;
    bool first = true;
    bool notes = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!first) out += u'\n';
        first = false;
        // The note-separator block becomes the line "[Notas]" in place of its text. The closing
        // "[/Notas]" is written after the last block, so the notes run to the end of the document.
        if (b.blockFormat().intProperty(detail::kNotePartProperty) == detail::NoteSeparatorPart) {
            out += u'[' + kNotesTitle + u']';
            notes = true;
            continue;
        }
        if (b.textList()) {
            const QString label = labeler.labelFor(b);
            if (!label.isEmpty()) out += label + u' ';
        }
        detail::appendPlainText(out, b.text());
    }
    if (notes) out += QLatin1String("\n[/") + kNotesTitle + u']';
}

}  // namespace

QString toHtml(const QTextDocument& doc) {
    // Without page parts, the main document's HTML is returned as it is.
    QString html = selfContainedHtml(doc, doc);
    const std::vector<PagePartDocument> parts = pageParts(doc);
    if (parts.empty()) return html;
    // Headers go first in the body, footers last, each in a marked division.
    QString headers, footers;
    for (const PagePartDocument& part : parts) {
        const QString partHtml = selfContainedHtml(*part.document, doc);
        const bool header = isHeader(part.part);
        QString& into = header ? headers : footers;
        // The part's title is escaped for the attribute. A header gets a bottom border and a
        // footer a top border.
        into += QStringLiteral("<div class=\"%1\" title=\"%2\" style=\"%3\">")
                    .arg(header ? QStringLiteral("header") : QStringLiteral("footer"),
                         escaped(pagePartTitle(part.part)),
                         header ? QStringLiteral("border-bottom:1px solid #c0c0c0;")
                                : QStringLiteral("border-top:1px solid #c0c0c0;"));
        into += bodyOf(partHtml);
        into += QLatin1String("</div>\n");
    }
    // Footers are inserted before "</body>" first, then headers after the body tag's '>'. Since
    // start < end, inserting at end does not move start; inserting in the other order would shift
    // end.
    const qsizetype open = html.indexOf(QLatin1String("<body"));
    const qsizetype start = open < 0 ? -1 : html.indexOf(u'>', open);
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    // With no usable body tags, the page parts are left out and only the main HTML is returned.
    if (start < 0 || end < start) return html;
    html.insert(end, footers);
    html.insert(start + 1, headers);
    return html;
}

QString toPlainText(const QTextDocument& doc) {
    QString text;
    const std::vector<PagePartDocument> parts = pageParts(doc);
    // Headers before the body and footers after it, each between lines naming it.
    auto appendPart = [&](const PagePartDocument& part) {
        const QString title = pagePartTitle(part.part);
        text += u'[' + title + QLatin1String("]\n");
        appendDocumentText(text, *part.document);
        text += QLatin1String("\n[/") + title + u']';
    };
    // Headers go before the body, each followed by a line break; footers go after it, each
    // preceded by one. With one header "H" holding "a" and a body "b", the result is
    // "[H]\na\n[/H]\nb".
    for (const PagePartDocument& part : parts) {
        if (!isHeader(part.part)) continue;
        appendPart(part);
        text += u'\n';
    }
    appendDocumentText(text, doc);
    for (const PagePartDocument& part : parts) {
        if (isHeader(part.part)) continue;
        text += u'\n';
        appendPart(part);
    }
    return text;
}

void readHtml(const QByteArray& html, QTextDocument* doc) {
    // decoderForHtml uses a byte-order mark or a meta charset and falls back to UTF-8. It is
    // invalid only when a charset is named that Qt does not support.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    QString text;
    if (decoder.isValid()) {
        text = decoder.decode(html);
    } else {
        text = decodeText(html);  // a charset Qt does not know: windows-1252 and the like
    }
    doc->setHtml(text);
    // adoptPictures must come after setHtml: it walks the new fragments and asks the document for
    // the images it loaded.
    adoptPictures(doc);
}

void readPlainText(const QByteArray& bytes, QTextDocument* doc) {
    QString text = decodeText(bytes);
    // CR LF is replaced before a lone CR, so "a\r\nb" gives one line break, not two. Only one
    // final line end is chopped: "a\n\n" keeps a last empty paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) text.chop(1);
    doc->setPlainText(text);
}

ReadResult readDocument(const QByteArray& data, Format format, QTextDocument* doc) {
    switch (format) {
        case Format::Rtf:
            // Only RTF reading can fail, and its result is passed back unchanged. HTML and text
            // report ok with no warnings.
            return readRtf(data, doc);
        case Format::Html:
            readHtml(data, doc);
            break;
        case Format::Text:
            readPlainText(data, doc);
            break;
    }
    return {true, {}};
}

QByteArray writeDocument(const QTextDocument& doc, Format format) {
    switch (format) {
        case Format::Rtf:
            return writeRtf(doc);
        case Format::Html:
            return toHtml(doc).toUtf8();
        case Format::Text: {
            const QString text = toPlainText(doc);
            // Empty text with at most one block gives no bytes at all. Anything else ends with one
            // '\n', so two empty paragraphs give "\n\n".
            if (text.isEmpty() && doc.blockCount() <= 1) return {};
            return (text + u'\n').toUtf8();
        }
    }
    // Reached only for a value outside the enum.
    return {};
}

ConvertResult convertFile(const QString& inPath, const QString& outPath) {
    ConvertResult result;
    // Both extensions are checked before anything is opened, so an unknown output extension fails
    // without reading the input.
    const auto inFormat = formatForPath(inPath);
    const auto outFormat = formatForPath(outPath);
    if (!inFormat) {
        result.error =
            QStringLiteral("Formato no reconocido (se espera .rtf, .html o .txt): %1").arg(inPath);
        return result;
    }
    if (!outFormat) {
        result.error =
            QStringLiteral("Formato no reconocido (se espera .rtf, .html o .txt): %1").arg(outPath);
        return result;
    }
    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("No se puede leer %1: %2").arg(inPath, in.errorString());
        return result;
    }
    const QByteArray data = in.readAll();
    in.close();
    QTextDocument doc;
    // The base URL is the input's absolute path, so relative picture references in HTML resolve
    // beside the input file (see adoptPictures).
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(inPath).absoluteFilePath()));
    const ReadResult read = readDocument(data, *inFormat, &doc);
    result.warnings = read.warnings;
    if (!read.ok) {
        // readDocument fails only for RTF, hence the wording of this message.
        result.error = QStringLiteral("%1 no es un documento RTF.").arg(inPath);
        return result;
    }
    // QSaveFile writes to a temporary file and replaces outPath only on commit. A failed write is
    // remembered and makes commit fail, so an existing output stays whole.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error =
            QStringLiteral("No se puede escribir %1: %2").arg(outPath, out.errorString());
        return result;
    }
    out.write(writeDocument(doc, *outFormat));
    if (!out.commit()) {
        result.error =
            QStringLiteral("No se puede escribir %1: %2").arg(outPath, out.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace folia::rtf
