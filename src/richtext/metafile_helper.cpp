// folia-metafile: draws the Windows metafiles of RTF documents for the program (see
// metafile_renderer.h). It reads untrusted bytes with outside libraries, so it runs alone, with
// limits on its memory and processor time, and dies with the program that started it.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "richtext/metafile_painter.h"
#include "richtext/metafile_protocol.h"

using namespace folia::rtf::detail;

namespace {

// The answers go through a copy of the standard output taken at the start; the libraries'
// own messages go to the standard error instead.
int answerFd = -1;

bool readAll(int fd, char* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, into, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const char* from, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, from, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
#define FOLIA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIA_ADDRESS_SANITIZER 1
#endif
#endif

void limitResources() {
    // Whatever a metafile asks for, one picture costs at most this much memory and time. The
    // address-space limit cannot work together with AddressSanitizer's shadow memory.
#if !defined(FOLIA_ADDRESS_SANITIZER)
    const rlimit memory{3ULL << 30, 3ULL << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{60, 60};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool answerFailure(const QString& reason) {
    const QByteArray text = reason.toUtf8().left(protocol::kMaxReasonBytes);
    QByteArray out = protocol::encode(protocol::kAnswerMagic, 1, 0, 0, 0);
    char count[4];
    qToLittleEndian<quint32>(static_cast<quint32>(text.size()), count);
    out.append(count, 4).append(text);
    return writeAll(answerFd, out.constData(), static_cast<std::size_t>(out.size()));
}

bool answerImage(const QImage& image) {
    const QByteArray head =
        protocol::encode(protocol::kAnswerMagic, 0, image.width(), image.height(), 0);
    if (!writeAll(answerFd, head.constData(), protocol::kHeaderBytes)) return false;
    const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        if (!writeAll(answerFd, reinterpret_cast<const char*>(image.constScanLine(y)), row))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    limitResources();
    const pid_t parent = getppid();
    if (parent == 1) return 1;  // the program that started us is gone already
    answerFd = dup(STDOUT_FILENO);
    if (answerFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the pictures' text
    char head[protocol::kHeaderBytes];
    while (readAll(STDIN_FILENO, head, sizeof head)) {
        const protocol::Header h = protocol::decode(head);
        if (!protocol::hasMagic(h, protocol::kRequestMagic) || (h.a != 1 && h.a != 2) ||
            h.count > kMaxMetafileBytes)
            return 2;
        QByteArray data(static_cast<qsizetype>(h.count), Qt::Uninitialized);
        if (!readAll(STDIN_FILENO, data.data(), h.count)) return 2;
        const QSize size(static_cast<int>(std::min<quint32>(h.width, kMaxMetafileSide + 1)),
                         static_cast<int>(std::min<quint32>(h.height, kMaxMetafileSide + 1)));
        const MetafilePainting painted = paintMetafile(static_cast<MetafileKind>(h.a), data, size);
        const bool written =
            painted.image.isNull() ? answerFailure(painted.error) : answerImage(painted.image);
        if (!written) return 3;
    }
    return 0;
}
