/*
 * Path string helpers that split on "/" alone; only fileExists looks at the file system.
 */
#include "settings/paths.h"

#include <QFileInfo>

namespace folia {

QString withTrailingSlash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

bool fileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // exists() follows links, so isSymLink keeps a dangling link counted as present.
    return info.exists() || info.isSymLink();
}

QString folderOf(const QString& path) {
    const qsizetype i = path.lastIndexOf(u'/');
    return i < 0 ? path : path.left(i + 1);
}

QString fileNameOf(const QString& path) {
    const qsizetype i = path.lastIndexOf(u'/');
    return i < 0 ? QString() : path.mid(i + 1);
}

}  // namespace folia
