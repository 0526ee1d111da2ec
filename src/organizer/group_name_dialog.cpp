/*
 * Builds a fixed-size modal dialog that asks for a group name and checks it before closing. The
 * constructor places the label, the name box and the two buttons at twip positions, and fills the
 * box for a rename. ask() runs the dialog modally and returns name() only after it is accepted. OK
 * and Enter in the box both go through acceptName(), which turns down a name that trims to empty
 * by beeping and tinting the box; the event filter clears the tint on the next mouse press in the
 * box.
 */
#include "organizer/group_name_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

#include "settings/font_spec.h"
#include "settings/twips.h"
#include "store/document_rules.h"
#include "ui/prompts.h"

namespace folia {

GroupNameDialog::GroupNameDialog(Purpose purpose, const QString& currentName, Prompts& prompts,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      prompts_(prompts) {
    setObjectName(QStringLiteral("frmrename"));
    setFixedSize(twipsToPixels(4470), twipsToPixels(1395));
    // The window carries no icon of its own.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));

    nameLabel_ = new QLabel(QStringLiteral("Nuevo Nombre:"), this);
    nameLabel_->setObjectName(QStringLiteral("Label1"));
    nameLabel_->setFont(arialFont(8.25));
    nameLabel_->move(twipsRect(225, 270, 0, 0).topLeft());
    nameLabel_->adjustSize();

    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("txtname"));
    nameEdit_->setAccessibleName(QStringLiteral("Nuevo Nombre:"));
    nameEdit_->setMaxLength(rules::kGroupNameMaxLength);
    nameEdit_->setGeometry(twipsRect(1320, 240, 2805, 285));
    nameEdit_->installEventFilter(this);
    nameLabel_->setBuddy(nameEdit_);
    // A wider substitute for Arial would run the label under the box: it then ends just
    // before the box instead.
    const int room = nameEdit_->x() - 2 - nameLabel_->width();
    if (room < nameLabel_->x()) nameLabel_->move(std::max(2, room), nameLabel_->y());

    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setObjectName(QStringLiteral("cmdok"));
    okButton_->setGeometry(twipsRect(1395, 825, 1215, 350));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdcancel"));
    cancelButton_->setGeometry(twipsRect(2760, 825, 1215, 350));
    connect(okButton_, &QPushButton::clicked, this, &GroupNameDialog::acceptName);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    if (purpose == Purpose::NewGroup) {
        setWindowTitle(QStringLiteral("Nuevo Grupo"));
    } else {
        // A stored name is shown whole, even one of 50 characters that takes more than 50
        // UTF-16 units (characters beyond the basic plane).
        nameEdit_->setMaxLength(std::max(rules::kGroupNameMaxLength, int(currentName.size())));
        nameEdit_->setText(currentName);
        setWindowTitle(QStringLiteral("Renombrar Grupo"));
    }
    setNameBackground(Qt::white);
    nameEdit_->setFocus();
}

std::optional<QString> GroupNameDialog::ask(Purpose purpose, const QString& currentName,
                                            Prompts& prompts, QWidget* parent) {
    GroupNameDialog dialog(purpose, currentName, prompts, parent);
    // Cancel, the close box and Escape all end with a result other than Accepted, so the caller
    // gets no name.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.name();
}

void GroupNameDialog::setNameBackground(const QColor& color) {
    QPalette pal = nameEdit_->palette();
    pal.setColor(QPalette::Base, color);
    nameEdit_->setPalette(pal);
    // highlighted_ records whether the box carries a tint other than white, so the event filter
    // resets it only when needed.
    highlighted_ = color != QColor(Qt::white);
}

void GroupNameDialog::acceptName() {
    const QString name = rules::trimSpaces(nameEdit_->text());
    // On an empty name the dialog stays open and name_ keeps its previous value.
    if (name.isEmpty()) {
        prompts_.beep();
        setNameBackground(kEmptyNameColor);
        nameEdit_->setFocus();
        return;
    }
    name_ = name;
    accept();
}

bool GroupNameDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == nameEdit_) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Enter in the name box is OK, and inserts nothing.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                acceptName();
                // Returning true keeps the key from reaching the line edit.
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonPress && highlighted_) {
            // The first mouse press in a tinted box turns it white again.
            setNameBackground(Qt::white);
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace folia
