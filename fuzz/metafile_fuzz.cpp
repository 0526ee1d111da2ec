// Fuzz target for the drawing of metafiles as the folia-metafile helper does it: libwmf or
// libemf2svg turn the bytes into SVG, which is checked and painted with Qt SVG. The first byte
// chooses the kind (odd: WMF, even: EMF); the rest is the metafile.
//
//   metafile_fuzz -rss_limit_mb=2048 -timeout=10 corpus/
//
// The libraries are not instrumented: the fuzzer finds their crashes, hangs and memory
// blow-ups (which the helper's limits contain in the program) rather than steering into them.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <memory>

#include "richtext/metafile_painter.h"

namespace {
int appArgc = 1;
char appName[] = "metafile_fuzz";
char* appArgv[] = {appName, nullptr};
QGuiApplication* app = nullptr;  // kept until the process ends, as in rtf_fuzz
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(appArgc, appArgv).release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folia::rtf::detail;
    if (size < 2) return 0;
    const MetafileKind kind = (data[0] & 1) ? MetafileKind::Wmf : MetafileKind::Emf;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    (void)paintMetafile(kind, bytes, QSize(64, 48));
    return 0;
}
