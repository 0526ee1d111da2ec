#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QSettings;

namespace folia {

// The persisted per-user settings, one field per key, with the key as the
// field's name. Every value is kept in the store as text.
struct Settings {
    QString Database;  // filled with the per-user default by LoadSettings
    qint16 QuickExit = 0;
    qint16 Maxsized = 0;
    qint16 MinToTray = 1;
    qint16 Toolbar = 0;
    qint16 ListView = 3;
    qint16 NoteInfo = 0;
    qint16 StatusBar = 0;
    qint16 NotesBar = 0;
    QString GroupFont = QStringLiteral("Arial,8,0,0,0,0,0");
    QString RecordFont = QStringLiteral("Arial,8,0,0,0,0");
    qint16 Skin = 0;
    // Read and kept for compatibility; the database engine has no file password.
    QString EnginePassword = QStringLiteral("9AE1F7");
};

// The settings store: INI format, per user, application "Quillbox", group "Config".
std::unique_ptr<QSettings> OpenSettingsStore();

// The default database file: "documentos.qbx" in the per-user data folder,
// which is created when missing.
QString DefaultDatabasePath();

// Reads every key in table order, each with its default when absent.
Settings LoadSettings();
Settings LoadSettings(QSettings& store);

// Writes Database, QuickExit, MinToTray, Maxsized, GroupFont, RecordFont and
// Skin, in this order. The view toggles are stored by their menus.
void SaveSettings(const Settings& s);
void SaveSettings(const Settings& s, QSettings& store);

// Stores one key at once (the view menus use it: "1" hidden, "0" shown).
void SaveSetting(const QString& key, const QString& value);

// The number at the start of `text` (leading spaces skipped, reading stops at
// the first character that cannot continue a decimal number, none gives 0).
double LeadingNumber(const QString& text);

// A number setting: the leading number rounded half to even. A value that does
// not fit a 16-bit integer gives `fallback`.
qint16 ReadShortSetting(const QString& text, qint16 fallback);

}  // namespace folia
