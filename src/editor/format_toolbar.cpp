/*
 * Builds the format tool bar for one text body. Its check and plain actions merge character
 * formats, set paragraph alignment, switch disc bullets, and insert a picture file or the date and
 * time; the font and size boxes beside it are filled here. Commands run from action toggles or
 * triggers, user picks in the boxes, or picture and colour prompts. Going the other way,
 * followSelection and a left-button release on the body's viewport set what the buttons and boxes
 * show from readSelectionFormat. The shared showing_ flag, set only inside showChecked, tells the
 * toggle handlers that a change is for display only, so no command runs.
 */
#include "editor/format_toolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <algorithm>
#include <utility>
#include <vector>

#include "editor/body_text_edit.h"
#include "editor/document_editor.h"
#include "editor/logging.h"
#include "editor/tool_buttons.h"
#include "richtext/pictures.h"
#include "settings/bgr_color.h"
#include "settings/font_spec.h"
#include "ui/prompts.h"

namespace folia {

namespace {

const QString kPictureTitle = QStringLiteral("Abrir Imagen");
const QString kPictureFilter = QStringLiteral(
    "Archivos Bitmap(*.bmp)|*.bmp|Archivos Gif(*.gif)|*.gif|Archivos JPEG(*.jpg)|*.jpg|");
const QString kPictureCaption = QStringLiteral("Imagen");
const QString kCannotReadPicture = QStringLiteral("No se puede leer la imagen '%1'.");
const QString kPictureTooLarge = QStringLiteral("La imagen '%1' es demasiado grande.");
// 256 MiB, that is 268,435,456 bytes; a larger file is refused before anything is read.
constexpr qint64 kMaxPictureFile = 256 * 1024 * 1024;

// Index 0 is "8", which pickOpeningFont selects; followSelection finds a size by its locale text,
// so a size not in this list is not matched here.
const QStringList kSizes = {
    QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
    QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
    QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
    QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};

}  // namespace

FormatToolBar::FormatToolBar(QTextEdit* body, QComboBox* fontBox, QComboBox* sizeBox,
                             Prompts& prompts, const QList<QIcon>& pictures, QWidget* parent)
    : QToolBar(parent),
      body_(body),
      fontBox_(fontBox),
      sizeBox_(sizeBox),
      prompts_(prompts),
      clock_(&QDateTime::currentDateTime) {
    setObjectName(QStringLiteral("Toolbar2"));
    setUpEditorToolBar(this);
    setupTextActions(pictures);
    fillFontAndSizeBoxes();

    // QComboBox::activated fires only on a user's pick, not on setCurrentIndex, so followSelection
    // can move the boxes without applying a font or size.
    connect(fontBox_, &QComboBox::activated, this, [this] {
        applyFont(fontBox_->currentText());
        body_->setFocus();
    });
    connect(sizeBox_, &QComboBox::activated, this, [this] {
        applySize(sizeBox_->currentText());
        body_->setFocus();
    });
    // One edit can emit several of these signals; followSelection only sets what the controls
    // show, so running it more than once is harmless.
    connect(body_, &QTextEdit::currentCharFormatChanged, this, &FormatToolBar::followSelection);
    connect(body_, &QTextEdit::cursorPositionChanged, this, &FormatToolBar::followSelection);
    connect(body_, &QTextEdit::selectionChanged, this, &FormatToolBar::followSelection);
    // Kept so that eventFilter can recognise the viewport by comparing the pointer alone.
    bodyViewport_ = body_->viewport();
    bodyViewport_->installEventFilter(this);
}

void FormatToolBar::setClock(std::function<QDateTime()> clock) {
    // A null clock falls back to the system clock, so clock_ is never empty when insertDateAndTime
    // calls it.
    clock_ = clock ? std::move(clock) : std::function<QDateTime()>(&QDateTime::currentDateTime);
}

void FormatToolBar::setupTextActions(const QList<QIcon>& pictures) {
    auto make = [&](const char* key, const char* tip, int picture, bool checkable) {
        return addToolButton(this, key, tip, picture, pictures, checkable);
    };

    // A check command runs on its action's toggle: a screen reader's "Toggle" flips the tool
    // button, which flips the action without triggering it.
    auto onToggle = [this](QAction* action, auto command) {
        // When showing_ is set, the toggle only shows the text's state and no command runs.
        connect(action, &QAction::toggled, this, [this, command](bool on) {
            if (!showing_) command(on);
        });
    };
    boldAction_ = make("M_BOLD", "Negritas", 6, true);
    onToggle(boldAction_, [this](bool on) {
        QTextCharFormat f;
        // Turning bold off sets Normal weight; any other weight the text had is not restored.
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italicAction_ = make("M_ITALIC", "Cursiva", 7, true);
    onToggle(italicAction_, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    underlineAction_ = make("M_UNDERLINE", "Subrayado", 8, true);
    onToggle(underlineAction_, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    textColorAction_ = make("M_COL", "Color del Texto", 9, false);
    connect(textColorAction_, &QAction::triggered, this, &FormatToolBar::chooseTextColor);
    addSeparator();

    // Exactly one alignment is pressed. Pressing the pressed one again keeps it pressed and
    // aligns the selection again (the keyboard may have moved it to another paragraph).
    alignmentGroup_ = new QActionGroup(this);
    // With Exclusive, clicking the pressed action does not release it; only a programmatic or
    // accessibility toggle can leave none pressed, which the toggle handler below repairs.
    alignmentGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    alignLeftAction_ = make("M_LEFT", "Alinear a la izquierda", 10, true);
    alignCenterAction_ = make("M_CENTER", "Alinear al Centro", 11, true);
    alignRightAction_ = make("M_RIGHT", "Alinear a la derecha", 12, true);
    for (const auto& [action, alignment] :
         {std::pair{alignLeftAction_, ParagraphAlignment::Left},
          std::pair{alignCenterAction_, ParagraphAlignment::Center},
          std::pair{alignRightAction_, ParagraphAlignment::Right}}) {
        alignmentGroup_->addAction(action);
        // The init-captures copy the structured bindings, which a lambda cannot capture directly
        // before C++20. Toggled off because another button was pressed does nothing here; that
        // button's own handler aligns.
        onToggle(action, [this, action = action, alignment = alignment](bool on) {
            if (on) {
                alignParagraphs(alignment);
            } else if (noAlignmentPressed()) {
                // Released on its own (a screen reader's "Toggle"): acts as a click does.
                showChecked(action, true);
                alignParagraphs(alignment);
            }
        });
        // Pressing the already-pressed button changes no state, so toggled does not fire and this
        // handler does the aligning. When the state does change, both handlers run, and the second
        // call returns early because the paragraphs already have the alignment.
        connect(action, &QAction::triggered, this,
                [this, alignment = alignment] { alignParagraphs(alignment); });
    }
    // Left starts pressed through showChecked, so nothing is applied to the body.
    showChecked(alignLeftAction_, true);
    addSeparator();

    bulletAction_ = make("M_BULLET", "Viñetas", 13, true);
    onToggle(bulletAction_, [this](bool on) { setBullets(on); });
    pictureAction_ = make("M_IMAGE", "Imagen", 14, false);
    connect(pictureAction_, &QAction::triggered, this, &FormatToolBar::insertPicture);
    dateAction_ = make("M_DATE", "Insertar Fecha y Hora", 15, false);
    connect(dateAction_, &QAction::triggered, this, &FormatToolBar::insertDateAndTime);
}

void FormatToolBar::fillFontAndSizeBoxes() {
    // Plain family names: a family that several foundries make is listed once, without the
    // foundry's name, so that the name written into a document is the one other programs know.
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\]]*\\]$"));
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) families << QString(family).remove(foundry);
    // Sorts case-insensitively and breaks ties case-sensitively, so identical names end up next to
    // each other for std::unique.
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // Removes only adjacent exact duplicates, which the sort has put together.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    fontBox_->addItems(families);
    sizeBox_->addItems(kSizes);
}

void FormatToolBar::pickOpeningFont() {
    // Size comes first and then the font; each is merged into the current character format.
    sizeBox_->setCurrentIndex(0);
    applySize(sizeBox_->currentText());
    fontBox_->setCurrentIndex(findInList(fontBox_, installedFamily(QStringLiteral("Arial"))));
    applyFont(fontBox_->currentText());
}

// Every formatting command goes through this single merge into the body.
void FormatToolBar::mergeFormat(const QTextCharFormat& format) {
    body_->mergeCurrentCharFormat(format);
}

void FormatToolBar::chooseTextColor() {
    const std::optional<QColor> c = prompts_.pickColor(QColor());
    // An empty result or an invalid colour means the user cancelled, and the text is left
    // unchanged.
    if (!c || !c->isValid()) return;
    QTextCharFormat f;
    // Through the stored form, as the document's colours are kept.
    f.setForeground(colorFromBgr(bgrFromColor(*c)));
    mergeFormat(f);
    body_->setFocus();
}

QAction* FormatToolBar::alignmentAction(ParagraphAlignment alignment) const {
    switch (alignment) {
        case ParagraphAlignment::Left:
            return alignLeftAction_;
        case ParagraphAlignment::Center:
            return alignCenterAction_;
        case ParagraphAlignment::Right:
            return alignRightAction_;
    }
    // Reached only for a value outside the three enumerators.
    return alignLeftAction_;
}

bool FormatToolBar::noAlignmentPressed() const {
    return !alignLeftAction_->isChecked() && !alignCenterAction_->isChecked() &&
           !alignRightAction_->isChecked();
}

void FormatToolBar::showChecked(QAction* action, bool on) {
    // std::exchange keeps the previous flag value, so a nested call restores it correctly instead
    // of clearing it.
    const bool wasShowing = std::exchange(showing_, true);
    action->setChecked(on);
    showing_ = wasShowing;
}

void FormatToolBar::showAlignment(ParagraphAlignment alignment) {
    showChecked(alignmentAction(alignment), true);
}

void FormatToolBar::alignParagraphs(ParagraphAlignment alignment) {
    // Paragraphs that already have it are left alone: no step in the undo history, and the
    // document does not count as changed.
    if (readSelectionFormat(*body_).alignment == alignment) return;
    body_->setAlignment(alignment == ParagraphAlignment::Left     ? Qt::AlignLeft
                        : alignment == ParagraphAlignment::Center ? Qt::AlignHCenter
                                                                  : Qt::AlignRight);
}

void FormatToolBar::setBullets(bool on) {
    QTextCursor cursor = body_->textCursor();
    QTextDocument* doc = body_->document();
    // The block-walk condition b == first makes a bare caret (start == end) still cover its own
    // block. Example: with the caret at 5 in a block spanning 0 to 10, only that block is visited,
    // because the next block's position, 11, is not below 5. A selection that ends exactly at a
    // block's start leaves that block out.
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
        // Blocks are collected before any change, so removing them from their lists does not alter
        // which blocks are visited.
        std::vector<QTextBlock> blocks;
        selectedBlocks([&](const QTextBlock& b) { blocks.push_back(b); });
        for (const QTextBlock& b : blocks) {
            QTextList* list = b.textList();
            if (!list) continue;
            // The list's indent is read before remove, because afterwards the block no longer has
            // a list.
            const int listIndent = list->format().indent();
            list->remove(b);
            // The paragraph goes back to its own indent.
            QTextCursor at(b);
            QTextBlockFormat f = b.blockFormat();
            // Example: a block indent of 1 minus a list indent of 1 gives 0; the result is clamped
            // so it never goes below 0.
            f.setIndent(std::max(0, f.indent() - listIndent));
            at.setBlockFormat(f);
        }
    }
    cursor.endEditBlock();
}

void FormatToolBar::insertPicture() {
    const QString path = prompts_.openFile(kPictureTitle, kPictureFilter);
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    std::optional<rtf::Picture> picture;
    // The default message is "cannot read", which covers an open failure, a read error, and data
    // that does not decode to an image; only an oversized file replaces it.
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
        qCWarning(lcEditor) << "picture not inserted:" << problem;
        prompts_.message(problem, kPictureCaption, MsgIcon::Exclamation);
        return;
    }
    // Straight into the body: the clipboard keeps what the user put there.
    insertPictureAtCaret(body_, *picture);
    // Emitted only after the picture is in the body.
    emit pictureInserted(picture->image);
}

void FormatToolBar::insertDateAndTime() {
    QTextCursor cursor = body_->textCursor();
    // insertText replaces any selection. The cursor is a copy, so it is set back to show the caret
    // after the inserted text.
    cursor.insertText(GeneralDateText(clock_()));
    body_->setTextCursor(cursor);
}

void FormatToolBar::applyFont(const QString& name) {
    if (name.isEmpty()) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeFormat(f);
}

void FormatToolBar::applySize(const QString& text) {
    bool ok = false;
    const double size = text.toDouble(&ok);
    if (!ok || size <= 0) return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    mergeFormat(f);
}

void FormatToolBar::followSelection() {
    if (!body_->textCursor().hasSelection()) {
        // The snapshot is taken when a selection begins, kept while it grows, and dropped when the
        // selection is gone.
        beforeSelection_.reset();
    } else if (!beforeSelection_) {
        beforeSelection_ = Shown{boldAction_->isChecked(), italicAction_->isChecked(),
                                 underlineAction_->isChecked(), fontBox_->currentIndex(),
                                 sizeBox_->currentIndex()};
    }
    const SelectionFormat f = readSelectionFormat(*body_);
    // Without a selection, the fallback is what the controls show right now, so a value the format
    // leaves unset keeps its control as it is. Example: bold shown off, then "a" plain and "b"
    // bold are selected; bold is mixed, so the button shows off in whichever direction the
    // selection grew.
    const Shown before = beforeSelection_.value_or(
        Shown{boldAction_->isChecked(), italicAction_->isChecked(), underlineAction_->isChecked(),
              fontBox_->currentIndex(), sizeBox_->currentIndex()});
    // Skipped while the font box holds no families.
    if (fontBox_->count() > 0)
        fontBox_->setCurrentIndex(f.fontName ? findInList(fontBox_, *f.fontName) : before.font);
    // A size such as 12.0 becomes "12" in the default locale text, which matches an entry in
    // kSizes.
    sizeBox_->setCurrentIndex(f.fontSize ? findInList(sizeBox_, QLocale().toString(*f.fontSize))
                                         : before.size);
    showChecked(boldAction_, f.bold.value_or(before.bold));
    showChecked(italicAction_, f.italic.value_or(before.italic));
    showChecked(underlineAction_, f.underline.value_or(before.underline));
}

// A click presses the alignment of the paragraph clicked into; the keyboard does not move the
// group. A selection over paragraphs of different alignments leaves the group as it was.
void FormatToolBar::followClickedParagraph() {
    // No value comes back when the selected paragraphs differ in alignment, and then the group is
    // left alone.
    if (const std::optional<ParagraphAlignment> a = readSelectionFormat(*body_).alignment)
        showAlignment(*a);
}

bool FormatToolBar::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is compared as kept: while the body is being destroyed it is no longer a
    // scroll area to ask.
    if (watched == bodyViewport_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press has already put the caret where the user clicked.
        followClickedParagraph();
    }
    // The event is passed on rather than consumed, so the body still handles the release.
    return QToolBar::eventFilter(watched, event);
}

}  // namespace folia
