/*
 * The worker and owner sides of a job meet in one shared JobState: JobControl writes progress into
 * its atomics and pings the watcher with a rising tick, while Job sets the cancel flag and, on
 * each tick, reads the atomics and emits progressChanged only when the numbers moved.
 */
#include "store/job.h"

namespace folia {

void JobControl::setProgress(qint64 done, qint64 total) {
    state_->done.store(done, std::memory_order_relaxed);
    state_->total.store(total, std::memory_order_relaxed);
    // The atomics above always hold the latest numbers and only the ping is throttled; the first
    // call, with the timer not yet started, always pings.
    if (sinceReport_.isValid() && sinceReport_.elapsed() < kProgressIntervalMs) return;
    sinceReport_.start();
    notify_(++reports_);
}

Job::Job(QString file, QObject* owner) : QObject(owner), file_(std::move(file)) {}

Job::~Job() {
    // The work keeps running until it next looks; nobody waits for it.
    cancel();
}

void Job::cancel() {
    state_->cancelRequested.store(true, std::memory_order_relaxed);
}

void Job::abandon() {
    cancel();
    if (abandoned_) return;
    abandoned_ = true;
    disconnect(this, &Job::progressChanged, nullptr, nullptr);
    deleteLater();
}

bool Job::isCancelRequested() const {
    return state_->cancelRequested.load(std::memory_order_relaxed);
}

void Job::reportProgress() {
    if (abandoned_) return;
    const qint64 done = state_->done.load(std::memory_order_relaxed);
    const qint64 total = state_->total.load(std::memory_order_relaxed);
    if (done == reportedDone_ && total == reportedTotal_) return;
    reportedDone_ = done;
    reportedTotal_ = total;
    emit progressChanged(done, total);
}

void Job::markFinished() {
    finished_ = true;
}

}  // namespace folia
