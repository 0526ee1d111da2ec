#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace folia {

// When this process started (wall clock): work files older than that are not ours.
QDateTime processStartTime();

// Removes what an interrupted job left in `folder`: the entries (hidden ones included) whose
// whole name matches `pattern` and that were last changed before this process started, so a
// job of this run that is still under way keeps its files. A folder goes with its contents.
// The names removed.
QStringList removeStaleLeftovers(const QString& folder, const QRegularExpression& pattern);

}  // namespace folia
