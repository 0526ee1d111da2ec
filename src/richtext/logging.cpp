#include "richtext/logging.h"

namespace folia::rtf {
// Warnings show; what the codec repaired or dropped is there at the info level
// (QT_LOGGING_RULES="folia.richtext.info=true").
Q_LOGGING_CATEGORY(lcRichText, "folia.richtext", QtWarningMsg)
}  // namespace folia::rtf
