/*
 * Reads and writes the per-user settings in an INI store under the group kGroup, turning each
 * stored value into text and then, for number keys, into a 16-bit integer. Each load or save opens
 * its own store through openSettingsStore. Each save wraps its setValue calls in
 * beginGroup/endGroup, then flushes with written and returns its result. leadingNumber and
 * readShortSetting hold the text-to-number rules that loadSettings applies to every number key.
 */
#include "settings/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

#include "settings/logging.h"
#include "settings/paths.h"

namespace folia {

namespace {
const QString kGroup = QStringLiteral("Config");
}

QString settingText(const QVariant& value) {
    // An unquoted "Arial,8,0" in the INI file comes back as three items and is joined again into
    // "Arial,8,0".
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

std::unique_ptr<QSettings> openSettingsStore() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Quillbox"), QStringLiteral("Quillbox"));
}

QString defaultDatabasePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When the platform gives no writable data location, the folder is placed under the home
    // folder instead.
    if (folder.isEmpty()) folder = QDir::homePath();
    folder += QStringLiteral("/Folia");
    QDir().mkpath(folder);
    return withTrailingSlash(folder) + QStringLiteral("documentos.qbx");
}

double leadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    }
    // A lone sign or point counts no digits and gives 0, while ".5" has one digit and gives 0.5.
    if (digits == 0) return 0;
    // An exponent only counts when digits follow it.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
        qsizetype expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j, ++expDigits;
        // For "  -12.5e3x" the slice is "-12.5e3", giving -12500. For "3e" the e is left out and
        // the result is 3.
        if (expDigits > 0) i = j;
    }
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

qint16 readShortSetting(const QString& text, qint16 fallback) {
    // For example "2.5" gives 2, "3.5" gives 4, " 7 days" gives 7 and "40000" gives fallback.
    const double rounded = std::nearbyint(leadingNumber(text));  // default mode: half to even
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0) return fallback;
    return static_cast<qint16>(rounded);
}

Settings loadSettings(QSettings& store) {
    Settings s;
    store.beginGroup(kGroup);
    auto text = [&](const char* key, const QString& def) {
        const QVariant v = store.value(QLatin1String(key));
        return v.isValid() ? settingText(v) : def;
    };
    auto number = [&](const char* key, qint16 def) {
        const QVariant v = store.value(QLatin1String(key));
        return v.isValid() ? readShortSetting(settingText(v), def) : def;
    };
    // Database is read here rather than through text, because text's default argument would be
    // built first, and defaultDatabasePath creates its folder on every call.
    const QVariant db = store.value(QStringLiteral("Database"));
    s.database = db.isValid() ? settingText(db) : defaultDatabasePath();
    // Each field's own default initializer is passed as the fallback, so an absent or out-of-range
    // key leaves it unchanged.
    s.quickExit = number("QuickExit", s.quickExit);
    s.startMaximized = number("Maxsized", s.startMaximized);
    s.minimizeToTray = number("MinToTray", s.minimizeToTray);
    s.toolbarHidden = number("Toolbar", s.toolbarHidden);
    s.listLayout = number("ListView", s.listLayout);
    s.previewHidden = number("NoteInfo", s.previewHidden);
    s.statusBarHidden = number("StatusBar", s.statusBarHidden);
    s.groupPaneHidden = number("NotesBar", s.groupPaneHidden);
    s.groupFont = text("GroupFont", s.groupFont);
    s.listFont = text("RecordFont", s.listFont);
    s.theme = number("Skin", s.theme);
    s.searchContent = number("SearchContent", s.searchContent);
    s.autoBackup = number("AutoBackup", s.autoBackup);
    s.backupDays = number("BackupDays", s.backupDays);
    s.backupWeeks = number("BackupWeeks", s.backupWeeks);
    s.backupMonths = number("BackupMonths", s.backupMonths);
    if (const QVariant v = store.value(QStringLiteral("BackupMaxMB")); v.isValid()) {
        // Up to a petabyte; anything else, or no number at all, is read as absent.
        const QString t = settingText(v).trimmed();
        bool ok = false;
        const qint64 mb = t.toLongLong(&ok);
        // "abc", "-5" or "2e3" all fail this test and leave backupMaxMB at -1.
        if (ok && mb >= 0 && mb <= 1024 * 1024 * 1024) s.backupMaxMB = qint32(mb);
    }
    s.enginePassword = text("EnginePassword", s.enginePassword);
    // endGroup must follow the beginGroup so that later reads on the same store are not taken
    // inside the group.
    store.endGroup();
    return s;
}

Settings loadSettings() {
    auto store = openSettingsStore();
    // An unreadable store gives the defaults for all keys.
    if (store->status() != QSettings::NoError) {
        qCWarning(lcSettings) << "settings file" << store->fileName()
                              << "not read; the defaults are used";
        Settings s;
        // The default path is filled here too, matching what loadSettings(store) does for an
        // absent Database key.
        s.database = defaultDatabasePath();
        return s;
    }
    return loadSettings(*store);
}

namespace {
bool written(QSettings& store) {
    // sync flushes to the file, so status then reports a write failure that setValue alone would
    // not.
    store.sync();
    if (store.status() == QSettings::NoError) return true;
    qCWarning(lcSettings) << "settings file" << store.fileName() << "not written";
    return false;
}
}  // namespace

bool saveSettings(const Settings& s, QSettings& store) {
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("Database"), s.database);
    // Numbers are written as text, which loadSettings reads back through settingText.
    store.setValue(QStringLiteral("QuickExit"), QString::number(s.quickExit));
    store.setValue(QStringLiteral("MinToTray"), QString::number(s.minimizeToTray));
    store.setValue(QStringLiteral("Maxsized"), QString::number(s.startMaximized));
    store.setValue(QStringLiteral("GroupFont"), s.groupFont);
    store.setValue(QStringLiteral("RecordFont"), s.listFont);
    store.setValue(QStringLiteral("Skin"), QString::number(s.theme));
    store.endGroup();
    return written(store);
}

bool saveSettings(const Settings& s) {
    auto store = openSettingsStore();
    return saveSettings(s, *store);
}

bool saveBackupSettings(const Settings& s, QSettings& store) {
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("AutoBackup"), QString::number(s.autoBackup));
    store.setValue(QStringLiteral("BackupDays"), QString::number(s.backupDays));
    store.setValue(QStringLiteral("BackupWeeks"), QString::number(s.backupWeeks));
    store.setValue(QStringLiteral("BackupMonths"), QString::number(s.backupMonths));
    // While backupMaxMB is -1 no setValue is made, so a BackupMaxMB already in the file keeps its
    // old value.
    if (s.backupMaxMB >= 0)
        store.setValue(QStringLiteral("BackupMaxMB"), QString::number(s.backupMaxMB));
    store.endGroup();
    return written(store);
}

bool saveBackupSettings(const Settings& s) {
    auto store = openSettingsStore();
    return saveBackupSettings(s, *store);
}

// Opens a fresh store for this one key and writes it inside the group, so key needs no group
// prefix.
bool saveSetting(const QString& key, const QString& value) {
    auto store = openSettingsStore();
    store->beginGroup(kGroup);
    store->setValue(key, value);
    store->endGroup();
    return written(*store);
}

}  // namespace folia
