/*
 * Defines the folia.settings logging category for the module's messages.
 */
#include "settings/logging.h"

namespace folia {

Q_LOGGING_CATEGORY(lcSettings, "folia.settings")

}  // namespace folia
