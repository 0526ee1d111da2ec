#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "store/job.h"
#include "store/store_result.h"

class QWidget;

namespace folia {

class Prompts;
struct SharedState;

class AutomaticBackups;
class Organizer;
struct RepairReport;

// What the file commands need from the main window besides its organizer.
class FileCommandsHost {
public:
    virtual ~FileCommandsHost() = default;
    // The file in use changed (opened, locked, closed): the window enables its commands again.
    virtual void updateActions() = 0;
    // A file was opened and unlocked: its groups are shown.
    virtual void fileLoaded() {}
};

// The file commands of "Archivo" and "Herramientas": new, open, backup, repair.
class FileCommands {
public:
    static inline const QString kFilter = QStringLiteral("Quillbox Files(*.qbx)|*.qbx|");

    FileCommands(SharedState& state, Prompts& prompts, Organizer& organizer, FileCommandsHost& host,
                 QWidget* owner)
        : state_(state), prompts_(prompts), organizer_(organizer), host_(host), owner_(owner) {}

    // "Nuevo...": creates a new, empty database file where the user says.
    void createDatabase();
    // "Abrir...": opens another file in place of the one in use; a file that fails to open
    // leaves the window as it was.
    void openDatabase();
    // "Copia de Seguridad": copies the file in use where the user says, on a worker with a
    // connection of its own, under a progress dialog over the window (without "Cancelar": the
    // copy is written beside the target and renamed only once whole). Returns at once.
    void backUpDatabase();
    // Whether a copy of "Copia de Seguridad" is being written.
    bool isBackingUp() const { return !backup_.isNull(); }
    // "Reparar Base de Datos": the file is made again from every row that can be read; a
    // damaged original is kept among its automatic copies (under `backupBaseFolder`, the
    // per-user one when empty). What was kept is told, and documents that could not be read
    // are offered back from the newest automatic copy that has them. The work runs off the
    // window's thread with a progress dialog over the window; it cannot be stopped halfway
    // (the dialog offers no "Cancelar"), but until the new file is renamed over the old one
    // the old one is untouched, so quitting meanwhile never waits for it. Returns at once.
    void repairDatabase(const QString& backupBaseFolder = {});
    // Whether a repair is under way.
    bool isRepairing() const { return !repair_.isNull(); }
    // Drops the repair, backup or restore under way, if any, without waiting for it: it ends
    // on its own and every file it touches is either as it was or done, whole in every case;
    // nothing more is shown.
    void abandonFileJobs();
    // Called on the repair's worker thread before it starts (code that drives the repair).
    void setRepairHook(std::function<void()> hook) { repairHook_ = std::move(hook); }
    // "Restaurar Copia de Seguridad...": the automatic copies of the file in use (kept under
    // `backupBaseFolder`); one is opened read-only to look at, or put in the file's place
    // after a question, the replaced file kept as a copy first. Unpacking and replacing run
    // on a worker under a progress dialog without "Cancelar" (each leaves a file only once it
    // is whole); the file opens once they are done.
    void restoreBackup(const QString& backupBaseFolder);
    // Whether a copy is being unpacked or put in the file's place.
    bool isRestoring() const { return !restore_.isNull(); }
    // Opens `path` in place of the file in use, as "Abrir..." does once the file is chosen;
    // `readOnly` only to look at it. A file of an older schema is brought up to date first,
    // off the window's thread, and opened once that is done (see upgradeThenOpen).
    void openPath(const QString& path, bool readOnly = false);

    // When `path` is a file of an older schema, starts its upgrade (progress dialog with
    // "Cancelar") and returns true: `then` runs once the file is up to date (or cannot be
    // written, and is to be opened as it is). A failed or cancelled upgrade leaves the file as
    // it was and is said in a message; `then` does not run. False, and nothing started, for
    // any other file. A newer request cancels the one before.
    bool upgradeThenOpen(const QString& path, std::function<void()> then);
    // Stops the upgrade under way, if any, without waiting for it: the file stays as it was
    // and nothing is opened.
    void cancelUpgrade();
    // Whether an upgrade is under way.
    bool isUpgrading() const { return !upgrade_.isNull(); }

    // The automatic check and copy taken when a file is opened: their verdicts reach these
    // commands (a damaged file is offered repair or a copy; a failed copy is said), each only
    // while the file it names is the one in use.
    void watchAutomaticBackups(AutomaticBackups* backups, const QString& baseFolder);
    AutomaticBackups* automaticBackups() const { return backups_; }

    // Start-up and open share this: asks for the access password when the file
    // has one and fills the tree when the file is usable. False when the file's
    // password could not even be read (not one of our files after all).
    bool unlockAndLoad(bool* passwordReadable = nullptr);

private:
    // Starts the repair of `path` (open in the window when `reopen`); `then` gets its outcome.
    using RepairDone = std::function<void(const StoreResult<RepairReport>&)>;
    void startRepair(const QString& path, const QString& copiesFolder, bool reopen,
                     RepairDone then);
    // A file was opened and unlocked: the window shows it and its automatic check starts.
    void fileLoaded();
    void automaticBackupFailed(const QString& reason, const QString& databasePath);
    void fileFoundDamaged(const QString& reason, const QString& databasePath);
    // Says what a repair kept and offers back what it could not read.
    void reportRepair(const RepairReport& report, const QString& copiesFolder);
    // A file the opener refuses as damaged (cut short, say): offers to repair it; true when
    // its repair started (the file is opened once it is done).
    bool offerRepairOfRefusedFile(const QString& path);
    void openNow(const QString& path, bool readOnly);

    SharedState& state_;
    Prompts& prompts_;
    Organizer& organizer_;
    FileCommandsHost& host_;
    QWidget* owner_;
    AutomaticBackups* backups_ = nullptr;
    QString backupBaseFolder_;
    // Owns the running upgrade and repair: they are cancelled when the commands go.
    QObject jobs_;
    QPointer<Job> upgrade_;
    QPointer<Job> repair_;
    QPointer<Job> backup_;
    QPointer<Job> restore_;
    std::function<void()> repairHook_;
};

}  // namespace folia
