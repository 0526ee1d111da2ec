#pragma once

#include <QLoggingCategory>

namespace folia {

// The organizer module's messages: QT_LOGGING_RULES="folia.organizer.debug=true" shows them all.
Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

}  // namespace folia
