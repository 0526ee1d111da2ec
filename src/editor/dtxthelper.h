// Clipboard, undo, selection, line, letter-case and plain-text file operations on one rich-text
// body. The editor window binds one helper to its body and uses it for the clipboard commands;
// the rest is a small toolbox for the body.
#pragma once

#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QtGlobal>

namespace folia {

// Result of a file operation of the helper: false with a reason in `error` (Spanish, one line).
struct HelperResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

// Lines are the lines of the body's plain text: a paragraph end or a forced line break starts
// a new line; wrapping does not. Positions count characters of that text (a picture is one
// character). Every member is a no-op (or returns the neutral value) while no control is bound.
class dTxtHelper {
public:
    // The control the helper works on; not owned. Becomes null when the control is destroyed.
    QPointer<QTextEdit> Editor;

    void WordWrap(bool Wrap);
    // 0 upper case, 1 lower case, 2 first letter of each word upper case and the rest lower
    // case, 3 letter case swapped; other values change nothing. Works on the selection, or on
    // the whole text (dropping its formatting) when nothing is selected.
    void Convert(int Mode);
    void Cut();
    void Clear();
    void Copy();
    void Undo();
    void Paste();
    void SelectAll();
    int SelPos() const;         // selection start
    void SelPos(int position);  // caret to `position`, nothing selected
    void SelectText(int Start, int Length);
    void SetEditor(QTextEdit* control);
    // True exactly when the clipboard holds non-empty plain text.
    bool CanPaste() const;
    int LineCount() const;
    int VisableLine() const;  // 0-based index of the topmost visible line
    int LineIndex() const;    // 1-based line holding the end of the selection
    int LineLength() const;   // length of the line holding the selection start, plus one
    // The body's plain text becomes the file's text, read as code page 1252, or as UTF-16 when
    // it starts with a byte-order mark.
    HelperResult LoadFromFile(const QString& FileName);
    // The whole plain text, or the selected text, in code page 1252 with CR LF line ends and a
    // final CR LF. Characters outside the code page are written as "?".
    HelperResult SaveToFile(const QString& FileName);
    HelperResult SaveSelection(const QString& FileName);
    bool CanUndo() const;
    bool CanReDo() const;
    int GotoLine() const { return gotoLine_; }  // the last line given to GotoLine(int)
    void GotoLine(int line);               // caret to the start of 1-based `line`, nothing selected
    QString GetLineText(int Index) const;  // at most 255 characters; "" for no such line
    void ForeColor(qint32 bgr);            // the whole text takes the colour, caret to the start
    void TabStops(int TabStopSize);        // distance in dialog units (a quarter of a mean char)

private:
    static QString InvertCase(const QString& text);
    HelperResult writeText(const QString& FileName, const QString& text) const;
    QString plainText() const;
    int selStart() const;
    int selLength() const;

    int gotoLine_ = 0;
};

}  // namespace folia
