#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/desktop_settings.h"
#include "desktop/about_dialog.h"
#include "desktop/help_menu.h"
#include "tests.h"
#include "ui/scripted_prompts.h"

using namespace folia;
using folia::test::whenModal;

class HelpMenuTest : public QObject {
    Q_OBJECT

private slots:
    // With "leeme.txt" missing, the message is "Archivo no encontrado:" on one
    // line and the full path on the next.
    void readmeMissing_data() {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("shownPath");
        QTest::newRow("run from a build folder") << "build/src/app"
                                                 << "build/src/app/leeme.txt";
        QTest::newRow("installed") << "usr/bin"
                                   << "usr/share/folia/leeme.txt";
    }
    void readmeMissing() {
        QFETCH(QString, programFolder);
        QFETCH(QString, shownPath);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(programFolder));
        ScriptedPrompts prompts;
        HelpMenu help(prompts, DesktopSettings{}, nullptr);
        QStringList opened;
        help.setShellOpen([&](const QString& t) { opened << t; });
        help.setProgramFolder(dir.filePath(programFolder));
        help.mnuReadme_Click();
        QCOMPARE(prompts.asked.size(), 1);
        const ScriptedPrompts::Asked& a = prompts.asked.first();
        QCOMPARE(a.text.split(u'\n'),
                 (QStringList{QStringLiteral("Archivo no encontrado:"), dir.filePath(shownPath)}));
        QCOMPARE(a.title, QStringLiteral("Archivo no encontrado"));
        QCOMPARE(a.icon, MsgIcon::Stop);
        QCOMPARE(a.buttons, MsgButtons::Ok);
        QVERIFY(opened.isEmpty());
    }

    void readmeFound_data() {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("readme");
        QTest::newRow("beside the program") << "build/src/app"
                                            << "build/src/app/leeme.txt";
        QTest::newRow("installed data folder") << "prefix/bin"
                                               << "prefix/share/folia/leeme.txt";
    }
    void readmeFound() {
        QFETCH(QString, programFolder);
        QFETCH(QString, readme);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(programFolder));
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(readme)).path()));
        QFile f(dir.filePath(readme));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ScriptedPrompts prompts;
        HelpMenu help(prompts, DesktopSettings{}, nullptr);
        QStringList opened;
        help.setShellOpen([&](const QString& t) { opened << t; });
        help.setProgramFolder(dir.filePath(programFolder));
        help.mnuReadme_Click();
        QVERIFY(prompts.asked.isEmpty());
        QCOMPARE(opened, QStringList{dir.filePath(readme)});
    }

    // The read-me the build puts beside the program is the one in the source tree.
    void shippedReadmeIsSpanishText() {
        QFile f(QStringLiteral(FOLIA_SOURCE_DIR "/data/leeme.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith(u"Folia 1.0"));
        QVERIFY(text.contains(u"documentos"));
    }
};

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAndTexts() {
        DesktopSettings s;
        s.AboutAddress1 = QStringLiteral("www.uno.example");
        s.AboutAddress2 = QStringLiteral("www.dos.example");
        AboutDialog box(s);
        QCOMPARE(box.windowTitle(), QStringLiteral("Sobre"));
        QCOMPARE(box.size(), QSize(335, 106));  // 5025 x 1590 twips
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::white));
        // Readable on the white box even under a dark colour scheme.
        QCOMPARE(box.Label1->palette().color(QPalette::WindowText), QColor(Qt::black));

        QCOMPARE(box.lblAcercaDe[0]->text(), QStringLiteral("Folia 1.0"));
        QCOMPARE(box.lblAcercaDe[0]->pos(), QPoint(16, 11));
        QCOMPARE(box.Label1->text(), QStringLiteral("Tallerix"));
        QCOMPARE(box.Label1->geometry(), QRect(16, 22, 145, 17));
        QCOMPARE(box.lblAcercaDe[1]->text(),
                 QStringLiteral("Software para crear y organizar documentos."));
        QCOMPARE(box.lblAcercaDe[1]->geometry(), QRect(16, 38, 151, 27));
        QVERIFY(box.lblAcercaDe[1]->wordWrap());
        QCOMPARE(box.Label2->text(), QStringLiteral("www.uno.example     www.dos.example"));
        QCOMPARE(box.Label2->geometry(), QRect(16, 72, 193, 33));
        QCOMPARE(box.cmdOK->text(), QStringLiteral("Aceptar"));
        QCOMPARE(box.cmdOK->geometry(), QRect(230, 8, 95, 23));
        QVERIFY(box.cmdOK->isDefault());
    }

    // Enter and Esc both close the box; every opening builds a new one.
    void keysClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void keysClose() {
        QFETCH(int, key);
        QWidget owner;
        owner.setWindowTitle(kMainCaption);
        owner.show();
        ScriptedPrompts prompts;
        HelpMenu help(prompts, DesktopSettings{}, &owner);
        for (int opening = 0; opening < 2; ++opening) {
            QString name;
            QWidget* parent = nullptr;
            const auto about = whenModal([&](QWidget* box) {
                name = box->objectName();
                parent = box->parentWidget();
                QTest::keyClick(box, Qt::Key(key));
            });
            help.mnuAbout_Click();
            QVERIFY(about.seen());
            QCOMPARE(name, QStringLiteral("frmSplash"));
            QCOMPARE(parent, &owner);
            QVERIFY(owner.findChildren<AboutDialog*>().isEmpty());  // discarded once closed
        }
    }

    void okButtonCloses() {
        QWidget owner;
        const auto about = whenModal([](QWidget* box) {
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        });
        AboutDialog::showAbout(DesktopSettings{}, &owner);
        QVERIFY(about.seen());
        QVERIFY(owner.findChildren<AboutDialog*>().isEmpty());
    }
};

class DesktopSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void absentKeysGiveDefaults() {
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        const DesktopSettings s = LoadDesktopSettings(store);
        const DesktopSettings d;
        QCOMPARE(s.UpdateServer, d.UpdateServer);
        QVERIFY(s.UpdateServer.startsWith(u"https://"));
        QCOMPARE(s.HomePage, d.HomePage);
        QVERIFY(s.HomePage.startsWith(u"https://"));
        QCOMPARE(s.ContactAddress, d.ContactAddress);
        QCOMPARE(s.WebSiteName, d.WebSiteName);
        QCOMPARE(s.AboutAddress1, d.AboutAddress1);
        QCOMPARE(s.AboutAddress2, d.AboutAddress2);
        QCOMPARE(s.UpdateInfoUrl(), d.UpdateServer + "/downloads/folia.txt");
        QCOMPARE(s.NewVersionUrl(), d.UpdateServer + "/descargas/folia.zip");
    }

    // Stored values are used; odd ones fall back to the default.
    void storedValues_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");  // empty: the default
        QTest::newRow("server host alone gets https") << "UpdateServer"
                                                      << "updates.example.org"
                                                      << "https://updates.example.org";
        QTest::newRow("server with port, path dropped") << "UpdateServer"
                                                        << "http://127.0.0.1:8080/x/"
                                                        << "http://127.0.0.1:8080";
        QTest::newRow("server ftp refused") << "UpdateServer"
                                            << "ftp://example.org"
                                            << "";
        QTest::newRow("home page") << "HomePage"
                                   << "https://example.org/folia"
                                   << "https://example.org/folia";
        QTest::newRow("home page as a local file refused") << "HomePage"
                                                           << "file:///etc/passwd"
                                                           << "";
        QTest::newRow("home page as a script refused") << "HomePage"
                                                       << "javascript:alert(1)"
                                                       << "";
        QTest::newRow("contact") << "ContactAddress"
                                 << "yo@example.org"
                                 << "yo@example.org";
        QTest::newRow("contact with extra headers refused") << "ContactAddress"
                                                            << "yo@example.org?bcc=otro@example.org"
                                                            << "";
        QTest::newRow("contact without @ refused") << "ContactAddress"
                                                   << "nadie"
                                                   << "";
        QTest::newRow("site name") << "WebSiteName"
                                   << "Tallerix"
                                   << "Tallerix";
        QTest::newRow("empty site name") << "WebSiteName"
                                         << ""
                                         << "";
        QTest::newRow("about address") << "AboutAddress1"
                                       << "www.example.org"
                                       << "www.example.org";
    }
    void storedValues() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        store.setValue(QStringLiteral("Config/") + key, value);
        const DesktopSettings s = LoadDesktopSettings(store);
        const DesktopSettings d;
        auto field = [&](const DesktopSettings& x) {
            if (key == u"UpdateServer") return x.UpdateServer;
            if (key == u"HomePage") return x.HomePage;
            if (key == u"ContactAddress") return x.ContactAddress;
            if (key == u"WebSiteName") return x.WebSiteName;
            return x.AboutAddress1;
        };
        QCOMPARE(field(s), expected.isEmpty() ? field(d) : expected);
    }
};

FOLIA_TEST(HelpMenuTest)
FOLIA_TEST(AboutBoxTest)
FOLIA_TEST(DesktopSettingsTest)

#include "tst_help.moc"
