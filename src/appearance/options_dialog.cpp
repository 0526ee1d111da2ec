#include "appearance/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "settings/app_settings.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "settings/bgr_color.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {

// A refused empty field turns this light blue until it loses the focus.
const QColor kRefusedField = QColor::fromRgb(0xBF, 0xDB, 0xFF);

QPoint TwipsPoint(int left, int top) {
    return {twipsToPixels(left), twipsToPixels(top)};
}

QFont arial825(const QFont& base) {
    QFont f = fontForFace(QStringLiteral("Arial"), base);
    f.setPointSizeF(8.25);
    return f;
}

// Stored check-box values are 0 and 1; a value edited by hand to anything
// else shows as undecided and is kept unless the user changes the box.
void setCheck(QCheckBox* box, qint16 value) {
    if (value == 0 || value == 1) {
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
        return;
    }
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    QObject::connect(box, &QCheckBox::stateChanged, box, [box](int state) {
        if (state != Qt::PartiallyChecked) box->setTristate(false);
    });
}

qint16 checkValue(const QCheckBox* box, qint16 stored) {
    switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::Unchecked:
            return 0;
        default:
            return stored;
    }
}

}  // namespace

OptionsDialog::OptionsDialog(SharedState& state, Prompts& prompts, SkinSetter setSkin, QWidget* parent)
    : QDialog(parent), state_(state), prompts_(prompts), setSkin_(std::move(setSkin)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(kCaption);
    // A fixed dialog frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsToPixels(4905), twipsToPixels(3015));
    setModal(true);
    buildControls();
    Load();
}

void OptionsDialog::buildControls() {
    const QFont small = arial825(font());

    fraGeneral = new QGroupBox(QStringLiteral("General"), this);
    fraGeneral->setObjectName(QStringLiteral("fraGeneral"));
    fraGeneral->setFont(small);
    fraGeneral->setGeometry(twipsRect(195, 135, 4530, 2340));

    lblDatabase = new QLabel(QStringLiteral("Archivo de la Base de Datos:"), fraGeneral);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDatabase->setFont(small);
    lblDatabase->move(TwipsPoint(195, 285));
    lblDatabase->adjustSize();

    txtDatabase = new QLineEdit(fraGeneral);
    txtDatabase->setObjectName(QStringLiteral("txtDatabase"));
    txtDatabase->setFont(font());
    // The path is chosen with ". . ."; the text can be selected, not typed.
    txtDatabase->setReadOnly(true);
    txtDatabase->setGeometry(twipsRect(195, 525, 3435, 340));
    txtDatabase->setAccessibleName(lblDatabase->text());
    txtDatabase->installEventFilter(this);
    lblDatabase->setBuddy(txtDatabase);

    cmdOpen = new QPushButton(QStringLiteral(". . ."), fraGeneral);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setFont(font());
    cmdOpen->setToolTip(QStringLiteral("Open"));
    cmdOpen->setAccessibleName(QStringLiteral("Open"));
    cmdOpen->setAutoDefault(false);
    cmdOpen->setGeometry(twipsRect(3675, 525, 510, 345));
    connect(cmdOpen, &QPushButton::clicked, this, &OptionsDialog::cmdOpen_Click);

    auto check = [&](QCheckBox*& box, const char* name, const QString& text, QRect geometry) {
        box = new QCheckBox(text, fraGeneral);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(small);
        box->setGeometry(geometry);
        // A font wider than the one the box was drawn for lengthens it rather than cutting
        // its caption.
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    };
    check(chkExit, "chkExit", QStringLiteral("Permitir la salida rápida con la tecla Esc"),
          twipsRect(195, 960, 3690, 255));
    check(chkMaxSize, "chkMaxSize", QStringLiteral("Abrir el programa maximizado"),
          twipsRect(195, 1245, 2775, 210));
    check(chkTray, "chkTray", QStringLiteral("Minimizar al tray"), twipsRect(195, 1500, 2775, 210));

    lblSkin = new QLabel(QStringLiteral("Tema:"), fraGeneral);
    lblSkin->setObjectName(QStringLiteral("lblSkin"));
    lblSkin->setFont(small);
    lblSkin->move(TwipsPoint(270, 1830));
    lblSkin->adjustSize();

    cboSkin = new QComboBox(fraGeneral);
    cboSkin->setObjectName(QStringLiteral("cboSkin"));
    cboSkin->setFont(small);
    cboSkin->setEditable(false);
    cboSkin->setGeometry(twipsRect(840, 1770, 1785, 330));
    cboSkin->setAccessibleName(QStringLiteral("Tema"));
    lblSkin->setBuddy(cboSkin);
    // Every choice, also of the entry already shown, previews the theme.
    connect(cboSkin, &QComboBox::activated, this, &OptionsDialog::cboSkin_Click);

    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(twipsRect(2670, 2565, 945, 350));
    cmdok->setDefault(true);
    connect(cmdok, &QPushButton::clicked, this, &OptionsDialog::cmdok_Click);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdCancel->setGeometry(twipsRect(3780, 2565, 945, 350));
    connect(cmdCancel, &QPushButton::clicked, this, &OptionsDialog::cmdCancel_Click);

    fraFonts = new QGroupBox(QStringLiteral("Fuentes"), this);
    fraFonts->setObjectName(QStringLiteral("fraFonts"));
    fraFonts->setFont(small);
    fraFonts->setGeometry(twipsRect(195, 5160, 4530, 1860));

    auto sample = [&](QFrame*& box, QLabel*& label, const char* boxName, const char* labelName,
                      int top) {
        box = new QFrame(fraFonts);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        box->setBackgroundRole(QPalette::Base);
        box->setAutoFillBackground(true);
        box->setGeometry(twipsRect(165, top, 3330, 390));
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(labelName));
        label->move(TwipsPoint(120, 60));
    };
    auto fontButton = [&](QPushButton*& button, const char* name, const QString& what, int top) {
        button = new QPushButton(QStringLiteral("Edit"), fraFonts);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(font());
        button->setToolTip(QStringLiteral("Choose Font"));
        button->setAccessibleName(QStringLiteral("Edit ") + what);
        button->setAutoDefault(false);
        button->setGeometry(twipsRect(3570, top, 750, 390));
    };

    lblGroup = new QLabel(QStringLiteral("Group Font"), fraFonts);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setFont(small);
    lblGroup->move(TwipsPoint(210, 240));
    lblGroup->adjustSize();
    sample(pFontView, lblGroupFont, "pFontView", "lblGroupFont", 495);
    fontButton(cmdFont1, "cmdFont1", lblGroup->text(), 495);
    connect(cmdFont1, &QPushButton::clicked, this, &OptionsDialog::cmdFont1_Click);

    Label2 = new QLabel(QStringLiteral("Record Font"), fraFonts);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(small);
    Label2->move(TwipsPoint(210, 960));
    Label2->adjustSize();
    sample(Picture1, lblRecordFont, "Picture1", "lblRecordFont", 1215);
    fontButton(cmdFont2, "cmdFont2", Label2->text(), 1215);
    connect(cmdFont2, &QPushButton::clicked, this, &OptionsDialog::cmdFont2_Click);
}

void OptionsDialog::Load() {
    const Settings& s = state_.settings;
    txtDatabase->setText(s.database);
    txtDatabase->setToolTip(s.database);
    txtDatabase->setCursorPosition(0);
    setCheck(chkExit, s.quickExit);
    setCheck(chkMaxSize, s.startMaximized);
    setCheck(chkTray, s.minimizeToTray);
    cboSkin->addItem(QStringLiteral("Cool Blue"));
    cboSkin->addItem(QStringLiteral("Windows 2000"));
    // A theme number other than 0 and 1 is drawn as "Windows 2000", so that is
    // the entry shown for it.
    cboSkin->setCurrentIndex(s.theme == 0 ? 0 : 1);
    cboSkin_Click();
    applyFontSpec(s.groupFont, lblGroupFont);
    lblGroupFont->adjustSize();
    applyFontSpec(s.listFont, lblRecordFont);
    lblRecordFont->adjustSize();
}

void OptionsDialog::cboSkin_Click() {
    const int index = cboSkin->currentIndex();
    if (index >= 0 && setSkin_) setSkin_(qint16(index));
}

void OptionsDialog::cmdOpen_Click() {
    const QString path = prompts_.openFile(kFileTitle, kFileFilter);
    if (path.isEmpty()) return;
    txtDatabase->setText(path);
    txtDatabase->setToolTip(path);
    txtDatabase->setCursorPosition(0);
}

void OptionsDialog::cmdFont1_Click() {
    ChooseFontSpec(lblGroupFont, true);
}

void OptionsDialog::cmdFont2_Click() {
    ChooseFontSpec(lblRecordFont, false);
}

void OptionsDialog::ChooseFontSpec(QLabel* label, bool withColour) {
    std::optional<QFont> chosen = prompts_.pickFont(label->font());
    if (!chosen) return;
    QFont font = *chosen;
    // A font given in pixels still needs a point size in the spec.
    if (font.pointSizeF() <= 0) font.setPointSizeF(QFontInfo(font).pointSizeF());
    std::optional<qint32> colour;
    if (withColour) {
        // The font dialog has no colour of its own: the group font's colour is
        // asked for right after; cancelling that keeps the colour shown.
        const QColor shown = label->palette().color(QPalette::WindowText);
        const std::optional<QColor> picked = prompts_.pickColor(shown);
        colour = bgrFromColor(picked.value_or(shown));
    }
    const QString spec = FontSpec::format(font, colour);
    if (withColour)
        state_.settings.groupFont = spec;
    else
        state_.settings.listFont = spec;
    applyFontSpec(spec, label);
    label->adjustSize();
}

void OptionsDialog::cmdok_Click() {
    if (txtDatabase->text().isEmpty()) {
        prompts_.beep();
        QPalette pal = txtDatabase->palette();
        pal.setColor(QPalette::Base, kRefusedField);
        txtDatabase->setPalette(pal);
        txtDatabase->setFocus(Qt::OtherFocusReason);
        return;
    }
    Settings& s = state_.settings;
    s.database = txtDatabase->text();
    s.quickExit = checkValue(chkExit, s.quickExit);
    s.startMaximized = checkValue(chkMaxSize, s.startMaximized);
    s.minimizeToTray = checkValue(chkTray, s.minimizeToTray);
    if (cboSkin->currentIndex() >= 0) s.theme = qint16(cboSkin->currentIndex());
    saveSettings(s);
    state_.DialogResult = 1;
    accept();
}

void OptionsDialog::cmdCancel_Click() {
    state_.DialogResult = 2;
    reject();
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDatabase && event->type() == QEvent::FocusOut &&
        txtDatabase->palette().color(QPalette::Base) == kRefusedField) {
        QPalette pal = txtDatabase->palette();
        pal.setColor(QPalette::Base, Qt::white);
        txtDatabase->setPalette(pal);
    }
    return QDialog::eventFilter(watched, event);
}

void mnuOptions_Click(QWidget* owner, SharedState& state, Prompts& prompts,
                      const OptionsDialog::SkinSetter& setSkin, QWidget* tv1,
                      const NodeColorSink& setNodeColor, QWidget* LstV) {
    {
        OptionsDialog dialog(state, prompts, setSkin, owner);
        dialog.exec();
    }
    if (state.DialogResult == 1) {
        applyFontSpec(state.settings.groupFont, tv1, setNodeColor);
        applyFontSpec(state.settings.listFont, LstV);
    }
    state.DialogResult = 2;
}

}  // namespace folia
