#pragma once

#include <functional>
#include <memory>

struct sqlite3;

namespace folia {
namespace db {
class Connection;
}

class BodyTextExtractor;
class DocumentStore;

// For tests and benchmarks only.
struct DocumentStoreTesting {
    // Makes an operation fail at a named step ("documentBody", "deleteGroup:documents",
    // "addDocument:stored", "updateDocument:stored", "deleteDocument:unindexed",
    // "setPassword:deleted", "backup:copied", "repair:copied", "repair:verified") when the
    // hook returns true for it.
    static void setFaultHook(DocumentStore& store, std::function<bool(const char* step)> hook);
    // The store's own connection (null when no file is attached), for statements a test needs.
    static sqlite3* connection(DocumentStore& store);
    // The same through the store's own wrapper (closed when no file is attached).
    static db::Connection& database(DocumentStore& store);
    // Runs SQL without values on the store's connection; whether it succeeded.
    static bool exec(DocumentStore& store, const char* sql);
    // Gives the store another text extractor than the default one (see body_text.h); null for
    // none. For the next reads and writes, and the next open.
    static void setTextExtractor(DocumentStore& store,
                                 std::shared_ptr<const BodyTextExtractor> extractor);
};

}  // namespace folia
