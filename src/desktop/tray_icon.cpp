#include "desktop/tray_icon.h"

#include <QSystemTrayIcon>

namespace folia {

namespace {

std::optional<bool> trayAvailableOverride;

QString trimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.mid(begin, end - begin);
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), sys_(new QSystemTrayIcon(this)) {
    connect(sys_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The notification area reports a click as one activation; it
                // stands for the press and the release of that button.
                switch (reason) {
                    case QSystemTrayIcon::Trigger:
                        notify(LeftDown);
                        notify(LeftUp);
                        break;
                    case QSystemTrayIcon::Context:
                        notify(RightDown);
                        notify(RightUp);
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        notify(LeftDoubleClick);
                        break;
                    default:  // the middle button raises nothing
                        break;
                }
            });
}

TrayIcon::~TrayIcon() {
    // The icon leaves the notification area together with its host.
    if (sys_) sys_->hide();
}

void TrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    if (icon.isNull()) {
        setVisible(false);
        sys_->setIcon(QIcon());
        return;
    }
    sys_->setIcon(icon);
    syncShown();
}

void TrayIcon::setToolTip(const QString& text) {
    toolTip_ = trimSpaces(text);
    sys_->setToolTip(shownToolTip());
}

QString TrayIcon::shownToolTip() const {
    // Cut by characters, never inside a surrogate pair.
    qsizetype cut = 0;
    int count = 0;
    while (cut < toolTip_.size() && count < kMaxTipLength) {
        cut += (toolTip_[cut].isHighSurrogate() && cut + 1 < toolTip_.size()) ? 2 : 1;
        ++count;
    }
    return toolTip_.left(cut);
}

void TrayIcon::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    syncShown();
}

bool TrayIcon::iconShown() const {
    return sys_->isVisible();
}

void TrayIcon::syncShown() {
    // Without a picture there is nothing to show; the icon appears as soon as one is set.
    const bool show = visible_ && !icon_.isNull();
    if (show != sys_->isVisible()) sys_->setVisible(show);
}

bool TrayIcon::canHideToTray() {
    if (trayAvailableOverride) return *trayAvailableOverride;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::overrideTrayAvailable(std::optional<bool> available) {
    trayAvailableOverride = available;
}

void TrayIcon::notify(int code) {
    switch (code) {
        case PointerMoved:
            emit pointerMoved();
            break;
        case LeftDown:
            emit pressed(1);
            break;
        case LeftUp:
            emit released(1);
            break;
        case RightDown:
            emit pressed(2);
            break;
        case RightUp:
            emit released(2);
            break;
        case LeftDoubleClick:
        case RightDoubleClick:
            emit doubleClicked();
            break;
        default:
            break;
    }
}

}  // namespace folia
