/*
 * Runs the file upgrade as a background job and puts a progress dialog over it: the worker lambda
 * passes the store's progress counts to the job control and polls it for cancellation, and the job
 * pointer goes back to the caller.
 */
#include "app/upgrade_progress.h"

#include "app/job_progress.h"
#include "store/document_store.h"

namespace folia {

QPointer<Job> FileUpgrade::start(const QString& path, QWidget* owner, QObject* jobOwner,
                                 Done done) {
    auto* job = runJob<StoreResult<>>(
        jobOwner, path,
        [path](JobControl& control) {
            return DocumentStore::upgradeFile(
                path, [&control](qint64 d, qint64 t) { control.setProgress(d, t); },
                [&control] { return control.isCanceled(); });
        },
        std::move(done));
    JobProgressLook look;
    look.objectName = QStringLiteral("upgradeProgress");
    look.title = QStringLiteral("Abrir Base de Datos");
    look.text = QStringLiteral("Preparando la búsqueda en el contenido de los documentos...");
    look.shownFrom = kShownFrom;
    showJobProgress(job, owner, look);
    return job;
}

}  // namespace folia
