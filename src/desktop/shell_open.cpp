/*
 * Opens a path or address with the desktop's default handler; an empty target does nothing, and a
 * refusal is only logged.
 */
#include "desktop/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

#include "desktop/logging.h"

namespace folia {

void shellOpen(const QString& target) {
    if (target.isEmpty()) return;
    const QUrl url(target);
    const bool hasScheme = url.isValid() && url.scheme().size() > 1;  // "C:" style is no scheme
    // Text without a scheme of two or more letters is taken as a local file path.
    const QUrl opened = hasScheme ? url : QUrl::fromLocalFile(target);
    if (!QDesktopServices::openUrl(opened))
        qCWarning(lcDesktop) << "the desktop did not open" << opened.toDisplayString();
}

}  // namespace folia
