#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "store/automatic_backup.h"

class QThread;

namespace folia {

struct Settings;

// What a file gets when it is opened, on a thread of its own so that the window never waits:
// a quick integrity check, then (when switched on) a copy at most once a day; old copies are
// rotated away after a new one. A damaged file gets no copy.
class AutomaticBackups : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Copies go under `baseFolder`/copias/; `clock` tells the time (tests set it).
    explicit AutomaticBackups(QString baseFolder, Clock clock = {}, QObject* parent = nullptr);
    ~AutomaticBackups() override;  // waits for a copy under way

    // The per-user data folder that holds the copies.
    static QString defaultBaseFolder();
    // The policy the settings give; odd values fall back to the defaults.
    static BackupPolicy policyFrom(const Settings& settings);

    // Checks `databasePath` and copies it when a copy is due, unless a check is under way.
    void startIfDue(const QString& databasePath, const BackupPolicy& policy);
    bool isRunning() const;
    // Waits until the copy under way has ended (shutdown, tests).
    void waitForFinished();
    QString folderFor(const QString& databasePath) const;

signals:
    // A copy ended: its path, or the empty text when none was due.
    void finished(const QString& copyPath);
    // A copy could not be made; the file itself is untouched.
    void failed(const QString& reason);
    // The check found the file damaged.
    void damaged(const QString& reason);

private:
    QString baseFolder_;
    Clock clock_;
    QPointer<QThread> thread_;
};

}  // namespace folia
