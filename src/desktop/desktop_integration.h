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

// The main window's actions and menu that the desktop integration runs. Any may be null.
struct DesktopActions {
    QAction* readme = nullptr;           // "Leeme"
    QAction* checkForUpdates = nullptr;  // "Revisar Actualizaciones"
    QAction* visitWebSite = nullptr;     // "Visita ...": its caption gets the web site's name
    QAction* contact = nullptr;          // "Contacto"
    QAction* about = nullptr;            // "Sobre..."
    QAction* restore = nullptr;          // the tray menu's "Restaurar"
    QAction* trayAbout = nullptr;        // the tray menu's "Sobre"
    QMenu* trayMenu = nullptr;           // shown by a right press on the tray icon
};

// What the main window needs from the desktop: the tray icon with its pop-up menu, the help
// menu's handlers with the About box, and the update check with its downloader. Created by
// the main window, as its child, so the tray icon goes away when the window does.
//
// The main window calls:
//   attachActions(...)       once its actions exist
//   useRestoreState(...)     when it keeps the state to restore itself
//   setTrayIdentity(...)     at start-up: tool-tip = caption, icon = the window's icon
//   minimizeToTray()         from the layout, when the window was minimised and the
//                            "minimise to the tray" setting is on
class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    DesktopIntegration(QWidget* mainWindow, Prompts& prompts,
                       const DesktopSettings& settings = loadDesktopSettings());

    const DesktopSettings& settings() const { return settings_; }

    TrayIcon* trayIcon() const { return trayIcon_; }
    HelpMenu* helpMenu() const { return helpMenu_; }
    UpdateCheck* updateCheck() const { return updateCheck_; }

    // Connects the actions to their handlers and gives "Visita " its web site's name.
    void attachActions(const DesktopActions& actions);

    // Start-up: the icon's tool-tip and picture; the icon is not shown yet.
    void setTrayIdentity(const QString& caption, const QIcon& icon);

    // The minimise branch of the layout: hides the window and shows the tray
    // icon. Returns false, and leaves the window minimised as usual, when the
    // desktop has no notification area or there is no icon picture, since
    // the hidden window could not be brought back.
    bool minimizeToTray();

    // The window's state before it was minimised (normal or maximised); kept
    // from the window's own state changes, unless the window keeps it itself
    // and hands it over with useRestoreState().
    Qt::WindowStates restoreState() const;
    void useRestoreState(std::function<Qt::WindowStates()> source) {
        restoreSource_ = std::move(source);
    }

    // Button 1 restores the window to restoreState() and removes the icon;
    // button 2 shows the tray menu at the pointer.
    void trayIconPressed(int button);
    void restoreFromTray() { trayIconPressed(1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    DesktopSettings settings_;
    TrayIcon* trayIcon_ = nullptr;
    HelpMenu* helpMenu_ = nullptr;
    UpdateCheck* updateCheck_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    Qt::WindowStates restoreState_ = Qt::WindowNoState;
    std::function<Qt::WindowStates()> restoreSource_;
};

}  // namespace folia
