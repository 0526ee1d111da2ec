#include "desktop/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace folia {

void shellOpen(const QString& target) {
    if (target.isEmpty()) return;
    const QUrl url(target);
    const bool hasScheme = url.isValid() && url.scheme().size() > 1;  // "C:" style is no scheme
    QDesktopServices::openUrl(hasScheme ? url : QUrl::fromLocalFile(target));
}

}  // namespace folia
