/*
 * The options dialog and the functions that apply its outcome. The dialog builds its controls at
 * fixed twip positions, shows the values of settings_, and writes the controls back into settings_
 * only when OK passes its check, except that a font picked with "Edit" goes into settings_ at
 * once. editOptions runs it modally and gives settings() to keepOptions, which decides what
 * reaches the shared settings and the settings file, then applies both fonts to the group tree and
 * the document list. Values a control cannot show (check values other than 0 and 1, counts out of
 * range) are marked so that an unchanged control writes the stored value back.
 */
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
#include <QSpinBox>
#include <algorithm>

#include "appearance/logging.h"
#include "settings/app_settings.h"
#include "settings/bgr_color.h"
#include "settings/font_spec.h"
#include "settings/twips.h"
#include "ui/prompts.h"
#include "ui/shared_state.h"

namespace folia {

namespace {

// A refused empty field turns this light blue until it loses the focus.
const QColor kRefusedField = QColor::fromRgb(0xBF, 0xDB, 0xFF);

// Both coordinates are converted from twips to pixels, like twipsRect does for whole rectangles.
QPoint TwipsPoint(int left, int top) {
    return {twipsToPixels(left), twipsToPixels(top)};
}

// Stored check-box values are 0 and 1; a value edited by hand to anything
// else shows as undecided and is kept unless the user changes the box.
void setCheck(QCheckBox* box, qint16 value) {
    // Example: a stored 2 makes the box tristate and undecided, and checkValue then returns the
    // stored 2.
    if (value == 0 || value == 1) {
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
        return;
    }
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    // Once the user moves the box off the undecided state, tristate is switched off, so later
    // clicks only toggle between checked and unchecked.
    QObject::connect(box, &QCheckBox::stateChanged, box, [box](int state) {
        if (state != Qt::PartiallyChecked) box->setTristate(false);
    });
}

// How many copies of one kind a count box offers at most.
constexpr int kMaxBackupCount = 999;
// The most the copies folder bound reads, in megabytes (a petabyte).
constexpr int kMaxBackupMegabytes = 1024 * 1024 * 1024;
// The property that marks a count box whose stored value it could not show.
const char* const kStoredOutOfRange = "storedOutOfRange";

qint16 countValue(const QSpinBox* box, qint16 stored) {
    // A stored count the box could not show is kept unless the user changed the box.
    if (box->property(kStoredOutOfRange).toBool()) return stored;
    // The box's range of 0 to 999 always fits a qint16.
    return qint16(box->value());
}

qint16 checkValue(const QCheckBox* box, qint16 stored) {
    switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::Unchecked:
            return 0;
        // PartiallyChecked: the box was never changed from an undecided stored value, so that
        // value is returned unchanged.
        default:
            return stored;
    }
}

}  // namespace

OptionsDialog::OptionsDialog(const Settings& settings, Prompts& prompts, ThemePreview previewTheme,
                             QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      prompts_(prompts),
      previewTheme_(std::move(previewTheme)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(kCaption);
    // A fixed dialog frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Wider than the first design by the frame of the automatic copies, beside "General".
    setFixedSize(twipsToPixels(7890), twipsToPixels(3015));
    setModal(true);
    // The controls must exist before showSettings writes values into them.
    buildControls();
    showSettings();
}

void OptionsDialog::buildControls() {
    // Frames, labels and check boxes use this smaller font; the path box and the buttons keep the
    // dialog's own font.
    const QFont small = arialFont(8.25, font());

    generalFrame_ = new QGroupBox(QStringLiteral("General"), this);
    generalFrame_->setObjectName(QStringLiteral("fraGeneral"));
    generalFrame_->setFont(small);
    generalFrame_->setGeometry(twipsRect(195, 135, 4530, 2340));

    databaseLabel_ = new QLabel(QStringLiteral("Archivo de la Base de Datos:"), generalFrame_);
    databaseLabel_->setObjectName(QStringLiteral("lblDatabase"));
    databaseLabel_->setFont(small);
    databaseLabel_->move(TwipsPoint(195, 285));
    databaseLabel_->adjustSize();

    databaseEdit_ = new QLineEdit(generalFrame_);
    databaseEdit_->setObjectName(QStringLiteral("txtDatabase"));
    databaseEdit_->setFont(font());
    // The path is chosen with ". . ."; the text can be selected, not typed.
    databaseEdit_->setReadOnly(true);
    databaseEdit_->setGeometry(twipsRect(195, 525, 3435, 340));
    databaseEdit_->setAccessibleName(databaseLabel_->text());
    // The filter clears the refused-field tint once the path box loses the focus.
    databaseEdit_->installEventFilter(this);
    databaseLabel_->setBuddy(databaseEdit_);

    databaseButton_ = new QPushButton(QStringLiteral(". . ."), generalFrame_);
    databaseButton_->setObjectName(QStringLiteral("cmdOpen"));
    databaseButton_->setFont(font());
    databaseButton_->setToolTip(QStringLiteral("Open"));
    databaseButton_->setAccessibleName(QStringLiteral("Open"));
    // Enter must not open the file chooser; only OK is the default button.
    databaseButton_->setAutoDefault(false);
    databaseButton_->setGeometry(twipsRect(3675, 525, 510, 345));
    connect(databaseButton_, &QPushButton::clicked, this, &OptionsDialog::chooseDatabaseFile);

    auto check = [&](QCheckBox*& box, const char* name, const QString& text, QRect geometry) {
        box = new QCheckBox(text, generalFrame_);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(small);
        box->setGeometry(geometry);
        // A font wider than the one the box was drawn for lengthens it rather than cutting
        // its caption.
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    };
    check(quickExitCheck_, "chkExit", QStringLiteral("Permitir la salida rápida con la tecla Esc"),
          twipsRect(195, 960, 3690, 255));
    check(maximizedCheck_, "chkMaxSize", QStringLiteral("Abrir el programa maximizado"),
          twipsRect(195, 1245, 2775, 210));
    check(trayCheck_, "chkTray", QStringLiteral("Minimizar al tray"),
          twipsRect(195, 1500, 2775, 210));

    themeLabel_ = new QLabel(QStringLiteral("Tema:"), generalFrame_);
    themeLabel_->setObjectName(QStringLiteral("lblSkin"));
    themeLabel_->setFont(small);
    themeLabel_->move(TwipsPoint(270, 1830));
    themeLabel_->adjustSize();

    themeCombo_ = new QComboBox(generalFrame_);
    themeCombo_->setObjectName(QStringLiteral("cboSkin"));
    themeCombo_->setFont(small);
    themeCombo_->setEditable(false);
    themeCombo_->setGeometry(twipsRect(840, 1770, 1785, 330));
    themeCombo_->setAccessibleName(QStringLiteral("Tema"));
    themeLabel_->setBuddy(themeCombo_);
    // Every choice, also of the entry already shown, previews the theme.
    connect(themeCombo_, &QComboBox::activated, this, &OptionsDialog::previewChosenTheme);

    buildBackupControls(small);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("cmdok"));
    okButton_->setGeometry(twipsRect(2670, 2565, 945, 350));
    // Enter presses OK, which goes through acceptSettings and its empty-path check.
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &OptionsDialog::acceptSettings);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton_->setAutoDefault(false);
    cancelButton_->setGeometry(twipsRect(3780, 2565, 945, 350));
    // Even after Cancel, editOptions keeps the fonts chosen with "Edit".
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    fontsFrame_ = new QGroupBox(QStringLiteral("Fuentes"), this);
    fontsFrame_->setObjectName(QStringLiteral("fraFonts"));
    fontsFrame_->setFont(small);
    fontsFrame_->setGeometry(twipsRect(195, 5160, 4530, 1860));

    auto sample = [&](QFrame*& box, QLabel*& label, const char* boxName, const char* labelName,
                      int top) {
        box = new QFrame(fontsFrame_);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        box->setBackgroundRole(QPalette::Base);
        box->setAutoFillBackground(true);
        // Each sample is a sunken box with the base colour behind it; the label inside shows the
        // text in the current font spec.
        box->setGeometry(twipsRect(165, top, 3330, 390));
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(labelName));
        label->move(TwipsPoint(120, 60));
    };
    auto fontButton = [&](QPushButton*& button, const char* name, const QString& what, int top) {
        button = new QPushButton(QStringLiteral("Edit"), fontsFrame_);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(font());
        button->setToolTip(QStringLiteral("Choose Font"));
        button->setAccessibleName(QStringLiteral("Edit ") + what);
        button->setAutoDefault(false);
        button->setGeometry(twipsRect(3570, top, 750, 390));
    };

    groupFontLabel_ = new QLabel(QStringLiteral("Group Font"), fontsFrame_);
    groupFontLabel_->setObjectName(QStringLiteral("lblGroup"));
    groupFontLabel_->setFont(small);
    groupFontLabel_->move(TwipsPoint(210, 240));
    groupFontLabel_->adjustSize();
    sample(groupFontBox_, groupFontSample_, "pFontView", "lblGroupFont", 495);
    fontButton(groupFontButton_, "cmdFont1", groupFontLabel_->text(), 495);
    // true: the group font is followed by a colour choice, the record font is not.
    connect(groupFontButton_, &QPushButton::clicked, this,
            [this] { chooseFontSpec(groupFontSample_, true); });

    listFontLabel_ = new QLabel(QStringLiteral("Record Font"), fontsFrame_);
    listFontLabel_->setObjectName(QStringLiteral("Label2"));
    listFontLabel_->setFont(small);
    listFontLabel_->move(TwipsPoint(210, 960));
    listFontLabel_->adjustSize();
    sample(listFontBox_, listFontSample_, "Picture1", "lblRecordFont", 1215);
    fontButton(listFontButton_, "cmdFont2", listFontLabel_->text(), 1215);
    connect(listFontButton_, &QPushButton::clicked, this,
            [this] { chooseFontSpec(listFontSample_, false); });
}

void OptionsDialog::buildBackupControls(const QFont& small) {
    backupFrame_ = new QGroupBox(QStringLiteral("Copias de Seguridad"), this);
    backupFrame_->setObjectName(QStringLiteral("fraBackups"));
    backupFrame_->setFont(small);
    backupFrame_->setGeometry(twipsRect(4905, 135, 2790, 2340));

    backupCheck_ = new QCheckBox(QStringLiteral("Hacer copias automáticas"), backupFrame_);
    backupCheck_->setObjectName(QStringLiteral("chkBackup"));
    backupCheck_->setFont(small);
    backupCheck_->setGeometry(twipsRect(195, 285, 2400, 255));
    backupCheck_->resize(std::max(backupCheck_->width(), backupCheck_->sizeHint().width()),
                         backupCheck_->height());

    auto count = [&](QLabel*& label, QSpinBox*& box, const char* labelName, const char* boxName,
                     const QString& text, int top) {
        label = new QLabel(text, backupFrame_);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setFont(small);
        label->move(TwipsPoint(195, top + 60));
        label->adjustSize();
        box = new QSpinBox(backupFrame_);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setFont(small);
        box->setRange(0, kMaxBackupCount);
        box->setGeometry(twipsRect(1770, top, 825, 330));
        // The accessible name is the label without its trailing colon: "Copias diarias:" gives
        // "Copias diarias".
        box->setAccessibleName(text.chopped(1));
        label->setBuddy(box);
        // Any change of the value, by the user or by setValue, clears the out-of-range mark.
        connect(box, &QSpinBox::valueChanged, box,
                [box] { box->setProperty(kStoredOutOfRange, false); });
    };
    count(backupDaysLabel_, backupDaysBox_, "lblBackupDays", "txtBackupDays",
          QStringLiteral("Copias diarias:"), 705);
    count(backupWeeksLabel_, backupWeeksBox_, "lblBackupWeeks", "txtBackupWeeks",
          QStringLiteral("Copias semanales:"), 1125);
    count(backupMonthsLabel_, backupMonthsBox_, "lblBackupMonths", "txtBackupMonths",
          QStringLiteral("Copias mensuales:"), 1545);
    count(backupLimitLabel_, backupLimitBox_, "lblBackupMaxMB", "txtBackupMaxMB",
          QStringLiteral("Límite en MB:"), 1965);
    // The limit box replaces the 0 to 999 count range with a range up to kMaxBackupMegabytes.
    backupLimitBox_->setRange(0, kMaxBackupMegabytes);
    backupLimitBox_->setToolTip(
        QStringLiteral("Lo que pueden ocupar juntas las copias de todos los archivos; se borran "
                       "primero las más antiguas y la más reciente de cada archivo se queda "
                       "siempre. 0: sin límite."));

    // The counts matter only while copies are made.
    connect(backupCheck_, &QCheckBox::stateChanged, this, [this](int state) {
        // The boxes stay enabled while the check box is checked or undecided.
        for (QSpinBox* box : {backupDaysBox_, backupWeeksBox_, backupMonthsBox_, backupLimitBox_})
            box->setEnabled(state != Qt::Unchecked);
    });
}

void OptionsDialog::showBackupCount(QSpinBox* box, qint16 stored, qint16 fallback) {
    // Example: a stored 1200 cannot show, so the default count is shown and the box is marked; OK
    // then writes 1200 back unless the user changed the value.
    const bool shown = stored >= 0 && stored <= kMaxBackupCount;
    box->setValue(shown ? stored : fallback);
    // Set after setValue: the value change would otherwise clear the mark just set.
    box->setProperty(kStoredOutOfRange, !shown);
}

void OptionsDialog::showSettings() {
    const Settings& s = settings_;
    databaseEdit_->setText(s.database);
    databaseEdit_->setToolTip(s.database);
    databaseEdit_->setCursorPosition(0);
    setCheck(quickExitCheck_, s.quickExit);
    setCheck(maximizedCheck_, s.startMaximized);
    setCheck(trayCheck_, s.minimizeToTray);
    // A default-constructed Settings supplies the fallback counts.
    const Settings defaults;
    showBackupCount(backupDaysBox_, s.backupDays, defaults.backupDays);
    showBackupCount(backupWeeksBox_, s.backupWeeks, defaults.backupWeeks);
    showBackupCount(backupMonthsBox_, s.backupMonths, defaults.backupMonths);
    // An absent bound shows the default, and stays absent unless it is changed.
    backupLimitBox_->setValue(s.backupMaxMB >= 0 && s.backupMaxMB <= kMaxBackupMegabytes
                                  ? s.backupMaxMB
                                  : kDefaultBackupMaxMB);
    setCheck(backupCheck_, s.autoBackup);
    // setCheck signals only a change of state, and a stored 0 leaves the box unchecked without
    // one, so the boxes' enabled state is set here directly.
    for (QSpinBox* box : {backupDaysBox_, backupWeeksBox_, backupMonthsBox_, backupLimitBox_})
        box->setEnabled(backupCheck_->checkState() != Qt::Unchecked);
    themeCombo_->addItem(QStringLiteral("Cool Blue"));
    themeCombo_->addItem(QStringLiteral("Windows 2000"));
    // A theme number other than 0 and 1 is drawn as "Windows 2000", so that is
    // the entry shown for it.
    themeCombo_->setCurrentIndex(s.theme == 0 ? 0 : 1);
    // setCurrentIndex does not emit activated, so the shown theme is previewed explicitly.
    previewChosenTheme();
    applyFontSpec(s.groupFont, groupFontSample_);
    groupFontSample_->adjustSize();
    applyFontSpec(s.listFont, listFontSample_);
    listFontSample_->adjustSize();
}

void OptionsDialog::previewChosenTheme() {
    const int index = themeCombo_->currentIndex();
    // Index -1 means no entry, and an empty previewTheme_ means no preview; both skip the call.
    if (index >= 0 && previewTheme_) previewTheme_(qint16(index));
}

void OptionsDialog::chooseDatabaseFile() {
    const QString path = prompts_.openFile(kFileTitle, kFileFilter);
    // An empty path means the file chooser was cancelled, and the shown path is kept.
    if (path.isEmpty()) return;
    databaseEdit_->setText(path);
    databaseEdit_->setToolTip(path);
    databaseEdit_->setCursorPosition(0);
}

void OptionsDialog::chooseFontSpec(QLabel* label, bool withColour) {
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
        // Cancelling the colour chooser keeps the shown colour; either way the colour is stored in
        // the form bgrFromColor gives.
        colour = bgrFromColor(picked.value_or(shown));
    }
    const QString spec = FontSpec::format(font, colour);
    // Written into settings_ at once, not at OK, so that keepOptions can keep it after Cancel.
    if (withColour)
        settings_.groupFont = spec;
    else
        settings_.listFont = spec;
    applyFontSpec(spec, label);
    label->adjustSize();
}

void OptionsDialog::acceptSettings() {
    // With no path the dialog stays open: a beep, a light blue path box and the focus on it.
    if (databaseEdit_->text().isEmpty()) {
        prompts_.beep();
        QPalette pal = databaseEdit_->palette();
        pal.setColor(QPalette::Base, kRefusedField);
        databaseEdit_->setPalette(pal);
        databaseEdit_->setFocus(Qt::OtherFocusReason);
        return;
    }
    Settings& s = settings_;
    s.database = databaseEdit_->text();
    // checkValue keeps an undecided stored value, so a hand-edited 2 survives OK when the box was
    // not touched.
    s.quickExit = checkValue(quickExitCheck_, s.quickExit);
    s.startMaximized = checkValue(maximizedCheck_, s.startMaximized);
    s.minimizeToTray = checkValue(trayCheck_, s.minimizeToTray);
    s.autoBackup = checkValue(backupCheck_, s.autoBackup);
    s.backupDays = countValue(backupDaysBox_, s.backupDays);
    s.backupWeeks = countValue(backupWeeksBox_, s.backupWeeks);
    s.backupMonths = countValue(backupMonthsBox_, s.backupMonths);
    // Example: an absent bound (negative) with the box left at kDefaultBackupMaxMB stays absent;
    // changing the box to 500 stores 500; a bound already stored takes the box's value.
    if (s.backupMaxMB >= 0 || backupLimitBox_->value() != kDefaultBackupMaxMB)
        s.backupMaxMB = backupLimitBox_->value();
    // With an empty combo the index is -1 and the stored theme is kept.
    if (themeCombo_->currentIndex() >= 0) s.theme = qint16(themeCombo_->currentIndex());
    accept();
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The path box is reset to white only when it wears the refused tint, so other palette changes
    // are left alone.
    if (watched == databaseEdit_ && event->type() == QEvent::FocusOut &&
        databaseEdit_->palette().color(QPalette::Base) == kRefusedField) {
        QPalette pal = databaseEdit_->palette();
        pal.setColor(QPalette::Base, Qt::white);
        databaseEdit_->setPalette(pal);
    }
    // The event goes on to the base class, so the focus change itself still takes place.
    return QDialog::eventFilter(watched, event);
}

bool keepOptions(Settings& settings, const Settings& edited, bool accepted) {
    // Rejected: only the two font specs carry over, nothing is saved, and the result is true.
    if (!accepted) {
        // A font chosen with "Edit" stays chosen.
        settings.groupFont = edited.groupFont;
        settings.listFont = edited.listFont;
        return true;
    }
    // Accepted: the edited settings replace the shared ones in memory before any attempt to save.
    settings = edited;
    // Both calls run: a failure of the first does not keep the copies' settings from the file.
    const bool saved = saveSettings(settings);
    if (saveBackupSettings(settings) && saved) return true;
    qCWarning(lcAppearance) << "options not stored in the settings file";
    // false when either save failed; the settings in memory are already the edited ones.
    return false;
}

bool editOptions(QWidget* owner, SharedState& state, Prompts& prompts,
                 const OptionsDialog::ThemePreview& previewTheme, QWidget* groupTree,
                 const NodeColorSink& setNodeColor, QWidget* documentList) {
    OptionsDialog dialog(state.settings, prompts, previewTheme, owner);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The saving result is not checked here: the fonts are applied even when the settings file was
    // not written.
    keepOptions(state.settings, dialog.settings(), accepted);
    if (!accepted) return false;
    // setNodeColor receives the group font's colour for the tree nodes.
    applyFontSpec(state.settings.groupFont, groupTree, setNodeColor);
    applyFontSpec(state.settings.listFont, documentList);
    return true;
}

}  // namespace folia
