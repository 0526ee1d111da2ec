#pragma once

#include <QByteArray>
#include <QString>

class QLabel;
class QTextEdit;

namespace folia {

// Shows a document body in the preview: as rich text when it is RTF, else as plain text.
void showDocumentBody(QTextEdit* preview, const QString& body);

// The status count: the number of rows followed by " Documento(s)".
void showDocumentCount(QLabel* label, int rows);

}  // namespace folia
