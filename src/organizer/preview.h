#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "store/full_text.h"

class QLabel;
class QTextEdit;

namespace folia {

// Shows a document body in the preview: as rich text when it is RTF, else as plain text.
void showDocumentBody(QTextEdit* preview, const QString& body);

// Marks every place where the terms match the shown document and scrolls the first one into
// view; no terms take the marks away.
void highlightMatches(QTextEdit* preview, const QList<fulltext::QueryTerm>& terms);

// The status count: the number of rows followed by " Documento(s)".
void showDocumentCount(QLabel* label, int rows);

}  // namespace folia
