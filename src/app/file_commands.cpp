#include "app/file_commands.h"

#include "app/frmpws.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kCreateFailed = QStringLiteral("Se ha producido un error al crear la Base de Datos.") +
                              kCrLf + QStringLiteral("Posible causa:") + kCrLf +
                              QStringLiteral("La Base de Datos ya existe.");
const QString kOpenFailed = QStringLiteral("Se ha producido un error al abrir la Base de Datos.");
const QString kBackupFailed = QStringLiteral("Se ha producido un error al crear la copia de seguridad.");
const QString kRepairFailed = QStringLiteral("Se ha producido un error al reparar la Base de Datos.");
const QString kRepaired = QStringLiteral("La base de datos ha sido reparada.");
const QString kRepairTitle = QStringLiteral("Reparación de la Base de Datos");
const QString kBackupTitle = QStringLiteral("Copia de Seguridad");

QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + kCrLf + reason;
}
}  // namespace

QString FileCommands::ShowFileDialog(bool openMode, const QString& title, const QString& filter) {
    return openMode ? prompts_.openFile(title, filter) : prompts_.saveFile(title, filter);
}

void FileCommands::mnuNew_Click() {
    const QString path = ShowFileDialog(false, QStringLiteral("Nueva Base de Datos"), kFilter);
    if (path.isEmpty()) return;
    if (DBase::CreateDatabaseFile(path) == 1) return;
    prompts_.message(kCreateFailed, QStringLiteral("Crear Base de Datos"), MsgIcon::Exclamation,
                     MsgButtons::Ok);
}

bool FileCommands::unlockAndLoad(bool* passwordReadable) {
    DBase& store = state_.Store;
    bool readable = true;
    state_.StoredPassword = store.GetPassword(&readable);
    if (passwordReadable) *passwordReadable = readable;
    if (!readable) {
        store.DatabaseIsOpen = false;
        return false;
    }
    if (!state_.StoredPassword.isEmpty())
        store.DatabaseIsOpen = AskAccessPassword(state_, prompts_, owner_);
    if (store.DatabaseIsOpen) host_.LoadGroups();
    return true;
}

void FileCommands::mnuOpen_Click() {
    DBase& store = state_.Store;
    const QString previousPath = store.CurrentDatabasePath;
    const bool previousUsable = store.DatabaseIsOpen;

    const QString path = ShowFileDialog(true, QStringLiteral("Abrir Base de Datos"), kFilter);
    if (!path.isEmpty()) {
        if (store.DatabaseIsOpen) store.CloseCurrentDatabase();
        store.CurrentDatabasePath = path;
        store.OpenCurrentDatabase();
        bool readable = true;
        if (store.DatabaseIsOpen) {
            // A file whose password cannot even be read is not one of ours: it
            // counts as a failed open and the window keeps what it showed.
            state_.StoredPassword = store.GetPassword(&readable);
            if (!readable) store.CloseCurrentDatabase();
        }
        if (store.DatabaseIsOpen) {
            host_.clearOrganizer();
            for (const char* name : {"ADD_GROUP", "DELETE_GROUP", "ADD_NOTE", "EDIT_NOTE", "DEL_NOTE",
                                     "mnuNew1", "mnuRename1", "mnuDelete1", "mnuNewNote1", "mnuEdit1",
                                     "mnuDelete2", "mnuMove1", "mnuPws", "mnuCompact"})
                host_.setCommandEnabled(QString::fromLatin1(name), false);
            if (!state_.StoredPassword.isEmpty())
                store.DatabaseIsOpen = AskAccessPassword(state_, prompts_, owner_);
            if (store.DatabaseIsOpen) host_.LoadGroups();
            host_.SelectGroupNode(host_.treeNodeCount() < 2 ? 1 : 2);
            if (host_.listRowCount() > 0) host_.SelectDocumentItem(1);
        } else {
            prompts_.message(kOpenFailed, QStringLiteral("Error"), MsgIcon::Exclamation, MsgButtons::Ok);
            store.CurrentDatabasePath = previousPath;
            store.OpenCurrentDatabase();
            if (store.DatabaseIsOpen) {
                state_.StoredPassword = store.GetPassword();
                // A file whose password was never given stays locked.
                if (!previousUsable) store.DatabaseIsOpen = false;
            }
        }
    }
    refreshFileCommands();
}

void FileCommands::refreshFileCommands() {
    const bool usable = state_.Store.DatabaseIsOpen;
    host_.setCommandEnabled(QStringLiteral("ADD_GROUP"), host_.treeNodeCount() > 0);
    for (const char* name : {"BACKUP", "mnuBackup", "mnuNew1", "mnuPws", "mnuCompact"})
        host_.setCommandEnabled(QString::fromLatin1(name), usable);
}

void FileCommands::mnuBackup_Click() {
    const QString target = ShowFileDialog(false, kBackupTitle, kFilter);
    if (target.isEmpty()) return;
    const StoreResult result = state_.Store.backupDatabase(target);
    if (!result.ok)
        prompts_.message(withReason(kBackupFailed, result.error), kBackupTitle, MsgIcon::Exclamation,
                         MsgButtons::Ok);
}

void FileCommands::mnuCompact_Click() {
    const StoreResult result = state_.Store.repairDatabase();
    if (result.ok)
        prompts_.message(kRepaired, kRepairTitle, MsgIcon::Information, MsgButtons::Ok);
    else
        prompts_.message(withReason(kRepairFailed, result.error), kRepairTitle, MsgIcon::Exclamation,
                         MsgButtons::Ok);
}

}  // namespace folia
