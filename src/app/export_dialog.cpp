/*
 * Builds the export dialog: scope radio buttons, a format combo box, a folder field with a browse
 * button, and Exportar/Cancelar buttons. The caller runs exec() and then reads scope(), format()
 * and folder(). The scope and format are carried as the enum values stored in the button ids and
 * item data. The Exportar button is enabled only while the folder field names an existing
 * directory.
 */
#include "app/export_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace folia {

using exporting::ExportFormat;
using exporting::ExportScope;

ExportDialog::ExportDialog(bool haveDocument, bool haveGroup, const QString& folder,
                           std::function<QString(const QString&)> chooseFolder, QWidget* parent)
    : QDialog(parent), chooseFolder_(std::move(chooseFolder)) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(kCaption);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* what = new QGroupBox(QStringLiteral("Exportar"), this);
    documentScope_ = new QRadioButton(QStringLiteral("El documento seleccionado"), what);
    groupScope_ = new QRadioButton(QStringLiteral("El grupo seleccionado"), what);
    fileScope_ = new QRadioButton(QStringLiteral("Toda la base de datos"), what);
    // Each button's id is its enum value, so scope() converts checkedId() straight back.
    scopes_ = new QButtonGroup(this);
    scopes_->addButton(documentScope_, int(ExportScope::Document));
    scopes_->addButton(groupScope_, int(ExportScope::Group));
    scopes_->addButton(fileScope_, int(ExportScope::File));
    documentScope_->setEnabled(haveDocument);
    groupScope_->setEnabled(haveGroup);
    (haveDocument ? documentScope_ : haveGroup ? groupScope_ : fileScope_)->setChecked(true);
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(documentScope_);
    whatLayout->addWidget(groupScope_);
    whatLayout->addWidget(fileScope_);

    format_ = new QComboBox(this);
    format_->setAccessibleName(QStringLiteral("Formato:"));
    // Each item's data holds the format enum that format() reads back.
    format_->addItem(QStringLiteral("HTML (página web)"), int(ExportFormat::Html));
    format_->addItem(QStringLiteral("PDF"), int(ExportFormat::Pdf));
    format_->addItem(QStringLiteral("Markdown"), int(ExportFormat::Markdown));
    format_->addItem(QStringLiteral("RTF (texto con formato)"), int(ExportFormat::Rtf));
    format_->addItem(QStringLiteral("Texto sin formato"), int(ExportFormat::Text));

    folder_ = new QLineEdit(folder, this);
    folder_->setAccessibleName(QStringLiteral("Carpeta:"));
    auto* browse = new QPushButton(QStringLiteral("Examinar..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        // With no chooser given, the button does nothing.
        if (!chooseFolder_)
            return;
        const QString chosen = chooseFolder_(folder_->text());
        // An empty answer (cancelled) leaves the typed folder as it was.
        if (!chosen.isEmpty())
            folder_->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Formato:"), format_);
    // A label shows its "&" as a mnemonic only once it has a buddy to give the focus to.
    auto* folderLabel = new QLabel(QStringLiteral("&Carpeta:"), this);
    folderLabel->setBuddy(folder_);
    form->addRow(folderLabel, folderRow);
    // The format label is created by the form, so its buddy has to be set after addRow.
    qobject_cast<QLabel*>(form->labelForField(format_))->setBuddy(format_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("Exportar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK follows every edit of the folder text, setFolder() included.
    connect(folder_, &QLineEdit::textChanged, this, &ExportDialog::updateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // Sets the OK state for the starting folder before the dialog is shown.
    updateOk();
}

// Surrounding spaces are ignored here and in folder(); for example, "  /tmp/out " is checked as
// "/tmp/out".
void ExportDialog::updateOk() { ok_->setEnabled(QFileInfo(folder_->text().trimmed()).isDir()); }

ExportScope ExportDialog::scope() const { return ExportScope(scopes_->checkedId()); }
ExportFormat ExportDialog::format() const { return ExportFormat(format_->currentData().toInt()); }
QString ExportDialog::folder() const { return folder_->text().trimmed(); }

void ExportDialog::setScope(ExportScope scope) {
    // A scope that is disabled cannot be selected this way, and the current choice stays.
    if (auto* b = scopes_->button(int(scope)); b && b->isEnabled())
        b->setChecked(true);
}
void ExportDialog::setFormat(ExportFormat format) {
    // A format that is not listed gives -1, which leaves no item selected.
    format_->setCurrentIndex(format_->findData(int(format)));
}
void ExportDialog::setFolder(const QString& folder) { folder_->setText(folder); }

}  // namespace folia
