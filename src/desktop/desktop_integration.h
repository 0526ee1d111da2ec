#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "desktop/desktop_settings.h"

class QAction;
class QIcon;
class QMenu;
class QWidget;

namespace folia {

class HelpMenu;
class Prompts;
class TrayIcon;
class UpdateCheck;

// What the main window needs from the desktop: the tray icon Tray1 with its
// pop-up menu, the help menu's handlers with the About box, and the update
// check with its downloader. Created by the main window, as its child, so the
// tray icon goes away when the window does.
//
// The main window calls:
//   attachMenus(...)         once its menus exist (connects the help and tray entries)
//   useRestoreState(...)     when it keeps RestoreState itself
//   SetTrayIdentity(...)     at start-up: tool-tip = caption, icon = the window's icon
//   MinimizeToTray()         from the layout, when the window was minimised and
//                            MinToTray is set
class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    DesktopIntegration(QWidget* mainWindow, Prompts& prompts,
                       const DesktopSettings& settings = LoadDesktopSettings());

    const DesktopSettings& settings() const { return settings_; }

    TrayIcon* Tray1 = nullptr;
    HelpMenu* Help = nullptr;
    UpdateCheck* Update = nullptr;

    // Finds the entries by name: mnuReadme, mnuUpdate, mnuVisit (whose caption
    // becomes "Visita " + the web site's name), mnuContact, mnuAbout,
    // mnuRestore, mnuAbout1. A missing entry is skipped. `mnuTray` is the pop-up
    // that a right press on the tray icon shows.
    void attachMenus(const std::function<QAction*(const QString&)>& entry, QMenu* mnuTray);

    // Start-up: the icon's tool-tip and picture; the icon is not shown yet.
    void SetTrayIdentity(const QString& caption, const QIcon& icon);

    // The minimise branch of the layout: hides the window and shows the tray
    // icon. Returns false, and leaves the window minimised as usual, when the
    // desktop has no notification area or there is no icon picture, since
    // the hidden window could not be brought back.
    bool MinimizeToTray();

    // The window's state before it was minimised (normal or maximised); kept
    // from the window's own state changes, unless the window keeps it itself
    // and hands it over with useRestoreState().
    Qt::WindowStates RestoreState() const;
    void useRestoreState(std::function<Qt::WindowStates()> source) {
        restoreSource_ = std::move(source);
    }

    // Button 1 restores the window to RestoreState and removes the icon;
    // button 2 shows the tray menu at the pointer.
    void Tray1_MouseDown(int Button);
    void mnuRestore_Click() { Tray1_MouseDown(1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    DesktopSettings settings_;
    QMenu* mnuTray_ = nullptr;
    Qt::WindowStates restoreState_ = Qt::WindowNoState;
    std::function<Qt::WindowStates()> restoreSource_;
};

}  // namespace folia
