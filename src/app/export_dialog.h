#pragma once

#include <QDialog>
#include <functional>

#include "export/exporter.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace folia {

// Asks what to export (the selected document, its group or the whole file), in which format
// and into which folder. exec() then the getters.
class ExportDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Exportar");

    // `chooseFolder` opens the folder dialog from the given start and returns the chosen folder
    // ("" when cancelled). Scopes that are not available (no document selected) are disabled.
    ExportDialog(bool haveDocument, bool haveGroup, const QString& folder,
                 std::function<QString(const QString&)> chooseFolder, QWidget* parent = nullptr);

    exporting::ExportScope scope() const;
    exporting::ExportFormat format() const;
    QString folder() const;

    void setScope(exporting::ExportScope scope);
    void setFormat(exporting::ExportFormat format);
    void setFolder(const QString& folder);

private:
    void updateOk();

    QButtonGroup* scopes_ = nullptr;
    QRadioButton* documentScope_ = nullptr;
    QRadioButton* groupScope_ = nullptr;
    QRadioButton* fileScope_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::function<QString(const QString&)> chooseFolder_;
};

}  // namespace folia
