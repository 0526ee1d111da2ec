#include "richtext/body.h"

#include "richtext/rtf.h"

namespace folia::rtf {

QByteArray rtfFromStoredBody(const QString& body) {
    QByteArray out;
    out.reserve(body.size());
    for (const QChar ch : body) {
        const char16_t c = ch.unicode();
        if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else {
            // In a group of its own with \uc0: no fallback character to skip, whatever \ucN the
            // body has in force there. A pair of surrogates reads back as one character.
            out += "{\\uc0\\u";
            out += QByteArray::number(static_cast<qint16>(c));
            out += '}';
        }
    }
    return out;
}

QString storedBodyFromRtf(const QByteArray& rtf) {
    return QString::fromLatin1(rtf);
}

QString storedBodyFor(const QTextDocument& doc) {
    return storedBodyFromRtf(writeRtf(doc));
}

}  // namespace folia::rtf
