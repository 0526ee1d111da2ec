#pragma once

#include <QDialog>
#include <QList>
#include <optional>

#include "store/automatic_backup.h"

class QPushButton;
class QTreeWidget;

namespace folia {

// "Restaurar Copia de Seguridad": the copies of the file in use, newest first, with their
// date, size and group and document counts; one is looked at or put in the file's place.
class RestoreBackupDialog : public QDialog {
    Q_OBJECT

public:
    enum class Choice { Look, Replace };
    struct Result {
        Choice choice = Choice::Look;
        QString copyPath;
    };

    explicit RestoreBackupDialog(const QList<BackupCopy>& copies, QWidget* parent = nullptr);
    static std::optional<Result> ask(const QList<BackupCopy>& copies, QWidget* parent);

    QTreeWidget* copyList() const { return list_; }
    QPushButton* lookButton() const { return look_; }
    QPushButton* replaceButton() const { return replace_; }
    std::optional<Result> result() const { return result_; }

private:
    void choose(Choice choice);

    QList<BackupCopy> copies_;
    QTreeWidget* list_ = nullptr;
    QPushButton* look_ = nullptr;
    QPushButton* replace_ = nullptr;
    std::optional<Result> result_;
};

}  // namespace folia
