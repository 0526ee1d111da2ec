/*
 * Reads one line as a password from the controlling terminal with echo turned off, and restores
 * the saved terminal settings before returning.
 */
#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>

namespace folia::cli {

std::optional<QString> readPasswordFromTerminal(const QString& prompt) {
    // Scripts without a terminal must never hang waiting for a password.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const QByteArray p = prompt.toUtf8();
    if (::write(fd, p.constData(), size_t(p.size())) < 0) {
    }
    termios saved{};
    const bool haveTermios = ::tcgetattr(fd, &saved) == 0;
    if (haveTermios) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the cursor leaves the prompt line once Enter is
        // pressed.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    bool ended = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) {
            // End of input with nothing read gives nullopt, but a partial line such as "ab" read
            // before end of input is still returned.
            ended = line.isEmpty();
            break;
        }
        if (c == '\n' || c == '\r') break;
        line.append(c);
    }
    if (haveTermios) ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    if (ended) return std::nullopt;
    QString result = QString::fromUtf8(line);
    // Overwrites the raw password bytes once they have been decoded.
    line.fill('\0');
    return result;
}

}  // namespace folia::cli
