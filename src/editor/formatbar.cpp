// The format toolbar, the font and size boxes and the way they follow the body's selection.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>

#include "editor/frmaddnote.h"
#include "editor/noteedit.h"
#include "editor/selection_format.h"
#include "richtext/pictures.h"
#include "settings/tools.h"

namespace folia {

namespace {

const QString kPictureTitle = QStringLiteral("Abrir Imagen");
const QString kPictureFilter = QStringLiteral(
    "Archivos Bitmap(*.bmp)|*.bmp|Archivos Gif(*.gif)|*.gif|Archivos JPEG(*.jpg)|*.jpg|");
const QString kPictureCaption = QStringLiteral("Imagen");
const QString kCannotReadPicture = QStringLiteral("No se puede leer la imagen '%1'.");
const QString kPictureTooLarge = QStringLiteral("La imagen '%1' es demasiado grande.");
// 256 MiB; a larger file is refused before it is read.
constexpr qint64 kMaxPictureFile = 256 * 1024 * 1024;

}  // namespace

void frmAddNote::Toolbar2_ButtonClick(QAction* clicked) {
    // The action's objectName is the command key.
    runFormatCommand(clicked->objectName());
}

void frmAddNote::ClickFormatButton(int index) {
    const QList<QAction*> actions = Toolbar2->actions();
    // The index is 1-based and counts every action on Toolbar2, separators included. Out-of-range
    // values are ignored; for example, 1 selects actions.at(0).
    if (index < 1 || index > actions.size()) return;
    runFormatCommand(actions.at(index - 1)->objectName());
}

void frmAddNote::runFormatCommand(const QString& key) {
    if (key.isEmpty()) return;  // a separator
    QAction* pressed = button(key);
    if (!pressed) return;
    // on is the button's state as it stands when the command runs. ClickFormatButton does not
    // toggle it.
    const bool on = pressed->isChecked();
    if (key == QLatin1String("M_BOLD")) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        txtNote->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("M_ITALIC")) {
        QTextCharFormat f;
        f.setFontItalic(on);
        txtNote->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("M_UNDERLINE")) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        txtNote->mergeCurrentCharFormat(f);
    } else if (key == QLatin1String("M_COL")) {
        const qint32 c = PickColor();
        // PickColor returns -1 when the user cancels, and nothing changes.
        if (c == -1) return;
        QTextCharFormat f;
        f.setForeground(ColorFromBgr(c));
        txtNote->mergeCurrentCharFormat(f);
        txtNote->setFocus();
    } else if (key == QLatin1String("M_LEFT") || key == QLatin1String("M_CENTER") ||
               key == QLatin1String("M_RIGHT")) {
        // The button is pressed first, even when the paragraphs already have this alignment and
        // the method returns below.
        setAlignmentButton(key);
        const ParagraphAlignment wanted = key == QLatin1String("M_LEFT") ? ParagraphAlignment::Left
                                          : key == QLatin1String("M_CENTER")
                                              ? ParagraphAlignment::Center
                                              : ParagraphAlignment::Right;
        // Paragraphs that already have it are left alone, so that following a click adds no
        // step to the undo history.
        if (readSelectionFormat(*txtNote).alignment == wanted) return;
        txtNote->setAlignment(wanted == ParagraphAlignment::Left     ? Qt::AlignLeft
                              : wanted == ParagraphAlignment::Center ? Qt::AlignHCenter
                                                                     : Qt::AlignRight);
    } else if (key == QLatin1String("M_BULLET")) {
        setBullets(on);
    } else if (key == QLatin1String("M_IMAGE")) {
        insertPicture();
    } else if (key == QLatin1String("M_DATE")) {
        QTextCursor cursor = txtNote->textCursor();
        cursor.insertText(GeneralDateText(clock_()));
        txtNote->setTextCursor(cursor);
    }
}

// Exactly one of the three alignment buttons is pressed.
void frmAddNote::setAlignmentButton(const QString& key) {
    // The matching key is checked and the other two are unchecked.
    for (const char* k : {"M_LEFT", "M_CENTER", "M_RIGHT"})
        button(QLatin1String(k))->setChecked(key == QLatin1String(k));
}

void frmAddNote::setBullets(bool on) {
    QTextCursor cursor = txtNote->textCursor();
    QTextDocument* doc = txtNote->document();
    // The caret's own block is always included; a block is added only if it starts before the
    // selection end, and one that starts exactly at the end is left out.
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const int end = cursor.selectionEnd();
    auto selectedBlocks = [&](auto&& visit) {
        for (QTextBlock b = first; b.isValid() && (b == first || b.position() < end); b = b.next())
            visit(b);
    };
    // The whole bullet change forms one undo step.
    cursor.beginEditBlock();
    if (on) {
        bool allBulleted = true;
        selectedBlocks([&](const QTextBlock& b) {
            const QTextList* list = b.textList();
            if (!list || list->format().style() != QTextListFormat::ListDisc) allBulleted = false;
        });
        // When every covered block is already a disc list, nothing is edited and no undo step is
        // added.
        if (!allBulleted) {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(1);
            cursor.createList(format);
        }
    } else {
        // Blocks are collected before removing any from their lists, so the edits do not change
        // which blocks are visited.
        std::vector<QTextBlock> blocks;
        selectedBlocks([&](const QTextBlock& b) { blocks.push_back(b); });
        for (const QTextBlock& b : blocks) {
            QTextList* list = b.textList();
            if (!list) continue;
            // Read before remove, because afterwards the block has no list; for example, indent 1
            // minus list indent 1 gives 0, and the result never goes below 0.
            const int listIndent = list->format().indent();
            list->remove(b);
            // The paragraph goes back to its own indent.
            QTextCursor at(b);
            QTextBlockFormat f = b.blockFormat();
            f.setIndent(std::max(0, f.indent() - listIndent));
            at.setBlockFormat(f);
        }
    }
    cursor.endEditBlock();
}

void frmAddNote::insertPicture() {
    const QString path = ShowFileDialog(true, kPictureTitle, kPictureFilter);
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    std::optional<rtf::Picture> picture;
    // "Cannot read" covers an open failure, a read error, and undecodable data; only an oversized
    // file replaces the message.
    QString problem = kCannotReadPicture.arg(name);
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > kMaxPictureFile) {
            problem = kPictureTooLarge.arg(name);
        } else {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError) picture = rtf::pictureFromFileData(bytes);
        }
    }
    if (!picture || picture->image.isNull()) {
        prompts_.message(problem, kPictureCaption, MsgIcon::Exclamation);
        return;
    }
    // Straight into the body: the clipboard keeps what the user put there.
    pImage->setPixmap(QPixmap::fromImage(picture->image));
    pImage->adjustSize();
    insertPictureAtCaret(txtNote, *picture);
}

void frmAddNote::applyFont(const QString& name) {
    if (name.isEmpty()) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    txtNote->mergeCurrentCharFormat(f);
}

void frmAddNote::applySize(const QString& text) {
    bool ok = false;
    const double size = text.toDouble(&ok);
    if (!ok || size <= 0) return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    txtNote->mergeCurrentCharFormat(f);
}

void frmAddNote::cboFont_Click() {
    applyFont(cboFont->currentText());
    // Focus returns to the body so that typing goes on in the new font.
    txtNote->setFocus();
}

void frmAddNote::cboSize_Click() {
    applySize(cboSize->currentText());
    txtNote->setFocus();
}

// Shows the selection's formatting; applies nothing. A value that is mixed across the selection
// leaves its box or button as it was.
void frmAddNote::txtNote_SelChange() {
    const SelectionFormat f = readSelectionFormat(*txtNote);
    if (f.fontName && cboFont->count() > 0)
        cboFont->setCurrentIndex(FindInList(cboFont, *f.fontName));
    // The size is looked up by its locale text, so 12.0 is searched as "12".
    if (f.fontSize) cboSize->setCurrentIndex(FindInList(cboSize, QLocale().toString(*f.fontSize)));
    if (f.bold) button(QStringLiteral("M_BOLD"))->setChecked(*f.bold);
    if (f.italic) button(QStringLiteral("M_ITALIC"))->setChecked(*f.italic);
    if (f.underline) button(QStringLiteral("M_UNDERLINE"))->setChecked(*f.underline);
    // The edit buttons are refreshed on every selection change, mixed or not.
    UpdateEditButtons();
}

// A click in the body presses the alignment button of the paragraph clicked into.
void frmAddNote::txtNote_Click() {
    const SelectionFormat f = readSelectionFormat(*txtNote);
    // Paragraphs of mixed alignment give no value, and no button moves.
    if (!f.alignment) return;
    switch (*f.alignment) {
        case ParagraphAlignment::Left:
            // runFormatCommand presses the button at this 1-based position on Toolbar2. Because
            // the paragraph already has that alignment, it returns before setAlignment, so the
            // click adds no edit.
            ClickFormatButton(6);
            break;
        case ParagraphAlignment::Right:
            ClickFormatButton(8);
            break;
        case ParagraphAlignment::Center:
            ClickFormatButton(7);
            break;
    }
}

}  // namespace folia
