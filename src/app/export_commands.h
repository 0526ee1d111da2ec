#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

#include "export/exporter.h"
#include "store/job.h"

class QPrinter;
class QProgressDialog;
class QWidget;

namespace folia {

class DocumentStore;
class Prompts;

// Archivo > Exportar..., Imprimir... and Vista preliminar...: the selected document, its group
// or the whole file. An export runs as a job with its own connection to the file, so the window
// stays usable; its progress dialog can cancel it, and closing the window cancels it too.
class ExportCommands : public QObject {
    Q_OBJECT

public:
    static inline const QString kExportTitle = QStringLiteral("Exportar");
    static inline const QString kPrintTitle = QStringLiteral("Imprimir");

    ExportCommands(DocumentStore& store, Prompts& prompts, QWidget* window);
    ~ExportCommands() override;

    // `groupId` 0 for the file's root, `documentId` 0 when no document is selected.
    void exportSelection(qint32 groupId, qint32 documentId);
    // Prints the selected document, or the whole group when none is (or when the print dialog
    // asks for all pages instead of the selection). Once the print dialog is answered, the
    // pages are laid out and painted on a worker with its own connection to the file, under a
    // progress dialog whose "Cancelar" aborts the print run.
    void print(qint32 groupId, qint32 documentId);
    // Prints `documents` on `printer` as print() does once its dialog is answered; for tests.
    void startPrint(std::shared_ptr<QPrinter> printer,
                    const QList<exporting::ExportDocument>& documents);
    bool printRunning() const { return !printJob_.isNull(); }
    // Aborts the print run under way, if any, without waiting for it.
    void cancelPrint();
    void printPreview(qint32 groupId, qint32 documentId);

    // Runs an export as the dialog's answers would; for the dialog and for tests.
    void startExport(exporting::ExportScope scope, qint32 id, exporting::ExportFormat format,
                     const QString& folder);
    bool exportRunning() const { return !job_.isNull(); }
    // Waits for a running export to be over and reported (tests only: the window never waits,
    // and its closing cancels).
    void waitForExport();
    void cancelExport();

signals:
    void exportFinished(const exporting::ExportOutcome& outcome);

private:
    QList<exporting::ExportDocument> documentsToPrint(qint32 groupId, qint32 documentId,
                                                      bool selectionOnly, QString* error);
    // Characters that no font could draw are told when `tellUndrawn` (printing, not each
    // repaint of the preview).
    void paint(QPrinter* printer, const QList<exporting::ExportDocument>& documents,
               bool tellUndrawn = true);
    void finishExport(const exporting::ExportOutcome& outcome);
    void finishPrint(const exporting::PageRun& run);

    DocumentStore& store_;
    Prompts& prompts_;
    QWidget* window_;
    QString lastFolder_;
    QPointer<Job> job_;
    QPointer<Job> printJob_;
    QPointer<QProgressDialog> progress_;
};

}  // namespace folia
