/*
 * Tests how settings are read from and written to an INI store, how the forgiving 16-bit number
 * reader treats odd text, how a stored font face resolves to an installed font, the path, colour
 * and twips helpers, and the per-program instance lock. Every test makes its files inside dir_,
 * one temporary folder that lasts as long as the test object, and picks a file name of its own
 * there. main also serves as a child process for the crash test. When FOLIA_LOCK_CHILD is set, it
 * only holds a lock in the folder named by that variable and never runs the tests.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "common/test_main.h"
#include "settings/app_settings.h"
#include "settings/bgr_color.h"
#include "settings/font_spec.h"
#include "settings/instance_lock.h"
#include "settings/paths.h"
#include "settings/twips.h"

using namespace folia;

// QTest runs each private slot as a test in declared order, and a slot ending in _data supplies
// the rows for the slot of the same name.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsOnEmptyStore();
    void numberReading_data();
    void numberReading();
    void storedValuesRead_data();
    void storedValuesRead();
    void saveWritesItsKeysAsText();
    void fontChoice_data();
    void fontChoice();
    void pathHelpers_data();
    void pathHelpers();
    void existenceOfFilesAndFolders();
    void colours();
    void instanceLockPerProgram();
    void crashedInstanceDoesNotBlock();

private:
    // Shared by every test; tests keep apart by file name, for example the data tag in
    // storedValuesRead.
    QTemporaryDir dir_;
};

// Joins a Latin-1 file name onto the temporary folder without creating anything.
static QString iniPath(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name));
}

void SettingsTest::defaultsOnEmptyStore() {
    // The file does not exist yet, so the store has no keys and every field must come from its
    // default.
    QSettings store(iniPath(dir_, "empty.ini"), QSettings::IniFormat);
    const Settings s = loadSettings(store);
    QCOMPARE(s.quickExit, qint16(0));
    QCOMPARE(s.startMaximized, qint16(0));
    QCOMPARE(s.minimizeToTray, qint16(1));
    QCOMPARE(s.toolbarHidden, qint16(0));
    QCOMPARE(s.listLayout, qint16(3));
    QCOMPARE(s.previewHidden, qint16(0));
    QCOMPARE(s.statusBarHidden, qint16(0));
    QCOMPARE(s.groupPaneHidden, qint16(0));
    // The group font spec has seven comma-separated parts and the list font six; both are compared
    // as exact text.
    QCOMPARE(s.groupFont, QStringLiteral("Arial,8,0,0,0,0,0"));
    QCOMPARE(s.listFont, QStringLiteral("Arial,8,0,0,0,0"));
    QCOMPARE(s.theme, qint16(0));
    QCOMPARE(s.enginePassword, QStringLiteral("9AE1F7"));
    // The default file lives in the per-user data folder, which exists afterwards.
    QVERIFY(s.database.endsWith(QStringLiteral("/documentos.qbx")));
    // The check runs on the folder part, so loading the defaults must also have created the data
    // folder and left it writable.
    QVERIFY(QFileInfo(folderOf(s.database)).isDir());
    QVERIFY(QFileInfo(folderOf(s.database)).isWritable());
}

// The rows trace readShortSetting. It skips leading spaces, reads the longest numeric prefix, and
// rounds halves to the even neighbour, so "1.5" and "2.5" both give 2. Text with no leading number
// gives 0.
void SettingsTest::numberReading_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "3" << 3;
    QTest::newRow("leading spaces") << "   1" << 1;
    QTest::newRow("trailing text") << "2abc" << 2;
    QTest::newRow("not a number gives 0") << "abc" << 0;
    QTest::newRow("empty gives 0") << "" << 0;
    QTest::newRow("half to even, up") << "1.5" << 2;
    QTest::newRow("half to even, down") << "2.5" << 2;
    QTest::newRow("negative half") << "-2.5" << -2;
    QTest::newRow("comma stops the number") << "3,7" << 3;
    QTest::newRow("exponent") << "1e3" << 1000;
    QTest::newRow("exponent without digits") << "7e" << 7;
    // Only decimal notation is read, so "0x10" stops after the leading 0.
    QTest::newRow("hex is not read") << "0x10" << 0;
    // Outside 16 bits the key's fallback (here 5) is used instead of wrapping.
    QTest::newRow("too big") << "70000" << 5;
    QTest::newRow("too small") << "-40000" << 5;
    // An exponent this large gives 0, not the fallback that the two rows above get for plain
    // out-of-range numbers.
    QTest::newRow("huge exponent") << "1e400" << 0;
    // The value rounds down to 32767, which is still inside the 16-bit range and so is kept.
    QTest::newRow("edge of range") << "32767.4" << 32767;
}

void SettingsTest::numberReading() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // The fallback is 5 so that a range fallback can be told apart from the 0 given for unreadable
    // text.
    QCOMPARE(int(readShortSetting(stored, 5)), expected);
}

// The field column names an entry in the map built by storedValuesRead, and expected is that
// field's value as text.
void SettingsTest::storedValuesRead_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("toolbar hidden") << "Toolbar" << "1" << "Toolbar" << "1";
    QTest::newRow("quick exit 2 stays 2") << "QuickExit" << "2" << "QuickExit" << "2";
    QTest::newRow("skin not a number") << "Skin" << "azul" << "Skin" << "0";
    // 99999 does not fit in 16 bits, so the key keeps its default of 3, the value
    // defaultsOnEmptyStore checks.
    QTest::newRow("list view out of range keeps default") << "ListView" << "99999" << "ListView" << "3";
    QTest::newRow("database as stored") << "Database" << "/tmp/a b.qbx" << "Database" << "/tmp/a b.qbx";
    // A hand-edited INI line with unquoted commas is still one font spec.
    QTest::newRow("unquoted font spec") << "GroupFont" << "RAW:Tahoma,10,1,0,0,0,255" << "GroupFont"
                                        << "Tahoma,10,1,0,0,0,255";
}

void SettingsTest::storedValuesRead() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // The data tag in the name gives each row its own INI file inside the shared folder.
    const QString path = dir_.filePath(QStringLiteral("stored-%1.ini").arg(QTest::currentDataTag()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // RAW: only labels the row. Every value is written unescaped into the INI text, so QSettings
    // parses it as it would a hand-edited file.
    const QString value = stored.startsWith(QLatin1String("RAW:")) ? stored.mid(4) : stored;
    // The key goes under [Config], the group saveSettings writes and loadSettings reads back.
    f.write(QStringLiteral("[Config]\n%1=%2\n").arg(key, value).toUtf8());
    f.close();
    QSettings store(path, QSettings::IniFormat);
    const Settings s = loadSettings(store);
    // Each field is turned into text so that one expected column can compare numbers and strings
    // alike.
    const QHash<QString, QString> fields{{"Toolbar", QString::number(s.toolbarHidden)},
                                         {"QuickExit", QString::number(s.quickExit)},
                                         {"Skin", QString::number(s.theme)},
                                         {"ListView", QString::number(s.listLayout)},
                                         {"Database", s.database},
                                         {"GroupFont", s.groupFont}};
    QCOMPARE(fields.value(field), expected);
}

void SettingsTest::saveWritesItsKeysAsText() {
    const QString path = iniPath(dir_, "save.ini");
    Settings s;
    s.database = QStringLiteral("/datos/notas.qbx");
    s.quickExit = 1;
    s.toolbarHidden = 1;  // a view toggle: stored by its menu, never by saveSettings
    s.groupFont = QStringLiteral("Tahoma,10,1,0,0,0,255");
    s.theme = 1;
    {
        // The inner scope destroys this QSettings, which writes its changes to the file before the
        // second store reads them.
        QSettings store(path, QSettings::IniFormat);
        saveSettings(s, store);
    }
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Config"));
    // Numbers come back as the text "1", as the test's name says.
    QCOMPARE(store.value("QuickExit").toString(), QStringLiteral("1"));
    QCOMPARE(store.value("Skin").toString(), QStringLiteral("1"));
    QCOMPARE(store.value("GroupFont").toString(), s.groupFont);
    // Neither this view toggle nor the engine password is written by saveSettings, even though
    // both fields are set.
    QVERIFY(!store.contains("Toolbar"));
    QVERIFY(!store.contains("EnginePassword"));
    // endGroup returns the store to its top level, the state in which the other tests hand a store
    // to loadSettings.
    store.endGroup();
    const Settings back = loadSettings(store);
    QCOMPARE(back.database, s.database);
    QCOMPARE(back.groupFont, s.groupFont);
    // The toolbar field was never saved, so it reads back as its default 0 rather than the 1 set
    // above.
    QCOMPARE(back.toolbarHidden, qint16(0));
}

// The family a font is drawn in, as font lists name it.
static QString drawnFamily(const QFont& font) {
    // QFontInfo reports the family the font really resolved to; the pattern drops a trailing
    // bracketed part such as a foundry name.
    return QFontInfo(font).family().remove(QRegularExpression(QStringLiteral(" \\[.*\\]$")));
}

// Runs twice: on this machine's fonts, and (FOLIA_FONTS=dejavu-only) on a font
// configuration that knows the DejaVu fonts only, where the first family installed is
// a mathematics font.
void SettingsTest::fontChoice_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");  // empty: the application's general font
    QTest::newRow("installed family keeps its name") << "DejaVu Sans Mono" << "DejaVu Sans Mono";
    QTest::newRow("letter case of an installed family") << "dejavu serif" << "DejaVu Serif";
    QTest::newRow("unknown face: general font, not the first family")
        << "Fuente Inexistente" << "";
    QTest::newRow("no face: general font") << "" << "";
    // The environment variable chooses which Arial row is added, because the expected family
    // depends on the fonts that are present.
    const bool dejavuOnly = qEnvironmentVariable("FOLIA_FONTS") == QStringLiteral("dejavu-only");
    if (dejavuOnly)
        QTest::newRow("Arial missing: general font") << "Arial" << "";
    else if (QFontDatabase::hasFamily(QStringLiteral("Arial")))
        QTest::newRow("Arial installed") << "Arial" << "Arial";
    else
        // fonts-liberation2: Arial's metrics under another name, which the layouts fit.
        QTest::newRow("Arial drawn in its metric twin") << "Arial" << "Liberation Sans";
}

void SettingsTest::fontChoice() {
    QFETCH(QString, face);
    QFETCH(QString, family);
    // This row expects the metric twin, so the test is skipped on machines that lack that family.
    if (family == QStringLiteral("Liberation Sans") &&
        !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QSKIP("fonts-liberation2 is not installed");
    // A general font that no stand-in would give by chance.
    const QFont appFont = QApplication::font();
    // The guard puts the general font back on every exit, including a failed QCOMPARE that returns
    // early.
    const auto restore = qScopeGuard([&] { QApplication::setFont(appFont); });
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 9));
    // An empty expected family means the general font just set.
    if (family.isEmpty()) family = QStringLiteral("DejaVu Serif");

    // installedFamily matches letter case loosely, returning "DejaVu Serif" for "dejavu serif",
    // and falls back to the general font's family for unknown or empty faces.
    QCOMPARE(installedFamily(face), family);
    const QFont font = fontForFace(face);
    QCOMPARE(drawnFamily(font), family);
    // The face asked for stays the font's own, so a font chosen from it is stored as asked.
    if (!face.isEmpty()) QCOMPARE(font.family(), face);
}

// As the rows show, withTrailingSlash always appends a slash, even to an empty path. folderOf
// keeps everything up to and including the last slash, or the whole text when there is none, and
// fileNameOf keeps what follows that slash.
void SettingsTest::pathHelpers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("withSlash");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << "/home/ana/documentos.qbx" << "/home/ana/documentos.qbx/"
                               << "/home/ana/" << "documentos.qbx";
    QTest::newRow("ends in slash") << "/home/ana/" << "/home/ana/" << "/home/ana/" << "";
    QTest::newRow("bare name") << "documentos.qbx" << "documentos.qbx/" << "documentos.qbx" << "";
    QTest::newRow("empty") << "" << "/" << "" << "";
    QTest::newRow("non-ASCII") << "/datos/año/ñandú.qbx" << "/datos/año/ñandú.qbx/" << "/datos/año/"
                               << "ñandú.qbx";
}

void SettingsTest::pathHelpers() {
    QFETCH(QString, path);
    QFETCH(QString, withSlash);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(withTrailingSlash(path), withSlash);
    QCOMPARE(folderOf(path), folder);
    QCOMPARE(fileNameOf(path), name);
}

// fileExists is false for an empty path, true for a folder, and false for a path that passes
// through a regular file.
void SettingsTest::existenceOfFilesAndFolders() {
    QVERIFY(!fileExists(QString()));
    QVERIFY(fileExists(dir_.path()));  // a folder counts
    QVERIFY(!fileExists(dir_.filePath("missing.qbx")));
    QFile f(dir_.filePath("está.qbx"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(fileExists(f.fileName()));
    QVERIFY(!fileExists(dir_.filePath("está.qbx/dentro")));
}

void SettingsTest::colours() {
    // The low byte is red, so 255 gives pure red and 0xFFDBBF gives red 0xBF, green 0xDB and blue
    // 0xFF. bgrFromColor packs the bytes back the same way.
    QCOMPARE(colorFromBgr(255), QColor(255, 0, 0));
    QCOMPARE(colorFromBgr(0xFFDBBF), QColor(0xBF, 0xDB, 0xFF));
    QCOMPARE(bgrFromColor(QColor(0x12, 0x34, 0x56)), qint32(0x563412));
    // Both cases fit 15 twips per pixel: 10575 / 15 = 705 and 6915 / 15 = 461.
    QCOMPARE(twipsToPixels(10575), 705);
    QCOMPARE(twipsToPixels(6915), 461);
}

// The lock is keyed on the program path within the given folder. All three locks stay alive to the
// end, so the second lock sees the first while a different path sees neither.
void SettingsTest::instanceLockPerProgram() {
    const QString folder = dir_.filePath("locks");
    InstanceLock first(QStringLiteral("/usr/bin/folia"), folder);
    QVERIFY(!first.anotherInstanceRunning());
    InstanceLock second(QStringLiteral("/usr/bin/folia"), folder);
    QVERIFY(second.anotherInstanceRunning());
    // Another program file is another program.
    InstanceLock other(QStringLiteral("/opt/folia/bin/folia"), folder);
    QVERIFY(!other.anotherInstanceRunning());
}

void SettingsTest::crashedInstanceDoesNotBlock() {
    const QString folder = dir_.filePath("crash-locks");
    // The child is this same test program. FOLIA_LOCK_CHILD sends it down main's child branch,
    // which takes the lock in the given folder.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FOLIA_LOCK_CHILD"), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The parent waits up to ten seconds for the child's "locked" line, so the child is known to
    // hold the lock before the checks run.
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readAll().trimmed(), QByteArray("locked"));

    InstanceLock whileRunning(QStringLiteral("/usr/bin/folia"), folder);
    QVERIFY(whileRunning.anotherInstanceRunning());

    // kill ends the child at once, so any lock file it made is left behind.
    child.kill();  // no clean-up runs: the lock file stays behind
    QVERIFY(child.waitForFinished(10000));
    InstanceLock next(QStringLiteral("/usr/bin/folia"), folder);
    // A lock left by a dead process must not count as a running instance.
    QVERIFY(!next.anotherInstanceRunning());
}

FOLIA_TEST(SettingsTest)

int main(int argc, char* argv[]) {
    // Child mode for the crash test: take the lock, say so, wait to be killed.
    if (qEnvironmentVariableIsSet("FOLIA_LOCK_CHILD")) {
        QCoreApplication app(argc, argv);
        InstanceLock lock(QStringLiteral("/usr/bin/folia"), qEnvironmentVariable("FOLIA_LOCK_CHILD"));
        // Exit code 2 with nothing printed makes the parent's wait for "locked" fail.
        if (lock.anotherInstanceRunning()) return 2;
        fputs("locked\n", stdout);
        fflush(stdout);
        // The sleep outlasts the parent's checks, and the parent kills the child before it ends.
        QThread::sleep(60);
        return 0;
    }
    return folia::test::runTests(argc, argv);
}

#include "tst_settings.moc"
