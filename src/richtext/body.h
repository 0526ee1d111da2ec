// A document's body as the store keeps it (text) and as the RTF reader and writer take it
// (bytes): the one conversion between the two, for every window and tool.
//
// The store keeps RTF as text. What this program writes is 7-bit. A body written by another
// program may hold other characters: one up to U+00FF stands for the 8-bit byte of that value
// (which the reader takes in the document's code page, as RTF has it), any other character is
// itself.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace folia::rtf {

// The RTF bytes of a stored body: a character up to U+00FF as its byte, any other character as
// a Unicode escape ({\uc0\uN}) that reads back as that character wherever it stands.
QByteArray rtfFromStoredBody(const QString& body);

// The stored body for RTF bytes: each byte as the character of the same value, so that
// rtfFromStoredBody gives the same bytes back.
QString storedBodyFromRtf(const QByteArray& rtf);

// The stored body for a document: its RTF (see writeRtf), which is 7-bit.
QString storedBodyFor(const QTextDocument& doc);

}  // namespace folia::rtf
