// The first 100 bytes of a database file, read before any engine touches it.
#pragma once

#include <QString>

#include "store/store_result.h"

namespace folia {

struct FileHeader {
    quint32 pageSize = 0;   // as the header gives it (65536 for the value 1); may be invalid
    quint32 pageCount = 0;  // the header's page count; 0 when the header does not keep it
    bool pageCountValid = false;  // the count was written by the writer of the file's last change
    qint64 fileSize = 0;
};

// The header of a file that says it is a Folia file: NotFound, NotOurs (a folder, a pipe or
// a device, another format, another program's database) or Failed (unreadable) otherwise.
StoreResult<FileHeader> readFileHeader(const QString& path);

}  // namespace folia
