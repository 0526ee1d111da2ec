#pragma once

#include <QObject>
#include <QString>

#include "desktop/desktop_settings.h"
#include "desktop/shell_open.h"

class QWidget;

namespace folia {

class Prompts;

// The handlers of the "Ayuda" menu: the read-me file, the maker's web site,
// an e-mail to the maker and the About box.
class HelpMenu : public QObject {
    Q_OBJECT

public:
    static inline const QString kReadmeName = QStringLiteral("leeme.txt");
    static inline const QString kNotFoundTitle = QStringLiteral("Archivo no encontrado");
    static inline const QString kNotFoundText = QStringLiteral("Archivo no encontrado:");

    // The About box is owned by `mainWindow`; the read-me message goes through `prompts`.
    HelpMenu(Prompts& prompts, const DesktopSettings& settings, QWidget* mainWindow,
             QObject* parent = nullptr);

    void setShellOpen(ShellOpenFn open) { shellOpen_ = std::move(open); }
    // The program's folder (default: the folder of the running program).
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    // Where "leeme.txt" is: beside the program, or in the installed data
    // folder (share/folia next to the program's bin folder). When it is in
    // neither, the place it was expected.
    QString readmePath() const;

    // The caption of "Visita ...": "Visita " and the web site's name.
    static QString visitCaption(const DesktopSettings& settings);

    // "Leeme": opens the read-me, or says where it was expected.
    void openReadme();
    // "Visita ...": the maker's home page.
    void visitWebSite();
    // "Contacto": an e-mail to the maker.
    void writeToMaker();
    // "Sobre..." and the tray menu's "Sobre": the About box, also while the main window
    // is hidden.
    void showAbout();

private:
    Prompts& prompts_;
    DesktopSettings settings_;
    QWidget* mainWindow_;
    ShellOpenFn shellOpen_;
    QString programFolder_;
};

}  // namespace folia
