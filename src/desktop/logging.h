#pragma once

#include <QLoggingCategory>

namespace folia {

// The desktop module's messages: QT_LOGGING_RULES="folia.desktop.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

}  // namespace folia
