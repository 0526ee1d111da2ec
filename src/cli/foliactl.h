#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace folia::cli {

// Exit codes of foliactl.
enum Exit : int {
    kOk = 0,
    kFailed = 1,        // the operation failed (refused value, missing ID, write error, ...)
    kUsage = 2,         // wrong command line
    kCannotOpen = 3,    // no such file, not a Folia file, damaged
    kWrongPassword = 4  // no password given, or a wrong one
};

// Where a run reads and writes. Text goes out as UTF-8.
struct Io {
    QIODevice* out = nullptr;  // results
    QIODevice* err = nullptr;  // one-line messages
    QIODevice* in = nullptr;   // a body given as "-"
    // Environment lookup (FOLIA_PASSWORD, FOLIA_NEW_PASSWORD); nullopt when unset.
    std::function<std::optional<QString>(const char* name)> env;
    // Asks on the terminal without echo; nullopt when there is no terminal or input ended.
    std::function<std::optional<QString>(const QString& prompt)> askPassword;
};

// Runs one command line (without the program name) and returns its exit code.
int run(const QStringList& args, Io& io);

// A value for tab-separated output: backslash, tab, line feed and carriage return escaped as
// \\, \t, \n and \r.
QString escapeField(const QString& value);

// The text of --help.
QString usage();

}  // namespace folia::cli
