#include "app/startup.h"

#include <sys/stat.h>

#include <QFile>

#include "settings/paths.h"

namespace folia {

QString databasePathFromCommandLine(const QStringList& arguments) {
    return arguments.join(u' ').remove(u'"');
}

void StartupAttributes::capture(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) return;
    path_ = path;
    mode_ = st.st_mode & 07777;
    if ((mode_ & S_IWUSR) == 0) ::chmod(native.constData(), mode_ | S_IWUSR);
}

void StartupAttributes::restore() {
    if (path_.isEmpty() || !fileExists(path_)) return;
    ::chmod(QFile::encodeName(path_).constData(), mode_);
}

}  // namespace folia
