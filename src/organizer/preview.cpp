#include "organizer/preview.h"

#include <QLabel>
#include <QTextEdit>

#include "richtext/rtf.h"

namespace folia {

QByteArray RtfBytes(const QString& body) {
    QByteArray out;
    out.reserve(body.size());
    for (const QChar c : body) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u <= 0xFF)
            out += char(u);  // the reader takes 8-bit bytes in the document's code page
        else
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return out;
}

void ShowDocumentBody(QTextEdit* preview, const QString& body) {
    if (!preview) return;
    const rtf::ReadResult r = rtf::readRtf(RtfBytes(body), preview->document());
    if (!r.ok) preview->setPlainText(body);
}

void ShowDocumentCount(QLabel* label, int rows) {
    if (!label) return;
    label->setText(QString::number(rows) + QStringLiteral(" Documento(s)"));
    label->adjustSize();
}

}  // namespace folia
