#include "desktop/logging.h"

namespace folia {

// Defines the "folia.desktop" category that logging.h declares.
Q_LOGGING_CATEGORY(lcDesktop, "folia.desktop")

}  // namespace folia
