/*
 * Start-up helpers: the database path from the arguments, the database file's permission bits kept
 * and put back around a run, and termination signals handed to the event loop. The signal side is
 * a self-pipe: onSignal writes the signal number as one byte into a non-blocking pipe, a
 * QSocketNotifier on the read end wakes the event loop, and readPending emits requested for each
 * byte. The pipe ends and the former handlers live at file scope, so only one TerminationSignals
 * instance can be watching at a time.
 */
#include "app/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "app/logging.h"
#include "settings/paths.h"

namespace folia {

QString databasePathFromCommandLine(const QStringList& arguments) {
    // Example: the arguments "/data/my" and "file.db" become "/data/my file.db".
    return arguments.join(u' ').remove(u'"');
}

void StartupAttributes::capture(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // A path that cannot be stat'ed leaves path_ empty, so holdsPath is false and restore does
    // nothing.
    if (::stat(native.constData(), &st) != 0) return;
    path_ = path;
    mode_ = st.st_mode & 07777;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits;
    // e.g. st_mode 0100444 gives 0444, which lacks the owner write bit, so the file becomes 0644
    // for the run.
    if ((mode_ & S_IWUSR) == 0) ::chmod(native.constData(), mode_ | S_IWUSR);
}

void StartupAttributes::restore() {
    if (path_.isEmpty() || !fileExists(path_)) return;
    ::chmod(QFile::encodeName(path_).constData(), mode_);
}

namespace {

constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};
// Indexed in step with kHandled: former[i] holds the handler replaced for kHandled[i].
struct sigaction former[std::size(kHandled)];

// Async-signal-safe: one write of the signal's number.
void onSignal(int number) {
    // write may change errno, and the code the signal interrupted may still read it, so it is
    // saved and put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The pipe is non-blocking: when it is full the write fails and the byte is dropped instead of
    // blocking inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] >= 0) {
        qCWarning(lcApp) << "termination signals are already watched";
        return;
    }
    // O_NONBLOCK keeps the handler from blocking and lets readPending's loop end once the pipe is
    // empty; O_CLOEXEC keeps the ends out of programs started later.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "no pipe for the termination signals:" << std::strerror(errno);
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes slow system calls interrupted by one of these signals restart instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kHandled); ++i) sigaction(kHandled[i], &action, &former[i]);
}

TerminationSignals::~TerminationSignals() {
    // An instance that never set up owns neither the pipe nor the handlers, so it must not close
    // or restore them.
    if (!notifier_) return;
    // The handlers are put back before the pipe closes, so no late signal writes into a closed
    // descriptor.
    for (size_t i = 0; i < std::size(kHandled); ++i) sigaction(kHandled[i], &former[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readPending() {
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the pipe is empty (read fails with EAGAIN) or closed; several signals queued
    // together each emit requested once, in arrival order.
    while ((n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            qCInfo(lcApp) << "ending on signal" << int(bytes[i]);
            emit requested(int(bytes[i]));
        }
    }
}

}  // namespace folia
