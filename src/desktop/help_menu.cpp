/*
 * Handlers for the help menu. They open the read-me, the home page and the mail address through
 * shellOpen_, which can be replaced, and show any message through prompts_. The settings are this
 * object's own copy, taken at construction.
 */
#include "desktop/help_menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "desktop/about_dialog.h"
#include "desktop/logging.h"
#include "desktop/shell_open.h"
#include "settings/paths.h"
#include "ui/prompts.h"

#ifndef FOLIA_README_RELDIR
// The path from the program's folder to the installed data folder; a build can define another.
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

QString HelpMenu::readmePath() const {
    const QString folder =
        programFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder_;
    const QString beside = withTrailingSlash(folder) + kReadmeName;
    // For a program in /opt/folia/bin, cleanPath turns this into /opt/folia/share/folia/leeme.txt.
    const QString installed = QDir::cleanPath(
        withTrailingSlash(folder) + QStringLiteral(FOLIA_README_RELDIR "/") + kReadmeName);
    if (fileExists(beside)) return beside;
    if (fileExists(installed)) return installed;
    // An installed program lives in a "bin" folder and keeps its data apart.
    return QDir(folder).dirName() == u"bin" ? installed : beside;
}

QString HelpMenu::visitCaption(const DesktopSettings& settings) {
    return QStringLiteral("Visita ") + settings.webSiteName;
}

void HelpMenu::openReadme() {
    const QString path = readmePath();
    if (fileExists(path)) {
        shellOpen_(path);
        return;
    }
    qCWarning(lcDesktop) << "read-me not found at" << path;
    // The message shows the text and, on the next line, the path that was tried.
    prompts_.message(kNotFoundText + u'\n' + path, kNotFoundTitle, MsgIcon::Stop, MsgButtons::Ok);
}

void HelpMenu::visitWebSite() {
    shellOpen_(settings_.homePage);
}

void HelpMenu::writeToMaker() {
    shellOpen_(settings_.contactUrl());
}

void HelpMenu::showAbout() {
    AboutDialog::showAbout(settings_, mainWindow_);
}

}  // namespace folia
