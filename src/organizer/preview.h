#pragma once

#include <QByteArray>
#include <QString>

class QLabel;
class QTextEdit;

namespace folia {

// The bytes of a stored body for the RTF reader: RTF is 7-bit text; a character that is not
// goes out as its code page 1252 byte when it has one and as a \uN escape otherwise.
QByteArray rtfBytes(const QString& body);

// Shows a document body in the preview: as rich text when it is RTF, else as plain text.
void showDocumentBody(QTextEdit* preview, const QString& body);

// The status count: the number of rows followed by " Documento(s)".
void showDocumentCount(QLabel* label, int rows);

}  // namespace folia
