#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

class DocumentStore;
class DocumentList;
class Prompts;

// Finds documents of any group by a part of their title and shows them in the main window's
// document list in place of its rows. Enter in the text box searches, Escape closes.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    SearchDialog(DocumentStore& store, Prompts& prompts, DocumentList* list, QLabel* countLabel,
              QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

    // Fills `list` with the documents whose title contains the text of Text1 (letter case
    // aside), shows their count and closes the dialog.
    void LoadNotes(DocumentList* list);

private:
    DocumentStore& store_;
    Prompts& prompts_;
    DocumentList* list_;
    QLabel* countLabel_;
};

}  // namespace folia
