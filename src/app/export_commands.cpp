/*
 * Runs the export, print and print preview commands for the selected document, its group or the
 * whole file. An export or a print is first planned on the calling thread against `store_`. The
 * planned work then runs as a job whose worker opens its own single-pass DocumentStore on the same
 * path. Progress is reported back to the window, and a finish callback clears the job pointer and
 * reports the result. Only one export and one print run at a time, tracked through the `job_` and
 * `printJob_` guarded pointers. The preview instead paints on the calling thread through `store_`
 * itself.
 */
#include "app/export_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

#include "app/export_dialog.h"
#include "app/job_progress.h"
#include "export/store_export.h"
#include "store/document_store.h"
#include "ui/prompts.h"

Q_LOGGING_CATEGORY(lcExportCommands, "folia.app.export")

namespace folia {

using exporting::ExportFormat;
using exporting::ExportOutcome;
using exporting::ExportScope;

namespace {

const QString kExportDone = QStringLiteral("Se ha exportado a %1");
const QString kExportFailed = QStringLiteral("No se ha podido exportar.");

}  // namespace

ExportCommands::ExportCommands(DocumentStore& store, Prompts& prompts, QWidget* window)
    : QObject(window), store_(store), prompts_(prompts), window_(window) {
    // The first export folder is the user's documents folder, or the home folder when there is
    // none.
    lastFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (lastFolder_.isEmpty() || !QDir(lastFolder_).exists())
        lastFolder_ = QDir::homePath();
}

ExportCommands::~ExportCommands() {
    // Closing the window stops an export without waiting for it: the worker removes its
    // scratch folder as it stops. A print run is aborted the same way.
    if (job_) job_->abandon();
    cancelPrint();
}

void ExportCommands::exportSelection(qint32 groupId, qint32 documentId) {
    // Only one export runs at a time: a second request just brings the running export's progress
    // dialog to the front.
    if (job_) {
        if (progress_)
            progress_->raise();
        return;
    }
    // A scope is offered only when its id is positive. A documentId of 0 disables "El documento
    // seleccionado".
    ExportDialog dialog(documentId > 0, groupId > 0, lastFolder_,
                        [this](const QString& start) {
                            return prompts_.pickFolder(QStringLiteral("Exportar a la carpeta"), start);
                        },
                        window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ExportScope scope = dialog.scope();
    // The folder is remembered only when the dialog is accepted, even if the export then fails.
    lastFolder_ = dialog.folder();
    // The Document scope takes the document's id, and the other scopes take the group's id.
    startExport(scope, scope == ExportScope::Document ? documentId : groupId, dialog.format(),
                dialog.folder());
}

void ExportCommands::startExport(ExportScope scope, qint32 id, ExportFormat format,
                                 const QString& folder) {
    QString error;
    const auto job = exporting::planExport(store_, scope, id, format, folder, &error);
    if (!job) {
        prompts_.message(withReason(kExportFailed, error), kExportTitle, MsgIcon::Exclamation);
        return;
    }
    const QString target = exporting::exportTarget(*job);
    // An existing target is refused up front rather than written over.
    if (QFileInfo::exists(target)) {
        prompts_.message(withReason(kExportFailed,
                                    QStringLiteral("%1 ya existe.").arg(QDir::toNativeSeparators(target))),
                         kExportTitle, MsgIcon::Exclamation);
        return;
    }
    // The progress range counts documents over all groups; for example, two groups of 2 and 3
    // documents give 0..5.
    int total = 0;
    for (const auto& g : job->groups)
        total += int(g.documents.size());

    progress_ = new QProgressDialog(QStringLiteral("Exportando..."), QStringLiteral("Cancelar"), 0,
                                    total, window_);
    progress_->setWindowTitle(kExportTitle);
    progress_->setWindowModality(Qt::NonModal);  // the window stays usable meanwhile
    // The dialog appears only once the export looks set to take longer than 400 ms, so short
    // exports never show it.
    progress_->setMinimumDuration(400);
    // Reaching the maximum neither hides nor resets the dialog; finishExport() closes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, &ExportCommands::cancelExport);

    // The worker reads through a connection of its own: a connection serves one thread.
    const QString path = store_.path();
    job_ = runJob<ExportOutcome>(
        this, path,
        [job = *job, path](JobControl& control) {
            DocumentStore reader;
            if (const StoreResult<> opened =
                    reader.open(path, DocumentStore::ReadPattern::SinglePass);
                !opened) {
                ExportOutcome failed;
                failed.error = opened.error();
                return failed;
            }
            // Returning false from the progress callback is how a cancel reaches runExport.
            return exporting::runExport(job, exporting::storeBodyReader(reader),
                                        [&control](int done, int total) {
                                            control.setProgress(done, total);
                                            return !control.isCanceled();
                                        });
        },
        [this](const JobResult<ExportOutcome>& r) { finishExport(r.value); });
    // The dialog may already be gone (guarded pointer), and the total is not needed since the
    // range is set up front.
    connect(job_, &Job::progressChanged, this, [this](qint64 done, qint64) {
        if (progress_) progress_->setValue(int(done));
    });
}

void ExportCommands::finishExport(const ExportOutcome& outcome) {
    // Cleared first so that exportRunning() is false and a new export can start from the messages
    // below.
    job_.clear();
    if (progress_) {
        progress_->close();
        progress_->deleteLater();
    }
    // A cancelled export is reported to no one except through the signal below.
    if (!outcome.ok && !outcome.cancelled) {
        qCWarning(lcExportCommands) << "export failed:" << outcome.error;
        prompts_.message(withReason(kExportFailed, outcome.error), kExportTitle,
                         MsgIcon::Exclamation);
    } else if (outcome.ok) {
        // Characters no font has are missing from the pages: the user is told which documents.
        const QString undrawn =
            exporting::undrawnNotice(outcome.undrawnCharacters, outcome.undrawnIn);
        prompts_.message(kExportDone.arg(QDir::toNativeSeparators(outcome.target)) +
                             (undrawn.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + undrawn),
                         kExportTitle,
                         undrawn.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation);
    }
    // Emitted for every outcome: success, failure and cancel alike.
    emit exportFinished(outcome);
}

void ExportCommands::cancelExport() {
    if (job_) job_->cancel();
}

// Returns at once with no export running. Otherwise it spins a local event loop until the job
// object is destroyed, so the finish callback can still run meanwhile.
void ExportCommands::waitForExport() {
    if (!job_) return;
    QEventLoop loop;
    connect(job_, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<exporting::ExportDocument> ExportCommands::documentsToPrint(qint32 groupId, qint32 documentId,
                                                                 bool selectionOnly,
                                                                 QString* error) {
    // Only a document selection that was asked for narrows the scope to the document. For example,
    // selectionOnly with documentId 5 gives Document, otherwise groupId 2 gives Group, and
    // otherwise File with id 0.
    const ExportScope scope = selectionOnly && documentId > 0 ? ExportScope::Document
                              : groupId > 0                   ? ExportScope::Group
                                                              : ExportScope::File;
    // The plan is used only for its document list, so the format and folder do not matter here.
    const auto job = exporting::planExport(store_, scope, scope == ExportScope::Document ? documentId : groupId,
                                           ExportFormat::Pdf, QString(), error);
    QList<exporting::ExportDocument> documents;
    // A plan that fails yields an empty list, with the reason left in `error`.
    if (job)
        for (const auto& g : job->groups)
            documents += g.documents;
    return documents;
}

void ExportCommands::paint(QPrinter* printer, const QList<exporting::ExportDocument>& documents,
                           bool tellUndrawn) {
    // Paints on the calling thread through `store_` itself, as the preview does.
    const auto run = exporting::paintDocuments(printer, documents, exporting::storeBodyReader(store_));
    if (!run.error.isEmpty())
        prompts_.message(withReason(QStringLiteral("No se ha podido imprimir."), run.error),
                         kPrintTitle, MsgIcon::Exclamation);
    else if (tellUndrawn && run.undrawnCharacters > 0)
        prompts_.message(exporting::undrawnNotice(run.undrawnCharacters, run.undrawnIn),
                         kPrintTitle, MsgIcon::Exclamation);
}

void ExportCommands::print(qint32 groupId, qint32 documentId) {
    if (printJob_) return;  // its progress dialog keeps the window's commands away meanwhile
    // Shared so that the worker's copy keeps the printer alive after print() returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(exporting::pageSizeForLocale(QLocale())));
    QPrintDialog dialog(printer.get(), window_);
    dialog.setWindowTitle(kPrintTitle);
    // With a document selected, the dialog starts on "selection". The user may switch to all
    // pages, which printRange() reports afterwards.
    if (documentId > 0) {
        dialog.setOption(QAbstractPrintDialog::PrintSelection);
        printer->setPrintRange(QPrinter::Selection);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    const auto documents =
        documentsToPrint(groupId, documentId, printer->printRange() == QPrinter::Selection, &error);
    // An empty list covers both a failed plan and a group with no documents, and the reason is
    // added when there is one.
    if (documents.isEmpty()) {
        prompts_.message(withReason(QStringLiteral("No hay nada que imprimir."), error), kPrintTitle,
                         MsgIcon::Exclamation);
        return;
    }
    startPrint(std::move(printer), documents);
}

void ExportCommands::startPrint(std::shared_ptr<QPrinter> printer,
                                const QList<exporting::ExportDocument>& documents) {
    // The printer belongs to the worker from here on: a QPainter may paint on a QPrinter in
    // any one thread. The worker reads through a connection of its own.
    const QString path = store_.path();
    printJob_ = runJob<exporting::PageRun>(
        this, path,
        [printer, documents, path](JobControl& control) {
            DocumentStore reader;
            if (const StoreResult<> opened =
                    reader.open(path, DocumentStore::ReadPattern::SinglePass);
                !opened) {
                exporting::PageRun failed;
                failed.error = opened.error();
                return failed;
            }
            // Each step reports progress. Once cancelled, it aborts the printer and returns false
            // so that painting stops.
            const auto progress = [&control, &printer](int done, int total) {
                control.setProgress(done, total);
                // Aborted, the print run is dropped wherever the printer allows it.
                if (control.isCanceled()) printer->abort();
                return !control.isCanceled();
            };
            return exporting::paintDocuments(printer.get(), documents,
                                             exporting::storeBodyReader(reader), progress);
        },
        [this](const JobResult<exporting::PageRun>& r) { finishPrint(r.value); });
    JobProgressLook look;
    look.objectName = QStringLiteral("printProgress");
    look.title = kPrintTitle;
    look.text = QStringLiteral("Imprimiendo...");
    // The progress dialog is tied to printJob_, and its cancel aborts the run.
    showJobProgress(printJob_, window_, look);
}

void ExportCommands::cancelPrint() {
    // Cleared straight away so that printRunning() turns false without waiting for the worker.
    if (printJob_) printJob_->abandon();
    printJob_.clear();
}

void ExportCommands::finishPrint(const exporting::PageRun& run) {
    printJob_.clear();
    // A cancelled run is dropped silently.
    if (run.cancelled) return;
    if (!run.error.isEmpty())
        prompts_.message(withReason(QStringLiteral("No se ha podido imprimir."), run.error),
                         kPrintTitle, MsgIcon::Exclamation);
    else if (run.undrawnCharacters > 0)
        prompts_.message(exporting::undrawnNotice(run.undrawnCharacters, run.undrawnIn),
                         kPrintTitle, MsgIcon::Exclamation);
}

void ExportCommands::printPreview(qint32 groupId, qint32 documentId) {
    QString error;
    // A preview always honours the selection, so a selected document is previewed on its own.
    const auto documents = documentsToPrint(groupId, documentId, true, &error);
    if (documents.isEmpty()) {
        prompts_.message(withReason(QStringLiteral("No hay nada que imprimir."), error), kPrintTitle,
                         MsgIcon::Exclamation);
        return;
    }
    // The printer lives on the stack because the preview runs modally within this call.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(exporting::pageSizeForLocale(QLocale())));
    QPrintPreviewDialog preview(&printer, window_);
    preview.setWindowTitle(QStringLiteral("Vista preliminar"));
    // paintRequested can fire many times, so `tellUndrawn` is false to keep repaints from raising
    // messages. `documents` is captured by reference, and it outlives the modal exec().
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, &documents](QPrinter* p) { paint(p, documents, false); });
    preview.exec();
}

}  // namespace folia
