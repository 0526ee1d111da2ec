#include "app/upgrade_progress.h"

#include <QCoreApplication>
#include <QWidget>

namespace folia {

UpgradeProgressDialog::~UpgradeProgressDialog() {
    delete dialog_.data();
}

UpgradeProgress UpgradeProgressDialog::callback() {
    return [this](qint64 done, qint64 total) { update(done, total); };
}

void UpgradeProgressDialog::update(qint64 done, qint64 total) {
    if (total < kShownFrom) return;
    if (!dialog_) {
        // The work cannot stop half-way without being undone as a whole: no cancel button.
        dialog_ = new QProgressDialog(owner_);
        dialog_->setObjectName(QStringLiteral("upgradeProgress"));
        dialog_->setWindowTitle(QStringLiteral("Abrir Base de Datos"));
        dialog_->setLabelText(
            QStringLiteral("Preparando la búsqueda en el contenido de los documentos..."));
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setRange(0, 1000);
    }
    dialog_->setValue(int(done * 1000 / total));
    QCoreApplication::processEvents();
}

}  // namespace folia
