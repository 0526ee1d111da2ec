#include "organizer/preview.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>

#include "richtext/rtf.h"

namespace folia {

QByteArray rtfBytes(const QString& body) {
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

void showDocumentBody(QTextEdit* preview, const QString& body) {
    if (!preview) return;
    // The body is read into a document of its own and then shown: reading straight into the
    // shown document would lay it out again after every piece the reader adds.
    auto* doc = new QTextDocument(preview);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(preview->font());
    const rtf::ReadResult r = rtf::readRtf(rtfBytes(body), doc);
    if (!r.ok) doc->setPlainText(body);
    // The first document belongs to the box and goes with setDocument; the ones made here
    // go once they are replaced.
    QTextDocument* old = preview->document();
    const bool ours = old && old->parent() == preview;
    preview->setDocument(doc);
    if (ours) old->deleteLater();
}

void showDocumentCount(QLabel* label, int rows) {
    if (!label) return;
    label->setText(QString::number(rows) + QStringLiteral(" Documento(s)"));
    label->adjustSize();
}

}  // namespace folia
