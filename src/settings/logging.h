#pragma once

#include <QLoggingCategory>

namespace folia {

// The settings module's messages: QT_LOGGING_RULES="folia.settings.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

}  // namespace folia
