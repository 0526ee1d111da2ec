// folia_gen_db OUT [--groups N] [--documents N] [--large N] [--seed N]
// Writes a realistic database file for benchmarks and manual tests.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "generator.h"
#include "richtext/body_text.h"

// Parses the arguments, generates the file and reports the counts and seconds. The first argument
// that does not start with '-' is OUT. A second such argument, or any unknown option, prints the
// usage and exits with 2.
int main(int argc, char** argv) {
    // Every document added goes into the full-text index, read by the RTF reader: it needs
    // fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The body text extractor is registered before generateDatabase runs.
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    const QStringList args = app.arguments().mid(1);
    folia::bench::GeneratorOptions o;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as a number. A missing, non-numeric or negative value exits with
        // 2; for example "--groups x" or a trailing "--groups" ends the program.
        auto number = [&](int* target) {
            bool ok = false;
            if (i + 1 < args.size()) *target = args[++i].toInt(&ok);
            if (!ok || *target < 0) {
                std::fprintf(stderr, "folia_gen_db: %s needs a number\n", qPrintable(a));
                std::exit(2);
            }
        };
        if (a == QLatin1String("--groups")) {
            number(&o.groups);
        } else if (a == QLatin1String("--documents")) {
            number(&o.documents);
        } else if (a == QLatin1String("--large")) {
            number(&o.largeGroup);
        } else if (a == QLatin1String("--seed")) {
            // The seed passes through an int, so it accepts 0 up to the int maximum and refuses
            // negatives.
            int seed = 0;
            number(&seed);
            o.seed = unsigned(seed);
        } else if (out.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            out = a;
        } else {
            std::fprintf(stderr,
                         "usage: folia_gen_db OUT [--groups 1000] [--documents 100000] "
                         "[--large 10000] [--seed 2026]\n");
            return 2;
        }
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: folia_gen_db OUT [--groups N] [--documents N]\n");
        return 2;
    }
    // The time covers the whole of generateDatabase, including creating the file and the final
    // commit.
    QElapsedTimer t;
    t.start();
    const QString error = folia::bench::generateDatabase(out, o);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "folia_gen_db: %s: %s\n", qPrintable(out), qPrintable(error));
        return 1;
    }
    // Prints the requested counts from the options.
    std::printf("%s: %d groups, %d documents in %.1f s\n", qPrintable(out), o.groups, o.documents,
                double(t.elapsed()) / 1000.0);
    return 0;
}
