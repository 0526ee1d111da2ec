#pragma once

#include <QString>

class QSettings;

namespace folia {

// The program's own version, compared with the number the update server gives.
inline constexpr double kProgramVersion = 1.0;

// The outside targets of the help menu, the About box and the update check.
// They are read from the settings store (group "Config") under the key named
// after each field; an absent, empty or unusable value gives the default.
struct DesktopSettings {
    // Scheme and host (and port) of the update server; a bare host name gets "https://".
    QString UpdateServer = QStringLiteral("https://www.tallerix.example");
    // The maker's home page, opened by "Visita ...". Only http and https addresses.
    QString HomePage = QStringLiteral("https://www.tallerix.example/");
    // Opened as "mailto:" followed by the address.
    QString ContactAddress = QStringLiteral("contacto@tallerix.example");
    // Shown in the caption "Visita " + WebSiteName.
    QString WebSiteName = QStringLiteral("la web de Folia");
    // The two web addresses shown in the About box.
    QString AboutAddress1 = QStringLiteral("www.tallerix.example");
    QString AboutAddress2 = QStringLiteral("folia.tallerix.example");

    // "/downloads/folia.txt" on the update server: the newest version's number.
    QString UpdateInfoUrl() const;
    // "/descargas/folia.zip" on the update server: the new version's package.
    QString NewVersionUrl() const;
    // "mailto:" followed by the contact address.
    QString ContactUrl() const;
};

DesktopSettings LoadDesktopSettings();
DesktopSettings LoadDesktopSettings(QSettings& store);

}  // namespace folia
