#include "app/file_commands.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/logging.h"
#include "app/restore_backup_dialog.h"
#include "app/password_dialogs.h"
#include "app/upgrade_progress.h"
#include "organizer/organizer.h"
#include "store/automatic_backup.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// The likely cause on the last line is the store's reason: an existing file, a missing
// folder, no permission, a full disk.
QString createFailedText(const QString& reason) {
    return QStringLiteral("Se ha producido un error al crear la Base de Datos.") + kCrLf +
           QStringLiteral("Posible causa:") + kCrLf +
           (reason.isEmpty() ? QStringLiteral("La Base de Datos ya existe.") : reason);
}
const QString kOpenFailed = QStringLiteral("Se ha producido un error al abrir la Base de Datos.");
const QString kBackupFailed = QStringLiteral("Se ha producido un error al crear la copia de seguridad.");
const QString kRepairFailed = QStringLiteral("Se ha producido un error al reparar la Base de Datos.");
const QString kRepaired = QStringLiteral("La base de datos ha sido reparada.");
const QString kRepairTitle = QStringLiteral("Reparación de la Base de Datos");
const QString kBackupTitle = QStringLiteral("Copia de Seguridad");
const QString kUpgradeCanceled =
    QStringLiteral("No se ha abierto la Base de Datos: se ha cancelado su actualización.") + kCrLf +
    QStringLiteral("El archivo queda como estaba.");
}  // namespace

void FileCommands::createDatabase() {
    const QString path = prompts_.saveFile(QStringLiteral("Nueva Base de Datos"), kFilter);
    if (path.isEmpty()) return;
    const StoreResult<> created = DocumentStore::createFile(path);
    if (created) return;
    qCWarning(lcApp) << "database not created:" << created.error();
    prompts_.message(createFailedText(created.error()), QStringLiteral("Crear Base de Datos"),
                     MsgIcon::Exclamation, MsgButtons::Ok);
}

bool FileCommands::unlockAndLoad(bool* passwordReadable) {
    DocumentStore& store = state_.store;
    const StoreResult<QString> password = store.password();
    state_.storedPassword = password.value();
    if (passwordReadable) *passwordReadable = password.ok();
    if (!password) {
        qCWarning(lcApp) << "password of" << store.path() << "not read:" << password.error();
        store.lock();
        return false;
    }
    if (!state_.storedPassword.isEmpty() && !askAccessPassword(state_, prompts_, owner_))
        store.lock();
    if (store.isOpen()) {
        organizer_.loadGroups();
        host_.fileLoaded();
    }
    return true;
}

void FileCommands::openDatabase() {
    const QString path = prompts_.openFile(QStringLiteral("Abrir Base de Datos"), kFilter);
    if (!path.isEmpty()) openPath(path);
    host_.updateActions();
}

bool FileCommands::upgradeThenOpen(const QString& path, std::function<void()> then) {
    cancelUpgrade();
    // Anything that is not a file of ours to upgrade is left to the open itself, which says
    // what is wrong with it.
    if (!DocumentStore::needsUpgrade(path).valueOr(false)) return false;
    upgrade_ =
        FileUpgrade::start(path, owner_, &jobs_, [this, then](const JobResult<StoreResult<>>& r) {
            upgrade_.clear();
            const StoreResult<>& upgraded = r.value;
            // A file that cannot be written is opened as it is, without the search in the
            // documents' text.
            if (upgraded || upgraded.errorKind() == StoreErrorKind::ReadOnly) {
                then();
                return;
            }
            qCWarning(lcApp) << "upgrade of" << r.file << "not done:" << upgraded.error();
            if (upgraded.errorKind() == StoreErrorKind::Canceled)
                prompts_.message(kUpgradeCanceled, QStringLiteral("Abrir Base de Datos"),
                                 MsgIcon::Information, MsgButtons::Ok);
            else
                prompts_.message(withReason(kOpenFailed, upgraded.error()), QStringLiteral("Error"),
                                 MsgIcon::Exclamation, MsgButtons::Ok);
            host_.updateActions();
        });
    return true;
}

void FileCommands::cancelUpgrade() {
    if (upgrade_) upgrade_->abandon();
    upgrade_.clear();
}

void FileCommands::openPath(const QString& path, bool readOnly) {
    // The window keeps the file it shows until the new one is up to date.
    if (!readOnly && upgradeThenOpen(path, [this, path] { openNow(path, false); })) return;
    openNow(path, readOnly);
}

void FileCommands::openNow(const QString& path, bool readOnly) {
    DocumentStore& store = state_.store;
    const QString previousPath = store.path();
    const bool previousUsable = store.isOpen();
    {
        store.close();
        if (const StoreResult<> opened =
                store.open(path, DocumentStore::ReadPattern::Repeated, {}, readOnly);
            opened) {
            // A file whose password cannot even be read is not one of ours: it
            // counts as a failed open and the window keeps what it showed.
            const StoreResult<QString> password = store.password();
            state_.storedPassword = password.value();
            if (!password) {
                qCWarning(lcApp) << "password of" << path << "not read:" << password.error();
                store.close();
            }
        } else {
            qCWarning(lcApp) << "database" << path << "not opened:" << opened.error();
        }
        if (store.isOpen()) {
            organizer_.clear();
            host_.updateActions();
            if (!state_.storedPassword.isEmpty() && !askAccessPassword(state_, prompts_, owner_))
                store.lock();
            if (store.isOpen()) {
                organizer_.loadGroups();
                host_.fileLoaded();
            }
            organizer_.selectGroupNode(organizer_.treeNodeCount() < 2 ? 1 : 2);
            if (organizer_.listRowCount() > 0) organizer_.selectDocumentItem(1);
        } else {
            prompts_.message(kOpenFailed, QStringLiteral("Error"), MsgIcon::Exclamation,
                             MsgButtons::Ok);
            if (store.open(previousPath)) {
                state_.storedPassword = store.password().value();
                // A file whose password was never given stays locked.
                if (!previousUsable) store.lock();
            } else if (previousUsable) {
                qCWarning(lcApp) << "previous database" << previousPath << "not opened again";
            }
        }
    }
    host_.updateActions();
}

void FileCommands::restoreBackup(const QString& backupBaseFolder) {
    const QString title = QStringLiteral("Restaurar Copia de Seguridad");
    const QString path = state_.store.path();
    const QString folder = backups::folderFor(backupBaseFolder, path);
    const QList<BackupCopy> copies = backups::list(folder);
    if (copies.isEmpty()) {
        prompts_.message(QStringLiteral("No hay copias de seguridad de esta Base de Datos."), title,
                         MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    const auto chosen = RestoreBackupDialog::ask(copies, owner_);
    if (!chosen) return;
    if (chosen->choice == RestoreBackupDialog::Choice::Look) {
        // A read-only duplicate of the copy: looking never changes a copy.
        const QString look = QDir::tempPath() + QLatin1Char('/') +
                             QFileInfo(chosen->copyPath).fileName();
        QFile::setPermissions(look, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(look);
        if (!QFile::copy(chosen->copyPath, look) ||
            !QFile::setPermissions(look, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)) {
            prompts_.message(QStringLiteral("No se ha podido abrir la copia."), title,
                             MsgIcon::Exclamation, MsgButtons::Ok);
            return;
        }
        openPath(look, /*readOnly=*/true);
        host_.updateActions();
        return;
    }
    if (prompts_.message(QStringLiteral("La Base de Datos se sustituirá por la copia elegida. "
                                        "Antes se guardará una copia de la actual.") +
                             QStringLiteral("\r\n\r\n¿Está seguro?"),
                         title, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    state_.store.close();
    const StoreResult<QString> kept =
        backups::restore(path, chosen->copyPath, folder, QDateTime::currentDateTime());
    if (!kept) {
        qCWarning(lcApp) << "restore of" << chosen->copyPath << "failed:" << kept.error();
        prompts_.message(withReason(QStringLiteral("No se ha podido restaurar la copia."),
                                    kept.error()),
                         title, MsgIcon::Exclamation, MsgButtons::Ok);
    }
    openPath(path);
    host_.updateActions();
}

void FileCommands::backUpDatabase() {
    const QString target = prompts_.saveFile(kBackupTitle, kFilter);
    if (target.isEmpty()) return;
    const StoreResult<> result = state_.store.backup(target);
    if (result) return;
    qCWarning(lcApp) << "backup to" << target << "failed:" << result.error();
    prompts_.message(withReason(kBackupFailed, result.error()), kBackupTitle, MsgIcon::Exclamation,
                     MsgButtons::Ok);
}

void FileCommands::repairDatabase() {
    const StoreResult<> result = state_.store.repair();
    if (result) {
        prompts_.message(kRepaired, kRepairTitle, MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    qCWarning(lcApp) << "repair failed:" << result.error();
    prompts_.message(withReason(kRepairFailed, result.error()), kRepairTitle, MsgIcon::Exclamation,
                     MsgButtons::Ok);
}

}  // namespace folia
