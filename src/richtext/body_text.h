// The text of a stored body as the store's full-text index keeps it, read with our own RTF
// reader: the store is given this extractor by the program and by foliactl.
#pragma once

#include <memory>

#include "store/body_text.h"

namespace folia::rtf {

// The plain text of the body's RTF (notes and page headers and footers included, without the
// lines naming them); a body that is not RTF is taken as it is. It needs no QGuiApplication:
// the text is read without a QTextDocument (readRtfText).
class RtfBodyTextExtractor : public BodyTextExtractor {
public:
    // Raise it whenever the text given for some body changes (a reader that keeps more or
    // other text): files indexed before are then read again at their next open for writing.
    static constexpr int kVersion = 1;
    int version() const override { return kVersion; }
    StoreResult<QString> text(const QString& storedBody) const override;
};

// One shared extractor, for DocumentStore and setDefaultBodyTextExtractor.
std::shared_ptr<const BodyTextExtractor> bodyTextExtractor();

}  // namespace folia::rtf
