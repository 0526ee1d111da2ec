#include "organizer/preview.h"

#include <QLabel>
#include <QPalette>
#include <QTextCursor>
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

void highlightMatches(QTextEdit* preview, const QList<fulltext::QueryTerm>& terms) {
    if (!preview) return;
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = preview->document();
    // The raw text has one character for every position of the document (a paragraph end
    // too), so a match's place in it is its place in the document.
    const QString text = doc->toRawText();
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 230, 0));
    marked.setForeground(Qt::black);
    for (const fulltext::TextMatch& m : fulltext::findMatches(text, terms)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(doc);
        mark.cursor.setPosition(int(m.start));
        mark.cursor.setPosition(int(m.start + m.length), QTextCursor::KeepAnchor);
        mark.format = marked;
        marks.append(mark);
    }
    preview->setExtraSelections(marks);
    if (marks.isEmpty()) return;
    QTextCursor first(doc);
    first.setPosition(marks.first().cursor.selectionStart());
    preview->setTextCursor(first);
    preview->ensureCursorVisible();
}

void showDocumentCount(QLabel* label, int rows) {
    if (!label) return;
    label->setText(QString::number(rows) + QStringLiteral(" Documento(s)"));
    label->adjustSize();
}

}  // namespace folia
