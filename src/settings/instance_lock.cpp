#include "settings/instance_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/paths.h"

namespace folia {

InstanceLock::InstanceLock(const QString& programPath, const QString& lockFolder) {
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    const QByteArray id =
        QCryptographicHash::hash(QFileInfo(programPath).absoluteFilePath().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    path_ = withTrailingSlash(folder) + QStringLiteral("folia-") + QString::fromLatin1(id) +
            QStringLiteral(".lock");
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::anotherInstanceRunning() {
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
