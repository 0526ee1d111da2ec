#include "organizer/preview.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>

#include "richtext/body.h"
#include "richtext/rtf.h"

namespace folia {

void showDocumentBody(QTextEdit* preview, const QString& body) {
    if (!preview) return;
    // The body is read into a document of its own and then shown: reading straight into the
    // shown document would lay it out again after every piece the reader adds.
    auto* doc = new QTextDocument(preview);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(preview->font());
    const rtf::ReadResult r = rtf::readRtf(rtf::rtfFromStoredBody(body), doc);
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
