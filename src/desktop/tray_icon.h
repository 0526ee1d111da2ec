#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

class QSystemTrayIcon;

namespace folia {

// One notification-area icon. The icon is in the notification area exactly
// while isVisible() is true (and a picture is set); it goes away when the control
// is destroyed with its host window. Mouse actions on the icon arrive as the
// signals below, with button 1 for the left and 2 for the right button.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Mouse notification codes, as notify() takes them.
    enum Code {
        PointerMoved = 512,
        LeftDown = 513,
        LeftUp = 514,
        LeftDoubleClick = 515,
        RightDown = 516,
        RightUp = 517,
        RightDoubleClick = 518,
    };
    // The notification area shows at most this many characters of the tool-tip.
    static constexpr int kMaxTipLength = 63;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    QIcon icon() const { return icon_; }
    // A null icon sets the icon invisible, which removes a shown icon.
    void setIcon(const QIcon& icon);

    // Stored without leading and trailing spaces.
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& text);
    // The text the notification area is given: the tool-tip cut to kMaxTipLength characters.
    QString shownToolTip() const;

    bool isVisible() const { return visible_; }
    // Adds the icon when it becomes true, removes it when it becomes false;
    // setting the current value again does nothing.
    void setVisible(bool visible);

    // Whether the notification area really holds the icon now: visible, a
    // picture set, and a desktop with a notification area.
    bool iconShown() const;

    // Whether the desktop has a notification area. Without one, a window
    // hidden "to the tray" could never be brought back: callers then leave
    // the window minimised as usual.
    static bool canHideToTray();
    // Replaces the desktop's answer to canHideToTray() (tests; std::nullopt asks the desktop
    // again).
    static void overrideTrayAvailable(std::optional<bool> available);

    // Turns one mouse notification code into the matching signal; other codes raise nothing.
    void notify(int code);

    // The icon object itself (for tests and for placing balloons).
    QSystemTrayIcon* trayIcon() const { return sys_; }

signals:
    void pointerMoved();
    void pressed(int button);
    void released(int button);
    void doubleClicked();

private:
    void syncShown();

    QSystemTrayIcon* sys_ = nullptr;
    QIcon icon_;
    QString toolTip_;
    bool visible_ = false;
};

}  // namespace folia
