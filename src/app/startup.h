#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QSocketNotifier;

namespace folia {

// The database path given on the command line: the arguments joined into one
// line with every double quote removed. The line is neither trimmed nor split,
// so two paths make one (missing) path.
QString databasePathFromCommandLine(const QStringList& arguments);

// The permission bits of the start-up database file, read before it is opened.
// A file without the owner's write bit is made writable for the run and gets
// its exact former mode back at exit, unless it has gone meanwhile.
class StartupAttributes {
public:
    // Reads the mode of `path` and makes the file writable when it is not.
    void capture(const QString& path);
    // Writes the remembered mode back when the file still exists.
    void restore();
    bool holdsPath() const { return !path_.isEmpty(); }
    QString path() const { return path_; }

private:
    QString path_;
    mode_t mode_ = 0;
};

// SIGTERM (a logout, a shutdown, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal gone) become the signal `requested` on the window's thread: the handler only writes
// a byte to a pipe that a socket notifier watches. One at a time; the former handlers come back
// when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    // False when the pipe or the handlers could not be set up (the program runs on).
    bool isActive() const { return notifier_ != nullptr; }

signals:
    void requested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace folia
