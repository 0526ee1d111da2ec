/*
 * Builds the list of backup copies and turns the user's pick into a Result. The constructor adds
 * one row per copy in the order given, reads each copy's file for its group and document counts,
 * and wires "Ver", "Restaurar" and a double click to choose. choose maps the current row back into
 * copies_ by position, so the rows and copies_ must stay in the same order. ask runs the dialog
 * modally and hands back the stored result only when choose accepted it.
 */
#include "app/restore_backup_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace folia {

RestoreBackupDialog::RestoreBackupDialog(const QList<BackupCopy>& copies, QWidget* parent)
    : QDialog(parent), copies_(copies) {
    setWindowTitle(QStringLiteral("Restaurar Copia de Seguridad"));
    list_ = new QTreeWidget(this);
    list_->setAccessibleName(QStringLiteral("Copias"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Tamaño"),
                            QStringLiteral("Grupos"), QStringLiteral("Documentos")});
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    for (const BackupCopy& c : copies_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, c.taken.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        item->setText(1, spanish.formattedDataSize(c.size));
        // Every copy is opened and summarised while the dialog is built, so a long list costs one
        // summary per copy before anything shows.
        const StoreResult<backups::CopySummary> summary = backups::summarize(c.path);
        // A failed summary puts "?" in both count columns and its error text on the date cell's
        // tooltip.
        item->setText(2, summary ? QString::number(summary->groups) : QStringLiteral("?"));
        item->setText(3, summary ? QString::number(summary->documents) : QStringLiteral("?"));
        if (!summary) item->setToolTip(0, summary.error());
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first row starts selected so that "Ver" and "Restaurar" act at once; with no copies
    // there is no row, and both buttons are disabled below.
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));

    look_ = new QPushButton(QStringLiteral("Ver"), this);
    replace_ = new QPushButton(QStringLiteral("Restaurar"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    look_->setEnabled(!copies_.isEmpty());
    replace_->setEnabled(!copies_.isEmpty());
    connect(look_, &QPushButton::clicked, this, [this] { choose(Choice::Look); });
    connect(replace_, &QPushButton::clicked, this, [this] { choose(Choice::Replace); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row does the same as "Ver".
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { choose(Choice::Look); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(look_);
    buttons->addWidget(replace_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(520, 320);
}

void RestoreBackupDialog::choose(Choice choice) {
    // The row index is also the index into copies_, because rows were added in the same order;
    // with no current item indexOfTopLevelItem gives -1 and nothing is chosen.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || row >= copies_.size()) return;
    result_ = Result{choice, copies_[row].path};
    accept();
}

std::optional<RestoreBackupDialog::Result> RestoreBackupDialog::ask(
    const QList<BackupCopy>& copies, QWidget* parent) {
    RestoreBackupDialog dialog(copies, parent);
    // Cancel, Esc or the close box reject the dialog, so result_ stays empty and no result is
    // returned.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.result();
}

}  // namespace folia
