#include "ui/logging.h"

namespace folia {

Q_LOGGING_CATEGORY(lcUi, "folia.ui")

}  // namespace folia
