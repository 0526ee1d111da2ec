#include "desktop/desktop_integration.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "desktop/downloader.h"
#include "desktop/help_menu.h"
#include "desktop/tray_icon.h"
#include "desktop/update_check.h"

namespace folia {

namespace {
constexpr Qt::WindowStates kKeptStates = Qt::WindowMaximized | Qt::WindowFullScreen;
}

DesktopIntegration::DesktopIntegration(QWidget* mainWindow, Prompts& prompts,
                                       const DesktopSettings& settings)
    : QObject(mainWindow), window_(mainWindow), settings_(settings) {
    Tray1 = new TrayIcon(this);
    Help = new HelpMenu(prompts, settings_, mainWindow, this);
    Update = new UpdateCheck(prompts, settings_, mainWindow, this);
    connect(Tray1, &TrayIcon::MouseDown, this, &DesktopIntegration::Tray1_MouseDown);
    if (window_) {
        restoreState_ = window_->windowState() & kKeptStates;
        window_->installEventFilter(this);
    }
}

void DesktopIntegration::attachMenus(const std::function<QAction*(const QString&)>& entry,
                                     QMenu* mnuTray) {
    mnuTray_ = mnuTray;
    auto hook = [&](const char* name, auto handler) {
        if (QAction* action = entry(QLatin1String(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    hook("mnuReadme", [this] { Help->mnuReadme_Click(); });
    hook("mnuUpdate", [this] { Update->mnuUpdate_Click(); });
    hook("mnuVisit", [this] { Help->mnuVisit_Click(); });
    hook("mnuContact", [this] { Help->mnuContact_Click(); });
    hook("mnuAbout", [this] { Help->mnuAbout_Click(); });
    hook("mnuRestore", [this] { mnuRestore_Click(); });
    hook("mnuAbout1", [this] { Help->mnuAbout1_Click(); });
    if (QAction* visit = entry(QStringLiteral("mnuVisit"))) {
        visit->setText(HelpMenu::VisitCaption(settings_));
        visit->setToolTip(visit->text());
    }
}

void DesktopIntegration::SetTrayIdentity(const QString& caption, const QIcon& icon) {
    Tray1->setToolTip(caption);
    Tray1->setIcon(icon);
}

bool DesktopIntegration::MinimizeToTray() {
    if (!window_ || !TrayIcon::canHideToTray() || Tray1->Icon().isNull()) return false;
    window_->hide();
    Tray1->setVisible(true);
    return true;
}

Qt::WindowStates DesktopIntegration::RestoreState() const {
    return (restoreSource_ ? restoreSource_() : restoreState_) & kKeptStates;
}

void DesktopIntegration::Tray1_MouseDown(int Button) {
    if (Button == 1) {
        Tray1->setVisible(false);
        if (!window_) return;
        window_->setWindowState(RestoreState());
        window_->show();
        window_->raise();
        window_->activateWindow();
    } else if (Button == 2) {
        if (mnuTray_) mnuTray_->popup(QCursor::pos());
    }
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize) &&
        !window_->isMinimized())
        restoreState_ = window_->windowState() & kKeptStates;
    return QObject::eventFilter(watched, event);
}

}  // namespace folia
