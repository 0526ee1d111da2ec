#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "cli/foliactl.h"
#include "cli/terminal.h"
#include "richtext/body_text.h"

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
    // Any command may read document bodies (bringing an older file up to date reads them all
    // into the search index), and the rich-text codec needs fonts, never a display: every
    // command runs on the offscreen platform, whatever the environment says, so that none
    // depends on a display or on QT_QPA_PLATFORM. Fonts are only loaded once a body is read.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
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
