#pragma once

#include <QDialog>
#include <QtGlobal>
#include <functional>

#include "settings/font_spec.h"
#include "ui/apply_font_spec.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace folia {

class Prompts;
struct SharedState;

// The options dialog: database file opened at start-up, quick exit, start
// maximised, minimise to the tray, theme and the fonts of the group tree and
// the document list. It edits SharedState::AppSettings and saves them on OK.
// Choosing a theme switches the main window's theme at once (through
// `setSkin`), even when the dialog is then cancelled; the stored theme
// changes only with OK. A font chosen with "Edit" goes into AppSettings as
// soon as it is chosen and is saved by the next OK.
//
// DialogResult: 1 after OK, 2 after Cancel; the close box and Esc leave it.
class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    using SkinSetter = std::function<void(qint16)>;

    static inline const QString kCaption = QStringLiteral("Opciones");
    static inline const QString kFileTitle = QStringLiteral("Seleccionar Base de Datos");
    static inline const QString kFileFilter = QStringLiteral("Quillbox Files(*.qbx)|*.qbx|");

    OptionsDialog(SharedState& state, Prompts& prompts, SkinSetter setSkin, QWidget* parent = nullptr);

    QGroupBox* fraGeneral = nullptr;
    QLabel* lblDatabase = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QPushButton* cmdOpen = nullptr;
    QCheckBox* chkExit = nullptr;
    QCheckBox* chkMaxSize = nullptr;
    QCheckBox* chkTray = nullptr;
    QLabel* lblSkin = nullptr;
    QComboBox* cboSkin = nullptr;
    QPushButton* cmdok = nullptr;
    QPushButton* cmdCancel = nullptr;
    // The font frame lies below the dialog's visible area; it still works.
    QGroupBox* fraFonts = nullptr;
    QLabel* lblGroup = nullptr;
    QFrame* pFontView = nullptr;
    QLabel* lblGroupFont = nullptr;
    QPushButton* cmdFont1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Picture1 = nullptr;
    QLabel* lblRecordFont = nullptr;
    QPushButton* cmdFont2 = nullptr;

public slots:
    void cboSkin_Click();
    void cmdOpen_Click();
    void cmdFont1_Click();
    void cmdFont2_Click();
    void cmdok_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Load();
    void ChooseFontSpec(QLabel* label, bool withColour);

    SharedState& state_;
    Prompts& prompts_;
    SkinSetter setSkin_;
};

// The "Opciones..." entry of the main window: shows OptionsDialog modally over
// `owner`; when it closed through OK, applies GroupFont to the group tree
// (with its node colour through `setNodeColor`) and RecordFont to the
// document list. DialogResult is 2 again afterwards.
void mnuOptions_Click(QWidget* owner, SharedState& state, Prompts& prompts,
                      const OptionsDialog::SkinSetter& setSkin, QWidget* tv1,
                      const NodeColorSink& setNodeColor, QWidget* LstV);

}  // namespace folia
