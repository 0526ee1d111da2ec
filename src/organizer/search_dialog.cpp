#include "organizer/search_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/preview.h"
#include "settings/twips.h"
#include "store/document_store.h"
#include "ui/prompts.h"

namespace folia {

namespace {
const QString kSearchFailed = QStringLiteral("No se ha podido realizar la búsqueda.");
}  // namespace

SearchDialog::SearchDialog(DocumentStore& store, Prompts& prompts, DocumentList* list, QLabel* countLabel,
                     QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store),
      prompts_(prompts),
      list_(list),
      countLabel_(countLabel) {
    setObjectName(QStringLiteral("frmbuscar"));
    setWindowTitle(QStringLiteral("Buscar"));
    setFixedSize(twipsToPixels(5670), twipsToPixels(1380));

    Label1 = new QLabel(QStringLiteral("Titulo:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 270, 495, 255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Titulo:"));
    Text1->setGeometry(twipsRect(840, 240, 4695, 285));
    Label1->setBuddy(Text1);
    // The caption stays whole in a font wider than the one the box was drawn for.
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());

    Command1 = new QPushButton(QStringLiteral("Buscar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(3480, 840, 975, 375));
    Command1->setDefault(true);  // Enter in Text1 searches
    Command2 = new QPushButton(QStringLiteral("Cerrar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(4560, 840, 975, 375));
    connect(Command1, &QPushButton::clicked, this, [this] { LoadNotes(list_); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    Text1->setFocus();
}

void SearchDialog::LoadNotes(DocumentList* list) {
    const QString text = Text1->text();
    if (list) {
        list->model()->clear();
        StoreResult<QList<NoteRecord>> found = store_.searchDocuments(text);
        const bool ok = found.ok();
        const QString why = found.error();
        list->model()->setRecords(std::move(found).value());
        ShowDocumentCount(countLabel_, list->count());
        if (!ok)
            prompts_.message(kSearchFailed + QStringLiteral("\r\n") + why, QStringLiteral("Buscar"),
                             MsgIcon::Exclamation, MsgButtons::Ok);
    }
    accept();
}

}  // namespace folia
