#include "settings/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

#include "settings/tools.h"

namespace folia {

namespace {
const QString kGroup = QStringLiteral("Config");

// An INI value with unquoted commas (a hand-edited font spec) comes back as a
// list; it is still one text.
QString valueText(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
    return v.toString();
}
}

std::unique_ptr<QSettings> OpenSettingsStore() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Quillbox"), QStringLiteral("Quillbox"));
}

QString DefaultDatabasePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    folder += QStringLiteral("/Folia");
    QDir().mkpath(folder);
    return AddBackslash(folder) + QStringLiteral("documentos.qbx");
}

double LeadingNumber(const QString& text) {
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
    if (digits == 0) return 0;
    // An exponent only counts when digits follow it.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
        qsizetype expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

qint16 ReadShortSetting(const QString& text, qint16 fallback) {
    const double rounded = std::nearbyint(LeadingNumber(text));  // default mode: half to even
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0) return fallback;
    return static_cast<qint16>(rounded);
}

Settings LoadSettings(QSettings& store) {
    Settings s;
    store.beginGroup(kGroup);
    auto text = [&](const char* key, const QString& def) {
        const QVariant v = store.value(QLatin1String(key));
        return v.isValid() ? valueText(v) : def;
    };
    auto number = [&](const char* key, qint16 def) {
        const QVariant v = store.value(QLatin1String(key));
        return v.isValid() ? ReadShortSetting(valueText(v), def) : def;
    };
    const QVariant db = store.value(QStringLiteral("Database"));
    s.Database = db.isValid() ? valueText(db) : DefaultDatabasePath();
    s.QuickExit = number("QuickExit", s.QuickExit);
    s.Maxsized = number("Maxsized", s.Maxsized);
    s.MinToTray = number("MinToTray", s.MinToTray);
    s.Toolbar = number("Toolbar", s.Toolbar);
    s.ListView = number("ListView", s.ListView);
    s.NoteInfo = number("NoteInfo", s.NoteInfo);
    s.StatusBar = number("StatusBar", s.StatusBar);
    s.NotesBar = number("NotesBar", s.NotesBar);
    s.GroupFont = text("GroupFont", s.GroupFont);
    s.RecordFont = text("RecordFont", s.RecordFont);
    s.Skin = number("Skin", s.Skin);
    s.EnginePassword = text("EnginePassword", s.EnginePassword);
    store.endGroup();
    return s;
}

Settings LoadSettings() {
    auto store = OpenSettingsStore();
    // An unreadable store gives the defaults for all keys.
    if (store->status() != QSettings::NoError) {
        Settings s;
        s.Database = DefaultDatabasePath();
        return s;
    }
    return LoadSettings(*store);
}

void SaveSettings(const Settings& s, QSettings& store) {
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("Database"), s.Database);
    store.setValue(QStringLiteral("QuickExit"), QString::number(s.QuickExit));
    store.setValue(QStringLiteral("MinToTray"), QString::number(s.MinToTray));
    store.setValue(QStringLiteral("Maxsized"), QString::number(s.Maxsized));
    store.setValue(QStringLiteral("GroupFont"), s.GroupFont);
    store.setValue(QStringLiteral("RecordFont"), s.RecordFont);
    store.setValue(QStringLiteral("Skin"), QString::number(s.Skin));
    store.endGroup();
    store.sync();
}

void SaveSettings(const Settings& s) {
    auto store = OpenSettingsStore();
    SaveSettings(s, *store);
}

void SaveSetting(const QString& key, const QString& value) {
    auto store = OpenSettingsStore();
    store->beginGroup(kGroup);
    store->setValue(key, value);
    store->endGroup();
    store->sync();
}

}  // namespace folia
