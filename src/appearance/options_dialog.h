#pragma once

#include <QDialog>
#include <QtGlobal>
#include <functional>

#include "settings/app_settings.h"
#include "ui/apply_font_spec.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace folia {

class Prompts;
struct SharedState;

// The options dialog: database file opened at start-up, quick exit, start maximised,
// minimise to the tray, theme, the automatic copies (on or off, and how many daily, weekly and
// monthly copies are kept) and the fonts of the group tree and the document list. It
// edits a copy of the settings; settings() holds them as edited. OK (with a database file
// named) accepts the dialog, Cancel, Esc and the close box reject it. Choosing a theme
// previews it at once through `previewTheme`, even when the dialog is then cancelled.
class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    using ThemePreview = std::function<void(qint16)>;

    static inline const QString kCaption = QStringLiteral("Opciones");
    static inline const QString kFileTitle = QStringLiteral("Seleccionar Base de Datos");
    static inline const QString kFileFilter = QStringLiteral("Quillbox Files(*.qbx)|*.qbx|");

    OptionsDialog(const Settings& settings, Prompts& prompts, ThemePreview previewTheme,
                  QWidget* parent = nullptr);

    // The settings as edited: after OK every field; the fonts as soon as they are chosen.
    const Settings& settings() const { return settings_; }

    QLineEdit* databaseEdit() const { return databaseEdit_; }
    QPushButton* databaseButton() const { return databaseButton_; }
    QCheckBox* quickExitCheck() const { return quickExitCheck_; }
    QCheckBox* maximizedCheck() const { return maximizedCheck_; }
    QCheckBox* trayCheck() const { return trayCheck_; }
    QComboBox* themeCombo() const { return themeCombo_; }
    QGroupBox* backupFrame() const { return backupFrame_; }
    QCheckBox* backupCheck() const { return backupCheck_; }
    QSpinBox* backupDaysBox() const { return backupDaysBox_; }
    QSpinBox* backupWeeksBox() const { return backupWeeksBox_; }
    QSpinBox* backupMonthsBox() const { return backupMonthsBox_; }
    // The most the copies of all files may take, in megabytes (0: no bound).
    QSpinBox* backupLimitBox() const { return backupLimitBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // The font frame lies below the dialog's visible area; it still works.
    QGroupBox* fontsFrame() const { return fontsFrame_; }
    QLabel* groupFontSample() const { return groupFontSample_; }
    QLabel* listFontSample() const { return listFontSample_; }
    QPushButton* groupFontButton() const { return groupFontButton_; }
    QPushButton* listFontButton() const { return listFontButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildBackupControls(const QFont& small);
    void showBackupCount(QSpinBox* box, qint16 stored, qint16 fallback);
    void showSettings();
    void previewChosenTheme();
    void chooseDatabaseFile();
    void chooseFontSpec(QLabel* sample, bool withColour);
    void acceptSettings();

    Settings settings_;
    Prompts& prompts_;
    ThemePreview previewTheme_;

    QGroupBox* generalFrame_ = nullptr;
    QLabel* databaseLabel_ = nullptr;
    QLineEdit* databaseEdit_ = nullptr;
    QPushButton* databaseButton_ = nullptr;
    QCheckBox* quickExitCheck_ = nullptr;
    QCheckBox* maximizedCheck_ = nullptr;
    QCheckBox* trayCheck_ = nullptr;
    QLabel* themeLabel_ = nullptr;
    QComboBox* themeCombo_ = nullptr;
    QGroupBox* backupFrame_ = nullptr;
    QCheckBox* backupCheck_ = nullptr;
    QLabel* backupDaysLabel_ = nullptr;
    QSpinBox* backupDaysBox_ = nullptr;
    QLabel* backupWeeksLabel_ = nullptr;
    QSpinBox* backupWeeksBox_ = nullptr;
    QLabel* backupMonthsLabel_ = nullptr;
    QSpinBox* backupMonthsBox_ = nullptr;
    QLabel* backupLimitLabel_ = nullptr;
    QSpinBox* backupLimitBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QGroupBox* fontsFrame_ = nullptr;
    QLabel* groupFontLabel_ = nullptr;
    QFrame* groupFontBox_ = nullptr;
    QLabel* groupFontSample_ = nullptr;
    QPushButton* groupFontButton_ = nullptr;
    QLabel* listFontLabel_ = nullptr;
    QFrame* listFontBox_ = nullptr;
    QLabel* listFontSample_ = nullptr;
    QPushButton* listFontButton_ = nullptr;
};

// What the program keeps of a closed options dialog, `edited` being its settings(): after OK
// every setting, stored at once; after a cancel only the fonts chosen in it, to be stored by a
// later OK. False when the settings file could not be written.
bool keepOptions(Settings& settings, const Settings& edited, bool accepted);

// The "Opciones..." command: shows OptionsDialog modally over `owner`. After OK the edited
// settings become the program's, are stored, and the fonts go to the group tree (with its
// node colour through `setNodeColor`) and the document list. After a cancel only the fonts
// chosen in the dialog are kept in the program's settings (stored by a later OK), and no
// control changes. Returns whether the dialog closed with OK.
bool editOptions(QWidget* owner, SharedState& state, Prompts& prompts,
                 const OptionsDialog::ThemePreview& previewTheme, QWidget* groupTree,
                 const NodeColorSink& setNodeColor, QWidget* documentList);

}  // namespace folia
