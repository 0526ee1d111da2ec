#pragma once

#include <QLoggingCategory>

namespace folia {

// The ui module's messages: QT_LOGGING_RULES="folia.ui.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace folia
