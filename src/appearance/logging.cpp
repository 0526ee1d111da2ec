/*
 * Defines the appearance module's logging category that the header declares.
 */
#include "appearance/logging.h"

namespace folia {

Q_LOGGING_CATEGORY(lcAppearance, "folia.appearance")

}  // namespace folia
