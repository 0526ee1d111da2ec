#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

// What the user asked to search for.
struct SearchRequest {
    QString text;
    bool inContent = false;  // the documents' text as well as their titles
};

// Asks for a part of a document title to search for in every group, and whether to search the
// documents' text too. "Buscar" (and Enter in the text box) accepts the dialog; "Cerrar" and
// Escape reject it.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit SearchDialog(QWidget* parent = nullptr);

    // Shows the dialog modally, the check box as `inContent`: what to search for after
    // "Buscar", nothing otherwise.
    static std::optional<SearchRequest> ask(QWidget* parent, bool inContent);

    QString text() const;
    bool inContent() const;

    QLineEdit* textEdit() const { return textEdit_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QCheckBox* contentBox() const { return contentBox_; }

private:
    QLabel* textLabel_;
    QLineEdit* textEdit_;
    QPushButton* searchButton_;
    QPushButton* closeButton_;
    QCheckBox* contentBox_;
};

}  // namespace folia
