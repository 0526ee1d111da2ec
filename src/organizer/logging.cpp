/*
 * Defines the organizer's logging category, which its qCWarning messages go to.
 */
#include "organizer/logging.h"

namespace folia {

Q_LOGGING_CATEGORY(lcOrganizer, "folia.organizer")

}  // namespace folia
