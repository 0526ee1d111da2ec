#pragma once

#include <QLoggingCategory>

namespace folia {

// The editor module's messages: QT_LOGGING_RULES="folia.editor.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcEditor)

}  // namespace folia
