/*
 * Reads the desktop targets from the settings store's "Config" group and checks each against a
 * rule for its kind: server, web page, mail address or plain text. A value that is absent or empty
 * silently takes the default. A value that fails its check also takes the default, with a warning.
 * The URL helpers build on the checked server and address, which is why the server is reduced to
 * scheme, host and port.
 */
#include "desktop/desktop_settings.h"

#include <QSettings>
#include <QUrl>

#include "desktop/logging.h"
#include "settings/app_settings.h"

namespace folia {

namespace {

const QString kGroup = QStringLiteral("Config");

// An absent key gives an empty string, which read() turns into the default without a warning.
QString textSetting(QSettings& store, const char* key) {
    const QVariant v = store.value(QLatin1String(key));
    return v.isValid() ? settingText(v).trimmed() : QString();
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The update server as scheme://host[:port], without a trailing "/".
QString serverSetting(const QString& value, const QString& fallback) {
    if (value.isEmpty()) return fallback;
    QUrl url(value.contains(QStringLiteral("://")) ? value : QStringLiteral("https://") + value);
    // An address carrying user information, such as "user@host", falls back to the default.
    if (!isWebAddress(url) || !url.userInfo().isEmpty()) return fallback;
    url.setPath({});
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

QString webSetting(const QString& value, const QString& fallback) {
    if (value.isEmpty()) return fallback;
    // Unlike the server, an accepted page is kept exactly as written.
    return isWebAddress(QUrl(value)) ? value : fallback;
}

// One plain address: no spaces, no "?" or "&" that would add headers to the message.
QString addressSetting(const QString& value, const QString& fallback) {
    const qsizetype at = value.indexOf(u'@');
    // Exactly one '@', neither first nor last. "a@b" passes, while "@b", "a@" and "a@b@c" take the
    // default.
    if (at <= 0 || at != value.lastIndexOf(u'@') || at == value.size() - 1) return fallback;
    for (const QChar c : value)
        if (c.isSpace() || c == u'?' || c == u'&' || c == u'/' || c == u':' || c.unicode() < 32)
            return fallback;
    return value;
}

// Any non-empty text is accepted as it is.
QString plainSetting(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

}  // namespace

QString DesktopSettings::updateInfoUrl() const {
    // updateServer never ends in "/", whether it came from the default or from serverSetting, so
    // the joined address has one slash.
    return updateServer + QStringLiteral("/downloads/folia.txt");
}

QString DesktopSettings::newVersionUrl() const {
    return updateServer + QStringLiteral("/descargas/folia.zip");
}

QString DesktopSettings::contactUrl() const {
    return QStringLiteral("mailto:") + contactAddress;
}

DesktopSettings loadDesktopSettings(QSettings& store) {
    DesktopSettings s;
    const DesktopSettings defaults;
    // Keys are looked up inside the group until endGroup().
    store.beginGroup(kGroup);
    // A value that cannot be used falls back to the default, and the log says so.
    auto read = [&](const char* key, QString (*check)(const QString&, const QString&),
                    const QString& fallback) {
        const QString value = textSetting(store, key);
        const QString used = check(value, fallback);
        // No warning for an empty value or for a stored value equal to the default, since in both
        // cases nothing was lost.
        if (!value.isEmpty() && used == fallback && value != fallback)
            qCWarning(lcDesktop) << "setting" << key << "not usable:" << value;
        return used;
    };
    s.updateServer = read("UpdateServer", serverSetting, defaults.updateServer);
    s.homePage = read("HomePage", webSetting, defaults.homePage);
    s.contactAddress = read("ContactAddress", addressSetting, defaults.contactAddress);
    s.webSiteName = read("WebSiteName", plainSetting, defaults.webSiteName);
    s.aboutAddress1 = read("AboutAddress1", plainSetting, defaults.aboutAddress1);
    s.aboutAddress2 = read("AboutAddress2", plainSetting, defaults.aboutAddress2);
    store.endGroup();
    return s;
}

DesktopSettings loadDesktopSettings() {
    // The store is opened here and read as above; DesktopIntegration's default argument calls this
    // on each construction.
    const auto store = openSettingsStore();
    return loadDesktopSettings(*store);
}

}  // namespace folia
