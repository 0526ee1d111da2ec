// What the store needs from a document body: the plain text its search index keeps. The store
// does not read rich text itself; it is given an extractor (the program and foliactl give it
// the RTF one, from richtext).
#pragma once

#include <QString>
#include <memory>

#include "store/store_result.h"

namespace folia {

class BodyTextExtractor {
public:
    virtual ~BodyTextExtractor() = default;
    // The number of the extractor's output. A file keeps the number its index was made with:
    // when a new extractor gives other text for some bodies it gets a higher number, and the
    // next open for writing reads every body again, as an upgrade; a check meanwhile does not
    // hold the older texts against the new ones.
    virtual int version() const = 0;
    // The text of a stored body (RTF, or text as it is). Called from any thread.
    virtual StoreResult<QString> text(const QString& storedBody) const = 0;
};

// The number a file without one was indexed with: the first extractor's.
inline constexpr int kFirstBodyTextVersion = 1;

// The extractor a DocumentStore takes when it is made, until it is given another. None until
// the program installs one: a store without an extractor indexes only empty bodies and refuses
// the rest.
void setDefaultBodyTextExtractor(std::shared_ptr<const BodyTextExtractor> extractor);
std::shared_ptr<const BodyTextExtractor> defaultBodyTextExtractor();

}  // namespace folia
