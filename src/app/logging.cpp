#include "app/logging.h"

namespace folia {

Q_LOGGING_CATEGORY(lcApp, "folia.app")

}  // namespace folia
