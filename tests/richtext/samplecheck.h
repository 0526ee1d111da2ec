// Checks a document against a sample's expectations file (text, alternatives, facts).
#pragma once

#include <QJsonObject>
#include <QStringList>

#include "richtext/rtf.h"

class QTextDocument;

namespace folia::rtf::test {

// Every failed expectation, one message each; empty when the document meets them all.
QStringList checkExpectations(const QJsonObject& expect, const ReadResult& read,
                              const QTextDocument& doc);

}  // namespace folia::rtf::test
