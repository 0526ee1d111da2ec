// Code page 1252, the single-byte character set of the body's plain-text files.
#pragma once

#include <QByteArray>
#include <QString>

namespace folia::cp1252 {

// One character per byte. The five bytes the code page leaves undefined become the control
// characters of the same value.
QString decode(const QByteArray& bytes);
// One byte per character; a character the code page cannot hold becomes "?" (a surrogate pair
// becomes one "?").
QByteArray encode(const QString& text);

}  // namespace folia::cp1252
