// Ending the program and closing a file while the automatic check and copy run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <memory>

#include "app/automatic_backups.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "common/damaged_file.h"
#include "common/modal_dialog.h"
#include "common/sample_database.h"
#include "common/test_main.h"
#include "editor/document_editor.h"
#include "editor/drafts.h"
#include "organizer/organizer.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;
using folia::test::whenModal;

namespace {

struct Harness {
    Harness(const QString& lockFolder, const QString& draftFolder)
        : lock(QStringLiteral("/usr/bin/folia"), lockFolder),
          window(std::make_unique<MainWindow>(state, prompts, lock)) {
        window->setDraftFolder(draftFolder);
    }
    SharedState state;
    ScriptedPrompts prompts;
    InstanceLock lock;
    std::unique_ptr<MainWindow> window;
};

QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// A file big enough to take a copy in many slices.
QString largeDatabase(const QString& path) {
    QList<test::Doc> docs;
    for (int i = 0; i < 300; ++i)
        docs.append({QStringLiteral("Cartas"), QStringLiteral("Carta %1").arg(i),
                     QStringLiteral("14/12/2026 11:46"), QStringLiteral("Normal"), 0,
                     QStringLiteral("{\\rtf1 %1}").arg(QString(6000, QChar(u'a' + i % 26)))});
    return test::makeDatabase(path, {QStringLiteral("Cartas")}, docs);
}

QString damagedDatabase(const QString& path) {
    QList<test::Doc> docs;
    for (int i = 0; i < 60; ++i)
        docs.append({QStringLiteral("a"), QStringLiteral("d%1").arg(i),
                     QStringLiteral("14/12/2026 11:46"), QStringLiteral("Normal"), 0,
                     QStringLiteral("{\\rtf1 %1}").arg(QString(3000, u'x'))});
    if (test::makeDatabase(path, {QStringLiteral("a")}, docs).isEmpty()) return {};
    const qint64 offset = test::documentsPageOffset(path);
    if (offset <= 0) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset)) return {};
    f.write(QByteArray(8000, char(0x5A)));
    return path;
}

}  // namespace

class ProgramEndTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void terminationSignalEndsAsSalir_data();
    void terminationSignalEndsAsSalir();
    void quittingStopsTheCopyAtOnce();
    void windowGoneWhileCopyRunsDoesNotWait();
    void eachOpenedFileGetsItsOwnCheck();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int locks_ = 0;
    QString lockFolder() { return dir_->filePath(QStringLiteral("locks%1").arg(++locks_)); }
    QString draftFolder() const { return dir_->filePath(QStringLiteral("borradores")); }
};

void ProgramEndTest::init() {
    auto settings = openSettingsStore();
    settings->clear();
    settings->sync();
    dir_ = std::make_unique<QTemporaryDir>();
}

// SIGTERM (a logout or shutdown) and SIGINT end the program as Salir does, with the editor
// open on unsaved changes: they stay as a draft, nothing is asked, the file is closed and the
// window goes.
void ProgramEndTest::terminationSignalEndsAsSalir_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void ProgramEndTest::terminationSignalEndsAsSalir() {
    QFETCH(int, signalNumber);
    const QString path = test::makeDatabase(
        dir_->filePath(QStringLiteral("cartas ñ.qbx")), {QStringLiteral("Cartas")},
        {{QStringLiteral("Cartas"), QStringLiteral("Carta a Núria")}});
    QVERIFY(!path.isEmpty());
    Harness h(lockFolder(), draftFolder());
    TerminationSignals watch;
    QVERIFY(watch.isActive());
    connect(&watch, &TerminationSignals::requested, h.window.get(), &MainWindow::endProgram);
    QSignalSpy ended(h.window.get(), &MainWindow::programEnded);
    QVERIFY(h.window->load({path}));
    h.window->show();
    QApplication::setActiveWindow(h.window.get());
    QTRY_VERIFY(!h.window->initialSelectionPending());
    h.window->organizer()->selectGroupNode(2);
    h.window->organizer()->selectDocumentItem(1);
    auto editor = whenModal<DocumentEditor>([&](DocumentEditor* e) {
        e->titleEdit()->end(false);
        QTest::keyClicks(e->titleEdit(), QStringLiteral(" sin guardar"));
        ::raise(signalNumber);  // handled on this thread's next turn of the editor's loop
    });
    h.window->actions().editDocument->trigger();  // returns once the editor has closed
    QVERIFY(editor.seen());
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(h.prompts.asked.isEmpty());  // no save question on the way out
    QVERIFY(!h.state.store.isOpen());
    QVERIFY(!h.window->isVisible());
    const DraftFolder::Found drafts = DraftFolder(draftFolder()).draftsOf(path);
    QCOMPARE(drafts.drafts.size(), 1);
    QCOMPARE(drafts.drafts.first().values.title, QStringLiteral("Carta a Núria sin guardar"));
    DocumentStore db;
    QVERIFY(db.open(path));
    QCOMPARE(db.document(1)->title, QStringLiteral("Carta a Núria"));
}

// Archivo › Salir while the copy taken at open is under way: Salir returns at once, without
// waiting even for the copy's current slice. The window says that the copy is stopping, goes
// on with its events, and closes once the copy has stopped at that slice; its temporary file
// goes, and the next open takes the copy.
void ProgramEndTest::quittingStopsTheCopyAtOnce() {
    const QString path = largeDatabase(dir_->filePath(QStringLiteral("grande.qbx")));
    QVERIFY(!path.isEmpty());
    const QString folder = backups::folderFor(AutomaticBackups::defaultBaseFolder(), path);
    QDir(folder).removeRecursively();
    std::atomic_int slices{0};
    std::atomic_bool inSlice{false};
    std::atomic_bool released{false};
    std::atomic_bool stopped{false};
    {
        Harness h(lockFolder(), draftFolder());
        // The copy holds at its first slice until the test lets it go (or ten seconds passed).
        h.window->automaticBackups()->setSliceHook([&](const std::atomic_bool& cancelled) {
            ++slices;
            inSlice = true;
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 10000) QThread::msleep(1);
            if (cancelled) stopped = true;
            inSlice = false;
        });
        QVERIFY(h.window->load({path}));
        h.window->show();
        QTRY_VERIFY(slices >= 1);
        h.window->actions().exit->trigger();
        QVERIFY(inSlice);  // Salir did not wait for the slice under way
        QVERIFY(!h.state.store.isOpen());
        QVERIFY(!h.window->automaticBackups()->isRunning());
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.window->itemCountLabel()->text(),
                 QStringLiteral("Deteniendo la copia de seguridad automática..."));
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(inSlice);
        released = true;
        QTRY_VERIFY(!h.window->isVisible());
        QVERIFY(stopped);
        QVERIFY(!h.window->automaticBackups()->isBusy());
        QVERIFY(h.prompts.asked.isEmpty());
    }
    QCOMPARE(slices.load(), 1);
    QVERIFY(backups::list(folder).isEmpty());
    QCOMPARE(hiddenFiles(folder), QStringList());
    QVERIFY(backups::isDue(folder, QDateTime::currentDateTime()));

    Harness again(lockFolder(), draftFolder());
    QVERIFY(again.window->load({path}));
    again.window->automaticBackups()->waitForFinished();
    QCoreApplication::processEvents();
    QCOMPARE(backups::list(folder).size(), 1);
    QVERIFY(again.prompts.asked.isEmpty());
}

// The window goes (the program ends, a second close) while a copy holds a slice: nothing
// waits for it; the copy stops on its own at that slice and leaves no copy and no temporary
// file behind.
void ProgramEndTest::windowGoneWhileCopyRunsDoesNotWait() {
    const QString path = largeDatabase(dir_->filePath(QStringLiteral("grande2.qbx")));
    QVERIFY(!path.isEmpty());
    const QString folder = backups::folderFor(AutomaticBackups::defaultBaseFolder(), path);
    QDir(folder).removeRecursively();
    std::atomic_bool inSlice{false};
    std::atomic_bool released{false};
    std::atomic_bool stopped{false};
    {
        Harness h(lockFolder(), draftFolder());
        h.window->automaticBackups()->setSliceHook([&](const std::atomic_bool& cancelled) {
            inSlice = true;
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 10000) QThread::msleep(1);
            if (cancelled) stopped = true;
            inSlice = false;
        });
        QVERIFY(h.window->load({path}));
        h.window->show();
        QTRY_VERIFY(inSlice);
        h.window->close();
        QVERIFY(h.window->isVisible());  // says so first
        h.window->close();               // the user insists: it goes at once
        QVERIFY(!h.window->isVisible());
        h.window.reset();
        QVERIFY(inSlice);  // neither the close nor the window's end waited for the slice
    }
    released = true;
    QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                            10000));
    QVERIFY(stopped);
    QVERIFY(backups::list(folder).isEmpty());
    QCOMPARE(hiddenFiles(folder), QStringList());
}

// A damaged file A, then at once a sound file B (Archivo › Abrir) before A's verdict came:
// nothing offers to repair B for A's damage, and B gets its own check and copy.
void ProgramEndTest::eachOpenedFileGetsItsOwnCheck() {
    const QString damaged = damagedDatabase(dir_->filePath(QStringLiteral("a dañado.qbx")));
    QVERIFY(!damaged.isEmpty());
    const QString sound = largeDatabase(dir_->filePath(QStringLiteral("b sano.qbx")));
    QVERIFY(!sound.isEmpty());
    const QString soundFolder = backups::folderFor(AutomaticBackups::defaultBaseFolder(), sound);
    QDir(soundFolder).removeRecursively();

    Harness h(lockFolder(), draftFolder());
    QSignalSpy verdicts(h.window->automaticBackups(), &AutomaticBackups::damaged);
    QSignalSpy copies(h.window->automaticBackups(), &AutomaticBackups::finished);
    QVERIFY(h.window->load({damaged}));
    h.prompts.fileAnswers.enqueue(sound);
    h.window->actions().openDatabase->trigger();
    QCOMPARE(h.state.store.path(), sound);
    QVERIFY(h.state.store.isOpen());
    h.window->automaticBackups()->waitForFinished();
    QCoreApplication::processEvents();

    for (const QString& m : [&] {
             QStringList texts;
             for (const auto& a : h.prompts.asked) texts << a.title;
             return texts;
         }())
        QVERIFY2(m != QStringLiteral("Base de Datos dañada"), "B was offered a repair");
    for (const QList<QVariant>& v : verdicts) QCOMPARE(v.at(1).toString(), damaged);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().at(1).toString(), sound);
    QCOMPARE(backups::list(soundFolder).size(), 1);
}

FOLIA_TEST(ProgramEndTest)

#include "tst_program_end.moc"
