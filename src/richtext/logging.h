// The rich-text codec's logging category, "folia.richtext".
#pragma once

#include <QLoggingCategory>

namespace folia::rtf {
Q_DECLARE_LOGGING_CATEGORY(lcRichText)
}  // namespace folia::rtf
