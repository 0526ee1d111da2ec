/*
 * Path helpers that treat "/" as the only separator, a hand-off to the desktop's open action,
 * conversion between QColor and 0x00BBGGRR integers, and a per-program lock file. InstanceLock
 * works out its lock path once, in the constructor. IsPrevInstance then tries the lock, and once
 * it holds it, it keeps answering false.
 */
#include "settings/tools.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace folia {

QString AddBackslash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString GetFolderPath(const QString& path) {
    const qsizetype i = path.lastIndexOf(u'/');
    return i < 0 ? path : path.left(i + 1);
}

QString GetFileName(const QString& path) {
    const qsizetype i = path.lastIndexOf(u'/');
    return i < 0 ? QString() : path.mid(i + 1);
}

void ShellOpen(const QString& target) {
    if (target.isEmpty()) return;
    // A path such as "C:/x" parses with the one-letter scheme "C", so it goes to fromLocalFile
    // like any plain path, while "https:" or "mailto:" keep their scheme.
    const QUrl url(target);
    const bool hasScheme = url.isValid() && url.scheme().size() > 1;  // "C:" style is no scheme
    QDesktopServices::openUrl(hasScheme ? url : QUrl::fromLocalFile(target));
}

QColor ColorFromBgr(qint32 bgr) {
    const quint32 v = quint32(bgr);
    // Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 BgrFromColor(const QColor& color) {
    const QColor c = color.toRgb();
    return qint32(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

InstanceLock::InstanceLock(const QString& programPath, const QString& lockFolder) {
    QString folder = lockFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    // The first 16 hex digits of the SHA-256 of the absolute program path: two starts of the same
    // file share one lock, and copies at other paths get their own.
    const QByteArray id = QCryptographicHash::hash(QFileInfo(programPath).absoluteFilePath().toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    path_ = AddBackslash(folder) + QStringLiteral("folia-") + QString::fromLatin1(id) +
            QStringLiteral(".lock");
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::IsPrevInstance() {
    // Once held, later calls answer false without touching the file.
    if (held_) return false;
    lock_ = std::make_unique<QLockFile>(path_);
    // Only a lock whose process is gone is stale; age alone never is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        held_ = true;
        return false;
    }
    // A lock we cannot create or read (no permission) must not stop the program.
    return lock_->error() == QLockFile::LockFailedError;
}

}  // namespace folia
