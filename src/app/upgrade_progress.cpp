#include "app/upgrade_progress.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "store/document_store.h"

namespace folia {

namespace {

// The dialog over the window while the upgrade runs. A plain dialog rather than a
// QProgressDialog: a modal one of those runs the event loop from inside setValue().
QDialog* makeDialog(QWidget* owner, Job* job) {
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("upgradeProgress"));
    dialog->setWindowTitle(QStringLiteral("Abrir Base de Datos"));
    auto* label = new QLabel(
        QStringLiteral("Preparando la búsqueda en el contenido de los documentos..."), dialog);
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 1000);
    bar->setAccessibleName(QStringLiteral("Progreso"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Cancelar"));
    cancel->setAccessibleName(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    // "Cancelar", Escape or the window's close button: the upgrade is rolled back; its outcome
    // still comes, and the dialog goes with the job.
    QObject::connect(dialog, &QDialog::rejected, job, [job, label, cancel] {
        job->cancel();
        label->setText(QStringLiteral("Cancelando..."));
        cancel->setEnabled(false);
    });
    QObject::connect(job, &QObject::destroyed, dialog, &QObject::deleteLater);
    // The window behind stays painted but takes no commands meanwhile.
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

}  // namespace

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
    QPointer<QDialog> dialog;
    QObject::connect(job, &Job::progressChanged, job,
                     [job, owner, dialog](qint64 done, qint64 total) mutable {
                         if (total < kShownFrom || job->isCancelRequested()) return;
                         if (!dialog) {
                             dialog = makeDialog(owner, job);
                             dialog->show();
                         }
                         if (auto* bar = dialog->findChild<QProgressBar*>())
                             bar->setValue(int(std::min(done, total) * 1000 / total));
                     });
    return job;
}

}  // namespace folia
