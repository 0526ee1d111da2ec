#include "desktop/desktop_settings.h"

#include <QSettings>
#include <QUrl>

#include "settings/app_settings.h"

namespace folia {

namespace {

const QString kGroup = QStringLiteral("Config");

QString textSetting(QSettings& store, const char* key) {
    const QVariant v = store.value(QLatin1String(key));
    if (!v.isValid()) return {};
    // An INI value with unquoted commas comes back as a list; it is still one text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',').trimmed();
    return v.toString().trimmed();
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The update server as scheme://host[:port], without a trailing "/".
QString serverSetting(const QString& value, const QString& fallback) {
    if (value.isEmpty()) return fallback;
    QUrl url(value.contains(QStringLiteral("://")) ? value : QStringLiteral("https://") + value);
    if (!isWebAddress(url) || !url.userInfo().isEmpty()) return fallback;
    url.setPath({});
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

QString webSetting(const QString& value, const QString& fallback) {
    if (value.isEmpty()) return fallback;
    return isWebAddress(QUrl(value)) ? value : fallback;
}

// One plain address: no spaces, no "?" or "&" that would add headers to the message.
QString addressSetting(const QString& value, const QString& fallback) {
    const qsizetype at = value.indexOf(u'@');
    if (at <= 0 || at != value.lastIndexOf(u'@') || at == value.size() - 1) return fallback;
    for (const QChar c : value)
        if (c.isSpace() || c == u'?' || c == u'&' || c == u'/' || c == u':' || c.unicode() < 32)
            return fallback;
    return value;
}

QString plainSetting(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

}  // namespace

QString DesktopSettings::UpdateInfoUrl() const {
    return UpdateServer + QStringLiteral("/downloads/folia.txt");
}

QString DesktopSettings::NewVersionUrl() const {
    return UpdateServer + QStringLiteral("/descargas/folia.zip");
}

QString DesktopSettings::ContactUrl() const {
    return QStringLiteral("mailto:") + ContactAddress;
}

DesktopSettings LoadDesktopSettings(QSettings& store) {
    DesktopSettings s;
    const DesktopSettings defaults;
    store.beginGroup(kGroup);
    s.UpdateServer = serverSetting(textSetting(store, "UpdateServer"), defaults.UpdateServer);
    s.HomePage = webSetting(textSetting(store, "HomePage"), defaults.HomePage);
    s.ContactAddress =
        addressSetting(textSetting(store, "ContactAddress"), defaults.ContactAddress);
    s.WebSiteName = plainSetting(textSetting(store, "WebSiteName"), defaults.WebSiteName);
    s.AboutAddress1 = plainSetting(textSetting(store, "AboutAddress1"), defaults.AboutAddress1);
    s.AboutAddress2 = plainSetting(textSetting(store, "AboutAddress2"), defaults.AboutAddress2);
    store.endGroup();
    return s;
}

DesktopSettings LoadDesktopSettings() {
    const auto store = openSettingsStore();
    return LoadDesktopSettings(*store);
}

}  // namespace folia
