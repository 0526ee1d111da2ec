/*
 * Exercises the export and print commands against a real document store built in a temporary
 * folder, with scripted prompts that answer the folder picker and record the questions asked. Each
 * test gets a fresh store file and output folder from init: group "Trabajo" holds one document and
 * group "Casa" holds forty. Exports are started either through the dialog or directly, then
 * awaited with waitForExport, and each test checks what landed in the output folder and which
 * prompts were raised. Printing is checked by counting the pages written to a PDF.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/export_commands.h"
#include "app/export_dialog.h"
#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "export/store_export.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"

using namespace folia;
using folia::exporting::ExportFormat;
using folia::exporting::ExportScope;
using folia::test::whenModal;

namespace {

// Lists every file and folder below dir, hidden ones included, as relative paths. They are sorted
// so comparisons do not depend on the iterator's order; for example, a text export of "Trabajo"
// gives "Trabajo" then "Trabajo/Informe.txt".
QStringList entriesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace

class ExportCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogExportsTheChosenGroup();
    void existingTargetIsRefusedBeforeAnythingRuns();
    void cancelLeavesNoHalfExport();
    void windowStaysUsableWhileExporting();
    void printPaintsOnAWorker();
    void labelsGiveTheirKeys_data();
    void labelsGiveTheirKeys();

private:
    // Created once for the test object, so every test's files sit side by side in it; init's
    // counter keeps their names apart.
    QTemporaryDir dir_;
    QString db_;
    QString out_;
    std::unique_ptr<DocumentStore> store_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<ExportCommands> commands_;
    // Id of "Informe", the only document of "Trabajo".
    qint32 firstDocument_ = 0;
};

void ExportCommandsTest::init() {
    // The counter numbers each init call: the first test uses "notas 1.qbx" and "salida 1", the
    // next "notas 2.qbx", and so on. The PDF name checked in windowStaysUsableWhileExporting
    // depends on this count when the slots run in their declared order.
    static int n = 0;
    db_ = dir_.filePath(QStringLiteral("notas %1.qbx").arg(++n));
    out_ = dir_.filePath(QStringLiteral("salida %1").arg(n));
    QVERIFY(QDir().mkpath(out_));
    QVERIFY(DocumentStore::createFile(db_));
    store_ = std::make_unique<DocumentStore>();
    QVERIFY(store_->open(db_));
    const qint32 work = store_->addGroup(QStringLiteral("Trabajo")).value();
    const qint32 home = store_->addGroup(QStringLiteral("Casa")).value();
    DocumentValues v;
    v.created = v.updated = QStringLiteral("14/12/2026 09:05");
    v.priority = QStringLiteral("Normal");
    v.body = QStringLiteral("{\\rtf1\\ansi Hola mundo\\par}");
    v.title = QStringLiteral("Informe");
    firstDocument_ = store_->addDocument(work, v).value();
    // Forty documents in "Casa" give the print test forty pages, one per document.
    for (int i = 0; i < 40; ++i) {
        v.title = QStringLiteral("Nota %1").arg(i);
        QVERIFY(store_->addDocument(home, v));
    }
    prompts_ = std::make_unique<ScriptedPrompts>();
    window_ = std::make_unique<QWidget>();
    // The commands are handed the store, the prompts and the window, so these must outlive them;
    // cleanup destroys the commands first.
    commands_ = std::make_unique<ExportCommands>(*store_, *prompts_, window_.get());
}

void ExportCommandsTest::cleanup() {
    commands_.reset();
    window_.reset();
    store_.reset();
}

void ExportCommandsTest::dialogExportsTheChosenGroup() {
    // The scripted answer to the folder picker that "Examinar..." opens.
    prompts_->fileAnswers << out_;
    auto watch = whenModal<ExportDialog>([](ExportDialog* d) {
        // Browsing fills the folder; the group and the format are picked in the dialog.
        const auto buttons = d->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("Examinar..."))
                b->click();
        d->setScope(ExportScope::Group);
        d->setFormat(ExportFormat::Text);
        d->accept();
    });
    // Returns once the dialog is accepted, while the export is still running.
    commands_->exportSelection(1, firstDocument_);
    QVERIFY(watch.seen());
    QVERIFY(commands_->exportRunning());
    // Blocks until the export ends and its closing message has been shown.
    commands_->waitForExport();
    // Only the chosen group is written: one folder named after it, with one text file per document
    // named by the document's title.
    QCOMPARE(entriesUnder(out_), QStringList({QStringLiteral("Trabajo"), QStringLiteral("Trabajo/Informe.txt")}));
    QCOMPARE(prompts_->asked.first().kind, QStringLiteral("pickFolder"));
    QCOMPARE(prompts_->asked.last().icon, MsgIcon::Information);
    QVERIFY(prompts_->asked.last().text.contains(QStringLiteral("Trabajo")));
}

void ExportCommandsTest::existingTargetIsRefusedBeforeAnythingRuns() {
    QVERIFY(QDir(out_).mkdir(QStringLiteral("Casa")));
    // Group 2 is expected to target the "Casa" folder made just above, so the command must refuse
    // before starting any work.
    commands_->startExport(ExportScope::Group, 2, ExportFormat::Html, out_);
    QVERIFY(!commands_->exportRunning());
    QCOMPARE(prompts_->asked.size(), 1);
    QVERIFY(prompts_->asked[0].text.contains(QStringLiteral("ya existe")));
    // The existing folder is left as it was, and nothing is added beside it.
    QCOMPARE(entriesUnder(out_), QStringList({QStringLiteral("Casa")}));
}

void ExportCommandsTest::cancelLeavesNoHalfExport() {
    std::optional<exporting::ExportOutcome> outcome;
    // The outcome arrives only through exportFinished, so it is captured here.
    connect(commands_.get(), &ExportCommands::exportFinished, this,
            [&](const exporting::ExportOutcome& o) { outcome = o; });
    commands_->startExport(ExportScope::File, 0, ExportFormat::Pdf, out_);
    // Cancelled straight after starting, before the worker can finish.
    commands_->cancelExport();
    commands_->waitForExport();
    QVERIFY(outcome);
    QVERIFY(outcome->cancelled);
    QVERIFY(prompts_->asked.isEmpty());  // a cancel is not an error
    // Whatever was written before the cancel is removed, leaving the folder empty.
    QCOMPARE(entriesUnder(out_), QStringList());
}

void ExportCommandsTest::windowStaysUsableWhileExporting() {
    commands_->startExport(ExportScope::File, 0, ExportFormat::Pdf, out_);
    // The window's own connection keeps answering while the export reads through its own.
    QVERIFY(commands_->exportRunning());
    QVERIFY(store_->documentBody(firstDocument_));
    QVERIFY(store_->addGroup(QStringLiteral("Nuevo grupo")));
    auto* progress = window_->findChild<QProgressDialog*>();
    QVERIFY(progress);
    // A non-modal progress dialog leaves the window accepting input while the export runs.
    QVERIFY(!progress->isModal());
    commands_->waitForExport();
    // The PDF is named after the store file, here the fourth one init made.
    QVERIFY(QFile::exists(out_ + QStringLiteral("/notas 4.pdf")));
}

// Each label of the dialog shows its underlined letter, not an "&", and Alt with that letter
// goes to its field.
void ExportCommandsTest::labelsGiveTheirKeys_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");  // the accessible name of the field reached
    QTest::newRow("Formato") << "&Formato:" << int(Qt::Key_F) << "Formato:";
    QTest::newRow("Carpeta") << "&Carpeta:" << int(Qt::Key_C) << "Carpeta:";
}

void ExportCommandsTest::labelsGiveTheirKeys() {
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, field);
    ExportDialog dialog(true, true, out_, {});
    dialog.show();
    // The dialog must be the active window for Alt shortcuts to reach it.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLabel* shown = nullptr;
    // Matched on the raw text, which still holds the "&" that marks the shortcut letter.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == label) shown = l;
    QVERIFY(shown);
    QVERIFY(shown->buddy());
    QCOMPARE(shown->buddy()->accessibleName(), field);
    // Alt with the letter should move focus to the label's buddy, which is identified by its
    // accessible name.
    QTest::keyClick(&dialog, Qt::Key(key), Qt::AltModifier);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->accessibleName(), field);
}

// Printing returns to the window once the print dialog is answered: the pages are laid out and
// painted on a worker, each document from a new page, under a progress dialog.
void ExportCommandsTest::printPaintsOnAWorker() {
    // The second group, "Casa", whose forty documents are printed.
    const qint32 home = store_->groups().value().at(1).id;
    QString error;
    // Plans an export only to collect the group's documents; no folder is given, because nothing
    // is written through the plan.
    const auto planned = exporting::planExport(*store_, ExportScope::Group, home, ExportFormat::Pdf,
                                               QString(), &error);
    QVERIFY2(planned, qPrintable(error));
    QList<exporting::ExportDocument> documents;
    for (const auto& g : planned->groups) documents += g.documents;
    QCOMPARE(documents.size(), 40);
    // Shared, so the print worker can keep the printer alive after the test drops its own
    // reference.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = out_ + QStringLiteral("/impreso.pdf");
    printer->setOutputFileName(pdf);

    commands_->startPrint(printer, documents);
    QVERIFY(commands_->printRunning());
    printer.reset();  // the worker keeps its own
    // Printing forty documents may take a while, so the state is polled for up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(!commands_->printRunning(), 60000);
    // No prompt means no error was reported.
    QVERIFY(prompts_->asked.isEmpty());
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each page object in the PDF has "/Type /Page" followed by a line break, which "/Type /Pages"
    // does not match. Forty short documents, each starting on a new page, give exactly forty.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 40);
}

FOLIA_TEST(ExportCommandsTest)

#include "tst_export_commands.moc"
