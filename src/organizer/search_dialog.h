#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

// Asks for a part of a document title to search for in every group. "Buscar" (and Enter in
// the text box) accepts the dialog; "Cerrar" and Escape reject it.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit SearchDialog(QWidget* parent = nullptr);

    // Shows the dialog modally: the text to search for after "Buscar", nothing otherwise.
    static std::optional<QString> ask(QWidget* parent);

    QString text() const;

    QLineEdit* textEdit() const { return textEdit_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    QLabel* textLabel_;
    QLineEdit* textEdit_;
    QPushButton* searchButton_;
    QPushButton* closeButton_;
};

}  // namespace folia
