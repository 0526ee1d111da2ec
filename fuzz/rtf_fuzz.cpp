// Fuzz target for the RTF reader and writer. Any input is read (inputs that do not start like
// RTF get an RTF header, so that the fuzzer spends its time inside the reader); the text read
// alone (readRtfText) must be the document's text; then what the writer makes of the document
// must read back as the same document.
//
//   rtf_fuzz -dict=fuzz/rtf.dict corpus/ tests/richtext/samples/
//
// FOLIA_FUZZ_NO_ROUNDTRIP=1 checks reading only.
#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "docmodel.h"
#include "richtext/convert.h"
#include "richtext/rtf.h"

namespace {
bool roundTrip = true;
int appArgc = 1;
char appName[] = "rtf_fuzz";
char* appArgv[] = {appName, nullptr};
// Kept until the process ends: libFuzzer leaves through exit(), after which Qt's own globals are
// gone and the application object cannot be destroyed cleanly.
QGuiApplication* app = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    roundTrip = qEnvironmentVariableIsEmpty("FOLIA_FUZZ_NO_ROUNDTRIP");
    app = std::make_unique<QGuiApplication>(appArgc, appArgv).release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!folia::rtf::looksLikeRtf(input)) input.prepend("{\\rtf1 ");
    QTextDocument first;
    folia::rtf::readRtf(input, &first);
    QString text;
    folia::rtf::readRtfText(input, &text);
    if (text != folia::rtf::toPlainText(first)) {
        std::fprintf(stderr, "the text alone differs from the document's text\n");
        std::abort();
    }
    if (!roundTrip) return 0;
    const QByteArray written = folia::rtf::writeRtf(first);
    QTextDocument second;
    const folia::rtf::ReadResult again = folia::rtf::readRtf(written, &second);
    const QString a = folia::rtf::test::describe(first);
    const QString b = folia::rtf::test::describe(second);
    if (!again.ok || a != b) {
        std::fprintf(stderr, "round trip differs: %s\n--- written:\n%s\n",
                     qPrintable(folia::rtf::test::firstDifference(a, b)),
                     written.left(4000).constData());
        std::abort();
    }
    return 0;
}
