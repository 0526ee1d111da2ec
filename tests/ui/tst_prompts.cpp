/*
 * Tests QtPrompts' save dialog and question box, and the turning of pipe-separated filter strings
 * into Qt name filters. The dialog tests use whenModal to act on each modal window as it opens,
 * and initTestCase forces Qt's widget dialogs so the file dialog's name field can be found by
 * object name. The save test types a path into the dialog and, nested inside, records any message
 * box that appears, so it can assert no question was asked. The question test clicks No and checks
 * the Spanish button texts and the default button.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "ui/prompts.h"

using namespace folia;
using folia::test::whenModal;

class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saveDialogAsksNothingAboutAnExistingFile_data();
    void saveDialogAsksNothingAboutAnExistingFile();
    void questionBoxSpeaksSpanish();
    void nameFilters_data();
    void nameFilters();
};

void PromptsTest::initTestCase() {
    // The widget dialog, the one a test can drive; a desktop's own dialog gets the same options.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void PromptsTest::saveDialogAsksNothingAboutAnExistingFile_data() {
    QTest::addColumn<bool>("exists");
    // Qt's default "¿Desea reemplazarlo?" came before the command's own message.
    QTest::newRow("existing file: no replace question") << true;
    QTest::newRow("new name") << false;
}

void PromptsTest::saveDialogAsksNothingAboutAnExistingFile() {
    QFETCH(bool, exists);
    QTemporaryDir dir;
    // A name with a space and "ñ", which must come back from saveFile unchanged.
    const QString path = dir.filePath(QStringLiteral("copia ñ.qbx"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written only so the file exists; its content does not matter.
        file.write("contenido");
    }
    QStringList questions;
    QString title;
    // The returned handle's seen() tells afterwards whether a QFileDialog appeared at all.
    const auto fileDialog = whenModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        // A question about the file is recorded and answered, so that it cannot hang the test.
        const auto question = whenModal<QMessageBox>([&](QMessageBox* box) {
            questions << box->text();
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        });
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without the field the dialog is rejected, so saveFile returns and the test ends on a
        // failed comparison instead of waiting.
        if (!name) {
            d->reject();
            return;
        }
        name->setText(path);
        // Return accepts the dialog with the typed path.
        QTest::keyClick(name, Qt::Key_Return);
    });
    QtPrompts prompts;
    const QString chosen = prompts.saveFile(QStringLiteral("Copia de Seguridad"),
                                            QStringLiteral("Quillbox Files(*.qbx)|*.qbx|"));
    QVERIFY(fileDialog.seen());
    QCOMPARE(title, QStringLiteral("Copia de Seguridad"));
    // On failure the message lists every question that was asked.
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(u'\n')));
    QCOMPARE(chosen, path);
    // Choosing a name writes nothing.
    QCOMPARE(QFile::exists(path), exists);
}

// The program installs Qt's Spanish texts: a question shows "Sí" and "No".
void PromptsTest::questionBoxSpeaksSpanish() {
    QStringList buttons;
    QString defaultButton;
    const auto box = whenModal<QMessageBox>([&](QMessageBox* b) {
        // Mnemonic ampersands are removed so the texts compare as plain words.
        for (QAbstractButton* button : b->buttons()) buttons << button->text().remove(u'&');
        if (b->defaultButton()) defaultButton = b->defaultButton()->text().remove(u'&');
        // Clicking No closes the box, and message should return MsgResult::No.
        b->button(QMessageBox::No)->click();
    });
    QtPrompts prompts;
    const MsgResult answer =
        prompts.message(QStringLiteral("¿Desea eliminar el grupo?"),
                        QStringLiteral("Eliminar Grupo"), MsgIcon::Question, MsgButtons::YesNo);
    QVERIFY(box.seen());
    // Sorted so the check does not depend on the order the box lays out its buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"No", "Sí"}));
    // "Sí" is expected as the default button.
    QCOMPARE(defaultButton, QStringLiteral("Sí"));
    QCOMPARE(answer, MsgResult::No);
}

void PromptsTest::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qtFilters");
    // Each "description|pattern|" pair becomes one Qt filter; the pattern part is not added when
    // the description already shows it.
    QTest::newRow("description naming its pattern kept as is")
        << "Quillbox Files(*.qbx)|*.qbx|" << QStringList{"Quillbox Files(*.qbx)"};
    QTest::newRow("every pair becomes one entry")
        << "Archivos Bitmap(*.bmp)|*.bmp|Archivos Gif(*.gif)|*.gif|"
        << QStringList{"Archivos Bitmap(*.bmp)", "Archivos Gif(*.gif)"};
    // Qt splits patterns at spaces only: "*.a;*.b" would match no file at all.
    QTest::newRow("patterns separated by ';' shown with spaces")
        << "Imágenes(*.png;*.jpg)|*.png;*.jpg|" << QStringList{"Imágenes(*.png *.jpg)"};
    // A description without a bracketed pattern gets " (*.*)" appended, with a space before the
    // bracket.
    QTest::newRow("description without patterns gets them")
        << "Todos|*.*|" << QStringList{"Todos (*.*)"};
    // The leading empty pair "||" yields no entry.
    QTest::newRow("empty pair skipped") << "||Texto(*.txt)|*.txt|" << QStringList{"Texto(*.txt)"};
}

void PromptsTest::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, qtFilters);
    QCOMPARE(qtNameFilters(filter), qtFilters);
}

FOLIA_TEST(PromptsTest)
FOLIA_TEST_MAIN()

#include "tst_prompts.moc"
