/*
 * Exercises the file commands (creating, opening, upgrading, backing up, repairing and restoring
 * copies) against real store files that makeFile and the other helpers build in a temporary
 * folder. Panes supplies the organizer's real tree and list and records the command states the
 * window would show, so each test can check what is displayed after a command. Prompts are
 * scripted: queued answers stand in for the file and message dialogs, and the questions asked are
 * recorded for comparison. Work done on a worker is awaited by polling isUpgrading, isBackingUp,
 * isRepairing or isRestoring, while whenModal and an event filter act on dialogs as they appear.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>

#include "app/file_commands.h"
#include "app/password_dialogs.h"
#include "app/restore_backup_dialog.h"
#include "common/damaged_file.h"
#include "common/first_schema.h"
#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "organizer/document_list.h"
#include "organizer/group_tree.h"
#include "organizer/organizer.h"
#include "store/automatic_backup.h"
#include "store/schema.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;
using folia::test::whenModal;

namespace {

// The organizer's real tree and list, which the file commands fill, and the command states
// the window would show, as they were last given.
class Panes : public FileCommandsHost {
public:
    // The tree and list are children of window, which deletes them; the organizer is handed both.
    explicit Panes(SharedState& state, Prompts& prompts) : state_(state) {
        OrganizerViews views;
        views.groupTree = tree = new GroupTree(&window);
        views.documentList = list = new DocumentList(&window);
        organizer = std::make_unique<Organizer>(state, prompts, views);
        // Everything on until the commands report: a check for "off" then fails unless they did.
        states = {true, true, true, true, true, true, true, true};
    }
    // Recomputes the states from the organizer and counts the calls, so a test can check how often
    // the commands asked for a refresh.
    void updateActions() override {
        states = organizer->commandStates(state_.store.isOpen());
        ++updates;
    }
    // Returns the node texts in tree order, leaving out the trash. The root comes first and shows
    // the file name, for example {"otra.qbx", "Recetas", "Viajes"}; nodes are numbered from 1.
    QStringList groups() const {
        QStringList out;
        for (int i = 1; i <= tree->nodeCount(); ++i)
            if (GroupTree::key(tree->node(i)) != GroupTree::kTrashKey)
                out << tree->node(i)->text(0);
        return out;
    }

    SharedState& state_;
    // Declared before organizer, so the organizer is destroyed first, while the widgets it uses
    // still exist.
    QWidget window;
    GroupTree* tree;
    DocumentList* list;
    std::unique_ptr<Organizer> organizer;
    CommandStates states;
    // Number of updateActions calls so far.
    int updates = 0;
};

// The upgrade's progress dialog while there is one.
QDialog* progressDialog() {
    // Found by object name among the top-level widgets; null once the dialog is gone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QDialog*>(w);
            p && p->objectName() == QStringLiteral("upgradeProgress"))
            return p;
    return nullptr;
}
// Its bar, in thousandths.
int progressShown(QDialog* dialog) {
    auto* bar = dialog->findChild<QProgressBar*>();
    // Returns -1 when the dialog has no bar. The maximum is held at least 1, so an unset bar does
    // not divide by zero; for example, 30 of 60 gives 500.
    return bar ? bar->value() * 1000 / std::max(1, bar->maximum()) : -1;
}

// Calls `shown` with the upgrade's progress dialog the moment it shows.
class CancelWhenShown : public QObject {
public:
    explicit CancelWhenShown(std::function<void(QDialog*)> shown) : shown_(std::move(shown)) {
        // Watches every object in the application, since the dialog does not exist yet when the
        // filter is set up; deleting this object removes the filter.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show &&
            watched->objectName() == QStringLiteral("upgradeProgress"))
            if (auto* dialog = qobject_cast<QDialog*>(watched)) shown_(dialog);
        // Never swallows the event, so the dialog still shows.
        return false;
    }

private:
    std::function<void(QDialog*)> shown_;
};

QByteArray fileHash(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void newRefusesExistingFileAndKeepsCurrent();
    void newCreatesWithoutOpening();
    void newTellsTheRealCause_data();
    void newTellsTheRealCause();
    void openShowsGroupsAndSelectsFirst();
    void openOlderFileShowsProgressThenTheFile();
    void cancelledUpgradeLeavesFileAndWindowAsTheyWere();
    void openForeignFileBringsPreviousBack_data();
    void openForeignFileBringsPreviousBack();
    void cancelledDialogOnlyRefreshesStates();
    void protectedFileCancelledStaysLocked();
    void refusedFileStaysLockedAfterFailedOpen();
    void backupReplacesTargetAndRefusesItself();
    void repairKeepsIdsAndMakesFileWritable();
    void repairFailureKeepsOriginal();
    void repairRunsOffTheWindowThread();
    void repairOutcomeBelongsToItsFile_data();
    void repairOutcomeBelongsToItsFile();
    void repairOffersLostDocumentsFromNewestCopy_data();
    void repairOffersLostDocumentsFromNewestCopy();
    void fileRefusedAsDamagedIsOfferedRepair();
    void restoreBackupLooksOrReplaces_data();
    void restoreBackupLooksOrReplaces();

private:
    QString makeFile(const char* name, const QStringList& groups, int documents = 0,
                     const QString& password = {});
    void openAsCurrent(const QString& path);
    // The repair runs on a worker: its outcome comes through the event loop.
    bool waitForRepair() {
        // Polls for up to thirty seconds while processing events, which lets the worker's outcome
        // arrive.
        return QTest::qWaitFor([this] { return !commands_->isRepairing(); }, 30000);
    }
    QTemporaryDir dir_;
    std::unique_ptr<SharedState> state_;
    std::unique_ptr<Panes> host_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<FileCommands> commands_;
};

// Each test gets new state, prompts, host and commands. The commands are given the host's
// organizer and the host itself, which receives their state updates.
void FileCommandsTest::init() {
    state_ = std::make_unique<SharedState>();
    prompts_ = std::make_unique<ScriptedPrompts>();
    host_ = std::make_unique<Panes>(*state_, *prompts_);
    commands_ =
        std::make_unique<FileCommands>(*state_, *prompts_, *host_->organizer, *host_, nullptr);
}

QString FileCommandsTest::makeFile(const char* name, const QStringList& groups, int documents,
                                   const QString& password) {
    const QString path = dir_.filePath(QString::fromUtf8(name));
    // Removes any earlier file of that name so the store is built from scratch; any failing step
    // returns an empty path.
    QFile::remove(path);
    if (!DocumentStore::createFile(path)) return {};
    DocumentStore db;
    if (!db.open(path)) return {};
    for (const QString& g : groups)
        if (!db.addGroup(g)) return {};
    for (int i = 0; i < documents; ++i) {
        DocumentValues v;
        v.title = QStringLiteral("Documento %1").arg(i + 1);
        v.created = v.updated = QStringLiteral("14/12/2026 09:05");
        v.priority = QStringLiteral("Normal");
        v.body = QStringLiteral("{\\rtf1 hola}");
        // Every document goes into the first group.
        if (!db.addDocument(db.groups().value().constFirst().id, v)) return {};
    }
    // The password is set after the content is written.
    if (!password.isEmpty() && !db.setPassword(password)) return {};
    db.close();
    return path;
}

void FileCommandsTest::openAsCurrent(const QString& path) {
    // Opens the file, then lets the commands unlock it and fill the panes.
    QVERIFY(state_->store.open(path));
    QVERIFY(commands_->unlockAndLoad());
}

void FileCommandsTest::newRefusesExistingFileAndKeepsCurrent() {
    const QString current = makeFile("actual.qbx", {"Casa"});
    const QString existing = makeFile("existe.qbx", {"Trabajo"});
    openAsCurrent(current);
    const QByteArray before = fileHash(existing);
    // Answers the save dialog with a file that already exists.
    prompts_->fileAnswers << existing;
    commands_->createDatabase();
    QCOMPARE(prompts_->asked[0].kind, QStringLiteral("saveFile"));
    QCOMPARE(prompts_->asked[0].title, QStringLiteral("Nueva Base de Datos"));
    QCOMPARE(prompts_->asked[0].filter, QStringLiteral("Quillbox Files(*.qbx)|*.qbx|"));
    QCOMPARE(prompts_->asked[1].text,
             QStringLiteral("Se ha producido un error al crear la Base de Datos.\r\nPosible causa:\r\n"
                            "La Base de Datos ya existe."));
    QCOMPARE(prompts_->asked[1].title, QStringLiteral("Crear Base de Datos"));
    QCOMPARE(prompts_->asked[1].icon, MsgIcon::Exclamation);
    // The existing file is not overwritten, and the file in use stays open.
    QCOMPARE(fileHash(existing), before);
    QCOMPARE(state_->store.path(), current);
    QVERIFY(state_->store.isOpen());
}

// The design's message stays; its "Posible causa:" line names what really went wrong.
void FileCommandsTest::newTellsTheRealCause_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder missing") << "falta/nueva.qbx"
                                    << "La carpeta {dir}/falta no existe.";
    QTest::newRow("no permission")
        << "solo lectura/nueva.qbx"
        << "No tiene permiso para escribir en la carpeta {dir}/solo lectura.";
}

void FileCommandsTest::newTellsTheRealCause() {
    QFETCH(QString, where);
    QFETCH(QString, cause);
    const QString readOnly = dir_.filePath(QStringLiteral("solo lectura"));
    if (where.startsWith(QLatin1String("solo lectura"))) {
        if (::geteuid() == 0) QSKIP("the superuser may write in any folder");
        // Read and execute for the owner only, so no file can be created inside.
        QVERIFY(QDir().mkpath(readOnly));
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    }
    prompts_->fileAnswers << dir_.filePath(where);
    commands_->createDatabase();
    // Write permission is given back at once, so the temporary folder can be removed after the
    // test.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // {dir} in the expected cause stands for the temporary folder's path.
    QCOMPARE(prompts_->messages(),
             QStringList{QStringLiteral("Se ha producido un error al crear la Base de Datos.\r\n"
                                        "Posible causa:\r\n") +
                         QString(cause).replace(QStringLiteral("{dir}"), dir_.path())});
    QCOMPARE(prompts_->asked.last().title, QStringLiteral("Crear Base de Datos"));
    // A failed creation leaves no file behind.
    QVERIFY(!QFile::exists(dir_.filePath(where)));
}

void FileCommandsTest::newCreatesWithoutOpening() {
    const QString current = makeFile("sigue.qbx", {"Casa"});
    openAsCurrent(current);
    // A name with no extension and a non-ASCII letter.
    const QString fresh = dir_.filePath(QStringLiteral("nueva sin extensión"));
    prompts_->fileAnswers << fresh;
    commands_->createDatabase();
    QVERIFY(prompts_->messages().isEmpty());
    QVERIFY(QFile::exists(fresh));  // used as typed, no extension added
    // Creating does not switch the window to the new file.
    QCOMPARE(state_->store.path(), current);
    DocumentStore check;
    QVERIFY(check.open(fresh));
    // The new file has no groups and no password.
    QVERIFY(check.groups().value().isEmpty());
    QCOMPARE(check.password().value(), QString());
}

void FileCommandsTest::openShowsGroupsAndSelectsFirst() {
    const QString other = makeFile("otra.qbx", {"Recetas", "Viajes"});
    openAsCurrent(makeFile("primera.qbx", {"Casa"}));
    prompts_->fileAnswers << other;
    commands_->openDatabase();
    QCOMPARE(prompts_->asked[0].kind, QStringLiteral("openFile"));
    QCOMPARE(prompts_->asked[0].title, QStringLiteral("Abrir Base de Datos"));
    QCOMPARE(state_->store.path(), other);
    QVERIFY(state_->store.isOpen());
    // The root node shows the file name, then the groups follow in order.
    QCOMPARE(host_->groups(), (QStringList{"otra.qbx", "Recetas", "Viajes"}));
    // Node 2 is the first group, node 1 being the root.
    QCOMPARE(host_->organizer->selection().selectedNodeIndex, 2);
    // The first group is selected: the file and group commands are on, the document ones off.
    QVERIFY(host_->states.fileUsable);
    QVERIFY(host_->states.newGroup);
    QVERIFY(host_->states.deleteGroup);
    QVERIFY(!host_->states.editDocument);

    // A file without groups: the root is selected, and its documents listed.
    const QString empty = makeFile("vacía.qbx", {});
    prompts_->fileAnswers << empty;
    commands_->openDatabase();
    QCOMPARE(host_->organizer->selection().selectedNodeIndex, 1);
    QVERIFY(!host_->states.deleteGroup);
}

// The upgrade runs off the window's thread: a timer of the window keeps firing meanwhile, the
// progress goes to its end, and the file is then shown and searchable.
void FileCommandsTest::openOlderFileShowsProgressThenTheFile() {
    const QString older = dir_.filePath(QStringLiteral("antigua.qbx"));
    // Writes a file that opening must upgrade, as isUpgrading below shows.
    QVERIFY(test::writeFirstSchemaFile(older, 4000));

    int largest = -1;
    int ticks = 0;
    QTimer watch;
    // Every 5 ms the timer counts a tick and notes the furthest progress shown, in thousandths,
    // while the dialog is visible.
    connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (QDialog* p = progressDialog(); p && p->isVisible())
            largest = std::max(largest, progressShown(p));
    });
    watch.start(5);
    prompts_->fileAnswers << older;
    commands_->openDatabase();
    // openDatabase returns while the upgrade is still running.
    QVERIFY(commands_->isUpgrading());
    const int ticksAtStart = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(!commands_->isUpgrading(), 120000);
    const int ticksDuring = ticks - ticksAtStart;
    watch.stop();
    // A blocked thread would have fired the timer once at most, after the work.
    QVERIFY2(ticksDuring >= 5, qPrintable(QString::number(ticksDuring)));
    QVERIFY2(largest > 0, "no progress was shown");
    // Gone afterwards; the file is shown and searchable.
    QTRY_VERIFY(!progressDialog());
    QVERIFY(prompts_->messages().isEmpty());
    // The upgraded file shows one group, "Archivo".
    QCOMPARE(host_->groups(), (QStringList{"antigua.qbx", "Archivo"}));
    // Search works on the upgraded content: the phrase is found in exactly one document.
    QCOMPARE(state_->store.searchContent(QStringLiteral("\"antiguo 1234\"")).value().size(), 1);
}

// "Cancelar" rolls the upgrade back: the file is what it was, byte for byte, it is not opened,
// a message says so, and the window keeps the file it showed.
void FileCommandsTest::cancelledUpgradeLeavesFileAndWindowAsTheyWere() {
    const QString current = makeFile("actual.qbx", {"Casa"});
    openAsCurrent(current);
    const QString older = dir_.filePath(QStringLiteral("grande.qbx"));
    // Large enough that the upgrade is still running when the button is pressed.
    QVERIFY(test::writeFirstSchemaFile(older, 30000));
    // Taken before opening, to prove that the cancel restores the file byte for byte.
    const QByteArray before = fileHash(older);

    // "Cancelar" is pressed as soon as the dialog shows, while the upgrade has barely begun.
    QString buttonText, title;
    auto canceller = std::make_unique<CancelWhenShown>([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* cancel = dialog->findChild<QPushButton*>();
        if (!cancel) return;
        buttonText = cancel->text();
        // The click is posted rather than made inside the event filter, so the dialog finishes
        // showing before it is cancelled.
        QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    });
    prompts_->fileAnswers << older;
    commands_->openDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(!commands_->isUpgrading(), 60000);
    // Removes the filter, so the second open below is not cancelled too.
    canceller.reset();

    QCOMPARE(title, QStringLiteral("Abrir Base de Datos"));
    QCOMPARE(buttonText, QStringLiteral("Cancelar"));
    QCOMPARE(fileHash(older), before);
    // No journal file remains, so the rollback finished.
    QVERIFY(!QFileInfo::exists(older + QStringLiteral("-journal")));
    QCOMPARE(prompts_->messages().size(), 1);
    QVERIFY2(prompts_->messages().first().contains(QStringLiteral("cancelado")),
             qPrintable(prompts_->messages().first()));
    QCOMPARE(state_->store.path(), current);
    QVERIFY(state_->store.isOpen());
    // The tree still shows the file that was open before.
    QCOMPARE(host_->groups(), (QStringList{"actual.qbx", "Casa"}));
    QTRY_VERIFY(!progressDialog());
    // Opening it again later upgrades it after all.
    prompts_->fileAnswers << older;
    commands_->openDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(!commands_->isUpgrading(), 120000);
    QCOMPARE(host_->groups(), (QStringList{"grande.qbx", "Archivo"}));
}

void FileCommandsTest::openForeignFileBringsPreviousBack_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("hola, no soy una base de datos\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("other SQLite database") << QByteArray("sqlite");
}

void FileCommandsTest::openForeignFileBringsPreviousBack() {
    QFETCH(QByteArray, content);
    const QString foreign = dir_.filePath(QStringLiteral("ajena.qbx"));
    QFile::remove(foreign);
    // The "sqlite" row is a marker: instead of writing those bytes, a real SQLite database with an
    // unrelated table is created.
    if (content == "sqlite") {
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(foreign).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "CREATE TABLE clientes (id INTEGER, nombre TEXT)", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    } else {
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QByteArray before = fileHash(foreign);
    const QString current = makeFile("anterior.qbx", {"Casa", "Trabajo"});
    openAsCurrent(current);
    // Selects node 2, the first group, so the test can check below that the selection survives.
    host_->organizer->selectGroupNode(2);
    // Kept to prove afterwards that the tree was not rebuilt.
    const QTreeWidgetItem* rootBefore = host_->tree->root();
    prompts_->fileAnswers << foreign;
    commands_->openDatabase();
    QCOMPARE(prompts_->messages(), QStringList{"Se ha producido un error al abrir la Base de Datos."});
    QCOMPARE(prompts_->asked.last().title, QStringLiteral("Error"));
    QCOMPARE(state_->store.path(), current);
    QVERIFY(state_->store.isOpen());
    // The tree and the list keep what they showed.
    QCOMPARE(host_->tree->root(), rootBefore);
    QCOMPARE(host_->groups(), (QStringList{"anterior.qbx", "Casa", "Trabajo"}));
    QCOMPARE(host_->organizer->selection().selectedNodeIndex, 2);
    QVERIFY(host_->states.fileUsable);
    QCOMPARE(fileHash(foreign), before);
    // The previous file is still open for writing.
    QVERIFY(state_->store.addGroup(QStringLiteral("Nuevo")));
}

void FileCommandsTest::cancelledDialogOnlyRefreshesStates() {
    openAsCurrent(makeFile("cancelado.qbx", {"Casa"}));
    const QTreeWidgetItem* rootBefore = host_->tree->root();
    const int updatesBefore = host_->updates;
    commands_->openDatabase();  // the dialog answers with the empty text
    QVERIFY(state_->store.isOpen());
    QVERIFY(prompts_->messages().isEmpty());
    QCOMPARE(host_->tree->root(), rootBefore);
    // Exactly one refresh of the states happens, and nothing else changes.
    QCOMPARE(host_->updates, updatesBefore + 1);
    QVERIFY(host_->states.newGroup);
    QVERIFY(host_->states.fileUsable);
}

void FileCommandsTest::protectedFileCancelledStaysLocked() {
    const QString locked = makeFile("protegida.qbx", {"Secretos"}, 0, QStringLiteral("clave"));
    openAsCurrent(makeFile("libre.qbx", {"Casa"}));
    prompts_->fileAnswers << locked;
    // Closing the password prompt cancels it.
    const auto prompt = whenModal<PasswordPrompt>([](PasswordPrompt* d) { d->close(); });
    commands_->openDatabase();
    QVERIFY(prompt.seen());
    // The locked file becomes the store's path without being opened. The panes are emptied, and
    // the commands that need an open file are off.
    QCOMPARE(state_->store.path(), locked);
    QVERIFY(!state_->store.isOpen());
    QVERIFY(host_->groups().isEmpty());
    QVERIFY(!host_->states.newGroup);
    QVERIFY(!host_->states.fileUsable);
}

void FileCommandsTest::refusedFileStaysLockedAfterFailedOpen() {
    const QString locked = makeFile("cerrada.qbx", {"Secretos"}, 0, QStringLiteral("clave"));
    QVERIFY(state_->store.open(locked));
    const auto prompt = whenModal<PasswordPrompt>([](PasswordPrompt* d) { d->close(); });
    // unlockAndLoad reports success even though the prompt was closed, and the file stays shut.
    QVERIFY(commands_->unlockAndLoad());
    QVERIFY(prompt.seen());
    QVERIFY(!state_->store.isOpen());

    // A path that does not exist fails to open.
    prompts_->fileAnswers << dir_.filePath(QStringLiteral("no existe.qbx"));
    commands_->openDatabase();
    // The failed open keeps the locked file as current, still shut.
    QCOMPARE(state_->store.path(), locked);
    QVERIFY(!state_->store.isOpen());
    QVERIFY(!host_->states.fileUsable);
}

void FileCommandsTest::backupReplacesTargetAndRefusesItself() {
    const QString current = makeFile("origen.qbx", {"Casa", "Trabajo"}, 3);
    const QString target = makeFile("copia.qbx", {"Vieja"});
    openAsCurrent(current);
    prompts_->fileAnswers << target;
    commands_->backUpDatabase();
    QVERIFY(commands_->isBackingUp());  // written on a worker
    QVERIFY(QTest::qWaitFor([this] { return !commands_->isBackingUp(); }, 30000));
    QCOMPARE(prompts_->asked[0].title, QStringLiteral("Copia de Seguridad"));
    QVERIFY(prompts_->messages().isEmpty());
    QVERIFY(state_->store.isOpen());
    DocumentStore copy;
    QVERIFY(copy.open(target));
    // The target's old content, group "Vieja", is gone; it now holds the two groups and three
    // documents of the file in use.
    QCOMPARE(copy.groups().value().size(), 2);
    QCOMPARE(copy.documents(DocumentStore::kAllGroups).value().size(), 3);
    copy.close();

    // The file itself is no backup target; it stays as it was.
    const QByteArray before = fileHash(current);
    prompts_->fileAnswers << current;
    commands_->backUpDatabase();
    QVERIFY(QTest::qWaitFor([this] { return !commands_->isBackingUp(); }, 30000));
    // Exactly one message: the backup error.
    QCOMPARE(prompts_->messages().size(), 1);
    QVERIFY(prompts_->messages()[0].startsWith(
        QStringLiteral("Se ha producido un error al crear la copia de seguridad.\r\n")));
    QCOMPARE(fileHash(current), before);
    QVERIFY(state_->store.isOpen());
}

void FileCommandsTest::repairKeepsIdsAndMakesFileWritable() {
    const QString path = makeFile("reparar.qbx", {"A", "B", "C"}, 4);
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        // Deleting the second group leaves a gap in the group ids, which the repair must keep.
        QVERIFY(db.deleteGroup(db.groups().value()[1].id));
        db.close();
    }
    // The file is made read-only; the repair must leave it writable.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    openAsCurrent(path);
    const QList<GroupRecord> groupsBefore = state_->store.groups().value();
    const QList<NoteRecord> notesBefore =
        state_->store.documents(DocumentStore::kAllGroups).value();
    commands_->repairDatabase();
    QVERIFY(waitForRepair());
    QCOMPARE(prompts_->messages(), QStringList{"La base de datos ha sido reparada."});
    QCOMPARE(prompts_->asked[0].title, QStringLiteral("Reparación de la Base de Datos"));
    QCOMPARE(prompts_->asked[0].icon, MsgIcon::Information);
    QVERIFY(state_->store.isOpen());
    const QList<GroupRecord> groupsAfter = state_->store.groups().value();
    QCOMPARE(groupsAfter.size(), groupsBefore.size());
    // Ids are kept, in the same order.
    for (int i = 0; i < groupsAfter.size(); ++i) QCOMPARE(groupsAfter[i].id, groupsBefore[i].id);
    const QList<NoteRecord> notesAfter = state_->store.documents(DocumentStore::kAllGroups).value();
    QCOMPARE(notesAfter.size(), notesBefore.size());
    for (int i = 0; i < notesAfter.size(); ++i) QCOMPARE(notesAfter[i].id, notesBefore[i].id);
    QVERIFY(QFileInfo(path).isWritable());
    // The repair's temporary file is removed.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("tmp.mdb"))));
    // A new group does not reuse the deleted group's number.
    const StoreResult<qint32> added = state_->store.addGroup(QStringLiteral("D"));
    QVERIFY(added);
    QVERIFY(*added > groupsBefore.last().id);
}

void FileCommandsTest::repairFailureKeepsOriginal() {
    // Uses its own folder, so the blocking folder below affects no other test.
    QTemporaryDir own;
    const QString path = own.filePath(QStringLiteral("dañada.qbx"));
    QVERIFY(QFile::copy(makeFile("fuente.qbx", {"A"}, 2), path));
    openAsCurrent(path);
    // A folder where the temporary file must go makes the repair fail.
    QVERIFY(QDir(own.path()).mkdir(QStringLiteral("tmp.mdb")));
    // Closed before hashing so the bytes on disk are final, then opened again for the repair.
    state_->store.close();
    const QByteArray before = fileHash(path);
    QVERIFY(state_->store.open(path));
    commands_->repairDatabase();
    QVERIFY(waitForRepair());
    QCOMPARE(prompts_->messages().size(), 1);
    QVERIFY(prompts_->messages()[0].startsWith(
        QStringLiteral("Se ha producido un error al reparar la Base de Datos.\r\n")));
    QCOMPARE(prompts_->asked[0].icon, MsgIcon::Exclamation);
    QVERIFY(state_->store.isOpen());
    state_->store.close();
    // A failed repair leaves the file unchanged.
    QCOMPARE(fileHash(path), before);
}

namespace {
// Holds the repair's worker at its start until released (or ten seconds passed), so that a
// test sees what the window does meanwhile.
struct HeldRepair {
    explicit HeldRepair(FileCommands& commands) {
        // Runs on the worker before the repair work, sleeping 1 ms at a time until released or
        // until ten seconds have passed.
        commands.setRepairHook([this] {
            started = true;
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 10000) QThread::msleep(1);
        });
    }
    // Atomic, because the worker sets started and reads released while the test thread does the
    // opposite.
    std::atomic_bool started{false};
    std::atomic_bool released{false};
};

// Only a visible dialog counts, so a hidden one left after the repair reads as gone.
QDialog* repairDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->objectName() == QStringLiteral("repairProgress") && d->isVisible())
            return d;
    return nullptr;
}
}  // namespace

// "Reparar Base de Datos" returns at once: the repair runs on a worker while the window's
// thread goes on with its events, under a progress dialog that offers no "Cancelar" (a repair
// cannot stop halfway) and that Escape does not close.
void FileCommandsTest::repairRunsOffTheWindowThread() {
    const QString path = makeFile("larga.qbx", {"A", "B"}, 40);
    openAsCurrent(path);
    // Must live until the worker leaves the hook, since the hook uses its fields.
    HeldRepair held(*commands_);
    commands_->repairDatabase();
    QVERIFY(commands_->isRepairing());
    // Waits until the worker is inside the hook, so the dialog checks run during the repair.
    QTRY_VERIFY(held.started);
    QDialog* dialog = repairDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Reparación de la Base de Datos"));
    // Nothing else reaches the file meanwhile: the window behind takes no commands.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->findChild<QLabel*>()->text() ==
            QStringLiteral("Reparando la Base de Datos..."));
    // The dialog has no button at all, so there is no "Cancelar".
    QVERIFY(!dialog->findChild<QPushButton*>());
    bool ticked = false;
    // A zero timer fires only if the window's event loop runs while the worker is held.
    QTimer::singleShot(0, [&] { ticked = true; });
    QTRY_VERIFY(ticked);  // the window's thread runs while the worker holds
    // Neither Escape nor a direct close hides the dialog.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QVERIFY(dialog->isVisible());
    QVERIFY(prompts_->asked.isEmpty());
    // Nothing has been reported yet, and the repair still counts as running.
    QVERIFY(commands_->isRepairing());

    // Lets the worker go on with the repair.
    held.released = true;
    QVERIFY(waitForRepair());
    QCOMPARE(prompts_->messages(), QStringList{"La base de datos ha sido reparada."});
    // The progress went before the outcome's message came: never a message over a dialog
    // still saying the repair goes on.
    QVERIFY(!repairDialog());
    QVERIFY(state_->store.isOpen());
    QCOMPARE(state_->store.groups()->size(), 2);
    QCOMPARE(state_->store.documents(DocumentStore::kAllGroups)->size(), 40);
}

// A repair's outcome is for the file it repaired: once another file is in use, or the repair
// was dropped (the window closing), nothing of it is shown, and the repaired file is whole.
void FileCommandsTest::repairOutcomeBelongsToItsFile_data() {
    QTest::addColumn<bool>("abandoned");
    QTest::newRow("another file opened meanwhile") << false;
    QTest::newRow("dropped on the way out") << true;
}

void FileCommandsTest::repairOutcomeBelongsToItsFile() {
    QFETCH(bool, abandoned);
    const QString path = makeFile("primera.qbx", {"A"}, 5);
    const QString other = makeFile("segunda.qbx", {"Otra"});
    openAsCurrent(path);
    HeldRepair held(*commands_);
    commands_->repairDatabase();
    QTRY_VERIFY(held.started);
    if (abandoned) {
        // Dropping the jobs makes isRepairing false at once, before the worker ends.
        commands_->abandonFileJobs();
        QVERIFY(!commands_->isRepairing());
    } else {
        // Switches files while the worker is held.
        state_->store.close();
        QVERIFY(state_->store.open(other));
    }
    // Taken now, so any late update caused by the repair would show.
    const int updates = host_->updates;
    held.released = true;
    // The worker ends on its own; nothing of it reaches the window.
    QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                            10000));
    // The wait above drains the global thread pool, where the worker is expected to run.
    // Processing events then delivers anything it posted, so the checks below would see it.
    QCoreApplication::processEvents();
    QVERIFY(waitForRepair());
    QCOMPARE(prompts_->asked.size(), 0);
    // No state refresh came from the dropped outcome.
    QCOMPARE(host_->updates, updates);
    QTRY_VERIFY(!repairDialog());
    if (!abandoned) QCOMPARE(state_->store.path(), other);
    DocumentStore db;
    QVERIFY(db.open(path));
    // The repaired file itself passes the store's check and holds all five documents.
    QVERIFY(db.check());
    QCOMPARE(db.documents(DocumentStore::kAllGroups)->size(), 5);
}

namespace {
// A file of 60 documents with one documents page zeroed; a copy of it taken yesterday under
// `base` when asked. The IDs of the documents.
QList<qint32> makeDamagedFile(const QString& path, const QString& base, bool withCopy) {
    QList<qint32> ids;
    if (!DocumentStore::createFile(path)) return {};
    {
        DocumentStore db;
        if (!db.open(path) || !db.addGroup(QStringLiteral("Casa"))) return {};
        DocumentValues v;
        v.created = v.updated = QStringLiteral("14/12/2026 09:05");
        v.priority = QStringLiteral("Normal");
        // Bodies of over 3000 characters spread the documents over many pages, so one zeroed page
        // loses some documents but not all.
        v.body = QStringLiteral("{\\rtf1 %1}").arg(QString(3000, QLatin1Char('x')));
        for (int i = 0; i < 60; ++i) {
            v.title = QStringLiteral("d%1").arg(i);
            // Group id 1 is the group just added.
            const auto id = db.addDocument(1, v);
            if (!id) return {};
            ids << *id;
        }
    }
    // The copy is taken before the damage and dated one day back, in the folder that folderFor
    // derives from base and the file's path.
    if (withCopy && !backups::take(path, backups::folderFor(base, path),
                                   QDateTime::currentDateTime().addDays(-1)))
        return {};
    const qint64 offset = folia::test::documentsPageOffset(path);
    QFile f(path);
    // Overwrites 8000 bytes with zeros from the page's offset. Any failing step returns an empty
    // list, which the caller's check for 60 ids catches.
    if (offset <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset) ||
        f.write(QByteArray(8000, '\0')) != 8000)
        return {};
    return ids;
}
}  // namespace

void FileCommandsTest::repairOffersLostDocumentsFromNewestCopy_data() {
    QTest::addColumn<bool>("withCopy");
    QTest::addColumn<MsgResult>("answer");
    QTest::newRow("brought back") << true << MsgResult::Yes;
    QTest::newRow("declined") << true << MsgResult::No;
    QTest::newRow("no copy has them") << false << MsgResult::Yes;
}

// A repair that could not read some documents says how many, in Spanish, and offers exactly
// those back from the newest automatic copy, by ID with title and date.
void FileCommandsTest::repairOffersLostDocumentsFromNewestCopy() {
    QFETCH(bool, withCopy);
    QFETCH(MsgResult, answer);
    QTemporaryDir own;
    const QString base = own.filePath(QStringLiteral("datos"));
    const QString path = own.filePath(QStringLiteral("dañada.qbx"));
    const QList<qint32> ids = makeDamagedFile(path, base, withCopy);
    QCOMPARE(ids.size(), 60);
    QList<qint32> lost;
    {
        DocumentStore db;
        QVERIFY(db.open(path));
        // A document whose body cannot be read counts as lost.
        for (qint32 id : ids)
            if (!db.documentBody(id)) lost << id;
    }
    const qsizetype kept = 60 - lost.size();
    // The damage must have lost at least one document.
    QVERIFY(kept < 60);
    openAsCurrent(path);
    // The answer to the offer to bring the lost documents back.
    prompts_->messageAnswers.enqueue(answer);
    // base tells the repair where the automatic copies are kept.
    commands_->repairDatabase(base);
    QVERIFY(waitForRepair());
    QVERIFY(state_->store.isOpen());
    const ScriptedPrompts::Asked& report = prompts_->asked.first();
    QCOMPARE(report.title, QStringLiteral("Reparación de la Base de Datos"));
    QVERIFY(report.text.startsWith(QStringLiteral("La base de datos ha sido reparada.")));
    QVERIFY(report.text.contains(QStringLiteral("Se han conservado 1 grupos, %1 documentos").arg(kept)));
    QVERIFY(report.text.contains(QStringLiteral("No se han podido leer %1 documentos.").arg(60 - kept)));
    QVERIFY(report.text.contains(QStringLiteral("dañado")));  // where the damaged file went
    // The report leaves out the database engine's own terms.
    QVERIFY(!report.text.contains(QLatin1String("btree")));
    // Without a copy nothing is offered: there is a single report with only an OK button.
    if (!withCopy) {
        QCOMPARE(prompts_->asked.size(), 1);
        QCOMPARE(report.buttons, MsgButtons::Ok);
        return;
    }
    QCOMPARE(report.buttons, MsgButtons::YesNo);
    QCOMPARE(report.icon, MsgIcon::Question);
    for (qint32 id : ids) {
        const bool missing = lost.contains(id);
        // Each lost document gets a line with its id, its title "d" plus its index, and its date,
        // while kept ones get none. For example, id 7 at index 6 gives a line beginning "7  «d6»".
        QCOMPARE(report.text.contains(QStringLiteral("\r\n%1  «d%2»  14/12/2026 09:05")
                                          .arg(id)
                                          .arg(ids.indexOf(id))),
                 missing);
    }
    // Declined: nothing more is asked.
    if (answer == MsgResult::No) {
        QCOMPARE(prompts_->asked.size(), 1);
        return;
    }
    QCOMPARE(prompts_->asked.size(), 2);
    // A second message counts the documents brought back, and all sixty are in the file again.
    QCOMPARE(prompts_->asked[1].text,
             QStringLiteral("Se han recuperado %1 documentos.").arg(60 - kept));
    QCOMPARE(state_->store.documents(DocumentStore::kAllGroups)->size(), 60);
    QVERIFY(state_->store.check());
}

// A file cut short is refused at open; the user is offered the repair, and after it the file
// opens.
void FileCommandsTest::fileRefusedAsDamagedIsOfferedRepair() {
    const QString current = makeFile("actual.qbx", {"Otro"});
    openAsCurrent(current);
    const QString path = makeFile("cortada.qbx", {"Casa", "Trabajo"}, 30);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting the end off the file makes the store refuse it at open.
        QVERIFY(f.resize(f.size() - 561));
    }
    const QByteArray cut = fileHash(path);
    // Declined: nothing changes and the window keeps its file.
    prompts_->messageAnswers.enqueue(MsgResult::No);
    // openPath opens the file directly, without the file dialog.
    commands_->openPath(path);
    // With No as the answer, the offer to repair is the only prompt.
    QCOMPARE(prompts_->asked.size(), 1);
    QCOMPARE(prompts_->asked[0].title, QStringLiteral("Base de Datos dañada"));
    QCOMPARE(prompts_->asked[0].buttons, MsgButtons::YesNo);
    // The text names the damage once.
    QCOMPARE(prompts_->asked[0].text.count(QStringLiteral("dañada")), 1);
    QCOMPARE(fileHash(path), cut);
    QCOMPARE(state_->store.path(), current);
    QVERIFY(state_->store.isOpen());

    prompts_->asked.clear();
    prompts_->messageAnswers.enqueue(MsgResult::Yes);
    commands_->openPath(path);
    // While the repair runs the window keeps the file it showed.
    QVERIFY(commands_->isRepairing());
    QCOMPARE(state_->store.path(), current);
    QVERIFY(state_->store.isOpen());
    // Once the outcome arrives, the repaired file is the one in use.
    QVERIFY(waitForRepair());
    QVERIFY(state_->store.isOpen());
    QCOMPARE(state_->store.path(), path);
    QCOMPARE(state_->store.groups()->size(), 2);
    QCOMPARE(prompts_->asked.size(), 2);
    QCOMPARE(prompts_->asked[1].title, QStringLiteral("Reparación de la Base de Datos"));
    QVERIFY(prompts_->asked[1].text.startsWith(
        QStringLiteral("La base de datos ha sido reparada.\r\n\r\nSe han conservado 2 grupos")));
    QVERIFY(state_->store.check());
}

// The copies of the file in use are offered newest first; one is looked at read-only, or put
// in the file's place after a question, with the replaced file kept as a copy.
void FileCommandsTest::restoreBackupLooksOrReplaces_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<QStringList>("groupsAfter");  // in the file's place afterwards
    QTest::newRow("look: the copy, read-only") << "look" << MsgResult::Yes << QStringList{"A"};
    QTest::newRow("replace") << "replace" << MsgResult::Yes << QStringList{"A"};
    QTest::newRow("replace declined") << "replace" << MsgResult::No << QStringList{"A", "B"};
}

void FileCommandsTest::restoreBackupLooksOrReplaces() {
    QFETCH(QString, button);
    QFETCH(MsgResult, answer);
    QFETCH(QStringList, groupsAfter);
    const QString path = makeFile("restaurar.qbx", {"A"}, 1);
    const QString base = dir_.filePath(QStringLiteral("datos"));
    const QString folder = backups::folderFor(base, path);
    // The backup folder is emptied first, because dir_ is shared by every row and test.
    QDir(folder).removeRecursively();
    // One copy, holding only group "A".
    QVERIFY(backups::take(path, folder, QDateTime(QDate(2026, 12, 1), QTime(8, 0))));
    openAsCurrent(path);
    // Added after the copy, so the file in use now differs from it.
    QVERIFY(state_->store.addGroup(QStringLiteral("B")));

    QStringList offered;
    auto watch = whenModal<RestoreBackupDialog>([&](RestoreBackupDialog* d) {
        for (int i = 0; i < d->copyList()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = d->copyList()->topLevelItem(i);
            // Records columns 0, 2 and 3 of each offered row, joined with "|".
            offered << item->text(0) + QLatin1Char('|') + item->text(2) + QLatin1Char('|') +
                           item->text(3);
        }
        (button == QLatin1String("look") ? d->lookButton() : d->replaceButton())->click();
    });
    // Answers the question that follows the button; the declined row keeps the file as it was.
    prompts_->messageAnswers.enqueue(answer);
    commands_->restoreBackup(base);
    QVERIFY(watch.seen());
    QVERIFY(QTest::qWaitFor([this] { return !commands_->isRestoring(); }, 30000));
    // Exactly one copy is offered, and its row has these texts.
    QCOMPARE(offered, QStringList{"01/12/2026 08:00:00|1|1"});
    QVERIFY(state_->store.isOpen());
    QStringList groups;
    for (const GroupRecord& g : state_->store.groups().value()) groups << g.name;
    QCOMPARE(groups, groupsAfter);
    // When accepted, the tree shows the same groups after its root node.
    if (answer == MsgResult::Yes) QCOMPARE(host_->groups().mid(1), groupsAfter);  // shown
    if (button == QLatin1String("look")) {
        // Looking opens the copy itself, read-only, in place of the file.
        QVERIFY(state_->store.path() != path);
        QVERIFY(state_->store.isReadOnly());
        QVERIFY(!state_->store.addGroup(QStringLiteral("C")));  // looking changes nothing
        // Looking adds no copy.
        QCOMPARE(backups::list(folder).size(), 1);
    } else {
        QCOMPARE(state_->store.path(), path);
        // Replacing kept the replaced file (with B) as a copy first.
        QCOMPARE(backups::list(folder).size(), answer == MsgResult::Yes ? 2 : 1);
    }
}

FOLIA_TEST(FileCommandsTest)

#include "tst_file_commands.moc"
