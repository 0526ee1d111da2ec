/*
 * Reads the first 100 bytes of a file with plain file access, before any database connection
 * touches it, and turns them into a FileHeader or a StoreError. It first rules out missing paths
 * and anything that is not a regular file. It then checks the SQLite magic string and the
 * application id before decoding the page size and page count.
 */
#include "store/file_header.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "store/document_store.h"

namespace folia {
namespace {

// Header integers are stored most significant byte first: bytes 00 00 01 00 give 256.
quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

}  // namespace

StoreResult<FileHeader> readFileHeader(const QString& path) {
    using Kind = StoreErrorKind;
    const QString notOurs = QStringLiteral("El archivo no es una base de datos de Folia.");
    const QFileInfo fi(path);
    if (!fi.exists()) return StoreError{Kind::NotFound, QStringLiteral("El archivo no existe.")};
    if (fi.isDir())
        return StoreError{Kind::NotOurs, QStringLiteral("La ruta indicada es una carpeta.")};
    if (!fi.isFile()) return StoreError{Kind::NotOurs, notOurs};  // a pipe or a device would block
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StoreError{Kind::Failed,
                          QStringLiteral("No se puede leer el archivo: %1").arg(file.errorString())};
    // A short read leaves fewer than 100 bytes, which the magic check below reports as not ours.
    const QByteArray head = file.read(100);
    FileHeader header;
    header.fileSize = file.size();
    file.close();
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    // An empty or truncated file fails here too.
    if (head.size() < 100 || std::memcmp(head.constData(), kMagic, 16) != 0)
        return StoreError{Kind::NotOurs, notOurs};
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (qint32(bigEndian32(h + 68)) != kApplicationId)
        return StoreError{Kind::NotOurs,
                          QStringLiteral("El archivo es una base de datos de otro programa.")};
    // The page size is two bytes at offset 16, and the value 1 stands for 65536, which does not
    // fit in them.
    header.pageSize = (quint32(h[16]) << 8) | h[17];
    if (header.pageSize == 1) header.pageSize = 65536;
    header.pageCount = bigEndian32(h + 28);
    // The count at offset 28 is trusted only when the change counter at offset 24 equals the
    // number at offset 92.
    header.pageCountValid = header.pageCount != 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
    return header;
}

}  // namespace folia
