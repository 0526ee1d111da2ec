// Opens a file of the first schema and stops for good in the middle of its upgrade, after
// saying so on its output, so that a test can kill it there.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>

#include "richtext/body_text.h"
#include "store/document_store.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    if (argc < 2) return 2;
    folia::DocumentStore db;
    const auto opened = db.open(QString::fromLocal8Bit(argv[1]),
                                folia::DocumentStore::ReadPattern::Repeated,
                                [](qint64 done, qint64 total) {
                                    if (done < total / 2) return;
                                    std::puts("stopped");
                                    std::fflush(stdout);
                                    for (;;) ::pause();
                                });
    std::puts(opened ? "finished" : "failed");
    return 1;
}
