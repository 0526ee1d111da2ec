/*
 * Builds a fixed-size modal about box laid out in twips: four plain-text labels on a white
 * background and one default button that accepts. Every size and position goes through
 * twipsToPixels or twipsRect. The address line joins two values from DesktopSettings. showAbout
 * builds the box on the stack and runs it modally, so it returns only after the box closes.
 */
#include "desktop/about_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "desktop/desktop_settings.h"
#include "settings/twips.h"

namespace folia {

namespace {

const QString kProductLine = QStringLiteral("Folia 1.0");
const QString kMaker = QStringLiteral("Tallerix");
const QString kDescription = QStringLiteral("Software para crear y organizar documentos.");
const QString kOk = QStringLiteral("Aceptar");
const QString kAddressGap = QStringLiteral("     ");  // five spaces between the two addresses

// Each label carries an object name and an accessible name equal to its text.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    // Plain text keeps the address values from settings from being read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);  // transparent over the white box
    return label;
}

}  // namespace

AboutDialog::AboutDialog(const DesktopSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(kCaption);
    setModal(true);
    // Twips convert to pixels through twipsToPixels, and the fixed size stops the user from
    // resizing the box.
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    // Black text on the white box, whatever the desktop's colour scheme.
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pal);
    // Without this, the white Window colour set above is not painted behind the dialog.
    setAutoFillBackground(true);
    // No caption icon: an empty picture in place of the program's icon.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));

    productLabel_ = makeLabel(this, QStringLiteral("lblAcercaDe_0"), kProductLine);
    productLabel_->move(twipsToPixels(240), twipsToPixels(165));
    productLabel_->adjustSize();  // sizes itself to its text

    makerLabel_ = makeLabel(this, QStringLiteral("Label1"), kMaker);
    makerLabel_->setGeometry(twipsRect(240, 330, 2175, 255));

    descriptionLabel_ = makeLabel(this, QStringLiteral("lblAcercaDe_1"), kDescription);
    descriptionLabel_->setGeometry(twipsRect(240, 570, 2265, 405));
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    addressLabel_ = makeLabel(this, QStringLiteral("Label2"),
                              settings.aboutAddress1 + kAddressGap + settings.aboutAddress2);
    addressLabel_->setGeometry(twipsRect(240, 1080, 2895, 495));
    addressLabel_->setWordWrap(true);
    addressLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    okButton_ = new QPushButton(kOk, this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setAccessibleName(kOk);
    okButton_->setGeometry(twipsRect(3450, 120, 1425, 345));
    // Enter presses the default button; Esc closes the box as well.
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    okButton_->setFocus();
    // Clicking the button closes the box through accept.
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showAbout(const DesktopSettings& settings, QWidget* owner) {
    AboutDialog box(settings, owner);
    // exec blocks until the box closes, and the box is destroyed when showAbout returns.
    box.exec();
}

}  // namespace folia
