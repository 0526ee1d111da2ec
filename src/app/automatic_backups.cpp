/*
 * Runs one file's integrity check and copy as a background job and turns its outcome into a single
 * signal. startIfDue cancels earlier runs, then builds work that lowers its thread's priority,
 * clears leftovers, quick-checks the file and, when the policy and schedule allow, takes a copy,
 * rotates old copies and trims the copies folder. The completion callback removes its entry from
 * running_ and emits damaged, finished or failed, or only logs when cancelled. One shared atomic
 * flag per run, held by the work, the callback and the running_ entry, is how cancel reaches work
 * under way and how each callback finds its own entry.
 */
#include "app/automatic_backups.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include "app/logging.h"
#include "settings/app_settings.h"
#include "store/integrity.h"
#include "store/job.h"

namespace folia {

namespace {
// What one check and copy came to.
struct BackupOutcome {
    // Starts as a successful empty text, so a run where no copy was due ends in finished with an
    // empty path.
    StoreResult<QString> copy = QString();  // the copy's path; empty when none was due
    QString damage;                         // the check's finding, for a damaged file
    bool stopped = false;                   // cancelled before its end
};
}  // namespace

AutomaticBackups::AutomaticBackups(QString baseFolder, Clock clock, QObject* parent)
    : QObject(parent), baseFolder_(std::move(baseFolder)), clock_(std::move(clock)) {
    // An empty Clock falls back to the system time.
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
}

AutomaticBackups::~AutomaticBackups() {
    // The jobs go with this object, which cancels them too; nothing waits for them.
    cancel();
}

QString AutomaticBackups::defaultBaseFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return folder + QStringLiteral("/Folia");
}

BackupPolicy AutomaticBackups::policyFrom(const Settings& s) {
    BackupPolicy p;
    p.enabled = s.autoBackup != 0;
    // A negative setting keeps BackupPolicy's own default for that count.
    if (s.backupDays >= 0) p.daily = s.backupDays;
    if (s.backupWeeks >= 0) p.weekly = s.backupWeeks;
    if (s.backupMonths >= 0) p.monthly = s.backupMonths;
    // qint64 keeps the product from overflowing int: 500 MB gives 500 × 1,048,576 = 524,288,000
    // bytes.
    const qint64 megabytes = s.backupMaxMB >= 0 ? s.backupMaxMB : kDefaultBackupMaxMB;
    p.maxBytes = megabytes * 1024 * 1024;
    return p;
}

QString AutomaticBackups::folderFor(const QString& databasePath) const {
    return backups::folderFor(baseFolder_, databasePath);
}

// Entries whose flag is set are ignored here, unlike isBusy, which counts every entry until its
// callback removes it.
bool AutomaticBackups::isRunning() const {
    for (const Running& r : running_)
        if (!r.cancelled->load()) return true;
    return false;
}

// Only raises flags and cancels jobs; entries stay in running_ until each callback removes them.
// The QPointer is null once the job object is gone.
void AutomaticBackups::cancel() {
    for (const Running& r : running_) {
        r.cancelled->store(true);
        if (r.job) r.job->cancel();
    }
}

// The callbacks that empty running_ arrive through the event loop, so it is pumped in 20 ms
// slices; the 1 ms sleep keeps the loop from spinning.
void AutomaticBackups::waitForFinished() {
    while (isBusy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (isBusy()) QThread::msleep(1);
    }
}

void AutomaticBackups::startIfDue(const QString& databasePath, const BackupPolicy& policy) {
    cancel();  // the file they were about is no longer the one open
    if (databasePath.isEmpty()) return;
    const QString folder = folderFor(databasePath);
    // The parent of this file's copy folder, which trimToSize holds to maxBytes.
    const QString copiesRoot = QFileInfo(folder).absolutePath();
    const QDateTime now = clock_();
    // Captured by the work, the slice hook, the callback and the running_ entry, so it outlives
    // whichever of them ends last.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    backups::TakeOptions options;
    options.cancel = cancelled.get();  // the work holds `cancelled` as long as it runs
    if (sliceHook_) options.betweenSlices = [hook = sliceHook_, cancelled] { hook(*cancelled); };
    // The work reads the file through its own connections and touches nothing of the
    // window's.
    auto work = [databasePath, folder, copiesRoot, now, policy, options,
                 cancelled](JobControl&) -> BackupOutcome {
        // Behind whatever the user does meanwhile.
        QThread* worker = QThread::currentThread();
        // InheritPriority cannot be passed back to setPriority, so it is saved as NormalPriority;
        // the scope guard restores the priority on every return.
        const QThread::Priority priority = worker->priority() == QThread::InheritPriority
                                               ? QThread::NormalPriority
                                               : worker->priority();
        worker->setPriority(QThread::LowPriority);
        auto restorePriority = qScopeGuard([&] { worker->setPriority(priority); });
        BackupOutcome out;
        backups::removeLeftovers(folder);
        const StoreResult<> checked = quickCheckFile(databasePath, cancelled.get());
        // The assignment records whether a cancel arrived during the check.
        if ((out.stopped = *cancelled)) return out;
        // Only a Damaged finding stops here; any other check error falls through to the copy.
        if (checked.errorKind() == StoreErrorKind::Damaged) {
            out.damage = checked.error();
            return out;
        }
        if (!policy.enabled || !backups::isDue(folder, now)) return out;
        out.copy = backups::take(databasePath, folder, now, options);
        // Rotation and trimming follow only a successful, uncancelled copy.
        if ((out.stopped = *cancelled) || !out.copy.ok()) return out;
        backups::rotate(folder, policy);
        backups::trimToSize(copiesRoot, policy.maxBytes);
        return out;
    };
    auto* job = runJob<BackupOutcome>(
        this, databasePath, std::move(work), [this, cancelled](const JobResult<BackupOutcome>& r) {
            // Finds its own entry by the flag pointer and removes it before any signal, so isBusy
            // is already up to date for the slots.
            running_.removeIf([&](const Running& run) { return run.cancelled == cancelled; });
            const BackupOutcome& out = r.value;
            // The flag is checked again because a cancel can land after the work returned but
            // before this callback; such a run reports no verdict.
            if (out.stopped || *cancelled) {
                qCInfo(lcApp).noquote() << "automatic check and copy stopped:" << r.file;
            } else if (!out.damage.isEmpty()) {
                emit damaged(out.damage, r.file);
            } else if (out.copy.ok()) {
                emit finished(out.copy.value(), r.file);
            } else {
                qCWarning(lcApp) << "automatic backup failed:" << out.copy.error();
                emit failed(out.copy.error(), r.file);
            }
            // idle waits for the last entry; a run started after a cancel keeps the object busy.
            if (running_.isEmpty()) emit idle();
        });
    running_.append({job, cancelled});
}

}  // namespace folia
