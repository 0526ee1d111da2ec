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

    // Opens the box modally over `owner` and discards it once closed.
    static void showAbout(const DesktopSettings& settings, QWidget* owner);

    QLabel* productLabel() const { return productLabel_; }
    QLabel* makerLabel() const { return makerLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    QLabel* addressLabel() const { return addressLabel_; }
    QPushButton* okButton() const { return okButton_; }

private:
    QLabel* productLabel_ = nullptr;
    QLabel* makerLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

}  // namespace folia
