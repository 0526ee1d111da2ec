/*
 * Tests for the editor's draft mechanism: a DraftFolder keeps one file per DraftKey, made of a
 * database path, a document id and a group id. An editor window given a folder and key through
 * keepDrafts writes its current field values there on its timer, when focus leaves the window, or
 * on a direct saveDraft call. Each test builds an editor through the harness, makes a change, and
 * then reads the folder back through draftsOf to check what was written, kept, removed or set
 * aside. init runs before every test and gives it a fresh temporary directory, so drafts from one
 * test never reach another.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <functional>

#include "common/test_main.h"
#include "editor/document_editor.h"
#include "editor/drafts.h"
#include "editor_harness.h"
#include "richtext/body.h"
#include "richtext/rtf.h"

using namespace folia;
using testing::Editor;

namespace {

// Fixed time handed to the window's clock and to direct writes, so the saved stamp read back from
// a draft can be compared exactly.
const QDateTime kTenPast(QDate(2026, 12, 17), QTime(10, 10, 5));

// Every field is set, so a change to any single one of them makes the values differ from these
// stored ones.
DocumentValues storedLetter() {
    DocumentValues doc;
    doc.title = QStringLiteral("Carta a Núria");
    doc.priority = QStringLiteral("Normal");
    doc.icon = 4;
    doc.color = 0x102030;
    doc.body = QStringLiteral("Querida Núria");
    return doc;
}

// Reads the stored body through the RTF reader into a throwaway document, so drafts are compared
// by their text rather than by their encoded form.
QString plainTextOf(const QString& storedBody) {
    QTextDocument doc;
    rtf::readRtf(rtf::rtfFromStoredBody(storedBody), &doc);
    return doc.toPlainText();
}

// QVERIFY and QCOMPARE inside this void helper only return from the helper; the failure is still
// recorded for the calling test. WriteOnly truncates, so an existing draft is replaced byte for
// byte.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The one draft that `folder` holds for `database`.
std::optional<Draft> onlyDraft(const DraftFolder& folder, const QString& database) {
    const DraftFolder::Found found = folder.draftsOf(database);
    // Zero drafts, several drafts or any damaged file all give nullopt, so a caller's QVERIFY(d)
    // also checks that the folder holds nothing else for this database.
    if (found.drafts.size() != 1 || !found.damaged.isEmpty()) return std::nullopt;
    return found.drafts.first();
}

}  // namespace

class DraftTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void timerWritesOnlyUnsavedChanges_data();
    void timerWritesOnlyUnsavedChanges();
    void focusLeavingTheWindowWritesTheDraft();
    void currentDraftIsNotWrittenAgain();
    void closingDecidesWhatHappensToTheDraft_data();
    void closingDecidesWhatHappensToTheDraft();
    void recoveredValuesShowAsUnsavedChanges();
    void damagedDraftsAreSetAside_data();
    void damagedDraftsAreSetAside();
    void draftsOfOneFileAndOneEditorStayApart();
    void unwritableFolderNeverStopsTheEditor();

private:
    // Replaced in init before each test; destroying the previous QTemporaryDir removes its files.
    std::unique_ptr<QTemporaryDir> dir_;
    QString database_;
    // Nothing in the tests creates this folder; it only exists once a draft has been written,
    // except in the last test, where a plain file blocks it.
    QString folder() const { return dir_->filePath(QStringLiteral("borradores")); }
};

void DraftTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The space and the non-ASCII letter make every draft path go through a database name that
    // needs careful handling.
    database_ = dir_->filePath(QStringLiteral("documentos ñ.qbx"));
    writeBytes(database_, "x");
}

void DraftTest::timerWritesOnlyUnsavedChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    // An editor left open with nothing changed must not leave a draft to offer later.
    QTest::newRow("nothing changed") << "" << false;
    QTest::newRow("typing in the body") << "body" << true;
    QTest::newRow("title only") << "title" << true;
    QTest::newRow("priority only") << "priority" << true;
    // Typing and taking it back again is no change.
    QTest::newRow("title put back") << "title put back" << false;
}

// After one change, the timer interval is cut to 5 ms. A draft must appear exactly when the values
// differ from the stored ones.
void DraftTest::timerWritesOnlyUnsavedChanges() {
    QFETCH(QString, change);
    QFETCH(bool, written);
    Editor e;
    e.openEdit(storedLetter());
    e.window->setClock([] { return kTenPast; });
    const DraftFolder drafts(folder());
    // Document 12, group 3; both are read back from the draft below.
    e.window->keepDrafts(drafts, {database_, 12, 3});
    e.window->show();
    if (change == QLatin1String("body")) {
        e.caret(e.body()->toPlainText().size());
        Editor::type(e.body(), QStringLiteral(", te escribo"));
    } else if (change == QLatin1String("title")) {
        // end(false) moves the cursor without selecting, so the keys append instead of replacing
        // the title.
        e.title()->end(false);
        QTest::keyClicks(e.title(), QStringLiteral(" (2)"));
    } else if (change == QLatin1String("priority")) {
        Editor::pick(e.window->priorityBox(), QStringLiteral("Baja"));
    } else if (change == QLatin1String("title put back")) {
        e.title()->end(false);
        // Typing x and then Backspace leaves the title equal to the stored one, so the timer must
        // compare values rather than count edits.
        QTest::keyClick(e.title(), 'x');
        QTest::keyClick(e.title(), Qt::Key_Backspace);
    }
    // The real timer, sped up.
    QCOMPARE(e.window->draftTimer()->interval(), 30000);
    // The timer also runs in the rows with no change, so a missing draft there comes from the
    // comparison, not from a stopped timer.
    QVERIFY(e.window->draftTimer()->isActive());
    e.window->draftTimer()->setInterval(5);
    if (written) {
        // QTRY_VERIFY keeps the event loop running while it polls, which lets the 5 ms timer fire.
        QTRY_VERIFY(QFileInfo::exists(e.window->draftFile()));
        const std::optional<Draft> d = onlyDraft(drafts, database_);
        QVERIFY(d);
        QCOMPARE(d->key.documentId, 12);
        QCOMPARE(d->key.groupId, 3);
        QCOMPARE(d->saved, kTenPast);
        QCOMPARE(d->values.title, e.title()->text());
        QCOMPARE(d->values.priority, e.window->priorityBox()->currentText());
        QCOMPARE(plainTextOf(d->values.body), e.body()->toPlainText());
    } else {
        // 100 ms is twenty intervals of 5 ms, plenty of chances for a wrongly triggered write.
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(e.window->draftFile()));
    }
}

void DraftTest::focusLeavingTheWindowWritesTheDraft() {
    Editor e;
    e.openNew();
    const DraftFolder drafts(folder());
    // Document id 0 marks a new document, which isNewDocument confirms below.
    e.window->keepDrafts(drafts, {database_, 0, 2});
    e.window->show();
    // The editor must be the active window first, so that moving activation to another widget is a
    // real loss of focus.
    QApplication::setActiveWindow(e.window.get());
    e.body()->setFocus();
    Editor::type(e.body(), QStringLiteral("lo último"));
    QVERIFY(!QFileInfo::exists(e.window->draftFile()));  // the timer has not run yet
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QTRY_VERIFY(QFileInfo::exists(e.window->draftFile()));
    const std::optional<Draft> d = onlyDraft(drafts, database_);
    QVERIFY(d);
    QVERIFY(d->key.isNewDocument());
    QCOMPARE(d->key.groupId, 2);
    QCOMPARE(plainTextOf(d->values.body), QStringLiteral("lo último"));
}

// Every timer tick would otherwise run the whole body through the RTF writer again.
void DraftTest::currentDraftIsNotWrittenAgain() {
    Editor e;
    e.openEdit(storedLetter());
    e.window->keepDrafts(DraftFolder(folder()), {database_, 4, 1});
    e.caret(0);
    Editor::type(e.body(), QStringLiteral("a"));
    // The second saveDraft sees no change since the first write, so it returns true but leaves the
    // marker bytes in place.
    QVERIFY(e.window->saveDraft());
    writeBytes(e.window->draftFile(), "as written before");
    QVERIFY(e.window->saveDraft());
    QFile f(e.window->draftFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("as written before"));
    f.close();
    // Each kind of change makes it stale again; a removed file is written again too.
    const QList<std::function<void()>> changes{
        [&] { Editor::type(e.body(), QStringLiteral("b")); },
        [&] { e.select(0, 1), e.click(e.format()->boldAction()); },
        [&] { QTest::keyClicks(e.title(), QStringLiteral("c")); },
        [&] { Editor::pick(e.window->priorityBox(), QStringLiteral("Alta")); },
        [&] { Editor::pickIndex(e.window->iconBox(), 9); },
        [&] {
            // The colour prompt is answered from this queue, so the answer must be queued before
            // the button is clicked.
            e.prompts.colorAnswers.enqueue(QColor(9, 8, 7));
            e.window->colorButton()->click();
        },
        [&] { QFile::remove(e.window->draftFile()); },
    };
    // Each pass first restores the unparseable marker. A draft that onlyDraft can read then proves
    // saveDraft rewrote the file; the last change deletes the marker instead.
    for (int i = 0; i < changes.size(); ++i) {
        writeBytes(e.window->draftFile(), "as written before");
        changes[i]();
        QVERIFY(e.window->saveDraft());
        // The row index in the message names the change whose draft was not rewritten.
        QVERIFY2(onlyDraft(DraftFolder(folder()), database_), qPrintable(QString::number(i)));
    }
}

void DraftTest::closingDecidesWhatHappensToTheDraft_data() {
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("draftKept");
    // The column holds the MsgResult as an int; -1 below means no answer is queued because OK asks
    // nothing.
    QTest::newRow("No to the save question discards it") << "close" << int(MsgResult::No) << false;
    // Going back to the window is no discard: the draft must stay.
    QTest::newRow("Cancelar keeps it") << "close" << int(MsgResult::Cancel) << true;
    // The store has not taken the values yet: the draft holds them until the caller removes it,
    // including what was typed after the last timed draft.
    QTest::newRow("OK keeps it for the caller") << "ok" << -1 << true;
    QTest::newRow("Sí to the save question keeps it for the caller")
        << "close" << int(MsgResult::Yes) << true;
}

void DraftTest::closingDecidesWhatHappensToTheDraft() {
    QFETCH(QString, closeBy);
    QFETCH(int, answer);
    QFETCH(bool, draftKept);
    Editor e;
    e.openEdit(storedLetter());
    const DraftFolder drafts(folder());
    e.window->keepDrafts(drafts, {database_, 7, 1});
    // Read before exec, because the kept or removed file is checked after the window has closed.
    const QString file = e.window->draftFile();
    e.exec([&](Editor& ed) {
        ed.caret(0);
        Editor::type(ed.body(), QStringLiteral("Hola. "));
        // This draft holds only "Hola. "; "Adiós. " is typed after it and must reach the kept
        // draft when the window closes.
        QVERIFY(ed.window->saveDraft());
        Editor::type(ed.body(), QStringLiteral("Adiós. "));
        if (answer >= 0) ed.prompts.messageAnswers.enqueue(MsgResult(answer));
        if (closeBy == QLatin1String("ok"))
            ed.window->okButton()->click();
        else
            ed.window->closeButton()->click();
        // A window still shown, as after Cancelar, is ended here so that exec can return.
        if (ed.window->isVisible()) ed.window->done(0);
    });
    QCOMPARE(QFileInfo::exists(file), draftKept);
    if (draftKept) {
        const std::optional<Draft> d = onlyDraft(drafts, database_);
        QVERIFY(d);
        // The caret was at 0, so both typed pieces come before the stored body's text.
        QVERIFY(plainTextOf(d->values.body).startsWith(QStringLiteral("Hola. Adiós. Querida")));
    }
}

void DraftTest::recoveredValuesShowAsUnsavedChanges() {
    // Values with every field away from the defaults, and a formatted body.
    DocumentValues typed = storedLetter();
    // Backslash and braces are special characters in RTF, and ñ is non-ASCII, so the title tests
    // escaping on the way into and out of a draft.
    typed.title = QStringLiteral("Carta \\ {llaves} ñ");
    typed.priority = QStringLiteral("Baja");
    typed.icon = 17;
    typed.color = 0x00FF8040;
    {
        Editor source;
        source.openEdit(storedLetter());
        // typed.body is the stored body, so only the other fields change here; the bold formatting
        // applied next gives the body its difference.
        source.window->showRecoveredValues(typed);
        source.select(0, 7);
        source.click(source.format()->boldAction());
        source.window->keepDrafts(DraftFolder(folder()), {database_, 7, 1});
        QVERIFY(source.window->saveDraft());
    }
    const std::optional<Draft> d = onlyDraft(DraftFolder(folder()), database_);
    QVERIFY(d);
    QCOMPARE(d->values.title, typed.title);
    QCOMPARE(d->values.priority, typed.priority);
    QCOMPARE(d->values.icon, typed.icon);
    QCOMPARE(d->values.color, typed.color);

    Editor e;
    e.openEdit(storedLetter());
    e.window->showRecoveredValues(d->values);
    QVERIFY(e.window->hasUnsavedChanges());
    QCOMPARE(e.title()->text(), typed.title);
    QCOMPARE(e.window->priorityBox()->currentText(), typed.priority);
    // The box index is one below the icon number: icon 17 sits at index 16.
    QCOMPARE(e.window->iconBox()->currentIndex() + 1, int(typed.icon));
    QCOMPARE(e.body()->toPlainText(), QStringLiteral("Querida Núria"));
    QTextCursor c(e.body()->document());
    // The format at a position is that of the character before it: position 1 reads character 0,
    // inside the bold run over 0 to 6, while position 10 reads character 9, past it.
    c.setPosition(1);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    c.setPosition(10);
    QVERIFY(c.charFormat().fontWeight() < QFont::Bold);
    // OK hands back the recovered values, the caption still the stored document's.
    e.window->accept();
    QVERIFY(e.result());
    QCOMPARE(e.result()->title, typed.title);
    QCOMPARE(e.result()->color, typed.color);
}

void DraftTest::damagedDraftsAreSetAside_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // The length is given because the bytes include a NUL, which would end a plain C string early.
    QTest::newRow("not a draft at all") << QByteArray("\x00\xff{\\rtf1 hola}", 14);
    QTest::newRow("cut short") << QByteArray("{\"database\":\"/x.qbx\",\"document\":3,\"tit");
    // Every field is present except body.
    QTest::newRow("field missing") << QByteArray(
        "{\"database\":\"/x.qbx\",\"document\":3,\"group\":1,\"saved\":"
        "\"2026-12-17T10:00:00\",\"title\":\"t\",\"priority\":\"Alta\",\"icon\":1,"
        "\"color\":0}");
    // document is a string here, where the row before uses a number.
    QTest::newRow("field of the wrong kind") << QByteArray(
        "{\"database\":\"/x.qbx\",\"document\":\"3\",\"group\":1,\"saved\":"
        "\"2026-12-17T10:00:00\",\"title\":\"t\",\"priority\":\"Alta\",\"icon\":1,"
        "\"color\":0,\"body\":\"\"}");
    QTest::newRow("a JSON list") << QByteArray("[1,2,3]");
}

void DraftTest::damagedDraftsAreSetAside() {
    QFETCH(QByteArray, bytes);
    const DraftFolder drafts(folder());
    DocumentValues good = storedLetter();
    // A good draft beside the damaged one shows that damage in one file does not hide the others.
    QVERIFY(drafts.write({database_, 1, 1}, good, kTenPast));
    const QString damaged = drafts.fileFor({database_, 2, 1});
    writeBytes(damaged, bytes);

    const DraftFolder::Found found = drafts.draftsOf(database_);
    // The damaged file is reported by its file name, not its full path.
    QCOMPARE(found.damaged, QStringList{QFileInfo(damaged).fileName()});
    QCOMPARE(found.drafts.size(), 1);
    QCOMPARE(found.drafts.first().values.title, good.title);
    // Set aside with its bytes, and reported only once.
    QVERIFY(!QFileInfo::exists(damaged));
    QFile aside(damaged + QStringLiteral(".dañado"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), bytes);
    // A second scan reports nothing, because the file has been renamed with the suffix.
    QVERIFY(drafts.draftsOf(database_).damaged.isEmpty());
}

void DraftTest::draftsOfOneFileAndOneEditorStayApart() {
    const DraftFolder drafts(folder());
    const QString other = dir_->filePath(QStringLiteral("otro.qbx"));
    writeBytes(other, "y");
    // Each key differs from another in exactly one part: document, group, or database.
    const QList<DraftKey> keys{
        {database_, 5, 1}, {database_, 0, 5}, {database_, 0, 6}, {other, 5, 1}};
    QSet<QString> files;
    for (const DraftKey& key : keys) files.insert(drafts.fileFor(key));
    // Four distinct paths only if no two keys share a file.
    QCOMPARE(files.size(), keys.size());
    // The same file reached through another spelling of its path has the same drafts.
    const QString detour = QFileInfo(database_).absolutePath() + QStringLiteral("/./") +
                           QFileInfo(database_).fileName();
    QCOMPARE(drafts.fileFor({detour, 5, 1}), drafts.fileFor({database_, 5, 1}));

    DocumentValues v = storedLetter();
    for (const DraftKey& key : keys) {
        // Titles such as "5/1" tell the drafts apart.
        v.title = QStringLiteral("%1/%2").arg(key.documentId).arg(key.groupId);
        QVERIFY(drafts.write(key, v, kTenPast));
    }
    // The scan goes through the detour spelling and must still find the three drafts of database_,
    // but not the one for the other file.
    const DraftFolder::Found mine = drafts.draftsOf(detour);
    QCOMPARE(mine.drafts.size(), 3);
    for (const Draft& d : mine.drafts) QCOMPARE(d.file, drafts.fileFor(d.key));
    QCOMPARE(drafts.draftsOf(other).drafts.size(), 1);
}

void DraftTest::unwritableFolderNeverStopsTheEditor() {
    // A file where the folder should be: nothing can be written there.
    writeBytes(folder(), "in the way");
    Editor e;
    e.openNew();
    e.window->keepDrafts(DraftFolder(folder()), {database_, 0, 1});
    QTest::keyClicks(e.title(), QStringLiteral("sin borrador"));
    // A failed write is reported through the return value; the editor stays usable.
    QVERIFY(!e.window->saveDraft());
    // Accepting still hands back the typed title, even though no draft could be kept.
    e.window->accept();
    QVERIFY(e.result());
    QCOMPARE(e.result()->title, QStringLiteral("sin borrador"));
}

FOLIA_TEST(DraftTest)

#include "tst_drafts.moc"
