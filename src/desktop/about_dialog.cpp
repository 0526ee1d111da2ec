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

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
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
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    // Black text on the white box, whatever the desktop's colour scheme.
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    // No caption icon: an empty picture in place of the program's icon.
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    setWindowIcon(QIcon(none));

    lblAcercaDe[0] = makeLabel(this, QStringLiteral("lblAcercaDe_0"), kProductLine);
    lblAcercaDe[0]->move(twipsToPixels(240), twipsToPixels(165));
    lblAcercaDe[0]->adjustSize();  // sizes itself to its text

    Label1 = makeLabel(this, QStringLiteral("Label1"), kMaker);
    Label1->setGeometry(twipsRect(240, 330, 2175, 255));

    lblAcercaDe[1] = makeLabel(this, QStringLiteral("lblAcercaDe_1"), kDescription);
    lblAcercaDe[1]->setGeometry(twipsRect(240, 570, 2265, 405));
    lblAcercaDe[1]->setWordWrap(true);
    lblAcercaDe[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = makeLabel(this, QStringLiteral("Label2"),
                       settings.AboutAddress1 + kAddressGap + settings.AboutAddress2);
    Label2->setGeometry(twipsRect(240, 1080, 2895, 495));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdOK = new QPushButton(kOk, this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAccessibleName(kOk);
    cmdOK->setGeometry(twipsRect(3450, 120, 1425, 345));
    // Enter presses the default button; Esc closes the box as well.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdOK->setFocus();
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showAbout(const DesktopSettings& settings, QWidget* owner) {
    AboutDialog box(settings, owner);
    box.exec();
}

}  // namespace folia
