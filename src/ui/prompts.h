#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace folia {

enum class MsgIcon { None, Information, Exclamation, Stop, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// Every message box, beep and common dialog of the program goes through this
// interface, so that tests can answer them.
class Prompts {
public:
    virtual ~Prompts() = default;
    // `defaultButton` is the button Enter presses; without it the first one (Ok or Yes). A
    // question whose Yes cannot be undone makes No the default.
    virtual MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons = MsgButtons::Ok,
                              std::optional<MsgResult> defaultButton = std::nullopt) = 0;
    // `filter` in the stored form "Description(*.ext)|*.ext|"; empty text on cancel.
    virtual QString openFile(const QString& title, const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& filter) = 0;
    // A folder, starting from `start`; empty text on cancel.
    virtual QString pickFolder(const QString& title, const QString& start) = 0;
    virtual std::optional<QColor> pickColor(const QColor& initial) = 0;
    virtual std::optional<QFont> pickFont(const QFont& initial) = 0;
    virtual void beep() = 0;
};

// A message with the reason it failed on the line after it (CR LF); the text alone when
// there is no reason.
QString withReason(const QString& text, const QString& reason);

// Turns "Description(*.ext)|*.ext|More(*.a;*.b)|*.a;*.b|" into a Qt name filter list.
QStringList qtNameFilters(const QString& filter);

// The button Enter presses in a message box with `buttons`: `wanted` when the box has it, else
// the first one.
MsgResult defaultMessageButton(MsgButtons buttons, std::optional<MsgResult> wanted);

// The real dialogs, owned by the window in front (or `parent` when given).
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    // The owner when no window is active (the main window, also while hidden).
    void setFallbackParent(QWidget* fallback) { fallback_ = fallback; }
    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      std::optional<MsgResult> defaultButton = std::nullopt) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString pickFolder(const QString& title, const QString& start) override;
    std::optional<QColor> pickColor(const QColor& initial) override;
    std::optional<QFont> pickFont(const QFont& initial) override;
    void beep() override;

private:
    QWidget* owner() const;
    QWidget* parent_;
    QWidget* fallback_ = nullptr;
};

}  // namespace folia
