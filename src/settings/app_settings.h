#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <memory>

class QSettings;

namespace folia {

// The persisted per-user settings, one field per key (the key in the comment). Every value is
// kept in the store as text. The view toggles hold "1" for hidden and "0" for shown; any other
// number also counts as hidden.
struct Settings {
    QString database;            // Database; filled with the per-user default by loadSettings
    qint16 quickExit = 0;        // QuickExit: 1 lets Esc end the program
    qint16 startMaximized = 0;   // Maxsized
    qint16 minimizeToTray = 1;   // MinToTray
    qint16 toolbarHidden = 0;    // Toolbar
    qint16 listLayout = 3;       // ListView: 0 icons, 3 report
    qint16 previewHidden = 0;    // NoteInfo
    qint16 statusBarHidden = 0;  // StatusBar
    qint16 groupPaneHidden = 0;  // NotesBar
    QString groupFont = QStringLiteral("Arial,8,0,0,0,0,0");  // GroupFont, with a node colour
    QString listFont = QStringLiteral("Arial,8,0,0,0,0");     // RecordFont
    qint16 theme = 0;                                         // Skin
    qint16 searchContent = 0;  // SearchContent: 1 searches the documents' text as well as titles
    // Automatic copies of the file at open: on (1) or off (0), and how many daily, weekly and
    // monthly copies are kept.
    qint16 autoBackup = 1;     // AutoBackup
    qint16 backupDays = 7;     // BackupDays
    qint16 backupWeeks = 4;    // BackupWeeks
    qint16 backupMonths = 12;  // BackupMonths
    // The most the copies of all files may take together, in megabytes (0: no bound); -1 when
    // the key is absent or not a number of megabytes, so the program's default applies.
    qint32 backupMaxMB = -1;  // BackupMaxMB
    // EnginePassword: read and kept for compatibility; the database engine has no file password.
    QString enginePassword = QStringLiteral("9AE1F7");
};

// The bound of the copies folder while BackupMaxMB is absent, in megabytes.
inline constexpr qint32 kDefaultBackupMaxMB = 4096;

// The settings store: INI format, per user, application "Quillbox", group "Config".
std::unique_ptr<QSettings> openSettingsStore();

// The default database file: "documentos.qbx" in the per-user data folder,
// which is created when missing.
QString defaultDatabasePath();

// Reads every key in table order, each with its default when absent.
Settings loadSettings();
Settings loadSettings(QSettings& store);

// Writes Database, QuickExit, MinToTray, Maxsized, GroupFont, RecordFont and
// Skin, in this order. The view toggles are stored by their menus. False when the
// settings file could not be written (the reason is logged).
bool saveSettings(const Settings& s);
bool saveSettings(const Settings& s, QSettings& store);

// Writes the automatic copies' switch, counts and bound: AutoBackup, BackupDays, BackupWeeks,
// BackupMonths and BackupMaxMB (left absent while it is -1). False when the settings file could not
// be written (the reason is logged).
bool saveBackupSettings(const Settings& s);
bool saveBackupSettings(const Settings& s, QSettings& store);

// Stores one key at once (the view menus use it: "1" hidden, "0" shown).
bool saveSetting(const QString& key, const QString& value);

// A stored value as text. An INI value with unquoted commas (a hand-edited font spec) comes
// back as a list; it is still one text.
QString settingText(const QVariant& value);

// The number at the start of `text` (leading spaces skipped, reading stops at
// the first character that cannot continue a decimal number, none gives 0).
double leadingNumber(const QString& text);

// A number setting: the leading number rounded half to even. A value that does
// not fit a 16-bit integer gives `fallback`.
qint16 readShortSetting(const QString& text, qint16 fallback);

}  // namespace folia
