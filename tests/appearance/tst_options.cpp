#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "common/modal_dialog.h"
#include "common/test_main.h"
#include "appearance/options_dialog.h"
#include "settings/app_settings.h"
#include "settings/twips.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;

namespace {

const QColor kRefused(0xBF, 0xDB, 0xFF);

// The options dialog over a shared state, with the themes it previews recorded.
struct Fixture {
    SharedState state;
    ScriptedPrompts prompts;
    QList<qint16> skins;
    std::unique_ptr<OptionsDialog> dialog;

    explicit Fixture(const std::function<void(Settings&)>& adjust = {}) {
        state.settings = loadSettings();
        state.settings.database = QStringLiteral("/home/ana/documentos.qbx");
        if (adjust) adjust(state.settings);
        open();
    }
    void open() {
        dialog = std::make_unique<OptionsDialog>(state, prompts, [this](qint16 s) { skins << s; });
    }
};

// What the settings store holds now.
Settings stored() {
    return loadSettings();
}

void clearStore() {
    auto store = openSettingsStore();
    store->clear();
    store->sync();
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearStore(); }

    void sizesAndControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("frame General") << "fraGeneral" << QRect(195, 135, 4530, 2340);
        QTest::newRow("txtDatabase") << "txtDatabase" << QRect(195, 525, 3435, 340);
        QTest::newRow("cmdOpen") << "cmdOpen" << QRect(3675, 525, 510, 345);
        QTest::newRow("chkExit") << "chkExit" << QRect(195, 960, 3690, 255);
        QTest::newRow("chkMaxSize") << "chkMaxSize" << QRect(195, 1245, 2775, 210);
        QTest::newRow("chkTray") << "chkTray" << QRect(195, 1500, 2775, 210);
        QTest::newRow("cboSkin") << "cboSkin" << QRect(840, 1770, 1785, 330);
        QTest::newRow("cmdok") << "cmdok" << QRect(2670, 2565, 945, 350);
        QTest::newRow("cmdCancel") << "cmdCancel" << QRect(3780, 2565, 945, 350);
        QTest::newRow("frame Fuentes") << "fraFonts" << QRect(195, 5160, 4530, 1860);
        QTest::newRow("pFontView") << "pFontView" << QRect(165, 495, 3330, 390);
        QTest::newRow("cmdFont1") << "cmdFont1" << QRect(3570, 495, 750, 390);
        QTest::newRow("Picture1") << "Picture1" << QRect(165, 1215, 3330, 390);
        QTest::newRow("cmdFont2") << "cmdFont2" << QRect(3570, 1215, 750, 390);
    }

    void sizesAndControls() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        Fixture f;
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Opciones"));
        QCOMPARE(f.dialog->size(), QSize(twipsToPixels(4905), twipsToPixels(3015)));
        QCOMPARE(f.dialog->minimumSize(), f.dialog->maximumSize());
        auto* w = f.dialog->findChild<QWidget*>(name);
        QVERIFY(w);
        QRect expected(twipsToPixels(twips.x()), twipsToPixels(twips.y()),
                       twipsToPixels(twips.width()), twipsToPixels(twips.height()));
        // A check box lengthens when the font standing in for Arial needs more room.
        if (qobject_cast<QCheckBox*>(w))
            expected.setWidth(std::max(expected.width(), w->sizeHint().width()));
        QCOMPARE(w->geometry(), expected);
    }

    void fontFrameLiesBelowTheDialogAndWorks() {
        Fixture f;
        f.dialog->show();
        QVERIFY(f.dialog->fraFonts->geometry().top() >= f.dialog->height());
        f.prompts.fontAnswers.enqueue(QFont(QStringLiteral("Verdana"), 9));
        QTest::mouseClick(f.dialog->cmdFont2, Qt::LeftButton);
        QCOMPARE(f.state.settings.listFont, QStringLiteral("Verdana,9,0,0,0,0"));
    }

    void loadShowsTheSettings() {
        Fixture f([](Settings& s) {
            s.quickExit = 1;
            s.startMaximized = 0;
            s.minimizeToTray = 1;
            s.theme = 1;
            s.groupFont = QStringLiteral("Tahoma,10,1,0,0,0,255");
            s.listFont = QStringLiteral("Verdana,9.75,0,1,0,0");
        });
        OptionsDialog& d = *f.dialog;
        QCOMPARE(d.txtDatabase->text(), QStringLiteral("/home/ana/documentos.qbx"));
        QCOMPARE(d.txtDatabase->toolTip(), d.txtDatabase->text());
        QVERIFY(d.txtDatabase->isReadOnly());
        QCOMPARE(d.chkExit->checkState(), Qt::Checked);
        QCOMPARE(d.chkMaxSize->checkState(), Qt::Unchecked);
        QCOMPARE(d.chkTray->checkState(), Qt::Checked);
        QCOMPARE(d.cboSkin->count(), 2);
        QCOMPARE(d.cboSkin->itemText(0), QStringLiteral("Cool Blue"));
        QCOMPARE(d.cboSkin->itemText(1), QStringLiteral("Windows 2000"));
        QCOMPARE(d.cboSkin->currentIndex(), 1);
        // Selecting the stored theme while loading already previews it.
        QCOMPARE(f.skins, QList<qint16>{1});
        QCOMPARE(d.lblGroupFont->text(), QStringLiteral("Tahoma,10"));
        QCOMPARE(d.lblGroupFont->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(d.lblGroupFont->font().bold());
        QCOMPARE(d.lblRecordFont->text(), QStringLiteral("Verdana,9.75"));
        QVERIFY(d.lblRecordFont->font().italic());
    }

    void oddStoredValuesAreShownAndKept() {
        Fixture f([](Settings& s) {
            s.quickExit = 2;
            s.theme = 5;
        });
        // Theme 5 looks like Windows 2000, so that entry is shown.
        QCOMPARE(f.dialog->cboSkin->currentIndex(), 1);
        QCOMPARE(f.dialog->chkExit->checkState(), Qt::PartiallyChecked);
        QCOMPARE(stored().theme, qint16(0));  // nothing written before OK
        QTest::mouseClick(f.dialog->cmdok, Qt::LeftButton);
        QCOMPARE(stored().quickExit, qint16(2));
        // Changed by the user, the box holds 0 or 1 again.
        f.open();
        f.dialog->chkExit->click();
        QCOMPARE(f.dialog->chkExit->checkState(), Qt::Checked);
        f.dialog->chkExit->click();
        QCOMPARE(f.dialog->chkExit->checkState(), Qt::Unchecked);
        QTest::mouseClick(f.dialog->cmdok, Qt::LeftButton);
        QCOMPARE(stored().quickExit, qint16(0));
    }

    void themePreviewAndCancel() {
        Fixture f;
        QCOMPARE(f.skins, QList<qint16>{0});
        f.state.DialogResult = 2;
        f.dialog->cboSkin->setCurrentIndex(1);
        emit f.dialog->cboSkin->activated(1);
        QCOMPARE(f.skins, (QList<qint16>{0, 1}));
        QTest::mouseClick(f.dialog->cmdCancel, Qt::LeftButton);
        QCOMPARE(f.state.DialogResult, 2);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        // Not stored: the next opening selects the stored theme again and switches back.
        QCOMPARE(f.state.settings.theme, qint16(0));
        QCOMPARE(stored().theme, qint16(0));
        QVERIFY(!openSettingsStore()->contains(QStringLiteral("Config/Skin")));
        f.open();
        QCOMPARE(f.skins, (QList<qint16>{0, 1, 0}));
    }

    void okWithEmptyPathIsRefused() {
        Fixture f([](Settings& s) { s.database.clear(); });
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.state.DialogResult = 2;
        QTest::mouseClick(f.dialog->cmdok, Qt::LeftButton);
        QCOMPARE(f.prompts.beeps, 1);
        QVERIFY(f.prompts.messages().isEmpty());
        QCOMPARE(f.dialog->txtDatabase->palette().color(QPalette::Base), kRefused);
        QVERIFY(f.dialog->txtDatabase->hasFocus());
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.state.DialogResult, 2);
        QVERIFY(!openSettingsStore()->contains(QStringLiteral("Config/Database")));
        // Leaving the box turns it white again.
        f.dialog->chkTray->setFocus();
        QCOMPARE(f.dialog->txtDatabase->palette().color(QPalette::Base), QColor(Qt::white));
        // Any other background is kept.
        QPalette pal = f.dialog->txtDatabase->palette();
        pal.setColor(QPalette::Base, Qt::yellow);
        f.dialog->txtDatabase->setPalette(pal);
        f.dialog->txtDatabase->setFocus();
        f.dialog->chkTray->setFocus();
        QCOMPARE(f.dialog->txtDatabase->palette().color(QPalette::Base), QColor(Qt::yellow));
    }

    void okSavesTheSevenSettings() {
        Fixture f;
        OptionsDialog& d = *f.dialog;
        f.prompts.fileAnswers.enqueue(QStringLiteral("/datos/Mis documentos/otra.qbx"));
        QTest::mouseClick(d.cmdOpen, Qt::LeftButton);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked[0].kind, QStringLiteral("openFile"));
        QCOMPARE(f.prompts.asked[0].title, QStringLiteral("Seleccionar Base de Datos"));
        QCOMPARE(f.prompts.asked[0].filter, QStringLiteral("Quillbox Files(*.qbx)|*.qbx|"));
        QCOMPARE(d.txtDatabase->toolTip(), QStringLiteral("/datos/Mis documentos/otra.qbx"));
        // A cancelled file dialog changes nothing.
        QTest::mouseClick(d.cmdOpen, Qt::LeftButton);
        QCOMPARE(d.txtDatabase->text(), QStringLiteral("/datos/Mis documentos/otra.qbx"));
        d.chkExit->setChecked(true);
        d.chkMaxSize->setChecked(true);
        d.chkTray->setChecked(false);
        d.cboSkin->setCurrentIndex(1);
        emit d.cboSkin->activated(1);
        QTest::mouseClick(d.cmdok, Qt::LeftButton);
        QCOMPARE(f.state.DialogResult, 1);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const Settings s = stored();
        QCOMPARE(s.database, QStringLiteral("/datos/Mis documentos/otra.qbx"));
        QCOMPARE(s.quickExit, qint16(1));
        QCOMPARE(s.startMaximized, qint16(1));
        QCOMPARE(s.minimizeToTray, qint16(0));
        QCOMPARE(s.theme, qint16(1));
        QCOMPARE(s.groupFont, QStringLiteral("Arial,8,0,0,0,0,0"));
        QCOMPARE(s.listFont, QStringLiteral("Arial,8,0,0,0,0"));
        // The view toggles are not the dialog's.
        QVERIFY(!openSettingsStore()->contains(QStringLiteral("Config/Toolbar")));
    }

    void fontSpecs_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QVariant>("colour");  // the colour dialog's answer, or none
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("sample");
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPointSizeF(10);
        tahoma.setBold(true);
        QTest::newRow("group: Tahoma 10 bold red, seven parts")
            << true << tahoma << QVariant(QColor(Qt::red)) << "Tahoma,10,1,0,0,0,255"
            << "Tahoma,10";
        QFont effects(QStringLiteral("Verdana"));
        effects.setPointSizeF(9.75);
        effects.setUnderline(true);
        effects.setStrikeOut(true);
        QTest::newRow("group: colour dialog cancelled keeps black")
            << true << effects << QVariant() << "Verdana,9.75,0,0,1,1,0"
            << "Verdana,9.75";
        QFont italic(QStringLiteral("Georgia"));
        italic.setPointSizeF(12);
        italic.setItalic(true);
        QTest::newRow("record: six parts, no colour")
            << false << italic << QVariant() << "Georgia,12,0,1,0,0"
            << "Georgia,12";
    }

    void fontSpecs() {
        QFETCH(bool, group);
        QFETCH(QFont, font);
        QFETCH(QVariant, colour);
        QFETCH(QString, spec);
        QFETCH(QString, sample);
        Fixture f;
        f.prompts.fontAnswers.enqueue(font);
        if (colour.isValid()) f.prompts.colorAnswers.enqueue(colour.value<QColor>());
        QTest::mouseClick(group ? f.dialog->cmdFont1 : f.dialog->cmdFont2, Qt::LeftButton);
        QCOMPARE(group ? f.state.settings.groupFont : f.state.settings.listFont, spec);
        QLabel* label = group ? f.dialog->lblGroupFont : f.dialog->lblRecordFont;
        QCOMPARE(label->text(), sample);
        QCOMPARE(label->font().family(), font.family());
        QCOMPARE(label->font().bold(), font.bold());
        QCOMPARE(label->font().italic(), font.italic());
        if (group) {
            QCOMPARE(label->palette().color(QPalette::WindowText),
                     colour.isValid() ? colour.value<QColor>() : QColor(Qt::black));
            QCOMPARE(f.prompts.asked.last().kind, QStringLiteral("pickColor"));
        } else {
            QCOMPARE(f.prompts.asked.size(), 1);  // no colour for the record font
        }
        // Chosen fonts are kept in the settings at once, stored only by OK.
        QCOMPARE(stored().groupFont, QStringLiteral("Arial,8,0,0,0,0,0"));
        QTest::mouseClick(f.dialog->cmdok, Qt::LeftButton);
        QCOMPARE(group ? stored().groupFont : stored().listFont, spec);
    }

    void cancelledFontDialogChangesNothing() {
        Fixture f;
        const QString before = f.dialog->lblGroupFont->text();
        QTest::mouseClick(f.dialog->cmdFont1, Qt::LeftButton);
        QCOMPARE(f.state.settings.groupFont, QStringLiteral("Arial,8,0,0,0,0,0"));
        QCOMPARE(f.dialog->lblGroupFont->text(), before);
        QCOMPARE(f.prompts.asked.size(), 1);  // no colour asked after a cancel
        QVERIFY(f.prompts.messages().isEmpty());
    }

    void closeBoxActsAsCancel() {
        Fixture f;
        f.dialog->show();
        f.state.DialogResult = 2;
        f.dialog->chkExit->setChecked(true);
        f.dialog->close();
        QCOMPARE(f.state.DialogResult, 2);
        QVERIFY(!openSettingsStore()->contains(QStringLiteral("Config/QuickExit")));
        QCOMPARE(f.state.settings.quickExit, qint16(0));
    }

    void menuEntryAppliesFontsOnlyAfterOk_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("applied");
        QTest::newRow("OK") << "cmdok" << true;
        QTest::newRow("Cancel") << "cmdCancel" << false;
        QTest::newRow("close box") << "close" << false;
    }

    void menuEntryAppliesFontsOnlyAfterOk() {
        QFETCH(QString, button);
        QFETCH(bool, applied);
        SharedState state;
        state.settings = loadSettings();
        state.settings.groupFont = QStringLiteral("Tahoma,11,1,0,0,0,255");
        state.settings.listFont = QStringLiteral("Verdana,9,0,1,0,0");
        ScriptedPrompts prompts;
        QWidget owner;
        QTreeWidget tv1(&owner);
        QTreeWidget LstV(&owner);
        const QFont treeBefore = tv1.font();
        QList<qint32> nodeColours;
        QList<qint16> skins;
        const auto dialog = folia::test::whenModal<OptionsDialog>([&](OptionsDialog* d) {
            if (button == QLatin1String("close"))
                d->close();
            else
                d->findChild<QPushButton*>(button)->click();
        });
        mnuOptions_Click(
            &owner, state, prompts, [&](qint16 s) { skins << s; }, &tv1,
            [&](qint32 c) { nodeColours << c; }, &LstV);
        QVERIFY(dialog.seen());
        QCOMPARE(state.DialogResult, 2);
        if (applied) {
            QCOMPARE(tv1.font().family(), QStringLiteral("Tahoma"));
            QVERIFY(tv1.font().bold());
            QCOMPARE(nodeColours, QList<qint32>{255});
            QCOMPARE(LstV.font().family(), QStringLiteral("Verdana"));
            QVERIFY(LstV.font().italic());
        } else {
            QCOMPARE(tv1.font(), treeBefore);
            QVERIFY(nodeColours.isEmpty());
        }
    }
};

FOLIA_TEST(OptionsTest)

#include "tst_options.moc"
