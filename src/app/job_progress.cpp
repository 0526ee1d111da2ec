#include "app/job_progress.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "store/job.h"

namespace folia {

namespace {

// Work that cannot be stopped safely: the dialog stays until the work is over.
class UncancellableDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

QDialog* makeDialog(QWidget* owner, Job* job, const JobProgressLook& look) {
    QDialog* dialog = look.cancellable ? new QDialog(owner) : new UncancellableDialog(owner);
    dialog->setObjectName(look.objectName);
    dialog->setWindowTitle(look.title);
    if (!look.cancellable)
        dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint) &
                               ~Qt::WindowCloseButtonHint);
    auto* label = new QLabel(look.text, dialog);
    auto* bar = new QProgressBar(dialog);
    // Until the work says how far it has got, the bar only shows that it runs.
    bar->setRange(0, 0);
    bar->setAccessibleName(QStringLiteral("Progreso"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(bar);
    if (look.cancellable) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        cancel->setText(QStringLiteral("Cancelar"));
        cancel->setAccessibleName(QStringLiteral("Cancelar"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // "Cancelar", Escape or the window's close button: the work stops where that leaves
        // everything whole; its outcome still comes, and the dialog goes with the job.
        QObject::connect(dialog, &QDialog::rejected, job, [job, label, cancel] {
            job->cancel();
            label->setText(QStringLiteral("Cancelando..."));
            cancel->setEnabled(false);
        });
    }
    QObject::connect(job, &QObject::destroyed, dialog, &QObject::deleteLater);
    // The outcome's message must not show over a dialog still saying the work goes on.
    QObject::connect(job, &Job::workOver, dialog, [dialog] {
        dialog->hide();
        dialog->deleteLater();
    });
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

void showProgress(QDialog* dialog, qint64 done, qint64 total) {
    auto* bar = dialog->findChild<QProgressBar*>();
    if (!bar || total <= 0) return;
    bar->setRange(0, 1000);
    bar->setValue(int(std::clamp<qint64>(done, 0, total) * 1000 / total));
}

}  // namespace

void showJobProgress(Job* job, QWidget* owner, const JobProgressLook& look) {
    QPointer<QDialog> dialog;
    if (look.shownFrom <= 0) {
        dialog = makeDialog(owner, job, look);
        dialog->show();
    }
    QObject::connect(job, &Job::progressChanged, job,
                     [job, owner, look, dialog](qint64 done, qint64 total) mutable {
                         if (job->isCancelRequested()) return;
                         if (!dialog) {
                             if (total < look.shownFrom) return;
                             dialog = makeDialog(owner, job, look);
                             dialog->show();
                         }
                         showProgress(dialog, done, total);
                     });
}

}  // namespace folia
