/*
 * Exercises the document editor dialog through the testing Editor harness. The tests open a window
 * in add or edit mode, drive it with simulated keys, mouse clicks, combo picks and accessibility
 * actions, then check widgets, text formats and the DocumentValues handed back. Colour, file and
 * message questions go through the harness's prompts object, which records each question asked and
 * answers from queued replies; a click with nothing queued is treated as cancelled. Helpers in the
 * anonymous namespaces build formatted runs directly on the QTextDocument and read formats back by
 * character position, so tracking a format can be checked apart from applying it. Clipboard and
 * default locale are shared by the whole process, so init clears the clipboard and LocaleScope
 * puts the locale back.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

#include "editor/document_editor.h"
#include "editor_harness.h"
#include "editor_testing.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "settings/bgr_color.h"
#include "settings/font_spec.h"

using namespace folia;
using testing::Editor;

namespace {

// A body of runs with given formats, built directly.
void insertRun(QTextEdit* body, const QString& text, const QTextCharFormat& format) {
    // Appends at the document end with an explicit format rather than the editor's current one, so
    // each run carries exactly the given format and its positions are the running total of the
    // lengths inserted before it.
    QTextCursor c(body->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text, format);
}

// Only the point size is set; every other property stays unset, so a run built with it differs
// from its neighbours in size alone.
QTextCharFormat sizeFormat(double points) {
    QTextCharFormat f;
    f.setFontPointSize(points);
    return f;
}

// A single family in the list; the tests read it back with value(0), which gives an empty string
// if the list is empty.
QTextCharFormat familyFormat(const QString& family) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    return f;
}

// QTextCursor::charFormat gives the format of the character just before the cursor, so placing the
// cursor at position + 1 yields the format of the character at position itself. In "normal
// negrita", for example, formatAt(9) reads index 9, the 'g' of the bold word.
QTextCharFormat formatAt(QTextEdit* body, int position) {
    QTextCursor c(body->document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// Masking drops the vertical bits, so a paragraph stored as AlignHCenter together with a vertical
// flag still compares equal to Qt::AlignHCenter; the paragraph number is 0-based.
Qt::Alignment alignmentOf(QTextEdit* body, int paragraph) {
    return body->document()->findBlockByNumber(paragraph).blockFormat().alignment() &
           Qt::AlignHorizontal_Mask;
}

// The three character styles that the format bar follows.
enum Style { Bold, Italic, Underline };

// Any value other than Bold or Italic, including one outside the enum, yields the underline
// action.
QAction* styleAction(const Editor& e, int style) {
    switch (style) {
        case Bold:
            return e.format()->boldAction();
        case Italic:
            return e.format()->italicAction();
        default:
            return e.format()->underlineAction();
    }
}

// Sets only the property of the chosen style, so two runs built with on and off differ in that
// style alone; bold is expressed as a weight, with Normal for off.
QTextCharFormat styleFormat(int style, bool on) {
    QTextCharFormat f;
    if (style == Bold) f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    if (style == Italic) f.setFontItalic(on);
    if (style == Underline) f.setFontUnderline(on);
    return f;
}

// Bold is read through font().bold(), so any weight QFont counts as bold passes, not just
// QFont::Bold; any style other than Bold or Italic is read as underline.
bool hasStyle(const QTextCharFormat& f, int style) {
    if (style == Bold) return f.font().bold();
    if (style == Italic) return f.fontItalic();
    return f.fontUnderline();
}

// Every action of the editor's two bars, for tables over them.
enum EditorCommand {
    New,
    Open,
    Cut,
    Copy,
    Paste,
    BoldCmd,
    ItalicCmd,
    UnderlineCmd,
    TextColor,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Bullets,
    Picture,
    Date
};

// Data columns store plain ints, which are compared against EditorCommand values here. Cut, copy,
// paste, new and open come from the window, the rest from its FormatToolBar; anything unmatched,
// Date included, returns the date action.
QAction* commandAction(const Editor& e, int command) {
    const DocumentEditor& w = *e.window;
    const FormatToolBar& f = *w.formatToolBar();
    switch (command) {
        case New:
            return w.newAction();
        case Open:
            return w.openAction();
        case Cut:
            return w.cutAction();
        case Copy:
            return w.copyAction();
        case Paste:
            return w.pasteAction();
        case BoldCmd:
            return f.boldAction();
        case ItalicCmd:
            return f.italicAction();
        case UnderlineCmd:
            return f.underlineAction();
        case TextColor:
            return f.textColorAction();
        case AlignLeft:
            return f.alignLeftAction();
        case AlignCenter:
            return f.alignCenterAction();
        case AlignRight:
            return f.alignRightAction();
        case Bullets:
            return f.bulletAction();
        case Picture:
            return f.pictureAction();
        default:
            return f.dateAction();
    }
}

// Exactly `pressed` of the three alignment buttons is pressed, as action and as button.
bool onlyAlignment(const Editor& e, QAction* pressed) {
    // Both the action and the tool button bar-created for it are checked, so a button flipped
    // without its action is caught. Returns false at the first alignment whose state does not
    // match whether it is the pressed one.
    for (QAction* a : {e.format()->alignLeftAction(), e.format()->alignCenterAction(),
                       e.format()->alignRightAction()}) {
        if (a->isChecked() != (a == pressed)) return false;
        if (Editor::buttonOf(a)->isChecked() != (a == pressed)) return false;
    }
    return true;
}

// Sets the default locale for one test.
struct LocaleScope {
    // Default-constructed before the constructor body runs, so it holds the default locale in
    // force before the new one is set. The destructor restores it even when a QCOMPARE returns
    // early from the test.
    QLocale previous;
    explicit LocaleScope(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(previous); }
};

// The seconds are non-zero so that the date command, whose long time shows them, can be told apart
// from the stamps, which stop at minutes.
const QDateTime kNineOhFive(QDate(2026, 12, 14), QTime(9, 5, 7));

// The colour integer 0x563412 is shown by the swatch as QColor(0x12, 0x34, 0x56): red sits in the
// low byte and blue in the high one. Icon 3 is 1-based and selects combo entry 2.
DocumentValues shoppingList() {
    DocumentValues doc;
    doc.title = QStringLiteral("Lista de la compra");
    doc.priority = QStringLiteral("Normal");
    doc.icon = 3;
    doc.color = 0x563412;
    doc.body = QStringLiteral("pan y leche");  // a body stored as plain text is shown as such
    return doc;
}

}  // namespace

// Qt Test runs each private slot as a test and calls init before every one; a slot with a _data
// twin runs once per data row, reading its values with QFETCH or QTEST.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void addModeStartsFromTheDesignState();
    void controls_data();
    void controls();
    void toolbarButtons_data();
    void toolbarButtons();
    void boxEntries();
    void iconEntriesShowTheGivenPictures();
    void findInList_data();
    void findInList();
    void okHandsBackTheTitle_data();
    void okHandsBackTheTitle();
    void refusedTitle_data();
    void refusedTitle();
    void clickIntoRefusedTitleTurnsItWhite();
    void enterAndTabInTitle();
    void closingWithUnsavedChanges_data();
    void closingWithUnsavedChanges();
    void saveQuestionRefusesAnEmptyTitleAsOkDoes();
    void editMode_data();
    void editMode();
    void stamps_data();
    void stamps();
    void newCommand();
    void newCommandCaptionInEditMode();
    void clipboardButtons();
    void documentColour();
    void boldTypedWithNothingSelected();
    void mixedSelectionLeavesButtonsAsTheyWere_data();
    void mixedSelectionLeavesButtonsAsTheyWere();
    void mixedSelectionDoesNotDependOnHowItGrew_data();
    void mixedSelectionDoesNotDependOnHowItGrew();
    void sizeTracking_data();
    void sizeTracking();
    void mixedSizesAndFontsLeaveTheBoxes();
    void missingFontShowsTheFirstFont();
    void openingPicksApplyToTheInsertionPoint();
    void fontAndSizePicksApplyToTheSelection();
    void alignmentGroup();
    void clickFollowsTheParagraph();
    void dragOverMixedAlignmentsLeavesTheGroup_data();
    void dragOverMixedAlignmentsLeavesTheGroup();
    void screenReaderOperatesCheckButtonsAsAClick_data();
    void screenReaderOperatesCheckButtonsAsAClick();
    void textColour();
    void bullets();
    void dateCommand();
    void openCommand();
    void openCommandRefusesWhatIsNotRtf_data();
    void openCommandRefusesWhatIsNotRtf();
    void pictureCommand();
    void unreadablePicture_data();
    void unreadablePicture();
    void layoutFollowsTheWindow();
};

// The clipboard is shared by the whole process. Clearing it before each test keeps the paste
// button and the clipboard checks from depending on what an earlier test copied.
void WindowTest::init() {
    QGuiApplication::clipboard()->clear();
}

void WindowTest::addModeStartsFromTheDesignState() {
    Editor e;
    e.openNew();
    const DocumentEditor& w = *e.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Nuevo Documento"));
    QCOMPARE(e.title()->text(), QString());
    QVERIFY(e.body()->document()->isEmpty());
    QCOMPARE(w.priorityBox()->currentText(), QStringLiteral("Alta"));
    QCOMPARE(w.iconBox()->currentIndex(), 0);
    // The swatch is a label whose colour lives in its palette's Window role; add mode starts
    // black.
    QCOMPARE(w.colorSwatch()->palette().color(QPalette::Window), QColor(0, 0, 0));
    QCOMPARE(w.sizeBox()->currentText(), QStringLiteral("8"));
    // Arial, or what stands in for it; never the first font of the list.
    QCOMPARE(w.fontBox()->currentText(), folia::installedFamily(QStringLiteral("Arial")));
    for (QAction* a : {e.format()->boldAction(), e.format()->italicAction(),
                       e.format()->underlineAction(), e.format()->bulletAction()})
        QVERIFY2(!a->isChecked(), qPrintable(a->toolTip()));
    QVERIFY(onlyAlignment(e, e.format()->alignLeftAction()));
    QVERIFY(!w.cutAction()->isEnabled());
    QVERIFY(!w.copyAction()->isEnabled());
    QVERIFY(!w.pasteAction()->isEnabled());
    QVERIFY(w.lastPicture()->isHidden());
    QCOMPARE(e.title()->maxLength(), 50);
    // At 15 twips per pixel, 8670 / 15 = 578 and 5460 / 15 = 364, the same ratio the layout test
    // uses for 120 twips = 8 pixels.
    QCOMPARE(w.size(), QSize(578, 364));  // 8670 x 5460 twips
    QVERIFY(!w.hasUnsavedChanges());
    // Nothing is handed back until OK, or Sí on the save question, accepts the dialog.
    QVERIFY(!e.result());
}

// The names that screen readers and outside test tools find the controls by.
void WindowTest::controls_data() {
    // Per control: its objectName, the visible text expected (empty when it shows none), and the
    // exact tooltip, where an empty string asserts that no tooltip is set.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::newRow("lblTitle") << "lblTitle"
                              << "Titulo:"
                              << "";
    QTest::newRow("txtTitle") << "txtTitle"
                              << ""
                              << "";
    QTest::newRow("lblColor") << "lblColor"
                              << "Color del documento:"
                              << "";
    QTest::newRow("Label2") << "Label2"
                            << "Prioridad:"
                            << "";
    QTest::newRow("Label3") << "Label3"
                            << "Icono:"
                            << "";
    QTest::newRow("PColor") << "PColor"
                            << ""
                            << "Choose Color";
    QTest::newRow("cmdOpen") << "cmdOpen"
                             << ". . ."
                             << "Choose Color";
    QTest::newRow("cboPriority") << "cboPriority"
                                 << ""
                                 << "Choose priority";
    QTest::newRow("CboIcon") << "CboIcon"
                             << ""
                             << "Choose icon";
    QTest::newRow("cboFont") << "cboFont"
                             << ""
                             << "Fuente";
    QTest::newRow("cboSize") << "cboSize"
                             << ""
                             << "Tamaño";
    QTest::newRow("txtNote") << "txtNote"
                             << ""
                             << "";
    QTest::newRow("cmdOK") << "cmdOK"
                           << "OK"
                           << "";
    QTest::newRow("cmdCancel") << "cmdCancel"
                               << "Cerrar"
                               << "";
}

void WindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    Editor e;
    e.openNew();
    QCOMPARE(e.window->objectName(), QStringLiteral("frmAddNote"));
    // findChild searches all descendants, so a control nested in a panel or a toolbar is still
    // found by its name.
    auto* w = e.window->findChild<QWidget*>(name);
    QVERIFY(w);
    // Text is compared only on a QLabel or a QPushButton; for any other widget type neither cast
    // succeeds and only tooltip and accessible name are checked.
    if (!text.isEmpty()) {
        if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), text);
        if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), text);
    }
    QCOMPARE(w->toolTip(), tip);
    // Every control that shows no text of its own carries a name for screen readers.
    if (text.isEmpty()) QVERIFY(!w->accessibleName().isEmpty());
}

void WindowTest::toolbarButtons_data() {
    // The position column counts separators. M_CUT at 4, for example, means actions.at(3), just
    // after the separator in third place.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("position");  // 1-based, separators count
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("check");
    QTest::newRow("M_NEW") << int(New) << "Toolbar1" << 1 << "M_NEW"
                           << "Nuevo" << false;
    QTest::newRow("M_OPEN") << int(Open) << "Toolbar1" << 2 << "M_OPEN"
                            << "Abrir" << false;
    QTest::newRow("M_CUT") << int(Cut) << "Toolbar1" << 4 << "M_CUT"
                           << "Cortar" << false;
    QTest::newRow("M_CPY") << int(Copy) << "Toolbar1" << 5 << "M_CPY"
                           << "Copiar" << false;
    QTest::newRow("M_PASTE") << int(Paste) << "Toolbar1" << 6 << "M_PASTE"
                             << "Pegar" << false;
    QTest::newRow("M_BOLD") << int(BoldCmd) << "Toolbar2" << 1 << "M_BOLD"
                            << "Negritas" << true;
    QTest::newRow("M_ITALIC") << int(ItalicCmd) << "Toolbar2" << 2 << "M_ITALIC"
                              << "Cursiva" << true;
    QTest::newRow("M_UNDERLINE") << int(UnderlineCmd) << "Toolbar2" << 3 << "M_UNDERLINE"
                                 << "Subrayado" << true;
    QTest::newRow("M_COL") << int(TextColor) << "Toolbar2" << 4 << "M_COL"
                           << "Color del Texto" << false;
    QTest::newRow("M_LEFT") << int(AlignLeft) << "Toolbar2" << 6 << "M_LEFT"
                            << "Alinear a la izquierda" << true;
    QTest::newRow("M_CENTER") << int(AlignCenter) << "Toolbar2" << 7 << "M_CENTER"
                              << "Alinear al Centro" << true;
    QTest::newRow("M_RIGHT") << int(AlignRight) << "Toolbar2" << 8 << "M_RIGHT"
                             << "Alinear a la derecha" << true;
    QTest::newRow("M_BULLET") << int(Bullets) << "Toolbar2" << 10 << "M_BULLET"
                              << "Viñetas" << true;
    QTest::newRow("M_IMAGE") << int(Picture) << "Toolbar2" << 11 << "M_IMAGE"
                             << "Imagen" << false;
    QTest::newRow("M_DATE") << int(Date) << "Toolbar2" << 12 << "M_DATE"
                            << "Insertar Fecha y Hora" << false;
}

void WindowTest::toolbarButtons() {
    QFETCH(int, command);
    QFETCH(QString, bar);
    QFETCH(int, position);
    QFETCH(QString, key);
    QFETCH(QString, tip);
    QFETCH(bool, check);
    Editor e;
    e.openNew();
    // Toolbar2 is the format bar itself; the cast relies on FormatToolBar deriving from QToolBar.
    QToolBar* toolbar = bar == QLatin1String("Toolbar1") ? e.window->editToolBar()
                                                         : static_cast<QToolBar*>(e.format());
    QCOMPARE(toolbar->objectName(), bar);
    // The bars in their order: separators after "Abrir", after "Color del Texto" and after
    // "Alinear a la derecha".
    const QList<QAction*> actions = toolbar->actions();
    // Toolbar1 holds five commands and one separator, 6 entries; Toolbar2 holds ten commands and
    // two separators, 12 entries.
    QCOMPARE(actions.size(), bar == QLatin1String("Toolbar1") ? 6 : 12);
    // Separator positions are 1-based like the data column, hence at(separator - 1).
    for (int separator : bar == QLatin1String("Toolbar1") ? QList<int>{3} : QList<int>{5, 9})
        QVERIFY(actions.at(separator - 1)->isSeparator());
    QAction* a = commandAction(e, command);
    // indexOf gives -1 for an action not on this bar, which becomes 0 and fails against every
    // position in the table.
    QCOMPARE(actions.indexOf(a) + 1, position);
    QCOMPARE(a->toolTip(), tip);
    QCOMPARE(a->isCheckable(), check);
    QVERIFY(!a->icon().isNull());
    // The tool button the bar made for the action carries the key as its objectName and repeats
    // the tooltip as its accessible name.
    QToolButton* button = Editor::buttonOf(a);
    QVERIFY(button);
    QCOMPARE(button->objectName(), key);
    QCOMPARE(button->accessibleName(), tip);
    // Every button fits on its toolbar: none hides behind an extension arrow.
    e.window->show();
    QVERIFY(button->isVisible());
}

void WindowTest::boxEntries() {
    Editor e;
    e.openNew();
    // Collects the item texts in combo order, so the comparisons below check order as well as
    // content.
    auto entries = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    // Sixteen fixed sizes; the first entry, 8, also serves as what the box shows for any size not
    // in the list, as sizeTracking checks.
    QCOMPARE(entries(e.window->sizeBox()),
             QStringList({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                          "28", "36", "48", "72"}));
    QCOMPARE(entries(e.window->priorityBox()),
             QStringList({"Alta", "Sobre lo Normal", "Normal", "Debajo de lo Normal", "Baja"}));
    // The installed fonts, sorted regardless of letter case.
    QComboBox* fonts = e.window->fontBox();
    QVERIFY(fonts->count() > 0);
    // Neighbours are compared ignoring case: a list sorted by raw code points would put "Zeta"
    // before "alpha" and fail here.
    for (int i = 1; i < fonts->count(); ++i)
        QVERIFY2(fonts->itemText(i - 1).compare(fonts->itemText(i), Qt::CaseInsensitive) <= 0,
                 qPrintable(fonts->itemText(i)));
    // Each family once, by its plain name, without the foundry that Qt adds to tell two
    // makers apart.
    for (const QString& family : QFontDatabase::families()) {
        // Private families are internal to the system and are not looked for in the box.
        if (QFontDatabase::isPrivateFamily(family)) continue;
        // section(" [", 0, 0) keeps everything before the first " [", so a family reported as
        // "Name [Maker]" is looked up as "Name"; a family without a foundry is unchanged.
        const QString plain = family.section(QStringLiteral(" ["), 0, 0);
        QVERIFY2(fonts->findText(plain) >= 0, qPrintable(plain));
    }
    // No entry may keep a foundry suffix, and no two neighbours may be identical, which catches a
    // family listed twice in a row after foundries are stripped.
    for (int i = 0; i < fonts->count(); ++i) {
        QVERIFY(!fonts->itemText(i).endsWith(u']'));
        if (i > 0) QVERIFY(fonts->itemText(i - 1) != fonts->itemText(i));
    }
    // Without pictures the icon entries show their numbers.
    QComboBox* icons = e.window->iconBox();
    // Entries are numbered from 1, matching the 1-based icon value handed back for entry 0.
    QCOMPARE(icons->count(), 24);
    QCOMPARE(icons->itemText(0), QStringLiteral("1"));
    QCOMPARE(icons->itemText(23), QStringLiteral("24"));
    QVERIFY(!e.window->priorityBox()->isEditable());
    QVERIFY(!fonts->isEditable());
}

void WindowTest::iconEntriesShowTheGivenPictures() {
    QList<QIcon> icons;
    // Each of the 24 pixmaps gets its own red level n * 10, so entry 5 is identified by red 50
    // read back from its icon.
    for (int n = 0; n < 24; ++n) {
        QPixmap p(16, 16);
        p.fill(QColor(n * 10, 0, 0));
        icons << QIcon(p);
    }
    Editor e;
    e.openNew(icons);
    QComboBox* box = e.window->iconBox();
    QCOMPARE(box->count(), 24);
    // When pictures are supplied the entries carry no number text.
    QCOMPARE(box->itemText(5), QString());
    QCOMPARE(box->itemIcon(5).pixmap(16, 16).toImage().pixelColor(3, 3), QColor(50, 0, 0));
}

// findInList matches a whole entry ignoring case and returns its index, and returns 0 both for no
// match and for the first entry; editMode relies on this to show "Alta" for an unknown priority.
void WindowTest::findInList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << "Normal" << 2;
    QTest::newRow("lower case") << "debajo de lo normal" << 3;
    QTest::newRow("upper case") << "BAJA" << 4;
    QTest::newRow("no match gives 0") << "Urgente" << 0;
    QTest::newRow("empty text gives 0") << "" << 0;
    QTest::newRow("a part is no match") << "Norm" << 0;
}

void WindowTest::findInList() {
    QFETCH(QString, text);
    Editor e;
    e.openNew();
    QTEST(folia::findInList(e.window->priorityBox(), text), "expected");
    // An empty combo has no entry 0 at all, yet the expected result is still 0 for any text, never
    // -1.
    QComboBox empty;
    QCOMPARE(folia::findInList(&empty, text), 0);
}

void WindowTest::okHandsBackTheTitle_data() {
    // byKeys false sets the text directly, because a typed Tab would move focus to the body
    // instead of entering the character, as enterAndTabInTitle shows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading and trailing spaces") << "   Hola  mundo   " << true << "Hola  mundo";
    // Only the space character is trimmed.
    QTest::newRow("tabs stay") << "\tHola\t " << false << "\tHola\t";
    // Exactly the box's maximum length: kept whole.
    QTest::newRow("fifty characters") << QString(50, u'a') << true << QString(50, u'a');
    // The store keeps 50 characters: the box takes no more, so OK never hands back a title
    // that the store would refuse.
    QTest::newRow("longer titles stop at fifty") << QString(60, u'b') << true << QString(50, u'b');
}

void WindowTest::okHandsBackTheTitle() {
    QFETCH(QString, typed);
    QFETCH(bool, byKeys);
    Editor e;
    e.openNew();
    // exec runs the dialog and calls the lambda while it is open, returning the QDialog result
    // code, so the checks inside see the live window.
    const int result = e.exec([&](Editor& ed) {
        if (byKeys)
            QTest::keyClicks(ed.title(), typed);
        else
            ed.title()->setText(typed);
        QTest::mouseClick(ed.window->okButton(), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(e.result());
    const DocumentValues& doc = *e.result();
    QTEST(doc.title, "expected");
    // Add-mode defaults come back unchanged: "Alta", icon entry 0 stored as 1, and colour 0 for
    // the black swatch.
    QCOMPARE(doc.priority, QStringLiteral("Alta"));
    QCOMPARE(doc.icon, qint16(1));
    QCOMPARE(doc.color, 0);
    QVERIFY(!doc.created.isEmpty());
    // A new document gets one stamp for both created and updated.
    QCOMPARE(doc.updated, doc.created);
    // The body is handed back as RTF text even when the document was new.
    QVERIFY(doc.body.startsWith(QStringLiteral("{\\rtf")));
    // A beep would mean the title had been refused.
    QCOMPARE(e.prompts.beeps, 0);
}

void WindowTest::refusedTitle_data() {
    QTest::addColumn<QString>("typed");
    // Both trim to nothing, since spaces are the character trimmed.
    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "     ";
}

void WindowTest::refusedTitle() {
    QFETCH(QString, typed);
    Editor e;
    e.openNew();
    const int result = e.exec([&](Editor& ed) {
        QTest::keyClicks(ed.title(), typed);
        QTest::mouseClick(ed.window->okButton(), Qt::LeftButton);
        // Refused: the beep, the light-blue box, the focus in the title, no message, still open.
        QCOMPARE(ed.prompts.beeps, 1);
        QVERIFY(ed.prompts.asked.isEmpty());
        QVERIFY(ed.window->isVisible());
        QCOMPARE(ed.title()->palette().color(QPalette::Base), colorFromBgr(0xFFDBBF));
        QCOMPARE(ed.window->focusWidget(), static_cast<QWidget*>(ed.title()));
        QVERIFY(!ed.result());
        // Typing does not take the colour away.
        QTest::keyClicks(ed.title(), QStringLiteral("  "));
        QCOMPARE(ed.title()->palette().color(QPalette::Base), colorFromBgr(0xFFDBBF));
        // The typed spaces are a change: the close box asks, and "No" closes.
        ed.prompts.messageAnswers.enqueue(MsgResult::No);
        ed.closeBox();
    });
    // "No" rejects the dialog without running OK, so the still-blank title is not refused a second
    // time.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(e.prompts.messages(), QStringList{QStringLiteral("¿Desea guardar los cambios?")});
    // Nothing handed back.
    QVERIFY(!e.result());
}

void WindowTest::clickIntoRefusedTitleTurnsItWhite() {
    Editor e;
    e.openNew();
    // The window is shown so the title can take a real mouse click: the OK refusal colours it and
    // the click turns it white again.
    e.window->show();
    QTest::mouseClick(e.window->okButton(), Qt::LeftButton);
    QCOMPARE(e.title()->palette().color(QPalette::Base), colorFromBgr(0xFFDBBF));
    QTest::mouseClick(e.title(), Qt::LeftButton);
    QCOMPARE(e.title()->palette().color(QPalette::Base), QColor(Qt::white));
}

void WindowTest::enterAndTabInTitle() {
    Editor e;
    e.openNew();
    const int result = e.exec([](Editor& ed) {
        // Tab goes to the body and types nothing.
        QTest::keyClicks(ed.title(), QStringLiteral("Nota"));
        QTest::keyClick(ed.title(), Qt::Key_Tab);
        QCOMPARE(ed.title()->text(), QStringLiteral("Nota"));
        QCOMPARE(ed.window->focusWidget(), static_cast<QWidget*>(ed.body()));
        QVERIFY(ed.body()->document()->isEmpty());
        // Return in the title accepts the dialog as OK does; the body stays empty.
        QTest::keyClick(ed.title(), Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(e.result()->title, QStringLiteral("Nota"));
}

namespace {

// The plain text of a body handed back as RTF.
QString bodyText(const QString& rtfBody) {
    // Decodes the RTF into a scratch document; toLatin1 keeps every character up to 0xFF as one
    // byte, so an accented letter written as such is not lost before decoding.
    QTextDocument doc;
    rtf::readRtf(rtfBody.toLatin1(), &doc);
    return doc.toPlainText();
}

}  // namespace

void WindowTest::closingWithUnsavedChanges_data() {
    // Columns: which change to make, how to close, the answer queued for the save question,
    // whether the window closes, and whether values are handed back.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("handsBack");
    const int none = -1;
    const int yes = int(MsgResult::Yes);
    const int no = int(MsgResult::No);
    const int cancel = int(MsgResult::Cancel);
    // Nothing changed: no question, whichever way the window is closed.
    QTest::newRow("nothing changed, Cerrar asks nothing") << "none"
                                                          << "Cerrar" << none << true << false;
    QTest::newRow("nothing changed, Esc asks nothing") << "none"
                                                       << "Esc" << none << true << false;
    QTest::newRow("nothing changed, close box asks nothing")
        << "none"
        << "close box" << none << true << false;
    // Closing silently dropped the typing.
    QTest::newRow("typing in the body, Cerrar, Si keeps it") << "body"
                                                             << "Cerrar" << yes << true << true;
    QTest::newRow("typing in the body, Esc, No drops it") << "body"
                                                          << "Esc" << no << true << false;
    QTest::newRow("typing in the body, close box, Cancelar stays")
        << "body"
        << "close box" << cancel << false << false;
    QTest::newRow("edited title, close box, Si keeps it") << "title"
                                                          << "close box" << yes << true << true;
    QTest::newRow("edited title, Esc, Cancelar stays") << "title"
                                                       << "Esc" << cancel << false << false;
    QTest::newRow("new colour, Cerrar, No drops it") << "colour"
                                                     << "Cerrar" << no << true << false;
    QTest::newRow("new priority, close box, Si keeps it") << "priority"
                                                          << "close box" << yes << true << true;
    QTest::newRow("new icon, Esc, Si keeps it") << "icon"
                                                << "Esc" << yes << true << true;
    QTest::newRow("bold on a selection, Cerrar, Si keeps it") << "bold selection"
                                                              << "Cerrar" << yes << true << true;
    QTest::newRow("body emptied by Nuevo, Cerrar, No drops it") << "body emptied"
                                                                << "Cerrar" << no << true << false;
    QTest::newRow("body replaced by Abrir, Esc, Si keeps it") << "body opened"
                                                              << "Esc" << yes << true << true;
    // Back where it started: nothing to ask.
    QTest::newRow("title typed and put back asks nothing") << "title put back"
                                                           << "Cerrar" << none << true << false;
    QTest::newRow("typing undone asks nothing") << "typing undone"
                                                << "Esc" << none << true << false;
    QTest::newRow("bold at the caret changes no text") << "bold at caret"
                                                       << "close box" << none << true << false;
}

void WindowTest::closingWithUnsavedChanges() {
    QFETCH(QString, change);
    QFETCH(QString, closeBy);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, handsBack);
    QTemporaryDir dir;
    // A minimal RTF file read by the "body opened" row.
    const QString rtfPath = testing::writeFile(
        dir, QStringLiteral("otro.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 abierto\\par}");
    // Kept to compare the handed-back values against the originals.
    const DocumentValues before = shoppingList();
    Editor e;
    e.openEdit(before);
    bool stayedOpen = false;
    const int result = e.exec([&](Editor& ed) {
        DocumentEditor& w = *ed.window;
        if (change == QLatin1String("body")) {
            ed.caret(0);
            Editor::type(ed.body(), QStringLiteral("más "));
        } else if (change == QLatin1String("title")) {
            ed.title()->end(false);
            QTest::keyClicks(ed.title(), QStringLiteral(" nueva"));
        } else if (change == QLatin1String("colour")) {
            // The colour is queued before the click that opens the chooser; that chooser counts as
            // a question, which is why askedBefore is taken only after the change.
            ed.prompts.colorAnswers.enqueue(QColor(1, 2, 3));
            QTest::mouseClick(w.colorButton(), Qt::LeftButton);
        } else if (change == QLatin1String("priority")) {
            Editor::pick(w.priorityBox(), QStringLiteral("Baja"));
        } else if (change == QLatin1String("icon")) {
            Editor::pickIndex(w.iconBox(), 5);
        } else if (change == QLatin1String("bold selection")) {
            ed.select(0, 3);
            ed.click(ed.format()->boldAction());
        } else if (change == QLatin1String("body emptied")) {
            // Sí to the Nuevo question empties the body, itself a change from the stored text.
            ed.prompts.messageAnswers.enqueue(MsgResult::Yes);
            ed.click(w.newAction());
        } else if (change == QLatin1String("body opened")) {
            ed.prompts.fileAnswers.enqueue(rtfPath);
            ed.click(w.openAction());
        } else if (change == QLatin1String("title put back")) {
            // Typing x and deleting it restores the original title; the row expects no question,
            // so unsaved changes are judged by comparing values, not by counting edits.
            ed.title()->end(false);
            QTest::keyClick(ed.title(), Qt::Key_X);
            QTest::keyClick(ed.title(), Qt::Key_Backspace);
        } else if (change == QLatin1String("typing undone")) {
            ed.caret(0);
            QTest::keyClicks(ed.body(), QStringLiteral("x"));
            // Ctrl+Z undoes the typed x, leaving the body as it was loaded.
            QTest::keyClick(ed.body(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(ed.body()->toPlainText(), before.body);
        } else if (change == QLatin1String("bold at caret")) {
            // With no selection, bold only sets the format for text typed next, so nothing in the
            // document differs.
            ed.caret(2);
            ed.click(ed.format()->boldAction());
            QVERIFY(ed.format()->boldAction()->isChecked());
        }
        // Taken after the change, because the colour, Nuevo and Abrir changes ask questions of
        // their own.
        const qsizetype askedBefore = ed.prompts.asked.size();
        // MsgResult(answer) turns the int stored in the data column back into the reply.
        if (answer >= 0) ed.prompts.messageAnswers.enqueue(MsgResult(answer));
        if (closeBy == QLatin1String("Cerrar"))
            QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        else if (closeBy == QLatin1String("Esc"))
            QTest::keyClick(ed.body(), Qt::Key_Escape);  // from where the user types
        else
            ed.closeBox();
        // One question per close, or none when answer is -1.
        QCOMPARE(ed.prompts.asked.size(), askedBefore + (answer >= 0 ? 1 : 0));
        if (answer >= 0) {
            const ScriptedPrompts::Asked& asked = ed.prompts.asked.last();
            QCOMPARE(asked.text, QStringLiteral("¿Desea guardar los cambios?"));
            QCOMPARE(asked.title, QStringLiteral("Editar Lista de la compra"));
            QCOMPARE(asked.icon, MsgIcon::Question);
            QCOMPARE(asked.buttons, MsgButtons::YesNoCancel);
        }
        // Cancelar leaves the window up; that case is ended by a "No" through the close box so
        // exec can return, leaving the result Rejected with nothing handed back.
        stayedOpen = w.isVisible();
        if (stayedOpen) {
            // Still there, with the change: close it for good.
            QVERIFY(w.hasUnsavedChanges());
            ed.prompts.messageAnswers.enqueue(MsgResult::No);
            ed.closeBox();
        }
    });
    QCOMPARE(!stayedOpen, closes);
    QCOMPARE(result, int(handsBack ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(bool(e.result()), handsBack);
    if (!handsBack) return;
    // "Sí" hands back what OK would: the window's values, with the change.
    const DocumentValues& doc = *e.result();
    // Sí hands back the same values OK would: only the field the row changed differs from the
    // originals.
    QCOMPARE(doc.title, change == QLatin1String("title") ? before.title + QStringLiteral(" nueva")
                                                         : before.title);
    QCOMPARE(doc.priority,
             change == QLatin1String("priority") ? QStringLiteral("Baja") : before.priority);
    // pickIndex(5) selects entry 5, which is handed back 1-based as 6.
    QCOMPARE(doc.icon, qint16(change == QLatin1String("icon") ? 6 : before.icon));
    QCOMPARE(doc.color, before.color);
    // Saving writes one stamp into both created and updated, replacing the stored created, as
    // editMode also checks.
    QCOMPARE(doc.updated, doc.created);
    // trimmed drops the paragraph end the body carries, so only the words are compared.
    const QString text = bodyText(doc.body).trimmed();
    if (change == QLatin1String("body"))
        QCOMPARE(text, QStringLiteral("más pan y leche"));
    else if (change == QLatin1String("body opened"))
        QCOMPARE(text, QStringLiteral("abierto"));
    else
        QCOMPARE(text, before.body);
}

void WindowTest::saveQuestionRefusesAnEmptyTitleAsOkDoes() {
    Editor e;
    e.openNew();
    const int result = e.exec([](Editor& ed) {
        QTest::keyClicks(ed.body(), QStringLiteral("sin titulo"));
        ed.prompts.messageAnswers.enqueue(MsgResult::Yes);
        // Sí on the save question runs the OK path, including its title check.
        QTest::mouseClick(ed.window->closeButton(), Qt::LeftButton);
        // "Sí" runs OK, which refuses the empty title: the window stays, nothing is handed back.
        QCOMPARE(ed.prompts.messages().size(), 1);
        // The question's caption is the window title, "Nuevo Documento" in add mode.
        QCOMPARE(ed.prompts.asked.last().title, QStringLiteral("Nuevo Documento"));
        QCOMPARE(ed.prompts.beeps, 1);
        QVERIFY(ed.window->isVisible());
        QCOMPARE(ed.title()->palette().color(QPalette::Base), colorFromBgr(0xFFDBBF));
        QCOMPARE(ed.window->focusWidget(), static_cast<QWidget*>(ed.title()));
        QVERIFY(!ed.result());
        // With a title, "Sí" hands the document back.
        QTest::keyClicks(ed.title(), QStringLiteral("Con titulo"));
        ed.prompts.messageAnswers.enqueue(MsgResult::Yes);
        ed.closeBox();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(e.result());
    QCOMPARE(e.result()->title, QStringLiteral("Con titulo"));
    QCOMPARE(bodyText(e.result()->body).trimmed(), QStringLiteral("sin titulo"));
}

void WindowTest::editMode_data() {
    // Columns: the stored priority text, the label the box should show, the stored 1-based icon,
    // and the combo index expected for it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("iconEntry");
    QTest::newRow("the label itself") << "Sobre lo Normal"
                                      << "Sobre lo Normal" << 7 << 6;
    // The label in its own letter case is shown and handed back.
    QTest::newRow("lower case") << "normal"
                                << "Normal" << 24 << 23;
    QTest::newRow("upper case") << "DEBAJO DE LO NORMAL"
                                << "Debajo de lo Normal" << 1 << 0;
    // An unknown or empty priority gives findInList 0, so the first label is shown.
    QTest::newRow("unknown priority") << "Urgente"
                                      << "Alta" << 3 << 2;
    QTest::newRow("no priority") << ""
                                 << "Alta" << 2 << 1;
    // Icon values outside 1 to 24 fall back to entry 0.
    QTest::newRow("icon 0 shows the first") << "Baja"
                                            << "Baja" << 0 << 0;
    QTest::newRow("icon 25 shows the first") << "Baja"
                                             << "Baja" << 25 << 0;
}

void WindowTest::editMode() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    QFETCH(int, iconEntry);
    DocumentValues doc = shoppingList();
    doc.priority = stored;
    doc.icon = qint16(icon);
    // A created stamp the editor would not write now, so its replacement on OK can be seen.
    doc.created = QStringLiteral("1/1/2020 10:00");
    Editor e;
    e.openEdit(doc);
    const DocumentEditor& w = *e.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Editar Lista de la compra"));
    QCOMPARE(e.title()->text(), doc.title);
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("pan y leche"));
    QCOMPARE(w.priorityBox()->currentText(), shown);
    QCOMPARE(w.iconBox()->currentIndex(), iconEntry);
    // 0x563412 shows as red 0x12, green 0x34, blue 0x56.
    QCOMPARE(w.colorSwatch()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    QVERIFY(onlyAlignment(e, e.format()->alignLeftAction()));
    // Showing a stored label in its own case, or the first icon for one out of range, is not
    // a change of the user's.
    QVERIFY(!w.hasUnsavedChanges());
    // OK hands back the label in the box's own spelling and entry + 1 as the icon, so a stored 0
    // or 25 comes back as 1.
    e.exec([](Editor& ed) { QTest::mouseClick(ed.window->okButton(), Qt::LeftButton); });
    QVERIFY(e.result());
    QCOMPARE(e.result()->priority, shown);
    QCOMPARE(e.result()->icon, qint16(iconEntry + 1));
    QCOMPARE(e.result()->color, 0x563412);
    // Saving an edited document replaces its created stamp with the time of OK.
    QVERIFY(e.result()->created != QStringLiteral("1/1/2020 10:00"));
}

void WindowTest::stamps_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    // One form whatever the system's language, the form foliactl writes too: day, month and
    // a four-digit year with their zeros, the hour in 24 hours with its zero.
    QTest::newRow("Spain, five past nine") << "es_ES" << kNineOhFive << "14/12/2026 09:05";
    QTest::newRow("Mexico, day and month with zeros")
        << "es_MX" << QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59)) << "05/01/2026 23:59";
    QTest::newRow("English locale writes no month name")
        << "en_GB" << kNineOhFive << "14/12/2026 09:05";
    QTest::newRow("United States keeps day before month")
        << "en_US" << QDateTime(QDate(2026, 12, 14), QTime(21, 5)) << "14/12/2026 21:05";
    QTest::newRow("C locale") << "C" << kNineOhFive << "14/12/2026 09:05";
    QTest::newRow("Germany") << "de_DE" << kNineOhFive << "14/12/2026 09:05";
    QTest::newRow("midnight") << "es_ES" << QDateTime(QDate(2027, 3, 1), QTime(0, 0))
                              << "01/03/2027 00:00";
}

void WindowTest::stamps() {
    QFETCH(QString, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    // The default locale is set before the Editor is built and restored when the scope ends at the
    // end of the test.
    LocaleScope scope(locale);
    Editor e;
    e.openNew();
    // setClock replaces the window's time source; the lambda holds its own copy of moment.
    e.window->setClock([moment] { return moment; });
    e.exec([](Editor& ed) {
        QTest::keyClicks(ed.title(), QStringLiteral("x"));
        QTest::mouseClick(ed.window->okButton(), Qt::LeftButton);
    });
    QVERIFY(e.result());
    // Both stamps carry the row's moment in one fixed form: two-digit day and month, four-digit
    // year, 24-hour time, no seconds.
    QCOMPARE(e.result()->created, expected);
    QCOMPARE(e.result()->updated, expected);
}

void WindowTest::newCommand() {
    Editor e;
    e.openNew();
    // An empty body: nothing is asked.
    e.click(e.window->newAction());
    QVERIFY(e.prompts.asked.isEmpty());

    QTest::keyClicks(e.body(), QStringLiteral("texto"));
    // "No" keeps the text; this question offers only Sí and No, unlike the save question.
    e.prompts.messageAnswers.enqueue(MsgResult::No);
    e.click(e.window->newAction());
    QCOMPARE(e.prompts.asked.size(), 1);
    const ScriptedPrompts::Asked& asked = e.prompts.asked.first();
    QCOMPARE(asked.text, QStringLiteral("¿Desea borrar el contenido?"));
    QCOMPARE(asked.title, QStringLiteral("Nuevo Documento"));
    QCOMPARE(asked.icon, MsgIcon::Question);
    QCOMPARE(asked.buttons, MsgButtons::YesNo);
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("texto"));

    e.prompts.messageAnswers.enqueue(MsgResult::Yes);
    e.click(e.window->newAction());
    QCOMPARE(e.prompts.asked.size(), 2);
    QVERIFY(e.body()->document()->isEmpty());
    // The emptied body starts again in the opening font and size.
    QCOMPARE(e.body()->currentCharFormat().fontPointSize(), 8.0);
    QCOMPARE(e.window->sizeBox()->currentText(), QStringLiteral("8"));
}

void WindowTest::newCommandCaptionInEditMode() {
    DocumentValues doc;
    doc.title = QStringLiteral("Original");
    doc.body = QStringLiteral("algo");
    Editor e;
    e.openEdit(doc);
    // The caption below is built from the stored title, not from the edited field.
    QTest::keyClicks(e.title(), QStringLiteral(" cambiado"));
    e.prompts.messageAnswers.enqueue(MsgResult::No);
    e.click(e.window->newAction());
    QCOMPARE(e.prompts.asked.size(), 1);
    QCOMPARE(e.prompts.asked.first().title, QStringLiteral("Editar Original"));
}

void WindowTest::clipboardButtons() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Editor e;
    e.openNew();
    const DocumentEditor& w = *e.window;
    QTest::keyClicks(e.body(), QStringLiteral("hola mundo"));
    // Nothing selected and nothing on the clipboard: all three are disabled.
    QVERIFY(!w.cutAction()->isEnabled());
    QVERIFY(!w.copyAction()->isEnabled());
    QVERIFY(!w.pasteAction()->isEnabled());

    // 0 to 3 selects "hola"; cut and copy need a selection.
    e.select(0, 4);
    QVERIFY(w.cutAction()->isEnabled());
    QVERIFY(w.copyAction()->isEnabled());
    e.click(w.copyAction());
    QCOMPARE(clipboard->text(), QStringLiteral("hola"));
    QVERIFY(w.pasteAction()->isEnabled());

    // Caret at 10 is the end of "hola mundo"; no selection, so cut is disabled while paste stays
    // enabled.
    e.caret(10);
    QVERIFY(!w.cutAction()->isEnabled());
    e.click(w.pasteAction());
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("hola mundohola"));

    // In "hola mundohola", positions 5 to 9 hold "mundo"; cutting them leaves "hola " followed by
    // "hola".
    e.select(5, 5);
    e.click(w.cutAction());
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("hola hola"));
    QCOMPARE(clipboard->text(), QStringLiteral("mundo"));
    QVERIFY(!w.cutAction()->isEnabled());

    // Only a picture on the clipboard: nothing to paste as text.
    clipboard->setImage(testing::patternImage(4, 4));
    e.caret(2);
    QVERIFY(!w.pasteAction()->isEnabled());
    clipboard->clear();
    e.caret(3);
    QVERIFY(!w.pasteAction()->isEnabled());
}

void WindowTest::documentColour() {
    Editor e;
    e.openNew();
    e.window->show();
    QLabel* swatch = e.window->colorSwatch();
    // Other mouse buttons do nothing.
    QTest::mouseClick(swatch, Qt::RightButton);
    QVERIFY(e.prompts.asked.isEmpty());
    e.prompts.colorAnswers.enqueue(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(swatch->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    // A cancelled dialog keeps the colour.
    QTest::mouseClick(e.window->colorButton(), Qt::LeftButton);
    QCOMPARE(e.prompts.asked.size(), 2);
    QCOMPARE(swatch->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    // A title is set so that OK accepts and hands the colour back.
    e.title()->setText(QStringLiteral("x"));
    QTest::mouseClick(e.window->okButton(), Qt::LeftButton);
    QVERIFY(e.result());
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412, red in the low byte.
    QCOMPARE(e.result()->color, 0x563412);
}

void WindowTest::boldTypedWithNothingSelected() {
    Editor e;
    e.openNew();
    QAction* bold = e.format()->boldAction();
    QTest::keyClicks(e.body(), QStringLiteral("normal "));
    // With nothing selected, bold sets the format of the text typed next.
    e.click(bold);
    QVERIFY(bold->isChecked());
    QTest::keyClicks(e.body(), QStringLiteral("negrita"));
    // "normal " spans 0 to 6 and "negrita" 7 to 13: index 9 is bold, index 2 is not.
    QVERIFY(formatAt(e.body(), 9).font().bold());
    QVERIFY(!formatAt(e.body(), 2).font().bold());
    QVERIFY(bold->isChecked());
    // The button follows the caret into text that is not bold, and back.
    QTest::keyClick(e.body(), Qt::Key_Home);
    QTest::keyClick(e.body(), Qt::Key_Right);
    QVERIFY(!bold->isChecked());
    // At 10 the character before the caret is index 9, inside "negrita".
    e.caret(10);
    QVERIFY(bold->isChecked());
}

void WindowTest::mixedSelectionLeavesButtonsAsTheyWere_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("before");
    QTest::newRow("bold pressed") << int(Bold) << true;
    QTest::newRow("bold released") << int(Bold) << false;
    QTest::newRow("italic pressed") << int(Italic) << true;
    QTest::newRow("underline released") << int(Underline) << false;
}

void WindowTest::mixedSelectionLeavesButtonsAsTheyWere() {
    QFETCH(int, style);
    QFETCH(bool, before);
    Editor e;
    e.openNew();
    // "uno " takes positions 0 to 3 with the style on, "dos" 4 to 6 with it off.
    insertRun(e.body(), QStringLiteral("uno "), styleFormat(style, true));
    insertRun(e.body(), QStringLiteral("dos"), styleFormat(style, false));
    QAction* button = styleAction(e, style);
    // At 2 the caret follows a styled character, at 6 a plain one, so the button starts in the
    // state "before" names.
    e.caret(before ? 2 : 6);
    QCOMPARE(button->isChecked(), before);
    // Positions 1 to 5 cross both runs; the button must keep the state it had at the caret.
    e.select(1, 5);  // across both runs
    QCOMPARE(button->isChecked(), before);
    // A negative length selects backwards from 5 to 2, still across both runs.
    e.select(5, -3);  // backwards across both
    QCOMPARE(button->isChecked(), before);
}

// The button followed the format the selection's moving end passed over, so a mixed range
// showed one state selected forwards and another selected backwards.
void WindowTest::mixedSelectionDoesNotDependOnHowItGrew_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("forwards");
    QTest::newRow("bold, keys forwards over the bold word first") << int(Bold) << true;
    QTest::newRow("bold, keys backwards over plain text first") << int(Bold) << false;
    QTest::newRow("italic, keys forwards") << int(Italic) << true;
    QTest::newRow("italic, keys backwards") << int(Italic) << false;
    QTest::newRow("underline, keys forwards") << int(Underline) << true;
    QTest::newRow("underline, keys backwards") << int(Underline) << false;
}

void WindowTest::mixedSelectionDoesNotDependOnHowItGrew() {
    QFETCH(int, style);
    QFETCH(bool, forwards);
    Editor e;
    e.openNew();
    // Runs: "uno " 0 to 3 plain, "dos" 4 to 6 styled, " tres" 7 to 11 plain.
    insertRun(e.body(), QStringLiteral("uno "), styleFormat(style, false));
    insertRun(e.body(), QStringLiteral("dos"), styleFormat(style, true));
    insertRun(e.body(), QStringLiteral(" tres"), styleFormat(style, false));
    QAction* button = styleAction(e, style);
    // Both ends of "dos t" sit after plain text: the button shows released there.
    e.caret(forwards ? 4 : 9);
    QVERIFY(!button->isChecked());
    // Five Shift+Right from 4, or five Shift+Left from 9, both end with 4 to 8 selected. Forwards,
    // the third step has selected exactly "dos", all styled.
    for (int step = 1; step <= 5; ++step) {
        QTest::keyClick(e.body(), forwards ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
        // While the selection is all of one format, the button shows it.
        if (forwards && step == 3) QVERIFY(button->isChecked());
    }
    QCOMPARE(e.body()->textCursor().selectedText(), QStringLiteral("dos t"));
    // Released at the end in both directions, as at either starting caret, whichever run the
    // moving end crossed last.
    QVERIFY(!button->isChecked());
    // Showing is not applying.
    QVERIFY(hasStyle(formatAt(e.body(), 5), style));
    QVERIFY(!hasStyle(formatAt(e.body(), 8), style));
}

void WindowTest::sizeTracking_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("shown");
    // Each row puts a second run at the row's size after a 20-point run.
    QTest::newRow("12 is in the list") << "C" << 12.0 << "12";
    QTest::newRow("72 is the last entry") << "C" << 72.0 << "72";
    // A size that is not in the list shows the first entry; the text keeps its size.
    QTest::newRow("10.5 shows 8") << "C" << 10.5 << "8";
    // The Spanish row checks the same fallback where the decimal separator is a comma.
    QTest::newRow("10,5 in a Spanish locale shows 8") << "es_ES" << 10.5 << "8";
    QTest::newRow("13 shows 8") << "C" << 13.0 << "8";
    QTest::newRow("100 shows 8") << "C" << 100.0 << "8";
}

void WindowTest::sizeTracking() {
    QFETCH(QString, locale);
    QFETCH(double, size);
    QFETCH(QString, shown);
    LocaleScope scope(locale);
    Editor e;
    e.openNew();
    QComboBox* sizes = e.window->sizeBox();
    // "veinte " spans 0 to 6 at 20 points, "texto" 7 to 11 at the row's size.
    insertRun(e.body(), QStringLiteral("veinte "), sizeFormat(20));
    insertRun(e.body(), QStringLiteral("texto"), sizeFormat(size));
    e.select(1, 3);
    QCOMPARE(sizes->currentText(), QStringLiteral("20"));
    // Counted after the first selection, so any format written while tracking the second would
    // show up as an extra undo step.
    const int undoSteps = e.body()->document()->availableUndoSteps();
    // Positions 8 to 10 lie wholly inside "texto".
    e.select(8, 3);
    QCOMPARE(sizes->currentText(), shown);
    // Showing is not applying.
    QCOMPARE(formatAt(e.body(), 9).fontPointSize(), size);
    QCOMPARE(e.body()->document()->availableUndoSteps(), undoSteps);
    // The caret at 10 is inside "texto" too, so the box shows the same thing without a selection.
    e.caret(10);
    QCOMPARE(sizes->currentText(), shown);
}

void WindowTest::mixedSizesAndFontsLeaveTheBoxes() {
    Editor e;
    e.openNew();
    QComboBox* fonts = e.window->fontBox();
    QComboBox* sizes = e.window->sizeBox();
    // Needs two different installed fonts, the second entry and the last.
    QVERIFY(fonts->count() >= 2);
    const QString second = fonts->itemText(1);
    const QString last = fonts->itemText(fonts->count() - 1);
    QTextCharFormat a = sizeFormat(14);
    a.setFontFamilies(QStringList{second});
    QTextCharFormat b = sizeFormat(24);
    b.setFontFamilies(QStringList{last});
    // "uno " is 0 to 3 at 14 points in the second font, "dos" 4 to 6 at 24 points in the last.
    insertRun(e.body(), QStringLiteral("uno "), a);
    insertRun(e.body(), QStringLiteral("dos"), b);
    e.caret(2);
    QCOMPARE(sizes->currentText(), QStringLiteral("14"));
    QCOMPARE(fonts->currentText(), second);
    // Positions 2 to 5 cross both runs, mixing size and font; both boxes keep what the caret
    // showed.
    e.select(2, 4);
    QCOMPARE(sizes->currentText(), QStringLiteral("14"));
    QCOMPARE(fonts->currentText(), second);
    // Same size, different fonts: the size box follows, the font box stays.
    b.setFontPointSize(14);
    // A separate cursor on the document rewrites "dos" (4 up to 7) at 14 points in the last font
    // without moving the editor's caret.
    QTextCursor c(e.body()->document());
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    c.setCharFormat(b);
    // Inside "dos" the font box now shows the last font.
    e.caret(6);
    QCOMPARE(fonts->currentText(), last);
    // 1 to 5 has one size but two fonts: the size box shows 14 while the font box keeps what the
    // caret last showed.
    e.select(1, 5);
    QCOMPARE(fonts->currentText(), last);
    QCOMPARE(sizes->currentText(), QStringLiteral("14"));
}

void WindowTest::missingFontShowsTheFirstFont() {
    Editor e;
    e.openNew();
    QComboBox* fonts = e.window->fontBox();
    // The last entry of the box is an installed family.
    const QString known = fonts->itemText(fonts->count() - 1);
    // "conocida " spans 0 to 8 and "rara" 9 to 12.
    insertRun(e.body(), QStringLiteral("conocida "), familyFormat(known));
    insertRun(e.body(), QStringLiteral("rara"), familyFormat(QStringLiteral("Fuente Inexistente")));
    e.select(0, 3);
    QCOMPARE(fonts->currentText(), known);
    // Inside "rara" the family is in no entry, so the box falls back to index 0 while the text
    // keeps its family name.
    e.select(10, 2);
    QCOMPARE(fonts->currentIndex(), 0);
    QCOMPARE(formatAt(e.body(), 10).fontFamilies().toStringList().value(0),
             QStringLiteral("Fuente Inexistente"));
}

void WindowTest::openingPicksApplyToTheInsertionPoint() {
    Editor e;
    e.openNew();
    QComboBox* fonts = e.window->fontBox();
    const QString font = folia::installedFamily(QStringLiteral("Arial"));
    QCOMPARE(fonts->currentText(), font);
    // Text typed straight after opening takes the size and family the boxes opened with.
    QTest::keyClicks(e.body(), QStringLiteral("abc"));
    // Index 1 is the 'b' of "abc".
    const QTextCharFormat typed = formatAt(e.body(), 1);
    QCOMPARE(typed.fontPointSize(), 8.0);
    QCOMPARE(typed.fontFamilies().toStringList().value(0), font);
}

void WindowTest::fontAndSizePicksApplyToTheSelection() {
    Editor e;
    e.openNew();
    QTest::keyClicks(e.body(), QStringLiteral("uno dos tres"));
    QComboBox* fonts = e.window->fontBox();
    const QString font = fonts->itemText(fonts->count() - 1);
    // Positions 4 to 6 hold "dos".
    e.select(4, 3);
    // Two picks in a row: the second must not undo the first, and the selection survives both.
    Editor::pick(e.window->sizeBox(), QStringLiteral("36"));
    Editor::pick(fonts, font);
    QCOMPARE(formatAt(e.body(), 5).fontPointSize(), 36.0);
    QCOMPARE(formatAt(e.body(), 5).fontFamilies().toStringList().value(0), font);
    // Characters outside 4 to 6 keep the opening 8 points.
    QCOMPARE(formatAt(e.body(), 1).fontPointSize(), 8.0);
    QCOMPARE(formatAt(e.body(), 9).fontPointSize(), 8.0);
    QCOMPARE(e.body()->textCursor().selectedText(), QStringLiteral("dos"));
}

void WindowTest::alignmentGroup() {
    Editor e;
    e.openNew();
    FormatToolBar* f = e.format();
    // A single paragraph, so paragraph 0 is the one each click changes.
    QTest::keyClicks(e.body(), QStringLiteral("parrafo"));
    e.click(f->alignCenterAction());
    QVERIFY(onlyAlignment(e, f->alignCenterAction()));
    QCOMPARE(alignmentOf(e.body(), 0), Qt::AlignHCenter);
    // A second click leaves it pressed and the paragraph centred.
    e.click(f->alignCenterAction());
    QVERIFY(onlyAlignment(e, f->alignCenterAction()));
    QCOMPARE(alignmentOf(e.body(), 0), Qt::AlignHCenter);
    e.click(f->alignRightAction());
    QVERIFY(onlyAlignment(e, f->alignRightAction()));
    QCOMPARE(alignmentOf(e.body(), 0), Qt::AlignRight);
    e.click(f->alignLeftAction());
    QVERIFY(onlyAlignment(e, f->alignLeftAction()));
    QCOMPARE(alignmentOf(e.body(), 0), Qt::AlignLeft);
}

namespace {

// Three paragraphs: left, centred, right.
void writeThreeAlignments(Editor& e) {
    // insertBlock gives the new paragraph the current block format, so each alignment is set after
    // its insertBlock and the first paragraph keeps the default left. The third uses
    // setBlockFormat, replacing the centred format it inherited from the second.
    QTextCursor c(e.body()->document());
    c.insertText(QStringLiteral("izquierda"));
    c.insertBlock();
    c.insertText(QStringLiteral("centro"));
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centre);
    c.insertBlock();
    c.insertText(QStringLiteral("derecha"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
}

// cursorRect is in viewport coordinates, which the mouse events sent to viewport() expect; offset
// counts characters from the paragraph start.
QPoint pointAt(const Editor& e, int paragraph, int offset) {
    QTextCursor at(e.body()->document());
    at.setPosition(e.body()->document()->findBlockByNumber(paragraph).position() + offset);
    return e.body()->cursorRect(at).center();
}

}  // namespace

void WindowTest::clickFollowsTheParagraph() {
    Editor e;
    e.openNew();
    e.window->show();
    // Mouse positions only make sense once the window is laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    writeThreeAlignments(e);
    // Counted before any click, so an alignment written while following a click would add a step.
    const int undoSteps = e.body()->document()->availableUndoSteps();
    FormatToolBar* f = e.format();
    auto clickAt = [&](int paragraph) {
        // Offset 2 falls inside the word of each paragraph.
        QTest::mouseClick(e.body()->viewport(), Qt::LeftButton, {}, pointAt(e, paragraph, 2));
    };
    clickAt(1);
    QVERIFY(onlyAlignment(e, f->alignCenterAction()));
    // The keyboard does not move the group.
    QTest::keyClick(e.body(), Qt::Key_Down);
    QCOMPARE(e.body()->textCursor().blockNumber(), 2);
    QVERIFY(onlyAlignment(e, f->alignCenterAction()));
    clickAt(2);
    QVERIFY(onlyAlignment(e, f->alignRightAction()));
    clickAt(0);
    QVERIFY(onlyAlignment(e, f->alignLeftAction()));
    // Following a click changes nothing in the text.
    QCOMPARE(alignmentOf(e.body(), 1), Qt::AlignHCenter);
    QCOMPARE(e.body()->document()->availableUndoSteps(), undoSteps);
}

void WindowTest::dragOverMixedAlignmentsLeavesTheGroup_data() {
    QTest::addColumn<bool>("forwards");
    QTest::newRow("dragged from the centred paragraph into the right one") << true;
    QTest::newRow("dragged from the right paragraph into the centred one") << false;
}

void WindowTest::dragOverMixedAlignmentsLeavesTheGroup() {
    QFETCH(bool, forwards);
    Editor e;
    e.openNew();
    e.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    writeThreeAlignments(e);
    QWidget* viewport = e.body()->viewport();
    // A click in "izquierda" first sets the group to left.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(e, 0, 3));
    QVERIFY(onlyAlignment(e, e.format()->alignLeftAction()));
    const QPoint centre = pointAt(e, 1, 2);
    const QPoint right = pointAt(e, 2, 4);
    const QPoint from = forwards ? centre : right;
    const QPoint to = forwards ? right : centre;
    // Press, a move halfway, a move to the end and release: a drag whose selection crosses the
    // paragraph break.
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QVERIFY(e.body()->textCursor().hasSelection());
    // The group stays on left, from before the drag, and neither paragraph's alignment is written.
    QVERIFY(onlyAlignment(e, e.format()->alignLeftAction()));
    QCOMPARE(alignmentOf(e.body(), 1), Qt::AlignHCenter);
    QCOMPARE(alignmentOf(e.body(), 2), Qt::AlignRight);
}

// A screen reader's "Toggle" on a format button flipped the button alone: nothing was applied,
// and two alignment buttons could show pressed at once.
void WindowTest::screenReaderOperatesCheckButtonsAsAClick_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("how");
    // The two action names a screen reader can ask a checkable button to perform.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    QTest::newRow("Negritas, Toggle") << int(BoldCmd) << toggle;
    QTest::newRow("Negritas, Press") << int(BoldCmd) << press;
    QTest::newRow("Cursiva, Toggle") << int(ItalicCmd) << toggle;
    QTest::newRow("Subrayado, Toggle") << int(UnderlineCmd) << toggle;
    QTest::newRow("Viñetas, Toggle") << int(Bullets) << toggle;
    QTest::newRow("Viñetas, Press") << int(Bullets) << press;
    QTest::newRow("Alinear a la izquierda, Toggle") << int(AlignLeft) << toggle;
    QTest::newRow("Alinear al Centro, Toggle") << int(AlignCenter) << toggle;
    QTest::newRow("Alinear al Centro, Press") << int(AlignCenter) << press;
    QTest::newRow("Alinear a la derecha, Toggle") << int(AlignRight) << toggle;
}

void WindowTest::screenReaderOperatesCheckButtonsAsAClick() {
    QFETCH(int, command);
    QFETCH(QString, how);
    Editor e;
    e.openNew();
    e.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
    // The text is selected so that applying a character style has something to change.
    QTest::keyClicks(e.body(), QStringLiteral("texto"));
    e.select(0, 5);
    QAction* action = commandAction(e, command);
    QToolButton* button = Editor::buttonOf(action);
    QVERIFY(button);
    // The button's accessibility interface, the object a screen reader drives.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
    QVERIFY(reader);
    QVERIFY(reader->actionInterface());
    auto operate = [&] { reader->actionInterface()->doAction(how); };
    // Reads the real document rather than the button: the character style at index 1, list
    // membership of the first paragraph, or the alignment of paragraph 0.
    auto applied = [&] {
        const QTextCharFormat f = formatAt(e.body(), 1);
        switch (command) {
            case BoldCmd:
                return f.font().bold();
            case ItalicCmd:
                return f.fontItalic();
            case UnderlineCmd:
                return f.fontUnderline();
            case Bullets:
                return e.body()->document()->firstBlock().textList() != nullptr;
            case AlignLeft:
                return alignmentOf(e.body(), 0) == Qt::AlignLeft;
            case AlignCenter:
                return alignmentOf(e.body(), 0) == Qt::AlignHCenter;
            default:
                return alignmentOf(e.body(), 0) == Qt::AlignRight;
        }
    };
    // Only the alignment actions belong to a QActionGroup; the others toggle alone.
    if (action->actionGroup()) {
        // From another alignment, so that there is something to apply.
        QAction* other =
            command == AlignLeft ? e.format()->alignRightAction() : e.format()->alignLeftAction();
        // Another alignment is clicked first, so the target is not already applied.
        e.click(other);
        QVERIFY(!applied());
        operate();
        // QTRY_VERIFY retries while processing events, because a button's accessible action may
        // click it later on the event loop.
        QTRY_VERIFY(onlyAlignment(e, action));
        QVERIFY(applied());
        // Again on the pressed button: it stays pressed, alone.
        operate();
        // Lets any queued click run before the retries, so the pressed state left over from before
        // cannot pass the check by itself.
        QTest::qWait(0);
        QTRY_VERIFY(onlyAlignment(e, action));
        QVERIFY(applied());
        return;
    }
    // Off to on, then on to off: action, button and document must agree each time.
    operate();
    QTRY_VERIFY(action->isChecked());
    QVERIFY(button->isChecked());
    QVERIFY(applied());
    operate();
    QTRY_VERIFY(!action->isChecked());
    QVERIFY(!button->isChecked());
    QVERIFY(!applied());
}

void WindowTest::textColour() {
    Editor e;
    e.openNew();
    QAction* colour = e.format()->textColorAction();
    QTest::keyClicks(e.body(), QStringLiteral("uno dos"));
    e.select(4, 3);
    // Nothing is queued, so the colour chooser counts as cancelled and is still recorded.
    e.click(colour);  // cancelled
    QCOMPARE(e.prompts.asked.size(), 1);
    // NoBrush: no foreground was set on the selection.
    QCOMPARE(formatAt(e.body(), 5).foreground().style(), Qt::NoBrush);
    e.prompts.colorAnswers.enqueue(QColor(200, 10, 20));
    e.click(colour);
    // Index 5, in "dos", takes the colour; index 1, in "uno", keeps no brush.
    QCOMPARE(formatAt(e.body(), 5).foreground().color(), QColor(200, 10, 20));
    QCOMPARE(formatAt(e.body(), 1).foreground().style(), Qt::NoBrush);
    // Colour is a one-shot command with no checked state.
    QVERIFY(!colour->isCheckable());
}

void WindowTest::bullets() {
    Editor e;
    e.openNew();
    QAction* bullet = e.format()->bulletAction();
    QTextCursor c(e.body()->document());
    c.insertText(QStringLiteral("uno"));
    c.insertBlock();
    c.insertText(QStringLiteral("dos"));
    c.insertBlock();
    c.insertText(QStringLiteral("tres"));
    QTextDocument* doc = e.body()->document();
    // Positions 1 to 5 cross the break at 3 into "dos", touching paragraphs 0 and 1 but not 2.
    e.select(1, 5);  // the first two paragraphs
    e.click(bullet);
    QVERIFY(bullet->isChecked());
    QVERIFY(doc->findBlockByNumber(0).textList());
    // Both paragraphs join one list object, with disc bullets.
    QCOMPARE(doc->findBlockByNumber(0).textList(), doc->findBlockByNumber(1).textList());
    QCOMPARE(doc->findBlockByNumber(0).textList()->format().style(), QTextListFormat::ListDisc);
    QVERIFY(!doc->findBlockByNumber(2).textList());
    // With the caret in paragraph 0, the click takes only that paragraph out of the list and
    // resets its indent to 0; paragraph 1 stays listed.
    e.caret(1);
    e.click(bullet);
    QVERIFY(!bullet->isChecked());
    QVERIFY(!doc->findBlockByNumber(0).textList());
    QCOMPARE(doc->findBlockByNumber(0).blockFormat().indent(), 0);
    QVERIFY(doc->findBlockByNumber(1).textList());
}

void WindowTest::dateCommand() {
    // The date text follows the default locale, so it is fixed here for the test.
    LocaleScope scope(QStringLiteral("es_ES"));
    Editor e;
    e.openNew();
    e.window->setClock([] { return kNineOhFive; });
    QTest::keyClicks(e.body(), QStringLiteral("hoy: XX."));
    // "XX" at 5 and 6 is replaced by the inserted text.
    e.select(5, 2);
    e.click(e.format()->dateAction());
    // Short date, a space, the long time without its zone.
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("hoy: 14/12/26 9:05:07."));
    // Under es_ES the year has two digits and the hour no leading zero, unlike the stamps;
    // GeneralDateText also takes an explicit locale, and de_DE gives dots and a padded hour.
    QCOMPARE(GeneralDateText(kNineOhFive, QLocale(QStringLiteral("de_DE"))),
             QStringLiteral("14.12.26 09:05:07"));
}

void WindowTest::openCommand() {
    QTemporaryDir dir;
    Editor e;
    e.openNew();
    QTest::keyClicks(e.body(), QStringLiteral("se reemplaza"));
    e.click(e.window->openAction());  // cancelled
    QCOMPARE(e.prompts.asked.size(), 1);
    // The filter is in the pipe-separated "description|pattern|" form.
    QCOMPARE(e.prompts.asked.first().title, QStringLiteral("Abrir"));
    QCOMPARE(e.prompts.asked.first().filter,
             QStringLiteral("Archivos de Texto Enriquecidos(*.rtf)|*.rtf|"));
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("se reemplaza"));

    // A space and a non-ASCII letter in the name check that the path is opened as given.
    const QString path = testing::writeFile(dir, QStringLiteral("carta ñ.rtf"),
                                            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 "
                                            "Arial;}}\\f0\\fs24 Hola {\\b mundo}\\par}");
    e.prompts.fileAnswers.enqueue(path);
    e.click(e.window->openAction());
    QVERIFY(e.prompts.messages().isEmpty());
    // trimmed drops the paragraph end from \par. In "Hola mundo", index 6 is the 'u' inside the
    // bold group.
    QCOMPARE(e.body()->toPlainText().trimmed(), QStringLiteral("Hola mundo"));
    QVERIFY(formatAt(e.body(), 6).font().bold());
    // Opening leaves no undo history, so Ctrl+Z cannot bring back the replaced text.
    QVERIFY(!e.body()->document()->isUndoAvailable());
}

void WindowTest::openCommandRefusesWhatIsNotRtf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain text")
        << "nota.rtf" << QByteArray("hola")
        << "El archivo 'nota.rtf' no es un documento de texto enriquecido (RTF).";
    QTest::newRow("empty file")
        << "vacio.rtf" << QByteArray()
        << "El archivo 'vacio.rtf' no es un documento de texto enriquecido (RTF).";
    // An empty name stands for a path that is never written, so reading it fails.
    QTest::newRow("missing file") << "" << QByteArray()
                                  << "No se puede leer el archivo 'falta.rtf'.";
}

void WindowTest::openCommandRefusesWhatIsNotRtf() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = name.isEmpty() ? dir.filePath(QStringLiteral("falta.rtf"))
                                        : testing::writeFile(dir, name, bytes);
    Editor e;
    e.openNew();
    QTest::keyClicks(e.body(), QStringLiteral("se queda"));
    e.prompts.fileAnswers.enqueue(path);
    e.click(e.window->openAction());
    QCOMPARE(e.prompts.messages().size(), 1);
    QTEST(e.prompts.messages().value(0), "message");
    // Refusals show an exclamation icon, and the body keeps its text.
    QCOMPARE(e.prompts.asked.last().icon, MsgIcon::Exclamation);
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("se queda"));
}

void WindowTest::pictureCommand() {
    QTemporaryDir dir;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text placed on the clipboard beforehand must still be there after the picture is inserted.
    clipboard->setText(QStringLiteral("lo que el usuario copio"));
    // 1200 by 900 is larger than the window.
    const QImage image = testing::patternImage(1200, 900);
    const QByteArray jpeg = testing::encodeImage(image, "JPEG");
    const QString jpegPath = testing::writeFile(dir, QStringLiteral("foto.jpg"), jpeg);
    const QString bmpPath =
        testing::writeFile(dir, QStringLiteral("dibujo.bmp"),
                           testing::encodeImage(testing::patternImage(30, 20), "BMP"));
    Editor e;
    e.openNew();
    QAction* picture = e.format()->pictureAction();
    QTest::keyClicks(e.body(), QStringLiteral("a XX b"));

    e.click(picture);  // cancelled
    QCOMPARE(e.prompts.asked.last().title, QStringLiteral("Abrir Imagen"));
    QCOMPARE(e.prompts.asked.last().filter,
             QStringLiteral("Archivos Bitmap(*.bmp)|*.bmp|Archivos Gif(*.gif)|*.gif|"
                            "Archivos JPEG(*.jpg)|*.jpg|"));
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("a XX b"));

    // Positions 2 and 3 hold "XX"; the picture replaces them with the single object character
    // U+FFFC.
    e.select(2, 2);
    e.prompts.fileAnswers.enqueue(jpegPath);
    e.click(picture);
    QVERIFY(e.prompts.messages().isEmpty());
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("a \uFFFC b"));
    // The clipboard keeps what the user had put there.
    QCOMPARE(clipboard->text(), QStringLiteral("lo que el usuario copio"));
    QVERIFY(e.window->pasteAction()->isEnabled());
    const QTextCharFormat f = formatAt(e.body(), 2);
    QVERIFY(f.isImageFormat());
    // Large pictures keep their size, and a JPEG keeps its own bytes.
    QCOMPARE(f.toImageFormat().width(), 1200.0);
    QCOMPARE(f.toImageFormat().height(), 900.0);
    // pictureFor returns the stored kind and bytes behind an image format; a JPEG keeps its
    // encoded bytes unchanged.
    const rtf::Picture stored = rtf::pictureFor(*e.body()->document(), f.toImageFormat());
    QCOMPARE(stored.kind, QStringLiteral("jpg"));
    QCOMPARE(stored.bytes, jpeg);

    // Caret at 0 with no selection inserts the BMP before "a", and it is stored with the kind png.
    e.caret(0);
    e.prompts.fileAnswers.enqueue(bmpPath);
    e.click(picture);
    const QTextCharFormat g = formatAt(e.body(), 0);
    QVERIFY(g.isImageFormat());
    QCOMPARE(rtf::pictureFor(*e.body()->document(), g.toImageFormat()).kind, QStringLiteral("png"));
    // lastPicture holds the last picture read, at its pixel size, while staying hidden.
    QCOMPARE(e.window->lastPicture()->pixmap().size(), QSize(30, 20));
    QVERIFY(e.window->lastPicture()->isHidden());
}

void WindowTest::unreadablePicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a picture") << "falsa.jpg" << QByteArray("esto no es una imagen");
    QTest::newRow("empty file") << "vacia.gif" << QByteArray();
    // A PNG cut to 60 bytes under a .bmp name: content and extension disagree, and the data is
    // incomplete.
    QTest::newRow("cut-off PNG")
        << "cortada.bmp" << testing::encodeImage(testing::patternImage(50, 50), "PNG").left(60);
    // An empty name stands for a path that is never written.
    QTest::newRow("missing file") << "" << QByteArray();
}

void WindowTest::unreadablePicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = name.isEmpty() ? dir.filePath(QStringLiteral("falta.jpg"))
                                        : testing::writeFile(dir, name, bytes);
    Editor e;
    e.openNew();
    QTest::keyClicks(e.body(), QStringLiteral("sin cambios"));
    e.select(0, 3);
    e.prompts.fileAnswers.enqueue(path);
    e.click(e.format()->pictureAction());
    QCOMPARE(e.prompts.messages().size(), 1);
    // The single message names the file that could not be read.
    QVERIFY(e.prompts.messages().first().contains(QFileInfo(path).fileName()));
    QCOMPARE(e.prompts.asked.last().icon, MsgIcon::Exclamation);
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("sin cambios"));
    // The selection made before the command is kept.
    QCOMPARE(e.body()->textCursor().selectedText(), QStringLiteral("sin"));
}

void WindowTest::layoutFollowsTheWindow() {
    Editor e;
    e.openNew();
    e.window->show();
    // Resized after show; qWait(0) lets the resize event lay the window out before measuring.
    e.window->resize(900, 600);
    QTest::qWait(0);
    QLineEdit* title = e.title();
    QTextEdit* body = e.body();
    auto* bottom = e.window->findChild<QWidget*>(QStringLiteral("pBottom"));
    QVERIFY(bottom);
    QPushButton* ok = e.window->okButton();
    QPushButton* cancel = e.window->closeButton();
    // At 15 twips per pixel, 120 twips is 8 pixels and 60 twips is 4.
    QCOMPARE(title->geometry().right() + 1, 900 - 8);  // 120 twips from the right
    QCOMPARE(body->geometry().right() + 1, 900 - 4);   // 60 twips
    // The bottom panel is 37 pixels high and spans the full width at the window's foot.
    QCOMPARE(bottom->geometry(), QRect(0, 600 - 37, 900, 37));
    QCOMPARE(body->geometry().bottom() + 1, 600 - 37 - 8);  // 120 twips above the bottom panel
    QCOMPARE(cancel->geometry().right() + 1, 900 - 4);
    // OK sits 8 pixels left of Cerrar, which is held 4 pixels from the right edge.
    QCOMPARE(ok->geometry().right() + 1, cancel->x() - 8);
    // Line3D1 follows the full window width.
    QCOMPARE(e.window->findChild<QWidget*>(QStringLiteral("Line3D1"))->width(), 900);
    // Too small for the rules: a size that would be negative is skipped, the body keeps the
    // height it had (set to 0 it would vanish); the rules that still fit apply.
    const QSize before = body->size();
    // The window may stop at a minimum size, so the wanted height is computed from the real size
    // and checked to be negative before the rule is tested.
    e.window->resize(40, 40);
    QTest::qWait(0);
    const int wantedHeight = e.window->height() - 37 - body->y() - 8;
    QVERIFY2(wantedHeight < 0, "the window did not get small enough for the rule");
    QCOMPARE(body->height(), before.height());
    const int wantedWidth = e.window->width() - body->x() - 4;
    // The width rule still applies when its result is not negative; otherwise the width from
    // before is kept.
    QCOMPARE(body->width(), wantedWidth >= 0 ? wantedWidth : before.width());
    // The bottom panel keeps following the window width even when the body's rules are skipped.
    QCOMPARE(bottom->width(), e.window->width());
}

FOLIA_TEST(WindowTest)

#include "tst_document_editor.moc"
