#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "cli/foliactl.h"
#include "cli/terminal.h"

namespace {

// The tool reports its own errors in one line; Qt's diagnostics (a missing runtime folder,
// font warnings) would only clutter scripts' error output.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("FOLIA_DEBUG"))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    // The rich-text codec needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    QFile out, err, in;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    in.open(stdin, QIODevice::ReadOnly);
    folia::cli::Io io;
    io.out = &out;
    io.err = &err;
    io.in = &in;
    io.env = [](const char* name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qEnvironmentVariable(name);
    };
    io.askPassword = folia::cli::readPasswordFromTerminal;
    const int code = folia::cli::run(args, io);
    out.flush();
    err.flush();
    return code;
}
