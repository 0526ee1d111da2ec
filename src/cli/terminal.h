#pragma once

#include <QString>
#include <optional>

namespace folia::cli {

// Reads one line from the controlling terminal with echo off, after showing `prompt` there.
// Only when standard input is a terminal; nullopt otherwise or at end of input.
std::optional<QString> readPasswordFromTerminal(const QString& prompt);

}  // namespace folia::cli
