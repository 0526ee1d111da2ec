#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "common/test_main.h"
#include "store/job.h"

using namespace folia;

namespace {

// Work that runs until it is cancelled (or, as a safety net, for ten seconds), reporting
// every step; how many steps it made, and whether it saw the cancel.
struct Outcome {
    qint64 steps = 0;
    bool stopped = false;
};

Outcome runUntilCanceled(JobControl& control, std::atomic<bool>* over = nullptr) {
    QElapsedTimer clock;
    clock.start();
    Outcome out;
    while (!control.isCanceled() && clock.elapsed() < 10000) {
        ++out.steps;
        control.setProgress(out.steps, out.steps + 1);
    }
    out.stopped = control.isCanceled();
    if (over) *over = true;
    return out;
}

}  // namespace

class JobTest : public QObject {
    Q_OBJECT

private slots:
    void progressIsThrottled();
    void cancelStopsTheWork();
    void resultsAreTaggedWithTheirFile();
    void ownerGoneCancelsAndDropsTheResult();
};

// A work reporting every one of a million steps reaches the owner a few times per 50 ms at
// most, and its last report arrives before the result.
void JobTest::progressIsThrottled() {
    QObject owner;
    constexpr qint64 kSteps = 3'000'000;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> heard;
    bool lastBeforeResult = false;
    auto* job = runJob<int>(
        &owner, QStringLiteral("a.qbx"),
        [](JobControl& control) {
            for (qint64 i = 1; i <= kSteps; ++i) control.setProgress(i, kSteps);
            return 0;
        },
        [&](const JobResult<int>&) {
            lastBeforeResult = !heard.isEmpty() && heard.last() == kSteps;
        });
    connect(job, &Job::progressChanged, &owner, [&](qint64 done, qint64 total) {
        QCOMPARE(total, kSteps);
        heard << done;
    });
    QSignalSpy finished(job, &Job::finished);
    QVERIFY(finished.wait(30000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY(lastBeforeResult);
    QVERIFY2(heard.size() <= elapsed / JobControl::kProgressIntervalMs + 3,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(heard.size()).arg(elapsed)));
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
}

// cancel() returns at once; the work sees it and its result still comes, saying so.
void JobTest::cancelStopsTheWork() {
    QObject owner;
    std::optional<JobResult<Outcome>> result;
    auto* job = runJob<Outcome>(
        &owner, QStringLiteral("a.qbx"), [](JobControl& c) { return runUntilCanceled(c); },
        [&](const JobResult<Outcome>& r) { result = r; });
    QPointer<Job> alive(job);
    QSignalSpy progress(job, &Job::progressChanged);
    QVERIFY(progress.wait(10000));
    QVERIFY(!job->isFinished());
    job->cancel();
    QVERIFY(job->isCancelRequested());
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QVERIFY(result->cancelRequested);
    QVERIFY(result->value.stopped);
    QVERIFY(result->value.steps > 0);
    // A finished job goes by itself.
    QTRY_VERIFY(alive.isNull());
}

// Two jobs at once, each result with its own file, whichever ends first.
void JobTest::resultsAreTaggedWithTheirFile() {
    QObject owner;
    QStringList files;
    QList<int> values;
    const auto done = [&](const JobResult<int>& r) {
        files << r.file;
        values << r.value;
        QVERIFY(!r.cancelRequested);
    };
    runJob<int>(
        &owner, QStringLiteral("lento.qbx"),
        [](JobControl&) {
            QThread::msleep(200);
            return 1;
        },
        done);
    runJob<int>(
        &owner, QStringLiteral("rápido.qbx"), [](JobControl&) { return 2; }, done);
    QTRY_COMPARE_WITH_TIMEOUT(files.size(), 2, 10000);
    QCOMPARE(files, (QStringList{QStringLiteral("rápido.qbx"), QStringLiteral("lento.qbx")}));
    QCOMPARE(values, (QList<int>{2, 1}));
}

// A window closed while its job runs: the work is told to stop, nobody waits for it, and its
// result reaches no one.
void JobTest::ownerGoneCancelsAndDropsTheResult() {
    auto owner = std::make_unique<QObject>();
    std::atomic<bool> over{false};
    bool delivered = false;
    auto* job = runJob<Outcome>(
        owner.get(), QStringLiteral("a.qbx"),
        [&over](JobControl& c) { return runUntilCanceled(c, &over); },
        [&](const JobResult<Outcome>&) { delivered = true; });
    QSignalSpy progress(job, &Job::progressChanged);
    QVERIFY(progress.wait(10000));
    QElapsedTimer clock;
    clock.start();
    owner.reset();
    QVERIFY2(clock.elapsed() < 1000, "the owner waited for its job");
    QTRY_VERIFY_WITH_TIMEOUT(over.load(), 5000);
    QTest::qWait(100);  // the result would have arrived by now
    QVERIFY(!delivered);
}

FOLIA_TEST(JobTest)
#include "tst_job.moc"
