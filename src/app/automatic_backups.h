#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "store/automatic_backup.h"

namespace folia {

class Job;
struct Settings;

// What a file gets when it is opened, off the window's thread (as a job, see store/job.h) so
// that the window never waits: a quick integrity check, then (when switched on) a copy at
// most once a day; old copies are rotated away after a new one and the copies folder is held
// to its bound. A damaged file gets no copy. Every verdict names the file it is about.
class AutomaticBackups : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Copies go under `baseFolder`/copias/; `clock` tells the time (tests set it).
    explicit AutomaticBackups(QString baseFolder, Clock clock = {}, QObject* parent = nullptr);
    // Cancels what runs without waiting for it: it stops at its next slice of work on its
    // own, leaving no copy and no temporary file.
    ~AutomaticBackups() override;

    // The per-user data folder that holds the copies.
    static QString defaultBaseFolder();
    // The policy the settings give; odd values fall back to the defaults.
    static BackupPolicy policyFrom(const Settings& settings);

    // Checks `databasePath` and copies it when a copy is due. The check or copy of a file
    // opened before is cancelled: each file opened gets a check of its own.
    void startIfDue(const QString& databasePath, const BackupPolicy& policy);
    // Stops the check or copy under way without waiting for it: a copy cut short leaves no
    // copy and no temporary file, so the next open copies again. Nothing is reported for it.
    void cancel();
    // True while a check or copy that was not cancelled runs.
    bool isRunning() const;
    // True until every check and copy has ended, cancelled ones included (a cancelled copy
    // still clears its temporary file).
    bool isBusy() const { return !running_.isEmpty(); }
    // Runs the event loop until every check and copy has ended and told its verdict (tests;
    // the window never waits).
    void waitForFinished();
    QString folderFor(const QString& databasePath) const;
    // Called on the copying thread after each slice of pages, with the copy's cancel flag
    // (code that drives the copy).
    using SliceHook = std::function<void(const std::atomic_bool& cancelled)>;
    void setSliceHook(SliceHook hook) { sliceHook_ = std::move(hook); }

signals:
    // Each verdict names the file it is about, last. A check or copy that was cancelled (its
    // file closed, another opened) reports nothing, so no verdict reaches another file.
    // A copy of `databasePath` ended: its path, or the empty text when none was due.
    void finished(const QString& copyPath, const QString& databasePath);
    // A copy of `databasePath` could not be made; the file itself is untouched.
    void failed(const QString& reason, const QString& databasePath);
    // The check found the file at `databasePath` damaged.
    void damaged(const QString& reason, const QString& databasePath);
    // The last check or copy under way has ended (isBusy() is false now).
    void idle();

private:
    // One file's check and copy: the job, and the flag its copy looks at between slices.
    struct Running {
        QPointer<Job> job;
        std::shared_ptr<std::atomic_bool> cancelled;
    };

    QString baseFolder_;
    Clock clock_;
    SliceHook sliceHook_;
    QList<Running> running_;
};

}  // namespace folia
