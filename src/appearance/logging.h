#pragma once

#include <QLoggingCategory>

namespace folia {

// The appearance module's messages: QT_LOGGING_RULES="folia.appearance.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcAppearance)

}  // namespace folia
