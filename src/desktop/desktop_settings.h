#pragma once

#include <QString>

class QSettings;

namespace folia {

// The program's own version, compared with the number the update server gives.
inline constexpr double kProgramVersion = 1.0;

// The outside targets of the help menu, the About box and the update check.
// They are read from the settings store (group "Config") under the key named
// after each field, first letter in capitals ("UpdateServer"); an absent, empty or
// unusable value gives the default.
struct DesktopSettings {
    // Scheme and host (and port) of the update server; a bare host name gets "https://".
    QString updateServer = QStringLiteral("https://www.tallerix.example");
    // The maker's home page, opened by "Visita ...". Only http and https addresses.
    QString homePage = QStringLiteral("https://www.tallerix.example/");
    // Opened as "mailto:" followed by the address.
    QString contactAddress = QStringLiteral("contacto@tallerix.example");
    // Shown in the caption "Visita " + webSiteName.
    QString webSiteName = QStringLiteral("la web de Folia");
    // The two web addresses shown in the About box.
    QString aboutAddress1 = QStringLiteral("www.tallerix.example");
    QString aboutAddress2 = QStringLiteral("folia.tallerix.example");

    // "/downloads/folia.txt" on the update server: the newest version's number.
    QString updateInfoUrl() const;
    // "/descargas/folia.zip" on the update server: the new version's package.
    QString newVersionUrl() const;
    // "mailto:" followed by the contact address.
    QString contactUrl() const;
};

DesktopSettings loadDesktopSettings();
DesktopSettings loadDesktopSettings(QSettings& store);

}  // namespace folia
