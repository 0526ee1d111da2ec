/*
 * Builds a fixed-size search dialog whose controls are placed in twips: a title text box, a
 * content check box and two buttons. ask() makes it on the stack, presets the check box, runs it
 * modally and reads the text and check state only after acceptance.
 */
#include "organizer/search_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "settings/twips.h"

namespace folia {

// A tool window showing only a title bar and a close button, fixed in size.
SearchDialog::SearchDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmbuscar"));
    setWindowTitle(QStringLiteral("Buscar"));
    setFixedSize(twipsToPixels(5670), twipsToPixels(1380));

    textLabel_ = new QLabel(QStringLiteral("Titulo:"), this);
    textLabel_->setObjectName(QStringLiteral("Label1"));
    textLabel_->setGeometry(twipsRect(120, 270, 495, 255));
    textEdit_ = new QLineEdit(this);
    textEdit_->setObjectName(QStringLiteral("Text1"));
    textEdit_->setAccessibleName(QStringLiteral("Titulo:"));
    textEdit_->setGeometry(twipsRect(840, 240, 4695, 285));
    // The label names the text box as its buddy; the box also carries the same accessible name.
    textLabel_->setBuddy(textEdit_);
    // The caption stays whole in a font wider than the one the box was drawn for.
    textLabel_->resize(std::max(textLabel_->width(), textLabel_->sizeHint().width()),
                       textLabel_->height());

    searchButton_ = new QPushButton(QStringLiteral("Buscar"), this);
    searchButton_->setObjectName(QStringLiteral("Command1"));
    searchButton_->setGeometry(twipsRect(3480, 840, 975, 375));
    searchButton_->setDefault(true);  // Enter in the text box searches
    closeButton_ = new QPushButton(QStringLiteral("Cerrar"), this);
    closeButton_->setObjectName(QStringLiteral("Command2"));
    closeButton_->setGeometry(twipsRect(4560, 840, 975, 375));
    contentBox_ = new QCheckBox(QStringLiteral("Buscar también en el contenido"), this);
    contentBox_->setObjectName(QStringLiteral("chkContenido"));
    contentBox_->setAccessibleName(contentBox_->text());
    contentBox_->setGeometry(twipsRect(120, 885, 3300, 285));
    // Widened like the label so the longer caption is not cut off.
    contentBox_->resize(std::max(contentBox_->width(), contentBox_->sizeHint().width()),
                        contentBox_->height());
    // Tab goes as the controls stand: the text, the check box on the left, then the buttons.
    setTabOrder(textEdit_, contentBox_);
    setTabOrder(contentBox_, searchButton_);
    setTabOrder(searchButton_, closeButton_);
    // Only "Buscar" accepts; "Cerrar", Escape and the close button reject, so ask() returns
    // nothing for them.
    connect(searchButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Typing goes straight into the text box when the dialog opens.
    textEdit_->setFocus();
}

std::optional<SearchRequest> SearchDialog::ask(QWidget* parent, bool inContent) {
    SearchDialog dialog(parent);
    dialog.contentBox_->setChecked(inContent);
    // The values are read here because the dialog is destroyed when ask() returns; an empty text
    // is still returned as a request.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SearchRequest{dialog.text(), dialog.inContent()};
}

bool SearchDialog::inContent() const {
    return contentBox_->isChecked();
}

QString SearchDialog::text() const {
    return textEdit_->text();
}

}  // namespace folia
