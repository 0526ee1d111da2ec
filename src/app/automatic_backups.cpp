#include "app/automatic_backups.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include "app/logging.h"
#include "settings/app_settings.h"
#include "store/integrity.h"

namespace folia {

// One file's check and copy. Only values and this object cross between the threads.
struct AutomaticBackups::Job {
    QString databasePath;
    std::atomic_bool cancelled{false};
    StoreResult<QString> outcome = QString();
    QString damage;
    QPointer<QThread> thread;
};

AutomaticBackups::AutomaticBackups(QString baseFolder, Clock clock, QObject* parent)
    : QObject(parent), baseFolder_(std::move(baseFolder)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
}

AutomaticBackups::~AutomaticBackups() {
    cancel();
    waitForFinished();
}

QString AutomaticBackups::defaultBaseFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return folder + QStringLiteral("/Folia");
}

BackupPolicy AutomaticBackups::policyFrom(const Settings& s) {
    BackupPolicy p;
    p.enabled = s.autoBackup != 0;
    if (s.backupDays >= 0) p.daily = s.backupDays;
    if (s.backupWeeks >= 0) p.weekly = s.backupWeeks;
    if (s.backupMonths >= 0) p.monthly = s.backupMonths;
    const qint64 megabytes = s.backupMaxMB >= 0 ? s.backupMaxMB : kDefaultBackupMaxMB;
    p.maxBytes = megabytes * 1024 * 1024;
    return p;
}

QString AutomaticBackups::folderFor(const QString& databasePath) const {
    return backups::folderFor(baseFolder_, databasePath);
}

bool AutomaticBackups::isRunning() const {
    for (const auto& job : jobs_)
        if (!job->cancelled && job->thread && job->thread->isRunning()) return true;
    return false;
}

void AutomaticBackups::cancel() {
    for (const auto& job : jobs_) job->cancelled = true;
}

void AutomaticBackups::waitForFinished() {
    for (const auto& job : QList<std::shared_ptr<Job>>(jobs_))
        if (job->thread) job->thread->wait();
}

void AutomaticBackups::startIfDue(const QString& databasePath, const BackupPolicy& policy) {
    cancel();  // the file they were about is no longer the one open
    if (databasePath.isEmpty()) return;
    const QString folder = folderFor(databasePath);
    const QString copiesRoot = QFileInfo(folder).absolutePath();
    const QDateTime now = clock_();
    auto job = std::make_shared<Job>();
    job->databasePath = databasePath;
    backups::TakeOptions options;
    options.cancel = &job->cancelled;
    if (sliceHook_) {
        Job* running = job.get();  // the thread's lambda holds the job
        options.betweenSlices = [hook = sliceHook_, running] { hook(running->cancelled); };
    }
    // The thread reads the file through its own connections and touches nothing of the
    // window's.
    QThread* thread = QThread::create([job, folder, copiesRoot, now, policy, options] {
        backups::removeLeftovers(folder);
        const StoreResult<> checked = quickCheckFile(job->databasePath, &job->cancelled);
        if (job->cancelled) return;
        if (checked.errorKind() == StoreErrorKind::Damaged) {
            job->damage = checked.error();
            return;
        }
        if (!policy.enabled || !backups::isDue(folder, now)) return;
        job->outcome = backups::take(job->databasePath, folder, now, options);
        if (!job->outcome.ok() || job->cancelled) return;
        backups::rotate(folder, policy);
        backups::trimToSize(copiesRoot, policy.maxBytes);
    });
    thread->setParent(this);
    job->thread = thread;
    jobs_.append(job);
    connect(thread, &QThread::finished, this, [this, job] {
        jobs_.removeOne(job);
        if (job->thread) job->thread->deleteLater();
        if (job->cancelled) {
            qCInfo(lcApp).noquote() << "automatic check and copy stopped:" << job->databasePath;
        } else if (!job->damage.isEmpty()) {
            emit damaged(job->damage, job->databasePath);
        } else if (job->outcome.ok()) {
            emit finished(job->outcome.value(), job->databasePath);
        } else {
            qCWarning(lcApp) << "automatic backup failed:" << job->outcome.error();
            emit failed(job->outcome.error(), job->databasePath);
        }
    });
    thread->start(QThread::LowPriority);
}

}  // namespace folia
