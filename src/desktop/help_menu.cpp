#include "desktop/help_menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "desktop/about_dialog.h"
#include "settings/paths.h"
#include "desktop/shell_open.h"
#include "ui/prompts.h"

#ifndef FOLIA_README_RELDIR
#define FOLIA_README_RELDIR "../share/folia"
#endif

namespace folia {

HelpMenu::HelpMenu(Prompts& prompts, const DesktopSettings& settings, QWidget* mainWindow,
                   QObject* parent)
    : QObject(parent),
      prompts_(prompts),
      settings_(settings),
      mainWindow_(mainWindow),
      shellOpen_(&shellOpen) {}

QString HelpMenu::ReadmePath() const {
    const QString folder =
        programFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder_;
    const QString beside = withTrailingSlash(folder) + kReadmeName;
    const QString installed = QDir::cleanPath(
        withTrailingSlash(folder) + QStringLiteral(FOLIA_README_RELDIR "/") + kReadmeName);
    if (fileExists(beside)) return beside;
    if (fileExists(installed)) return installed;
    // An installed program lives in a "bin" folder and keeps its data apart.
    return QDir(folder).dirName() == u"bin" ? installed : beside;
}

QString HelpMenu::VisitCaption(const DesktopSettings& settings) {
    return QStringLiteral("Visita ") + settings.WebSiteName;
}

void HelpMenu::mnuReadme_Click() {
    const QString path = ReadmePath();
    if (fileExists(path)) {
        shellOpen_(path);
        return;
    }
    prompts_.message(kNotFoundText + u'\n' + path, kNotFoundTitle, MsgIcon::Stop, MsgButtons::Ok);
}

void HelpMenu::mnuVisit_Click() {
    shellOpen_(settings_.HomePage);
}

void HelpMenu::mnuContact_Click() {
    shellOpen_(settings_.ContactUrl());
}

void HelpMenu::mnuAbout_Click() {
    AboutDialog::showAbout(settings_, mainWindow_);
}

}  // namespace folia
