// One editor window with the shared state and scripted prompts it works with.
#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "editor/frmaddnote.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

namespace testing {

struct Editor {
    folia::SharedState state;
    folia::ScriptedPrompts prompts;
    std::unique_ptr<folia::frmAddNote> window;

    // Builds the window in add mode, or in edit mode showing `doc`.
    void open(bool adding, const folia::DocumentValues& doc = {}, const QList<QIcon>& icons = {}) {
        state.AddingDocument = adding;
        state.CurrentDocument = doc;
        window = std::make_unique<folia::frmAddNote>(state, prompts, icons, nullptr);
    }
    void openEdit(const folia::DocumentValues& doc) { open(false, doc); }

    template <typename T>
    T* get(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QLineEdit* title() const { return get<QLineEdit>("txtTitle"); }
    QTextEdit* body() const { return get<QTextEdit>("txtNote"); }
    QComboBox* combo(const char* name) const { return get<QComboBox>(name); }
    QAction* action(const char* key) const { return get<QAction>(key); }
    bool pressed(const char* key) const { return action(key)->isChecked(); }

    // Presses a toolbar button as the user does: its tool button when shown, else the action.
    void click(const char* key) {
        QAction* a = action(key);
        auto* bar = qobject_cast<QToolBar*>(a->parent());
        QWidget* button = bar ? bar->widgetForAction(a) : nullptr;
        if (window->isVisible() && button && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            a->trigger();
    }

    // The user picks `entry` in a drop-down list.
    void pick(const char* name, const QString& entry) {
        QComboBox* c = combo(name);
        const int i = c->findText(entry);
        if (i < 0) qFatal("no entry %s", qPrintable(entry));
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    void pickIndex(const char* name, int i) {
        QComboBox* c = combo(name);
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    // Types `text` into `w` key by key; characters beyond ASCII arrive as the text of a key.
    static void type(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(w, c.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(w, &press);
                QApplication::sendEvent(w, &release);
            }
        }
    }

    void select(int start, int length) {
        QTextCursor c = body()->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        body()->setTextCursor(c);
    }
    void caret(int position) { select(position, 0); }

    // Runs the window modally; `act` runs once it is the active modal window and must leave it
    // closed. Returns what exec() returned.
    int exec(const std::function<void(Editor&)>& act) {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [this, &act, &ran] {
            ran = QApplication::activeModalWidget() == window.get();
            if (ran) act(*this);
            if (window->isVisible()) {
                qWarning("the window was left open");
                window->done(99);
            }
        });
        const int result = window->exec();
        if (!ran) qWarning("the window was not the active modal window");
        return ran ? result : -1;
    }

    // The title-bar close box.
    void closeBox() { window->close(); }
};

}  // namespace testing
