#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace folia {

struct DesktopSettings;

// The About box: the program's name and version, the maker and the maker's
// web addresses. Built anew for every opening; Enter and Esc close it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Sobre");
    static constexpr int kClientWidthTwips = 5025;
    static constexpr int kClientHeightTwips = 1590;

    AboutDialog(const DesktopSettings& settings, QWidget* parent = nullptr);

    QLabel* lblAcercaDe[2] = {nullptr, nullptr};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdOK = nullptr;

    // Opens the box modally over `owner` and discards it once closed.
    static void showAbout(const DesktopSettings& settings, QWidget* owner);
};

}  // namespace folia
