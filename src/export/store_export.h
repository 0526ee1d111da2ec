// What an export takes from an open document store: the groups and documents to write, and the
// bodies read one at a time as they are written.
#pragma once

#include <optional>

#include "export/exporter.h"

namespace folia {
class DocumentStore;
}

namespace folia::exporting {

// The export of one document (`id` a document), one group (`id` a group) or the whole file
// (`id` unused) into `folder`. nullopt with the reason when the store cannot be read or `id`
// does not exist.
std::optional<ExportJob> planExport(DocumentStore& store, ExportScope scope, qint32 id,
                                    ExportFormat format, const QString& folder, QString* error);

// Reads bodies from `store`, which must outlive the reader.
BodyReader storeBodyReader(DocumentStore& store);

// A stored body as the RTF bytes it holds.
QByteArray storedBodyBytes(const QString& body);

}  // namespace folia::exporting
