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
#include "ui/shared_state.h"

namespace folia {

namespace {
QFont smallArial() {
    QFont f = fontForFace(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}
}  // namespace

GroupNameDialog::GroupNameDialog(SharedState& state, Prompts& prompts, const QString& currentGroupName,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      prompts_(prompts) {
    setObjectName(QStringLiteral("frmrename"));
    setFixedSize(twipsToPixels(4470), twipsToPixels(1395));
    // The window carries no icon of its own.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));

    Label1 = new QLabel(QStringLiteral("Nuevo Nombre:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(smallArial());
    Label1->move(twipsRect(225, 270, 0, 0).topLeft());
    Label1->adjustSize();

    txtname = new QLineEdit(this);
    txtname->setObjectName(QStringLiteral("txtname"));
    txtname->setAccessibleName(QStringLiteral("Nuevo Nombre:"));
    txtname->setMaxLength(rules::kGroupNameMaxLength);
    txtname->setGeometry(twipsRect(1320, 240, 2805, 285));
    txtname->installEventFilter(this);
    Label1->setBuddy(txtname);
    // A wider substitute for Arial would run the label under the box: it then ends just
    // before the box instead.
    const int room = txtname->x() - 2 - Label1->width();
    if (room < Label1->x()) Label1->move(std::max(2, room), Label1->y());

    cmdok = new QPushButton(QStringLiteral("&OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(twipsRect(1395, 825, 1215, 350));
    cmdok->setDefault(true);
    cmdcancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    cmdcancel->setGeometry(twipsRect(2760, 825, 1215, 350));
    connect(cmdok, &QPushButton::clicked, this, &GroupNameDialog::cmdok_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &GroupNameDialog::cmdcancel_Click);

    if (state_.AddingGroup) {
        setWindowTitle(QStringLiteral("Nuevo Grupo"));
    } else {
        // A stored name is shown whole, even one of 50 characters that takes more than 50
        // UTF-16 units (characters beyond the basic plane).
        txtname->setMaxLength(std::max(rules::kGroupNameMaxLength, int(currentGroupName.size())));
        txtname->setText(currentGroupName);
        setWindowTitle(QStringLiteral("Renombrar Grupo"));
    }
    setNameBackground(Qt::white);
    txtname->setFocus();
}

void GroupNameDialog::setNameBackground(const QColor& color) {
    QPalette pal = txtname->palette();
    pal.setColor(QPalette::Base, color);
    txtname->setPalette(pal);
    highlighted_ = color != QColor(Qt::white);
}

void GroupNameDialog::cmdok_Click() {
    const QString name = rules::trimSpaces(txtname->text());
    if (name.isEmpty()) {
        prompts_.beep();
        setNameBackground(kEmptyNameColor);
        txtname->setFocus();
        return;
    }
    state_.EnteredGroupName = name;
    state_.DialogResult = 1;
    accept();
}

void GroupNameDialog::cmdcancel_Click() {
    state_.DialogResult = 2;
    reject();
}

bool GroupNameDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtname) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Enter in the name box is OK, and inserts nothing.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdok_Click();
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonPress && highlighted_) {
            setNameBackground(Qt::white);
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace folia
