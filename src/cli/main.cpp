#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "cli/foliactl.h"
#include "cli/terminal.h"

namespace {

// The tool reports each failure in one line on stderr; the log (folia.store, folia.cli) and
// Qt's diagnostics (a missing runtime folder, font warnings) would clutter scripts' error
// output, so they show only with FOLIA_DEBUG set.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("FOLIA_DEBUG"))
        std::fprintf(stderr, "%s: %s\n", context.category ? context.category : "qt",
                     qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    std::unique_ptr<QCoreApplication> app;
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    if (folia::cli::needsRichText(given)) {
        // The rich-text codec needs fonts, not a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
