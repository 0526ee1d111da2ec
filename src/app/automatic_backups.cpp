#include "app/automatic_backups.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "app/logging.h"
#include "settings/app_settings.h"
#include "store/integrity.h"

namespace folia {

AutomaticBackups::AutomaticBackups(QString baseFolder, Clock clock, QObject* parent)
    : QObject(parent), baseFolder_(std::move(baseFolder)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
}

AutomaticBackups::~AutomaticBackups() {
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
    return p;
}

QString AutomaticBackups::folderFor(const QString& databasePath) const {
    return backups::folderFor(baseFolder_, databasePath);
}

bool AutomaticBackups::isRunning() const {
    return thread_ && thread_->isRunning();
}

void AutomaticBackups::waitForFinished() {
    if (thread_) thread_->wait();
}

void AutomaticBackups::startIfDue(const QString& databasePath, const BackupPolicy& policy) {
    if (databasePath.isEmpty() || isRunning()) return;
    const QString folder = folderFor(databasePath);
    const QDateTime now = clock_();
    auto outcome = std::make_shared<StoreResult<QString>>(QString());
    auto damage = std::make_shared<QString>();
    // The thread reads the file through its own connections and touches nothing of the
    // window's: only values cross over.
    QThread* thread = QThread::create([databasePath, folder, now, policy, outcome, damage] {
        if (const StoreResult<> checked = quickCheckFile(databasePath);
            checked.errorKind() == StoreErrorKind::Damaged) {
            *damage = checked.error();
            return;
        }
        if (!policy.enabled || !backups::isDue(folder, now)) return;
        *outcome = backups::take(databasePath, folder, now);
        if (outcome->ok()) backups::rotate(folder, policy);
    });
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread, outcome, damage] {
        thread->deleteLater();
        if (!damage->isEmpty()) {
            emit damaged(*damage);
        } else if (outcome->ok()) {
            emit finished(outcome->value());
        } else {
            qCWarning(lcApp) << "automatic backup failed:" << outcome->error();
            emit failed(outcome->error());
        }
    });
    thread->start(QThread::LowPriority);
}

}  // namespace folia
