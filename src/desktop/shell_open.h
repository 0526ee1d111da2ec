#pragma once

#include <QString>
#include <functional>

namespace folia {

// Hands a file path, a web address or a "mailto:" address to the desktop's "open" action.
void shellOpen(const QString& target);

// How the help menu and the update check open things (shellOpen by default; tests put a
// recorder in its place).
using ShellOpenFn = std::function<void(const QString&)>;

}  // namespace folia
