// A document as plain data, for comparing documents: text and, per run, the formatting a user
// sees (resolved against the document's default font), per paragraph its geometry, list and
// table place, per picture its pixels and shown size. Two documents that describe the same look
// the same in the editor.
#pragma once

#include <QString>

class QTextDocument;

namespace folia::rtf::test {

// One line per paragraph and one per run or picture; equal strings mean equal documents.
QString describe(const QTextDocument& doc);

// The first line where two descriptions differ, with some context, for failure messages.
QString firstDifference(const QString& a, const QString& b);

}  // namespace folia::rtf::test
