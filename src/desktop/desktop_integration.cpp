/*
 * Ties the main window to a tray icon, the help menu handlers and the update check, all created as
 * children of this object so they go with it. attachActions routes the window's actions to those
 * helpers and keeps the tray menu. minimizeToTray hides the window behind the tray icon. A left
 * press on the icon brings the window back in the state recorded by the event filter, or in the
 * state supplied through useRestoreState; a right press pops up the kept tray menu.
 */
#include "desktop/desktop_integration.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "desktop/downloader.h"
#include "desktop/help_menu.h"
#include "desktop/logging.h"
#include "desktop/tray_icon.h"
#include "desktop/update_check.h"

namespace folia {

namespace {
// Only the maximised and full-screen flags survive, so minimised and active flags never reach the
// restored state.
constexpr Qt::WindowStates kKeptStates = Qt::WindowMaximized | Qt::WindowFullScreen;
}

DesktopIntegration::DesktopIntegration(QWidget* mainWindow, Prompts& prompts,
                                       const DesktopSettings& settings)
    : QObject(mainWindow), window_(mainWindow), settings_(settings) {
    trayIcon_ = new TrayIcon(this);
    helpMenu_ = new HelpMenu(prompts, settings_, mainWindow, this);
    updateCheck_ = new UpdateCheck(prompts, settings_, mainWindow, this);
    connect(trayIcon_, &TrayIcon::pressed, this, &DesktopIntegration::trayIconPressed);
    if (window_) {
        // Seeds the state in case the window is never resized or changed before its first
        // minimise.
        restoreState_ = window_->windowState() & kKeptStates;
        window_->installEventFilter(this);
    }
}

void DesktopIntegration::attachActions(const DesktopActions& actions) {
    trayMenu_ = actions.trayMenu;
    // Null actions are skipped, so the window may pass only the actions it has.
    auto hook = [this](QAction* action, auto handler) {
        if (action) connect(action, &QAction::triggered, this, handler);
    };
    hook(actions.readme, [this] { helpMenu_->openReadme(); });
    hook(actions.checkForUpdates, [this] { updateCheck_->checkForUpdates(); });
    hook(actions.visitWebSite, [this] { helpMenu_->visitWebSite(); });
    hook(actions.contact, [this] { helpMenu_->writeToMaker(); });
    hook(actions.about, [this] { helpMenu_->showAbout(); });
    hook(actions.restore, [this] { restoreFromTray(); });
    // Both About entries open the same box, so it can be reached from the tray while the window is
    // hidden.
    hook(actions.trayAbout, [this] { helpMenu_->showAbout(); });
    if (QAction* visit = actions.visitWebSite) {
        visit->setText(HelpMenu::visitCaption(settings_));
        visit->setToolTip(visit->text());
    }
}

void DesktopIntegration::setTrayIdentity(const QString& caption, const QIcon& icon) {
    trayIcon_->setToolTip(caption);
    trayIcon_->setIcon(icon);
}

bool DesktopIntegration::minimizeToTray() {
    // With no window there is nothing to hide; the caller keeps the ordinary minimise.
    if (!window_) return false;
    if (!TrayIcon::canHideToTray() || trayIcon_->icon().isNull()) {
        qCInfo(lcDesktop) << "no notification area or no icon: the window stays minimised";
        return false;
    }
    window_->hide();
    trayIcon_->setVisible(true);
    return true;
}

Qt::WindowStates DesktopIntegration::restoreState() const {
    // A supplied source is masked too, so a source that reports Qt::WindowMinimized |
    // Qt::WindowMaximized restores as maximised.
    return (restoreSource_ ? restoreSource_() : restoreState_) & kKeptStates;
}

void DesktopIntegration::trayIconPressed(int button) {
    // TrayIcon emits button 1 for a left press and button 2 for a right press; a single click
    // emits the press and then the release.
    if (button == 1) {
        trayIcon_->setVisible(false);
        if (!window_) return;
        // The state is set before show(), so a window that was maximised reappears maximised
        // rather than flashing at its normal size.
        window_->setWindowState(restoreState());
        window_->show();
        window_->raise();
        window_->activateWindow();
    } else if (button == 2) {
        if (trayMenu_) trayMenu_->popup(QCursor::pos());
    }
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event) {
    // States seen while the window is minimised are skipped, so the value stays the one from
    // before the minimise.
    if (watched == window_ &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize) &&
        !window_->isMinimized())
        restoreState_ = window_->windowState() & kKeptStates;
    return QObject::eventFilter(watched, event);
}

}  // namespace folia
