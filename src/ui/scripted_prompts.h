#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include "ui/prompts.h"

namespace folia {

// A Prompts for tests: records what was asked and answers from queues. With an
// empty queue a message box answers its default button (as Enter would), a file
// dialog is cancelled (empty text) and colour and font dialogs are cancelled.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString kind;  // "message", "openFile", "saveFile", "pickFolder", "pickColor", "pickFont"
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        QString filter;
        MsgResult defaultButton = MsgResult::Ok;  // the button Enter would press
    };

    QList<Asked> asked;
    int beeps = 0;
    QQueue<MsgResult> messageAnswers;
    QQueue<QString> fileAnswers;
    QQueue<std::optional<QColor>> colorAnswers;
    QQueue<std::optional<QFont>> fontAnswers;

    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      std::optional<MsgResult> defaultButton = std::nullopt) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString pickFolder(const QString& title, const QString& start) override;  // from fileAnswers
    std::optional<QColor> pickColor(const QColor& initial) override;
    std::optional<QFont> pickFont(const QFont& initial) override;
    void beep() override { ++beeps; }

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const;
};

}  // namespace folia
