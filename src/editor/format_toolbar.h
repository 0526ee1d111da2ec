// The document editor's format tool bar and the font and size boxes beside it: the commands
// that format the body's selection, and the way these controls follow that selection.
#pragma once

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QToolBar>
#include <functional>
#include <optional>

#include "editor/selection_format.h"

class QAction;
class QActionGroup;
class QComboBox;
class QImage;
class QTextCharFormat;
class QTextEdit;

namespace folia {

class Prompts;

// A check button's command runs when its action toggles, whoever toggles it: a click, or a
// screen reader's "Press" or "Toggle" on the button. Following the selection only changes what
// the buttons and boxes show, never the text.
class FormatToolBar : public QToolBar {
    Q_OBJECT
public:
    // Works on `body`; fills and drives `fontBox` and `sizeBox`, which the window places.
    // `pictures`: the editor's 15 tool bar pictures, of which 6 to 15 serve this bar; missing
    // ones are drawn plainly.
    FormatToolBar(QTextEdit* body, QComboBox* fontBox, QComboBox* sizeBox, Prompts& prompts,
                  const QList<QIcon>& pictures, QWidget* parent);

    QAction* boldAction() const { return boldAction_; }
    QAction* italicAction() const { return italicAction_; }
    QAction* underlineAction() const { return underlineAction_; }
    QAction* textColorAction() const { return textColorAction_; }
    QAction* alignLeftAction() const { return alignLeftAction_; }
    QAction* alignCenterAction() const { return alignCenterAction_; }
    QAction* alignRightAction() const { return alignRightAction_; }
    QAction* bulletAction() const { return bulletAction_; }
    QAction* pictureAction() const { return pictureAction_; }
    QAction* dateAction() const { return dateAction_; }

    // Picks size "8" and Arial (the first font when Arial is missing) as a user would: the
    // insertion point takes them, so an empty body starts in them.
    void pickOpeningFont();
    // The clock that "Insertar Fecha y Hora" reads; the system clock unless set.
    void setClock(std::function<QDateTime()> clock);
    // Shows the selection's formatting in the buttons and boxes.
    void followSelection();
    // Shows `alignment` pressed, alone, without applying it.
    void showAlignment(ParagraphAlignment alignment);

signals:
    // A picture file went into the body.
    void pictureInserted(const QImage& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupTextActions(const QList<QIcon>& pictures);
    void fillFontAndSizeBoxes();
    void mergeFormat(const QTextCharFormat& format);
    void chooseTextColor();
    void alignParagraphs(ParagraphAlignment alignment);
    void setBullets(bool on);
    void insertPicture();
    void insertDateAndTime();
    void applyFont(const QString& name);
    void applySize(const QString& text);
    void followClickedParagraph();
    void showChecked(QAction* action, bool on);
    QAction* alignmentAction(ParagraphAlignment alignment) const;
    bool noAlignmentPressed() const;

    QTextEdit* body_;
    QObject* bodyViewport_ = nullptr;  // compared only, never called
    QComboBox* fontBox_;
    QComboBox* sizeBox_;
    Prompts& prompts_;
    std::function<QDateTime()> clock_;
    bool showing_ = false;  // a button changes to show the text's state: no command runs

    QAction* boldAction_ = nullptr;
    QAction* italicAction_ = nullptr;
    QAction* underlineAction_ = nullptr;
    QAction* textColorAction_ = nullptr;
    QActionGroup* alignmentGroup_ = nullptr;
    QAction* alignLeftAction_ = nullptr;
    QAction* alignCenterAction_ = nullptr;
    QAction* alignRightAction_ = nullptr;
    QAction* bulletAction_ = nullptr;
    QAction* pictureAction_ = nullptr;
    QAction* dateAction_ = nullptr;

    // What the followed controls showed just before the body's selection began. A value that
    // differs across the selection shows this again, so the result does not depend on the
    // direction or the steps in which the selection grew.
    struct Shown {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int font = 0;
        int size = 0;
    };
    std::optional<Shown> beforeSelection_;
};

}  // namespace folia
