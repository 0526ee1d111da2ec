/*
 * Gives the full-text index the plain text of a stored body. The body is turned back into RTF
 * bytes; bytes that do not look like RTF are returned as the stored text unchanged. RTF is read
 * straight to text without a QTextDocument. Lines that exactly match a marker line for the notes
 * or a page part are then dropped. A single extractor instance is shared by every caller.
 */
#include "richtext/body_text.h"

#include <QSet>
#include <QStringList>

#include "richtext/body.h"
#include "richtext/parts.h"
#include "richtext/rtf.h"

namespace folia::rtf {
namespace {

// Lines the plain-text conversion adds to name the notes and page parts: they are not words of
// the document.
const QSet<QString>& markerLines() {
    // Built once, on first use. For "Notas" and for each page-part title from Header to
    // FooterFirst in enum order, the set holds both "[T]" and "[/T]". These must match the marker
    // lines that toPlainText writes.
    static const QSet<QString> lines = [] {
        QSet<QString> s;
        QStringList titles{QStringLiteral("Notas")};
        for (int p = int(PagePart::Header); p <= int(PagePart::FooterFirst); ++p)
            titles << pagePartTitle(PagePart(p));
        for (const QString& t : titles) {
            s.insert(u'[' + t + u']');
            s.insert(QLatin1String("[/") + t + u']');
        }
        return s;
    }();
    return lines;
}

}  // namespace

StoreResult<QString> RtfBodyTextExtractor::text(const QString& storedBody) const {
    if (storedBody.isEmpty()) return QString();
    const QByteArray rtfBytes = rtfFromStoredBody(storedBody);
    if (!looksLikeRtf(rtfBytes)) return storedBody;
    QString text;
    readRtfText(rtfBytes, &text);
    const QSet<QString>& markers = markerLines();
    // The text is split only when it holds a '['. A line is removed only when it equals a marker
    // as a whole, so a line such as "[Notas] x" is kept.
    if (text.contains(u'[')) {
        QStringList lines = text.split(u'\n');
        lines.removeIf([&](const QString& line) { return markers.contains(line); });
        text = lines.join(u'\n');
    }
    return text;
}

std::shared_ptr<const BodyTextExtractor> bodyTextExtractor() {
    static const auto extractor = std::make_shared<const RtfBodyTextExtractor>();
    return extractor;
}

}  // namespace folia::rtf
