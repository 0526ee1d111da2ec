/*
 * Turns an engine status into a StoreError, a kind plus a Spanish message ready to show.
 * engineError chooses the mapping by the site where the status arose: the copies folder, the
 * source or new file of a repair, a check, or any other database call. Codes a site does not name
 * become a plain failure, except at a repair source, where they count as damage. copyFolderError
 * turns engine codes into system error numbers so that they get the same wording copyWriteError
 * gives to failed copy writes. The repair, check and damage paths also log the engine's words
 * under the store's category.
 */
#include "store/engine_error.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia {
namespace {

using Kind = StoreErrorKind;

// kDamaged points the user to the repair command; kDamagedShort is used where that advice is left
// out, in the copies folder and at a repair source.
const QString kDamaged = QStringLiteral(
    "La base de datos está dañada. Use «Reparar Base de Datos» para recuperar lo que se pueda "
    "leer.");
const QString kDamagedShort = QStringLiteral("La base de datos está dañada.");
const QString kBusy = QStringLiteral("La base de datos está bloqueada por otro programa.");
const QString kNoMemory = QStringLiteral("No hay memoria suficiente.");

// Full disk becomes ENOSPC, and read-only, cannot-open and permission become EACCES, so the
// message names the folder. An I/O error that carries the system's own number passes that number
// on.
StoreError copyFolderError(const db::Status& s, const QString& folder) {
    switch (s.primaryCode()) {
        case SQLITE_FULL:
            return copyWriteError(ENOSPC, folder);
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return copyWriteError(EACCES, folder);
        case SQLITE_IOERR:
            if (s.systemError != 0) return copyWriteError(s.systemError, folder);
            return {Kind::Failed, s.message};
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {Kind::Damaged, kDamagedShort};
        default:
            return {Kind::Failed, s.message};
    }
}

// Every code other than busy, locked or out of memory is reported as damage of the source file.
StoreError repairSourceError(const db::Status& s) {
    qCWarning(lcStore).noquote() << "repair: source:" << s.message;
    switch (s.primaryCode()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Busy, kBusy};
        case SQLITE_NOMEM:
            return {Kind::Failed, kNoMemory};
        default:
            return {Kind::Damaged, kDamagedShort};
    }
}

StoreError checkError(const db::Status& s) {
    qCWarning(lcStore).noquote() << "check:" << s.message;
    switch (s.primaryCode()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {Kind::Damaged,
                    QStringLiteral(
                        "Algunas partes del archivo no se pueden leer o no son coherentes.")};
        default:
            return {Kind::Failed, QStringLiteral("No se ha podido comprobar la base de datos.")};
    }
}

// The general mapping. Constraint and I/O messages keep the engine's words in parentheses, and a
// code not named here shows the engine's message unchanged.
StoreError databaseError(const db::Status& s) {
    switch (s.primaryCode()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            // The engine's words go to the log; the user is told what to do.
            qCWarning(lcStore).noquote() << "damage:" << s.message;
            return {Kind::Damaged, kDamaged};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Busy, kBusy};
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return {Kind::ReadOnly, QStringLiteral("La base de datos es de solo lectura.")};
        case SQLITE_FULL:
            return {Kind::DiskFull, QStringLiteral("No queda espacio en el disco.")};
        case SQLITE_CONSTRAINT:
            return {Kind::Invalid, QStringLiteral("Valor no permitido (%1).").arg(s.message)};
        case SQLITE_IOERR:
            return {Kind::Failed,
                    QStringLiteral("Error de lectura o escritura (%1).").arg(s.message)};
        case SQLITE_NOMEM:
            return {Kind::Failed, kNoMemory};
        default:
            return {Kind::Failed, s.message};
    }
}

}  // namespace

StoreError engineError(const db::Status& status, EngineSite site, const QString& folder) {
    switch (site) {
        case EngineSite::CopyFolder:
            return copyFolderError(status, folder);
        case EngineSite::RepairSource:
            return repairSourceError(status);
        case EngineSite::Check:
            return checkError(status);
        case EngineSite::RepairTarget: {
            qCWarning(lcStore).noquote() << "repair: new file:" << status.message;
            StoreError e = databaseError(status);
            // A "disk full" from a disk with room to spare is no such thing: it is said as a
            // plain failure, the engine's words in the log.
            if (e.kind == Kind::DiskFull) {
                // Free space for unprivileged use is f_bavail blocks of f_frsize bytes on
                // `folder`. For example, 20000 blocks × 4096 bytes is about 78 MiB, which is over
                // the 64 MiB limit, so the error is reworded. If statvfs fails, the disk-full
                // error stays.
                struct statvfs vfs {};
                if (::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0 &&
                    quint64(vfs.f_bavail) * vfs.f_frsize > 64ull * 1024 * 1024)
                    e = {Kind::Failed,
                         QStringLiteral("No se ha podido escribir el archivo reparado.")};
            }
            return e;
        }
        // Breaks out of the switch to the general mapping below, where a site value not named here
        // also ends up.
        case EngineSite::Database:
            break;
    }
    return databaseError(status);
}

// `code` is an errno value. Permission and read-only file system errors become ReadOnly, naming
// the folder. Space, quota and file-size limits become DiskFull. Any other number is shown with
// strerror's text, decoded from the local encoding.
StoreError copyWriteError(int code, const QString& folder) {
    switch (code) {
        case EACCES:
        case EPERM:
        case EROFS:
            return {Kind::ReadOnly,
                    QStringLiteral("No se puede escribir en la carpeta de copias %1.").arg(folder)};
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return {Kind::DiskFull, QStringLiteral("No queda espacio en el disco para la copia.")};
        default:
            return {Kind::Failed, QStringLiteral("No se puede escribir la copia en %1: %2")
                                      .arg(folder, QString::fromLocal8Bit(std::strerror(code)))};
    }
}

}  // namespace folia
