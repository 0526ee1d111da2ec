// Long work off the window's thread: one small job type for every piece of work that can take
// longer than a frame (upgrading a file, copies, export, searches in the text of a large file).
//
// The work runs on Qt's thread pool and owns whatever it works on (its own store connection).
// It reports how far it has got through JobControl, which passes at most one report per
// kProgressIntervalMs on, and asks JobControl whether it should stop, wherever stopping leaves
// everything whole. Its result comes back on the owner's thread, tagged with the file it
// belongs to. Nothing ever waits for a job: the owner cancels it, and a job whose owner went
// away is cancelled and its result dropped.
#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace folia {

namespace detail {
// What the work and its job share; it lives as long as either of them.
struct JobState {
    std::atomic<bool> cancelRequested{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
};
}  // namespace detail

// What the work of a job sees of it. Used on the worker thread only.
class JobControl {
public:
    // At most one progress report per this many milliseconds reaches the owner.
    static constexpr int kProgressIntervalMs = 50;

    JobControl(std::shared_ptr<detail::JobState> state, std::function<void(int)> notify)
        : state_(std::move(state)), notify_(std::move(notify)) {}

    // Whether the owner asked the work to stop (or went away).
    bool isCanceled() const { return state_->cancelRequested.load(std::memory_order_relaxed); }
    // `done` of `total` steps. Cheap enough to call for every step: the owner hears of it only
    // when kProgressIntervalMs have passed since the last report it heard, and of the last
    // one when the job ends.
    void setProgress(qint64 done, qint64 total);

private:
    std::shared_ptr<detail::JobState> state_;
    std::function<void(int)> notify_;
    QElapsedTimer sinceReport_;
    int reports_ = 0;
};

// What a job delivers: the work's own result, the file it belongs to, and whether the owner
// had asked it to stop (the work says in its result whether it did).
template <typename T>
struct JobResult {
    QString file;
    T value;
    bool cancelRequested = false;
};

// A running job, owned by the object that started it (a window, a dialog). Deleting it, or
// its owner, cancels the work without waiting for it. A finished job deletes itself: keep it
// in a QPointer.
class Job : public QObject {
    Q_OBJECT

public:
    ~Job() override;

    // The file the work belongs to, as given to run().
    const QString& file() const { return file_; }
    // Asks the work to stop; returns at once. The result still comes, saying what happened.
    void cancel();
    bool isCancelRequested() const;
    // Cancels the work and drops its result: nothing more comes from this job, which goes.
    void abandon();
    bool isAbandoned() const { return abandoned_; }
    bool isFinished() const { return finished_; }

signals:
    // Throttled (see JobControl); the last report comes before finished().
    void progressChanged(qint64 done, qint64 total);
    // The work is over; its result is handed over next (what showed the work's progress goes
    // now, before the result's own questions and messages).
    void workOver();
    // The work is over and its result handed over; the job goes next.
    void finished();

protected:
    Job(QString file, QObject* owner);
    // The watcher's progress and end, on the owner's thread.
    void reportProgress();
    void markFinished();

    std::shared_ptr<detail::JobState> state_ = std::make_shared<detail::JobState>();

private:
    QString file_;
    qint64 reportedDone_ = 0;
    qint64 reportedTotal_ = 0;
    bool finished_ = false;
    bool abandoned_ = false;
};

// Starts `work` (T work(JobControl&)) on the thread pool for `file`; `done` gets its result
// on `owner`'s thread, unless `owner` has gone by then. The job is a child of `owner`.
template <typename T>
class RunningJob final : public Job {
public:
    using Work = std::function<T(JobControl&)>;
    using Done = std::function<void(const JobResult<T>&)>;

    RunningJob(const QString& file, Work work, Done done, QObject* owner)
        : Job(file, owner), done_(std::move(done)) {
        connect(&watcher_, &QFutureWatcherBase::progressValueChanged, this,
                [this](int) { reportProgress(); });
        connect(&watcher_, &QFutureWatcherBase::finished, this, [this] { deliver(); });
        std::shared_ptr<detail::JobState> state = state_;
        watcher_.setFuture(QtConcurrent::run([state, work = std::move(work)](QPromise<T>& promise) {
            JobControl control(state, [&promise](int tick) { promise.setProgressValue(tick); });
            promise.addResult(work(control));
        }));
    }
    ~RunningJob() override {
        // Nothing of the work reaches this job any more.
        watcher_.disconnect();
    }

private:
    void deliver() {
        if (isAbandoned()) return;
        reportProgress();
        const QFuture<T> future = watcher_.future();
        // The work always hands a result over.
        JobResult<T> result{file(), future.result(), isCancelRequested()};
        markFinished();
        emit workOver();
        if (done_) done_(result);
        emit finished();
        // Its work is over: the job goes once control is back in the event loop.
        deleteLater();
    }

    Done done_;
    QFutureWatcher<T> watcher_;
};

// Starts `work` for `file` under `owner` (see RunningJob); the job, for progress and cancel.
template <typename T>
RunningJob<T>* runJob(QObject* owner, const QString& file, typename RunningJob<T>::Work work,
                      typename RunningJob<T>::Done done) {
    return new RunningJob<T>(file, std::move(work), std::move(done), owner);
}

}  // namespace folia
