/*
 * Deletes the work files an interrupted earlier run left behind, telling them from this run's own
 * by comparing each entry's last change with a clock reading taken when the program loaded.
 */
#include "store/leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia {
namespace {

// Taken while the program loads, before any job of this run can write a file.
const QDateTime kStarted = QDateTime::currentDateTimeUtc();

}  // namespace

QDateTime processStartTime() {
    return kStarted;
}

QStringList removeStaleLeftovers(const QString& folder, const QRegularExpression& pattern) {
    QStringList removed;
    // An empty path would make QDir read the current folder, so nothing is looked at.
    if (folder.isEmpty()) return removed;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
        QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch()) continue;
        // Anything changed at or after the start may belong to a job of this run that is still
        // writing.
        if (entry.lastModified().toUTC() >= kStarted) continue;
        // A symbolic link to a folder is removed as a link, so its target's contents stay where
        // they are.
        const bool gone = entry.isDir() && !entry.isSymLink()
                              ? QDir(entry.absoluteFilePath()).removeRecursively()
                              : QFile::remove(entry.absoluteFilePath());
        if (gone)
            removed << entry.fileName();
        else
            qCWarning(lcStore).noquote() << "leftover not removed:" << entry.absoluteFilePath();
    }
    if (!removed.isEmpty())
        qCInfo(lcStore).noquote() << "leftovers of an interrupted job removed from" << folder << ":"
                                  << removed.join(QStringLiteral(", "));
    return removed;
}

}  // namespace folia
