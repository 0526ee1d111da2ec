// The document editor: title, colour, priority, icon and the formatted body of one document.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

#include "editor/drafts.h"
#include "store/records.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;

namespace folia {

class BodyTextEdit;
class FormatToolBar;
class Prompts;

// Position of the first entry of `list` whose text equals `text` regardless of letter case; 0
// when no entry does (an empty list included).
int findInList(const QComboBox* list, const QString& text);

// The general date form that "Insertar Fecha y Hora" types: the short date, a space and the long
// time of `locale`, without a time-zone name.
QString GeneralDateText(const QDateTime& moment, const QLocale& locale = QLocale());

// The editor window, modal, built anew for every document. It never touches the database: the
// caller passes the document in and, after exec(), takes what the user confirmed from
// confirmedDocument().
class DocumentEditor : public QDialog {
    Q_OBJECT
public:
    // Add starts from an empty document ("Nuevo Documento"); Edit shows the given one
    // ("Editar " and its title).
    enum class Mode { Add, Edit };

    // `document`: the values shown in Edit mode (ignored in Add mode). `documentIcons`: the 24
    // document icons, picture n for icon value n; with fewer the icon box shows the numbers.
    // `pictures`: the 15 tool bar pictures (1 to 5 for the edit bar, 6 to 15 for the format
    // bar); missing ones are drawn plainly.
    DocumentEditor(Mode mode, const DocumentValues& document, Prompts& prompts,
                   const QList<QIcon>& documentIcons, QWidget* owner,
                   const QList<QIcon>& pictures = {});
    ~DocumentEditor() override;

    // The values that OK (or "Sí" when closing) handed back: the trimmed title, colour,
    // priority label, icon 1 to 24, the body as RTF, and one stamp as both the created and the
    // last-update stamp. Empty until then, and after a close without them.
    const std::optional<DocumentValues>& confirmedDocument() const { return confirmed_; }
    // True when a field or the body differs from what the window opened with.
    bool hasUnsavedChanges() const;
    // The clock read for the stamps and the date command; the system clock unless set.
    void setClock(std::function<QDateTime()> clock);

    // Keeps a draft of unsaved changes in `folder` under `key`: every 30 seconds while
    // something is unsaved, whenever the window loses the focus and when OK hands the values
    // back (the caller removes it once the store has them). A deliberate discard ("No" to the
    // save question, or closing without changes) removes it.
    void keepDrafts(const DraftFolder& folder, const DraftKey& key);
    // Writes the draft now when something is unsaved; true when written.
    bool saveDraft();
    // The draft file of this window, also after OK; empty when no drafts were kept.
    QString draftFile() const;
    // The timer that writes the drafts, for code that drives it.
    QTimer* draftTimer() const { return draftTimer_; }
    // Shows recovered values (title, colour, priority, icon, body) over what the window opened
    // with; they count as unsaved changes.
    void showRecoveredValues(const DocumentValues& values);

    // The window's parts, for code that drives it.
    QLineEdit* titleEdit() const { return titleEdit_; }
    QLabel* colorSwatch() const { return colorSwatch_; }
    QPushButton* colorButton() const { return colorButton_; }
    QComboBox* priorityBox() const { return priorityBox_; }
    QComboBox* iconBox() const { return iconBox_; }
    QComboBox* fontBox() const { return fontBox_; }
    QComboBox* sizeBox() const { return sizeBox_; }
    BodyTextEdit* body() const { return body_; }
    QToolBar* editToolBar() const { return editToolBar_; }
    FormatToolBar* formatToolBar() const { return formatToolBar_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QLabel* lastPicture() const { return lastPicture_; }  // hidden; the last inserted picture
    QAction* newAction() const { return newAction_; }
    QAction* openAction() const { return openAction_; }
    QAction* cutAction() const { return cutAction_; }
    QAction* copyAction() const { return copyAction_; }
    QAction* pasteAction() const { return pasteAction_; }

public slots:
    // OK: hands the values back and closes, or refuses a title that is empty or only spaces
    // with the beep, a light-blue title box and the focus in it.
    void accept() override;
    // "Cerrar", Esc and the close box: with unsaved changes asks "¿Desea guardar los cambios?";
    // "Sí" confirms as OK does (the window stays open when OK refuses), "No" closes without
    // them, "Cancelar" goes back to the window.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls(const QList<QIcon>& documentIcons, const QList<QIcon>& pictures);
    void setupEditActions(const QList<QIcon>& pictures);
    void showDocument(Mode mode, const DocumentValues& document);
    void rememberShownValues();
    void chooseDocumentColor();
    void clearBody();
    void openRtfFile();
    void loadBody(const QString& body);
    void setSwatch(qint32 bgr);
    void setTitleRefused(bool refused);
    void updateEditActions();
    void clipboardChanged();
    void layOutBottomPanel();
    void focusMoved(QWidget* old, QWidget* now);
    DocumentValues currentValues() const;

    Prompts& prompts_;
    std::function<QDateTime()> clock_;
    std::optional<DocumentValues> confirmed_;
    qint32 color_ = 0;
    bool titleRefused_ = false;
    bool canPaste_ = false;  // the clipboard holds text; kept up to date by its change signal

    // What the window opened with, to tell whether anything changed.
    struct Shown {
        QString title;
        qint32 color = 0;
        int priority = 0;
        int icon = 0;
    };
    Shown opened_;
    bool bodyReplaced_ = false;  // by "Nuevo" or "Abrir"

    std::optional<DraftFolder> drafts_;
    DraftKey draftKey_;
    QString draftFile_;       // kept after OK, for the caller to remove once the store took it
    bool draftStale_ = true;  // something changed since the draft was written
    QTimer* draftTimer_ = nullptr;

    QLabel* titleLabel_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QLabel* colorLabel_ = nullptr;
    QLabel* colorSwatch_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    QLabel* priorityLabel_ = nullptr;
    QComboBox* priorityBox_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QComboBox* iconBox_ = nullptr;
    QFrame* topLine_ = nullptr;
    QToolBar* editToolBar_ = nullptr;
    QComboBox* fontBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    FormatToolBar* formatToolBar_ = nullptr;
    BodyTextEdit* body_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QFrame* bottomLine_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* lastPicture_ = nullptr;

    QAction* newAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
};

}  // namespace folia
