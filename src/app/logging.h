#pragma once

#include <QLoggingCategory>

namespace folia {

// The app module's messages: QT_LOGGING_RULES="folia.app.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

}  // namespace folia
