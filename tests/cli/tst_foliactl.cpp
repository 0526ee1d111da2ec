/*
 * Tests the foliactl command-line tool by starting it as a separate process on copies of a sample
 * database and checking its exit code, standard output and error line. initTestCase builds the
 * sample once through DocumentStore and keeps its bytes, plus a copy with a password. init writes
 * fresh copies for each test, beside a text file and another program's SQLite file. run turns
 * placeholders such as {db} into those paths, sets the environment, feeds standard input and
 * gathers the result. Table tests check one command per row; flow tests chain runs and reopen
 * files with the store or raw SQLite to see what was written.
 */
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "cli/foliactl.h"
#include "common/first_schema.h"
#include "common/damaged_file.h"
#include "common/test_main.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "store/document_store_testing.h"
#include "store/password_hash.h"

using namespace folia;

namespace {

// Body shared by all three sample documents, since the later addDocument calls never reset v.body,
// and used as conversion input. Its plain text is "Hola mundo", which many expected outputs rely
// on.
const char kBody1[] = "{\\rtf1\\ansi\\deff0 Hola \\b mundo\\b0\\par}";

// A file that cannot be opened reads as an empty array, so a comparison against a missing file
// sees empty content instead of failing here.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first and succeeds only when every byte was written; used both to lay down fresh
// copies and to plant damaged or shortened files.
bool writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Makes the file at `path` what the first schema held: no full-text index, version 1.
bool makeOlder(const QString& path) {
    // The schema change runs only if the open succeeded, by short-circuit; the handle is closed
    // either way, since sqlite3_open can hand back a handle even on failure and closing a null
    // handle does nothing.
    sqlite3* raw = nullptr;
    const bool ok =
        sqlite3_open(QFile::encodeName(path).constData(), &raw) == SQLITE_OK &&
        test::backToFirstSchema(raw);
    sqlite3_close(raw);
    return ok;
}

// Outcome of one run. A code of -1 means the tool never started or was killed after the time
// limit, and -2 means it ended abnormally. Both streams are decoded as UTF-8.
struct Result {
    int code = -1;
    QString out, err;
};

// What a command that changed a file is checked against afterwards: another command's exact
// standard output, or a regular expression it matches when `out` starts with '~'.
struct ReadBack {
    // Arguments may hold placeholders; run expands them like the main command's.
    QStringList args;
    QString out;
};
using ReadBacks = QList<ReadBack>;

// The '~' is stripped and the rest is searched for anywhere in the output, not anchored, so
// patterns that must cover the whole output add ^ and $ themselves; "~(^|\n)1\t..." just finds
// such a line anywhere.
bool matches(const QString& expected, const QString& actual) {
    return expected.startsWith(QLatin1Char('~'))
               ? QRegularExpression(expected.mid(1)).match(actual).hasMatch()
               : actual == expected;
}

}  // namespace

// Lets ReadBacks be used as a QTest data column in commands_data.
Q_DECLARE_METATYPE(ReadBacks)

class FoliactlTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Each _data slot supplies the rows for the test slot of the same name, which QTest runs once
    // per row.
    void escaping_data();
    void escaping();
    void commands_data();
    void commands();
    void helpNamesEveryCommand();
    void addFromStandardInputAndFiles();
    void trashRoundTrip();
    void backupsListedAndRestored();
    void passwordLifecycle();
    void clearPasswordIsHashedOnFirstUse();
    void backupRepairCheck();
    void damagedFileIsNamedAndSalvaged();
    void convertByExtension();
    void exportWithoutDisplay();
    void longListsStream();
    void headlessOnAnOlderFile_data();
    void headlessOnAnOlderFile();
    void olderFileIsUpgradedByAListing();

private:
    // Arguments are expanded through expand; an env entry with a null value removes that variable;
    // `input` goes to standard input, which is then closed.
    Result run(const QStringList& args, const QMap<QString, QString>& env = {},
               const QByteArray& input = {});
    // Replaces each key of files_ and then {dir} with the current test's paths.
    QString expand(QString s) const;

    // Holds every test's folder and the sample database for the whole run.
    QTemporaryDir tmp_;
    QString dir_;           // the folder of one test's files, with a non-ASCII name
    QByteArray base_;       // the sample database
    QByteArray protected_;  // the sample database with the password "abc ñ"
    // Placeholder to path for this test's files; init rebuilds it, and headlessOnAnOlderFile adds
    // {old} and {gone} for its own rows.
    QMap<QString, QString> files_;
};

// ---- set-up ---------------------------------------------------------------------------------

void FoliactlTest::initTestCase() {
    // Stops the whole run at once if the tool's binary is not where the build says.
    QVERIFY(QFile::exists(QStringLiteral(FOLIACTL_PATH)));
    // The sample is built in the temporary root, outside any test folder; only its bytes are kept
    // and later copied.
    const QString path = tmp_.filePath(QStringLiteral("base.qbx"));
    QVERIFY(DocumentStore::createFile(path));
    DocumentStore db;
    QVERIFY(db.open(path));
    // The order gives Trabajo ID 1 and Casa ID 2, which the expected rows below rely on.
    QVERIFY(db.addGroup(QStringLiteral("Trabajo")));
    QVERIFY(db.addGroup(QStringLiteral("Casa")));
    DocumentValues v;
    // Fixed stamps, so listed rows can be compared exactly.
    v.created = v.updated = QStringLiteral("14/12/2026 09:05");
    v.priority = QStringLiteral("Normal");
    v.title = QStringLiteral("Informe 2026");
    v.body = QString::fromLatin1(kBody1);
    // Documents get IDs 1, 2 and 3. The second and third go to group 2. The third keeps every
    // field of the second but its title, whose apostrophe, tab and backslash test escaping.
    QVERIFY(db.addDocument(1, v));
    v.title = QStringLiteral("Datos de INFORMÁTICA");
    v.priority = QStringLiteral("Alta");
    v.icon = 7;
    v.color = 255;
    v.updated = QStringLiteral("15/12/2026 10:30");
    QVERIFY(db.addDocument(2, v));
    v.title = QStringLiteral("Carta a O'Neil\tcon \\ y tab");
    QVERIFY(db.addDocument(2, v));
    db.close();
    // Taken after close so everything written is in the bytes.
    base_ = bytesOf(path);

    QVERIFY(db.open(path));
    // The same file then gets a password: protected_ holds the same groups and documents, only
    // protected.
    QVERIFY(db.setPassword(QStringLiteral("abc ñ")));
    db.close();
    protected_ = bytesOf(path);
}

// Every test starts from fresh copies in a folder with a non-ASCII name.
void FoliactlTest::init() {
    // A counter gives each test its own folder, so files left by one test never meet the next.
    static int n = 0;
    dir_ = tmp_.filePath(QStringLiteral("prueba ñ %1").arg(++n));
    QVERIFY(QDir().mkpath(dir_));
    files_.clear();
    // Exactly these four files exist at the start; commands() checks that the folder still holds
    // no more than these.
    files_[QStringLiteral("{db}")] = dir_ + QStringLiteral("/notas ñ.qbx");
    files_[QStringLiteral("{prot}")] = dir_ + QStringLiteral("/clave.qbx");
    files_[QStringLiteral("{text}")] = dir_ + QStringLiteral("/texto.qbx");
    files_[QStringLiteral("{foreign}")] = dir_ + QStringLiteral("/ajeno.qbx");
    QVERIFY(writeBytes(files_[QStringLiteral("{db}")], base_));
    QVERIFY(writeBytes(files_[QStringLiteral("{prot}")], protected_));
    // A plain text file with the database extension, for the "not a Folia database" errors.
    QVERIFY(writeBytes(files_[QStringLiteral("{text}")], "Esto es texto, no una base de datos.\n"));
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(files_[QStringLiteral("{foreign}")]).constData(), &raw),
             SQLITE_OK);
    // A real SQLite file with a Groups table, yet not one the tool accepts: the rows expect the
    // "otro programa" error with exit 3.
    QCOMPARE(sqlite3_exec(
                 raw, "CREATE TABLE Groups (ID, vGroupName); INSERT INTO Groups VALUES (1, 'x')",
                 nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(raw);
}

QString FoliactlTest::expand(QString s) const {
    // Keys and values don't collide: the paths hold no braces, so a replacement never creates a
    // new placeholder, and {dir} is replaced last.
    for (auto it = files_.cbegin(); it != files_.cend(); ++it) s.replace(it.key(), it.value());
    s.replace(QStringLiteral("{dir}"), dir_);
    return s;
}

Result FoliactlTest::run(const QStringList& args, const QMap<QString, QString>& env,
                         const QByteArray& input) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Both password variables are always taken from the inherited environment, so the caller's
    // shell cannot change a result; tests pass them explicitly.
    e.remove(QStringLiteral("FOLIA_PASSWORD"));
    e.remove(QStringLiteral("FOLIA_NEW_PASSWORD"));
    // A null value takes the variable away.
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        // Null and empty differ: QString() removes the variable, while "" sets it to an empty
        // value, as passwordLifecycle does to remove a password.
        if (it.value().isNull())
            e.remove(it.key());
        else
            e.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(e);
    QStringList expanded;
    for (const QString& a : args) expanded << expand(a);
    p.start(QStringLiteral(FOLIACTL_PATH), expanded);
    // An empty Result keeps code -1, which no test expects.
    if (!p.waitForStarted()) return {};
    // Closing the write channel gives the tool end-of-file, so a command that reads standard
    // input, such as add with --body -, can finish; with no input it sees end-of-file at once.
    p.write(input);
    p.closeWriteChannel();
    // Sixty seconds at most; on timeout the process is killed and reaped so it does not outlive
    // the test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // An abnormal end maps to -2 so a crash never equals an expected exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// ---- output escaping -------------------------------------------------------------------------

void FoliactlTest::escaping_data() {
    // Input and expected escaped form for cli::escapeField.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Informe ñ"
                           << "Informe ñ";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb";
    QTest::newRow("newline and return") << "a\r\nb"
                                        << "a\\r\\nb";
    // The backslash goes first, or "\t" typed literally would read back as a tab.
    QTest::newRow("backslash before t") << "a\\tb"
                                        << "a\\\\tb";
    QTest::newRow("empty") << ""
                           << "";
}

void FoliactlTest::escaping() {
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    // The escaping function is called in-process here; the list rows in commands_data check the
    // same rule through the tool's output.
    QCOMPARE(cli::escapeField(value), escaped);
}

// ---- one command, good and bad input ---------------------------------------------------------

void FoliactlTest::commands_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");  // FOLIA_PASSWORD, or "-" for unset
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");   // exact standard output, or "~regex"
    QTest::addColumn<QString>("err");   // a part of the error line ("" = no error output)
    QTest::addColumn<bool>("changes");  // the command may change {db}
    QTest::addColumn<ReadBacks>("reads");  // after a change: what the file holds now

    // Expected list output for the whole sample, fields in order: ID, title, created, updated,
    // priority, icon, colour, group. The third title shows its tab as \t and its backslash
    // doubled.
    const QString rows =
        "1\tInforme 2026\t14/12/2026 09:05\t14/12/2026 09:05\tNormal\t1\t0\t1\n"
        "2\tDatos de INFORMÁTICA\t14/12/2026 09:05\t15/12/2026 10:30\tAlta\t7\t255\t2\n"
        "3\tCarta a O'Neil\\tcon \\\\ y tab\t14/12/2026 09:05\t15/12/2026 10:30\tAlta\t7\t255\t2\n";
    // Splitting on the final newline leaves an empty fourth entry, so lines[0] to lines[2] are the
    // three document rows without their newline.
    const QStringList lines = rows.split('\n');
    // Most rows leave the password unset ("-") and have no read-backs.
    const auto row = [](const char* name, QStringList args, int code, QString out, QString err,
                        bool changes = false, QString password = "-") {
        QTest::newRow(name) << args << password << code << out << err << changes << ReadBacks();
    };
    // A command that succeeds and changes {db}, with what reading the file back must show.
    const auto changed = [](const char* name, QStringList args, QString out, ReadBacks reads) {
        QTest::newRow(name) << args << QStringLiteral("-") << 0 << out << QString() << true
                            << reads;
    };
    // Makes literal expected text safe to embed in a regular expression.
    const auto esc = [](const QString& s) { return QRegularExpression::escape(s); };
    // A new document's row: both stamps the same, in the program's form.
    const QString fresh = QStringLiteral("(\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d)\\t\\1\\t");
    // Exit codes these rows expect: 2 for bad usage, 1 for a failed operation, 3 for a file that
    // is missing or not a Folia database, 4 for a missing or wrong password.
    row("no command", {}, 2, "", "Uso: foliactl");
    row("unknown command", {"frobnicar", "{db}"}, 2, "", "orden desconocida");
    row("missing argument", {"groups"}, 2, "", "uso: foliactl groups");
    row("unknown option", {"list", "{db}", "--grupo", "1"}, 2, "", "opción desconocida");
    row("option without value", {"add", "{db}", "--group"}, 2, "", "falta el valor");
    // A title or word that starts with a dash reads as an option: the error says how to search it.
    row("text starting with a dash", {"search", "{db}", "-x"}, 2, "", "use -- antes del texto");
    // After "--" the dash text is searched for; no title holds "-2026", so the output is empty
    // with exit 0.
    row("text starting with a dash after --", {"search", "{db}", "--", "-2026"}, 0, "", "");
    row("groups", {"groups", "{db}"}, 0, "1\tTrabajo\n2\tCasa\n", "");
    row("list all, escaped", {"list", "{db}"}, 0, rows, "");
    row("list one group", {"list", "{db}", "--group", "2"}, 0, lines[1] + '\n' + lines[2] + '\n',
        "");
    row("list a group that does not exist", {"list", "{db}", "--group", "9"}, 1, "", "no existe");
    // "informá" matches "INFORMÁTICA" regardless of case and accent, but not "Informe", whose next
    // letter is e, so only the second row comes back.
    row("search ignores case and accents", {"search", "{db}", "informá"}, 0, lines[1] + '\n', "");
    row("search with an apostrophe", {"search", "{db}", "o'neil"}, 0, lines[2] + '\n', "");
    // No title holds a percent sign, and none is listed, so "%" is matched as a plain character.
    row("search with a percent sign", {"search", "{db}", "%"}, 0, "", "");
    // All three bodies are kBody1, so each row is followed by the same excerpt.
    row("content search: body words, each row with its excerpt",
        {"search", "{db}", "MUNDO", "--content"}, 0,
        lines[0] + "\tHola mundo\n" + lines[1] + "\tHola mundo\n" + lines[2] + "\tHola mundo\n",
        "");
    // "inform" is in the first two titles but in no body, so the excerpt column shows the matching
    // title.
    row("content search: a title match shows the title",
        {"search", "{db}", "inform", "--content"}, 0,
        lines[0] + "\tInforme 2026\n" + lines[1] + "\tDatos de INFORMÁTICA\n", "");
    // Quotes, OR and an unclosed NEAR( are taken as plain text: nothing matches, with exit 0
    // rather than an error.
    row("content search: query syntax is searched as text",
        {"search", "{db}", "\"hola\" OR NEAR(", "--content"}, 0, "", "");
    row("content search: --content takes no value", {"search", "{db}", "x", "--content=1"}, 2, "",
        "no lleva valor");
    // The stored RTF comes out byte for byte, with no newline added.
    row("show as stored", {"show", "{db}", "1"}, 0, QString::fromLatin1(kBody1), "");
    row("show a missing document", {"show", "{db}", "99"}, 1, "", "no existe");
    row("show in an unknown format", {"show", "{db}", "1", "--format", "pdf"}, 2, "", "formato");
    // The new group takes the next ID after the sample's 1 and 2.
    changed("add-group prints the new ID", {"add-group", "{db}", "Viajes ñ"}, "3\n",
            {{{"groups", "{db}"}, "1\tTrabajo\n2\tCasa\n3\tViajes ñ\n"}});
    row("add-group empty name", {"add-group", "{db}", ""}, 1, "", "vacío");
    // A 51-character name is refused, and the message names the limit of 50.
    row("add-group 51 characters", {"add-group", "{db}", QString(51, 'g')}, 1, "", "50");
    // "CASA" clashes with "Casa": names are compared without regard to case.
    row("add-group name taken in another case", {"add-group", "{db}", "CASA"}, 1, "", "ya existe");
    // The title trimmed, the priority a new document starts with, the group asked for.
    changed("add prints the new ID", {"add", "{db}", "--group", "2", "--title", "  Nueva  "}, "4\n",
            {{{"list", "{db}", "--group", "2"},
              "~^" + esc(lines[1] + '\n' + lines[2] + '\n') + "4\tNueva\t" + fresh +
                  "Alta\t\\d+\t\\d+\t2\n$"},
             {{"show", "{db}", "4"}, ""}});  // no body
    row("add 51-character title", {"add", "{db}", "--group", "1", "--title", QString(51, 't')}, 1,
        "", "50");
    row("add empty title", {"add", "{db}", "--group", "1", "--title", "   "}, 1, "", "vacío");
    row("add to a missing group", {"add", "{db}", "--group", "9", "--title", "t"}, 1, "",
        "no existe");
    // An unknown priority name is refused with exit 1, not a usage error.
    row("add unknown priority",
        {"add", "{db}", "--group", "1", "--title", "t", "--priority", "Urgente"}, 1, "",
        "prioridad");
    // Icon 7 is accepted elsewhere; 25 is refused.
    row("add icon out of range", {"add", "{db}", "--group", "1", "--title", "t", "--icon", "25"}, 1,
        "", "icono");
    // A word is refused as a colour, while "#0000FF" is accepted in addFromStandardInputAndFiles.
    row("add bad colour", {"add", "{db}", "--group", "1", "--title", "t", "--color", "rojo"}, 1, "",
        "color");
    // The message names the missing body file.
    row("add body file missing",
        {"add", "{db}", "--group", "1", "--title", "t", "--body", "{dir}/no.rtf"}, 1, "", "no.rtf");
    // x.doc does not exist either, yet the expected message is about its format.
    row("add body of unknown type",
        {"add", "{db}", "--group", "1", "--title", "t", "--body", "{dir}/x.doc"}, 1, "", "formato");
    // Listing all documents still gives the original rows, since rows carry the group ID and not
    // its name.
    changed("rename-group", {"rename-group", "{db}", "2", "Hogar"}, "",
            {{{"groups", "{db}"}, "1\tTrabajo\n2\tHogar\n"},
             {{"list", "{db}"}, rows}});  // its documents stay where they were
    row("rename-group missing", {"rename-group", "{db}", "9", "Hogar"}, 1, "", "no existe");
    row("rename-group to a taken name", {"rename-group", "{db}", "2", "trabajo"}, 1, "",
        "ya existe");
    row("delete-group missing", {"delete-group", "{db}", "9"}, 1, "", "no existe");
    // The group goes, its documents go to the trash under its name.
    changed("delete-group", {"delete-group", "{db}", "2"}, "",
            {{{"groups", "{db}"}, "1\tTrabajo\n"},
             {{"list", "{db}"}, lines[0] + '\n'},
             {{"trash", "list", "{db}"},
              "~^2\tDatos de INFORMÁTICA\t2\tCasa\t[^\t\n]+\n"
              "3\tCarta a O'Neil\\\\tcon \\\\\\\\ y tab\t2\tCasa\t[^\t\n]+\n$"}});
    // Group 1 lists nothing afterwards, and document 1 appears in group 2 with 2 as its last
    // field.
    changed("move", {"move", "{db}", "1", "2"}, "",
            {{{"list", "{db}", "--group", "1"}, ""},
             {{"list", "{db}", "--group", "2"}, "~(^|\n)1\tInforme 2026\t[^\n]*\t2\n"}});
    row("move to a missing group", {"move", "{db}", "1", "9"}, 1, "", "no existe");
    row("move a missing document", {"move", "{db}", "99", "1"}, 1, "", "no existe");
    changed("delete", {"delete", "{db}", "1"}, "",
            {{{"list", "{db}"}, lines[1] + '\n' + lines[2] + '\n'},
             {{"trash", "list", "{db}"}, "~^1\tInforme 2026\t1\tTrabajo\t[^\t\n]+\n$"}});
    row("delete a missing document", {"delete", "{db}", "99"}, 1, "", "no existe");
    // An ID that is not a number is a usage error (2), not a failed operation (1).
    row("ID that is not a number", {"delete", "{db}", "uno"}, 2, "", "no válido");
    row("trash list, nothing deleted", {"trash", "list", "{db}"}, 0, "", "");
    row("trash, unknown action", {"trash", "vaciar", "{db}"}, 2, "", "uso: foliactl trash");
    row("trash restore without ID", {"trash", "restore", "{db}"}, 2, "", "uso: foliactl trash");
    row("trash restore, not in the trash", {"trash", "restore", "{db}", "1"}, 1, "",
        "no está en la Papelera");
    // A wrong password refuses even trash empty, with exit 4 and no change to any file.
    row("trash empty, wrong password", {"trash", "empty", "{prot}"}, 4, "", "incorrecta", false,
        "x");
    // create never replaces an existing file.
    row("create on an existing file", {"create", "{db}"}, 1, "", "ya existe");
    row("check", {"check", "{db}"}, 0, "ok\n", "");
    // Refused with exit 1; the loop in commands() then checks the file is byte-for-byte as it was.
    row("backup onto itself", {"backup", "{db}", "{db}"}, 1, "", "propia base de datos");
    // A missing database gives exit 3, and the file-count check confirms nothing was created under
    // that name.
    row("missing file", {"groups", "{dir}/nada.qbx"}, 3, "", "no existe");
    row("text file named .qbx", {"groups", "{text}"}, 3, "", "no es una base de datos de Folia");
    row("text file, a change refused", {"add-group", "{text}", "x"}, 3, "",
        "no es una base de datos de Folia");
    // Another program's SQLite file is refused for changes and for repair alike.
    row("another program's SQLite file", {"add-group", "{foreign}", "x"}, 3, "", "otro programa");
    row("another program's file, repair", {"repair", "{foreign}"}, 3, "", "otro programa");
    // With no password in the environment, the error names the variable to set.
    row("password needed", {"groups", "{prot}"}, 4, "", "FOLIA_PASSWORD");
    // Same letters in another case are wrong: the password is compared with case.
    row("wrong password", {"groups", "{prot}"}, 4, "", "contraseña incorrecta", false, "ABC ñ");
    // Spaces around the password are ignored: "  abc ñ " opens a file protected with "abc ñ".
    row("password with spaces around", {"groups", "{prot}"}, 0, "1\tTrabajo\n2\tCasa\n", "", false,
        "  abc ñ ");
    row("wrong password, a change refused", {"delete-group", "{prot}", "1"}, 4, "", "incorrecta",
        false, "x");
}

void FoliactlTest::commands() {
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, changes);
    QFETCH(ReadBacks, reads);
    QMap<QString, QString> before;
    // Snapshots every file as hex so a change can be detected afterwards; a failure message prints
    // only the path.
    for (const QString& f : files_) before[f] = QString::fromLatin1(bytesOf(f).toHex());
    QMap<QString, QString> env;
    // "-" leaves FOLIA_PASSWORD unset, and run removes any inherited value.
    if (password != QLatin1String("-")) env[QStringLiteral("FOLIA_PASSWORD")] = password;

    const Result r = run(args, env);
    QCOMPARE(r.code, code);
    if (out.startsWith('~'))
        QVERIFY2(QRegularExpression(out.mid(1)).match(r.out).hasMatch(), qPrintable(r.out));
    else
        QCOMPARE(r.out, out);
    // An empty expected error means standard error must be entirely empty.
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
    } else {
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Only the usage text printed for a bare call, starting "Uso", may span several lines;
        // every other error must be exactly one line ending in a newline.
        if (code != 2 || !err.startsWith("Uso")) {
            QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1,
                     qPrintable(r.err));  // one line
        }
    }
    // A command that failed changed nothing; one that succeeded touched only its own file.
    for (const QString& f : files_) {
        if (changes && f == files_[QStringLiteral("{db}")]) continue;
        QVERIFY2(before[f] == QString::fromLatin1(bytesOf(f).toHex()), qPrintable(f));
    }
    // Counts files, hidden ones included, to catch anything left beside the database, such as
    // journals or temporary copies; subfolders are not counted.
    QCOMPARE(QDir(dir_).entryList(QDir::Files | QDir::Hidden).size(), files_.size());
    // What a change claims is in the file when it is read again.
    for (const ReadBack& read : reads) {
        const Result back = run(read.args, env);
        const QString what = read.args.join(QLatin1Char(' '));
        QVERIFY2(back.code == 0, qPrintable(what + QStringLiteral(": ") + back.err));
        QVERIFY2(matches(read.out, back.out), qPrintable(what + QStringLiteral(":\n") + back.out));
    }
}

void FoliactlTest::helpNamesEveryCommand() {
    // "add " and "delete " carry a trailing space so that "add-group" and "delete-group" alone
    // cannot satisfy them.
    const Result r = run({QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    for (const char* c : {"create", "groups", "list", "search", "show", "add-group", "add ",
                          "rename-group", "delete-group", "move", "delete ", "password", "check",
                          "backup", "repair", "convert", "trash", "backups", "restore", "export",
                          "FOLIA_PASSWORD", "FOLIA_NEW_PASSWORD"})
        QVERIFY2(r.out.contains(QLatin1String(c)), c);
    // A command followed by --help prints that command's own options, with exit 0.
    const Result sub = run({QStringLiteral("add"), QStringLiteral("--help")});
    QCOMPARE(sub.code, 0);
    QVERIFY(sub.out.contains(QStringLiteral("--title")));
}

// ---- flows -------------------------------------------------------------------------------------

void FoliactlTest::addFromStandardInputAndFiles() {
    const QString db = files_[QStringLiteral("{db}")];
    // RTF from standard input, kept as it is.
    const QByteArray rtf = "{\\rtf1\\ansi Lista de la compra\\par}";
    // "-" as the body reads standard input, here the RTF passed as input.
    Result r =
        run({"add", db, "--group", "1", "--title", "Lista", "--body", "-", "--color", "#0000FF"},
            {}, rtf);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("4\n"));
    // RTF is ASCII, so the Latin-1 bytes of the output must equal the input exactly.
    QCOMPARE(run({"show", db, "4"}).out.toLatin1(), rtf);
    // The row: both stamps the same, in the program's form; #0000FF is 0x00FF0000.
    r = run({"list", db, "--group", "1"});
    // SkipEmptyParts drops the empty piece after the final newline, so last() is the newest row of
    // group 1.
    const QStringList last = r.out.split('\n', Qt::SkipEmptyParts).last().split('\t');
    QCOMPARE(last.size(), 8);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))
                .match(last[2])
                .hasMatch());
    QCOMPARE(last[3], last[2]);
    QCOMPARE(last[4], QStringLiteral("Alta"));  // the priority a new document starts with
    // 16711680 is 0xFF0000: blue, the low byte of #0000FF, is stored in the high byte.
    QCOMPARE(last[6], QStringLiteral("16711680"));

    // Plain text and HTML bodies are turned into RTF.
    const QString txt = dir_ + QStringLiteral("/cuerpo ñ.txt");
    QVERIFY(writeBytes(txt, "Primera línea\nSegunda línea\n"));
    r = run({"add", db, "--group", "1", "--title", "Texto", "--body", txt});
    QCOMPARE(r.code, 0);
    // The new ID is the printed number without its newline.
    const QString id = r.out.trimmed();
    QVERIFY(run({"show", db, id}).out.startsWith(QStringLiteral("{\\rtf")));
    // As text, the body gives back both lines with their line ends.
    QCOMPARE(run({"show", db, id, "--format", "txt"}).out,
             QStringLiteral("Primera línea\nSegunda línea\n"));

    const QString html = dir_ + QStringLiteral("/cuerpo.html");
    QVERIFY(writeBytes(html, "<html><body><p>Hola <b>mundo</b></p></body></html>"));
    r = run({"add", db, "--group", "1", "--title", "Web", "--body", html});
    QCOMPARE(r.code, 0);
    // The markup is dropped and one trailing newline remains.
    QCOMPARE(run({"show", db, r.out.trimmed(), "--format", "txt"}).out,
             QStringLiteral("Hola mundo\n"));
    QVERIFY(run({"show", db, r.out.trimmed(), "--format", "html"})
                .out.contains(QStringLiteral("mundo")));

    // Something that claims to be RTF but is not.
    const QString bad = dir_ + QStringLiteral("/malo.rtf");
    // The extension claims RTF but the content is not; the add fails with exit 1.
    QVERIFY(writeBytes(bad, "no soy rtf"));
    r = run({"add", db, "--group", "1", "--title", "Malo", "--body", bad});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("no es RTF")));
}

// Deleting is reversible until the trash is emptied, from the command line as in the window.
void FoliactlTest::trashRoundTrip() {
    // A null `out` means the output is not checked, while "" must match an empty output exactly.
    const auto ok = [&](const QStringList& args, const QString& out = {}) {
        const Result r = run(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (!out.isNull()) QCOMPARE(r.out, out);
    };
    // Deleting group 2 trashes documents 2 and 3, then document 1 goes too: three trash rows,
    // listed in ID order though document 1 was deleted last.
    ok({"delete-group", "{db}", "2"});
    ok({"delete", "{db}", "1"});
    const Result listed = run({"trash", "list", "{db}"});
    QCOMPARE(listed.code, 0);
    const QStringList rows = listed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].startsWith("1\tInforme 2026\t1\tTrabajo\t"), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith("2\tDatos de INFORMÁTICA\t2\tCasa\t"), qPrintable(rows[1]));
    // With every document in the trash, neither list nor search shows any of them.
    ok({"list", "{db}"}, "");
    ok({"search", "{db}", "inf"}, "");

    ok({"trash", "restore", "{db}", "2"}, "2\n");  // Casa comes back with its ID
    ok({"groups", "{db}"}, "1\tTrabajo\n2\tCasa\n");
    QVERIFY(run({"search", "{db}", "inf"}).out.startsWith("2\tDatos de INFORMÁTICA"));
    ok({"trash", "empty", "{db}"}, "2\n");
    ok({"trash", "list", "{db}"}, "");
    // After emptying, document 1 is gone for good: show exits 1.
    QCOMPARE(run({"show", "{db}", "1"}).code, 1);
    ok({"check", "{db}"}, "ok\n");
}

// The copies the window takes at open are listed, and one replaces the file after the file
// itself was kept.
void FoliactlTest::backupsListedAndRestored() {
    // XDG_DATA_HOME moves where the tool looks for automatic copies; folderFor gives the same
    // folder for this database under data + "/Folia".
    const QString data = dir_ + QStringLiteral("/datos");
    const QMap<QString, QString> env{{QStringLiteral("XDG_DATA_HOME"), data}};
    const QString db = files_[QStringLiteral("{db}")];
    const QString folder = backups::folderFor(data + QStringLiteral("/Folia"), db);
    // No copy has been taken yet, so the listing is empty.
    QCOMPARE(run({"backups", "{db}"}, env).out, QString());
    const QDateTime taken(QDate(2026, 12, 1), QTime(8, 0));
    // A copy with a fixed time is taken, then a group is added, so the file differs from the copy.
    QVERIFY(backups::take(db, folder, taken));
    QVERIFY(run({"add-group", "{db}", "Nuevo"}, env).code == 0);

    const Result listed = run({"backups", "{db}"}, env);
    QCOMPARE(listed.code, 0);
    // One line of five tab-separated fields: the copy's time with seconds, one field not checked
    // here, its group and document counts, and its path.
    const QStringList fields = listed.out.trimmed().split('\t');
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[0], QStringLiteral("01/12/2026 08:00:00"));
    QCOMPARE(fields[2], QStringLiteral("2"));  // groups
    QCOMPARE(fields[3], QStringLiteral("3"));  // documents
    // The copy's name joins the database's base name, the time taken and ".qbx.zst".
    QCOMPARE(QFileInfo(fields[4]).fileName(), QStringLiteral("notas ñ 2026-12-01 080000.qbx.zst"));

    // A copy name that matches nothing fails with exit 1.
    QCOMPARE(run({"restore", "{db}", "no existe.qbx"}, env).code, 1);
    // Named without ".zst", as copies were named before they were compressed.
    const Result restored = run({"restore", "{db}", "notas ñ 2026-12-01 080000.qbx"}, env);
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(run({"groups", "{db}"}, env).out, QStringLiteral("1\tTrabajo\n2\tCasa\n"));
    // The tool prints where it kept the file it replaced; ReadableCopy::open gives a path the
    // store can open for it.
    StoreResult<backups::ReadableCopy> readable =
        backups::ReadableCopy::open(restored.out.trimmed());
    QVERIFY(readable);
    DocumentStore kept;
    QVERIFY(kept.open(readable->path()));
    // The kept file has Trabajo, Casa and the group added after the copy.
    QCOMPARE(kept.groups()->size(), 3);  // the replaced file, with the group added later
    // The copy's full path is given, yet the protected target needs its password first: exit 4.
    QCOMPARE(run({"restore", "{prot}", fields[4]}, env).code, 4);  // its password first
}

void FoliactlTest::passwordLifecycle() {
    const QString db = files_[QStringLiteral("{db}")];
    // Without a terminal and without the variable, nothing is asked and nothing changes.
    const QByteArray before = bytesOf(db);
    // Run as a child process, the tool has no terminal; without FOLIA_NEW_PASSWORD it exits 2 and
    // leaves the file as it was.
    Result r = run({"password", db});
    QCOMPARE(r.code, 2);
    QCOMPARE(bytesOf(db), before);

    // The new password is trimmed: " secreta " later opens with "secreta", while "Secreta" fails
    // on case.
    QCOMPARE(run({"password", db}, {{"FOLIA_NEW_PASSWORD", " secreta "}}).code, 0);
    QCOMPARE(run({"groups", db}).code, 4);
    QCOMPARE(run({"groups", db}, {{"FOLIA_PASSWORD", "Secreta"}}).code, 4);
    QCOMPARE(run({"groups", db}, {{"FOLIA_PASSWORD", "secreta"}}).code, 0);
    // The stored value is the hashed form, never the password.
    QVERIFY(!bytesOf(db).contains("secreta"));
    // Changing wants the current one; an empty new one removes it.
    QCOMPARE(run({"password", db}, {{"FOLIA_NEW_PASSWORD", "otra"}}).code, 4);
    // The new password is set but empty, which removes protection; groups then opens with no
    // password.
    QCOMPARE(
        run({"password", db}, {{"FOLIA_PASSWORD", "secreta"}, {"FOLIA_NEW_PASSWORD", ""}}).code, 0);
    r = run({"groups", db});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("1\tTrabajo\n2\tCasa\n"));
}

void FoliactlTest::clearPasswordIsHashedOnFirstUse() {
    const QString db = files_[QStringLiteral("{db}")];
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        // Stores a password in clear form straight in the admin table, bypassing the store.
        QCOMPARE(sqlite3_exec(raw, "INSERT INTO admin VALUES ('viejo')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    // The clear password still opens the file on first use.
    QCOMPARE(run({"groups", db}, {{"FOLIA_PASSWORD", "viejo"}}).code, 0);
    DocumentStore store;
    QVERIFY(store.open(db));
    // After that use the stored value is in hashed form and still matches the same password.
    QVERIFY(isPasswordHashForm(store.password().value()));
    QVERIFY(passwordMatches(QStringLiteral("viejo"), store.password().value()));
}

void FoliactlTest::backupRepairCheck() {
    const QString db = files_[QStringLiteral("{prot}")];
    const QMap<QString, QString> pw{{"FOLIA_PASSWORD", "abc ñ"}};
    const QString copy = dir_ + QStringLiteral("/copia ñ.qbx");
    // The backup target already exists with unrelated bytes; backup replaces it, since the copy
    // later lists like the original.
    QVERIFY(writeBytes(copy, "una copia antigua"));
    QCOMPARE(run({"backup", db, copy}, pw).code, 0);
    QCOMPARE(run({"repair", db}, pw).code, 0);
    QCOMPARE(run({"check", db}, pw).out, QStringLiteral("ok\n"));
    Result r = run({"list", copy}, pw);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, run({"list", db}, pw).out);
    // Repair must leave no tmp.mdb beside the database.
    QVERIFY(!QFile::exists(dir_ + QStringLiteral("/tmp.mdb")));

    // A damaged file: check says so with exit 1 (or it cannot even be opened).
    QByteArray bytes = bytesOf(copy);
    // The first 16384 bytes are kept so the file may still open, then every seventh byte after
    // them is overwritten; check must either report damage (1) or refuse to open (3), with a
    // message either way.
    for (qsizetype i = 16384; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
    QVERIFY(writeBytes(copy, bytes));
    r = run({"check", copy}, pw);
    QVERIFY2(r.code == 1 || r.code == 3, qPrintable(r.err));
    QVERIFY(!r.err.isEmpty());
}

// Reads of a damaged page say so (exit 1, a Spanish message pointing to the repair); the
// repair keeps every readable row, prints its counts and brings the rest back from the newest
// automatic copy; a file cut short, refused at open, is repaired too.
void FoliactlTest::damagedFileIsNamedAndSalvaged() {
    const QString data = dir_ + QStringLiteral("/datos");
    const QMap<QString, QString> env{{QStringLiteral("XDG_DATA_HOME"), data}};
    const QString db = dir_ + QStringLiteral("/dañada.qbx");
    QList<qint32> ids;
    {
        QVERIFY(DocumentStore::createFile(db));
        DocumentStore store;
        QVERIFY(store.open(db));
        QVERIFY(store.addGroup(QStringLiteral("a")));
        DocumentValues v;
        v.created = v.updated = QStringLiteral("14/12/2026 09:05");
        v.priority = QStringLiteral("Normal");
        // Sixty documents with bodies of about three thousand characters spread the documents over
        // many pages, so zeroing 8000 bytes below ruins some rows and leaves the rest readable.
        for (int i = 0; i < 60; ++i) {
            v.title = QStringLiteral("d%1").arg(i);
            v.body = QStringLiteral("{\\rtf1 comun %1}").arg(QString(3000, QLatin1Char('x')));
            const auto id = store.addDocument(1, v);
            QVERIFY(id);
            ids << *id;
        }
        // One document goes to the trash: the repair counts report it under papelera, and the
        // documents count becomes 59.
        QVERIFY(store.deleteDocument(ids.first()));
    }
    const QString folder = backups::folderFor(data + QStringLiteral("/Folia"), db);
    // The automatic copy, dated a day back, is taken before the damage, so repair --from-copies
    // can bring lost rows back from it.
    QVERIFY(backups::take(db, folder, QDateTime::currentDateTime().addDays(-1)));
    // The sound bytes are kept for the cut-short file at the end.
    const QByteArray sound = bytesOf(db);
    // Offset of a page holding document rows, which the next loop zeroes.
    const qint64 offset = test::documentsPageOffset(db);
    QVERIFY(offset > 0);
    QByteArray bytes = sound;
    for (qsizetype i = offset; i < offset + 8000; ++i) bytes[i] = char(0);
    QVERIFY(writeBytes(db, bytes));
    qint32 lost = 0;
    // Finds the first ID whose show fails; `lost` stays 0 if none does, which the next check
    // rejects.
    for (qint32 id : ids)
        if (lost == 0 && run({"show", db, QString::number(id)}, env).code != 0) lost = id;
    QVERIFY(lost > 0);
    Result r = run({"show", db, QString::number(lost)}, env);
    QCOMPARE(r.code, 1);
    // Damage must not read as a missing document; the message points to Reparar instead.
    QVERIFY2(!r.err.contains(QStringLiteral("no existe")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Reparar")), qPrintable(r.err));
    r = run({"search", db, "comun", "--content"}, env);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Reparar")), qPrintable(r.err));

    // Without --from-copies: the counts, one line per lost document, exit 1.
    const QString other = dir_ + QStringLiteral("/otra.qbx");
    // The same damaged bytes under another path, whose copies folder holds nothing, so no lost row
    // can be recovered.
    QVERIFY(writeBytes(other, bytes));
    r = run({"repair", other}, env);
    QCOMPARE(r.code, 1);
    // The output is tab-separated counts. Each lost document gets a line "ilegible", ID, title;
    // titles were "d" plus creation order, so if lost is ids[5], the line starts
    // "ilegible\t<ID>\td5\t".
    QVERIFY2(r.out.contains(QStringLiteral("grupos\t1\n")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("papelera\t1\n")));
    QVERIFY(r.out.contains(QStringLiteral("\nrecuperables\t0\n")));  // no copy of this one
    QVERIFY(r.out.contains(QStringLiteral("ilegible\t%1\td%2\t").arg(lost).arg(ids.indexOf(lost))));

    r = run({"repair", db, "--from-copies"}, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The unreadable count is read from the "ilegibles" line; all of them must be recoverable and
    // recovered from the copy.
    const QString unreadable = r.out.section(QStringLiteral("ilegibles\t"), 1).section('\n', 0, 0);
    QVERIFY(unreadable.toInt() > 0);
    QVERIFY(r.out.contains(QStringLiteral("recuperables\t%1\n").arg(unreadable)));
    QVERIFY(r.out.contains(QStringLiteral("recuperados\t%1\n").arg(unreadable)));
    // 60 documents were added and one is in the trash, leaving 59.
    QVERIFY(r.out.contains(QStringLiteral("documentos\t59\n")));
    QCOMPARE(run({"show", db, QString::number(lost)}, env).code, 0);
    QCOMPARE(run({"check", db}, env).out, QStringLiteral("ok\n"));
    // The damaged file was kept among the copies, not offered as one.
    QCOMPARE(backups::list(folder).size(), 1);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*dañado*")}, QDir::Files).size(), 1);

    // A file cut short is refused at open, and repaired.
    QVERIFY(writeBytes(db, sound.left(sound.size() - 561)));
    QCOMPARE(run({"list", db}, env).code, 3);
    r = run({"repair", db}, env);
    QVERIFY2(r.code == 0 || r.code == 1, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("grupos\t1\n")));
    QCOMPARE(run({"list", db}, env).code, 0);
}

void FoliactlTest::convertByExtension() {
    const QString rtf = dir_ + QStringLiteral("/entrada ñ.rtf");
    QVERIFY(writeBytes(rtf, kBody1));
    const QString txt = dir_ + QStringLiteral("/salida.txt");
    // Input and output formats come from the file extensions.
    Result r = run({"convert", rtf, txt});
    QCOMPARE(r.code, 0);
    QCOMPARE(bytesOf(txt), QByteArray("Hola mundo\n"));
    const QString back = dir_ + QStringLiteral("/vuelta.rtf");
    QCOMPARE(run({"convert", txt, back}).code, 0);
    // RTF written from text is converted back to the same text, so the round trip keeps the words.
    QVERIFY(bytesOf(back).startsWith("{\\rtf"));
    // The RTF written holds the text: converted once more, it reads the same.
    const QString again = dir_ + QStringLiteral("/otra vez.txt");
    QCOMPARE(run({"convert", back, again}).code, 0);
    QCOMPARE(bytesOf(again), QByteArray("Hola mundo\n"));
    const QString html = dir_ + QStringLiteral("/salida.html");
    QCOMPARE(run({"convert", rtf, html}).code, 0);
    QVERIFY2(bytesOf(html).contains("mundo"), bytesOf(html).constData());
    // PDF is not an output of convert: a usage error (2).
    r = run({"convert", rtf, dir_ + QStringLiteral("/salida.pdf")});
    QCOMPARE(r.code, 2);
    // A missing input fails with exit 1, and the output from before is left untouched.
    r = run({"convert", dir_ + QStringLiteral("/no.rtf"), txt});
    QCOMPARE(r.code, 1);
    QCOMPARE(bytesOf(txt), QByteArray("Hola mundo\n"));  // the output stays as it was
}

// Export works on a protected file without a display, PDF included, writes only what it names,
// and never replaces what is already there.
void FoliactlTest::exportWithoutDisplay() {
    const QString db = files_[QStringLiteral("{prot}")];
    const QMap<QString, QString> pw{{"FOLIA_PASSWORD", "abc ñ"}};
    const QString out = dir_ + QStringLiteral("/salida");
    QVERIFY(QDir().mkpath(out));

    // Exporting a group writes a folder named after it under --out and prints that folder's path.
    Result r = run({"export", db, "--group", "2", "--format", "txt", "--out", out}, pw);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, out + QStringLiteral("/Casa\n"));
    // File names come from titles: the tab became a space and the backslash an underscore. QDir
    // lists them sorted by name.
    QCOMPARE(QDir(out + QStringLiteral("/Casa")).entryList(QDir::Files),
             QStringList({QStringLiteral("Carta a O'Neil con _ y tab.txt"),
                          QStringLiteral("Datos de INFORMÁTICA.txt")}));
    QCOMPARE(bytesOf(out + QStringLiteral("/Casa/Datos de INFORMÁTICA.txt")), QByteArray("Hola mundo\n"));

    // A single document is written straight into --out, as PDF, with no display needed.
    r = run({"export", db, "--document", "1", "--format", "pdf", "--out", out}, pw);
    QCOMPARE(r.code, 0);
    QVERIFY(bytesOf(out + QStringLiteral("/Informe 2026.pdf")).startsWith("%PDF-"));

    // The whole database goes into a folder named after the file's base name, with an index page
    // and one folder per group.
    r = run({"export", db, "--format", "html", "--out", out}, pw);
    QCOMPARE(r.code, 0);
    QVERIFY(QFile::exists(out + QStringLiteral("/clave/index.html")));
    QVERIFY(bytesOf(out + QStringLiteral("/clave/Trabajo/Informe 2026.html")).contains("mundo"));

    // The same group again: the folder exists, so nothing is written and the run fails.
    const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    r = run({"export", db, "--group", "2", "--format", "txt", "--out", out}, pw);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("ya existe")), qPrintable(r.err));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);

    // Unknown format and --group with --document are usage errors (2); a missing group or output
    // folder fails (1); no password gives 4.
    QCOMPARE(run({"export", db, "--format", "docx", "--out", out}, pw).code, 2);
    QCOMPARE(run({"export", db, "--group", "1", "--document", "1", "--format", "txt", "--out", out}, pw).code, 2);
    QCOMPARE(run({"export", db, "--group", "99", "--format", "txt", "--out", out}, pw).code, 1);
    QCOMPARE(run({"export", db, "--format", "txt", "--out", dir_ + QStringLiteral("/no existe")}, pw).code, 1);
    QCOMPARE(run({"export", db, "--format", "txt", "--out", out}).code, 4);  // no password
}

// A list longer than the output buffer comes out whole, in store order, and the same as the
// store's own list.
void FoliactlTest::longListsStream() {
    const QString db = files_[QStringLiteral("{db}")];
    {
        DocumentStore store;
        QVERIFY(store.open(db));
        // Synchronous writes off and one transaction make the 3000 inserts fast; the helper runs
        // raw SQL on the store.
        QVERIFY(DocumentStoreTesting::exec(store, "PRAGMA synchronous = OFF; BEGIN"));
        DocumentValues v;
        v.created = v.updated = QStringLiteral("14/12/2026 09:05");
        v.priority = QStringLiteral("Baja");
        for (int i = 0; i < 3000; ++i) {
            v.title = QStringLiteral("Documento número %1 con\tun tabulador").arg(i);
            // Even i go to group 1 and odd i to group 2.
            QVERIFY(store.addDocument(1 + i % 2, v));
        }
        QVERIFY(DocumentStoreTesting::exec(store, "COMMIT"));
    }
    Result r = run({"list", db});
    QCOMPARE(r.code, 0);
    // Over three times 64 KiB of UTF-8, so the output cannot fit one buffer and must stream.
    QVERIFY(r.out.toUtf8().size() > 3 * 64 * 1024);
    const QStringList lines = r.out.split('\n');
    // Splitting 3003 rows on their newlines gives 3004 pieces, the last one empty.
    QCOMPARE(lines.size(), 3004);  // three rows of the sample, 3000 more, and the last '\n'
    QVERIFY(lines.last().isEmpty());
    // The last row is ID 3003, the three sample rows plus 3000 more; i = 2999 is odd, so 1 + 2999
    // % 2 puts it in group 2; its tab is escaped.
    QCOMPARE(lines[3002], QStringLiteral("3003\tDocumento número 2999 con\\tun tabulador\t"
                                         "14/12/2026 09:05\t14/12/2026 09:05\tBaja\t1\t0\t2"));
    // "NÚMERO 1" matches "número 1" regardless of case and accent, anywhere in a title, so every
    // number starting with 1 counts; no sample title holds "número".
    r = run({"search", db, "NÚMERO 1"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count('\n'), 1111);  // 1, 10-19, 100-199, 1000-1999
}

// ---- no display needed -------------------------------------------------------------------------

// Every command works on a file of the first schema, which the commands that open it for
// writing first bring up to date (reading every body into the search index), with no display
// and no QT_QPA_PLATFORM in the environment.
void FoliactlTest::headlessOnAnOlderFile_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");  // a part of the standard output
    // Read back afterwards, in the same environment: a command's output, or with "cat" a
    // file's text, of which `readOut` is a part; "!" before it: a part of the error of a
    // command that must fail.
    QTest::addColumn<QStringList>("readArgs");
    QTest::addColumn<QString>("readOut");
    const auto row = [](const char* name, QStringList args, QString out = {},
                        QStringList readArgs = {}, QString readOut = {}) {
        QTest::newRow(name) << args << out << readArgs << readOut;
    };
    // create needs no older file: the new file must pass check.
    row("create", {"create", "{dir}/nueva.qbx"}, {}, {"check", "{dir}/nueva.qbx"}, "ok\n");
    row("groups", {"groups", "{old}"}, "Trabajo");
    row("list", {"list", "{old}"}, "Informe 2026");
    row("search", {"search", "{old}", "inform"}, "Informe 2026");
    row("search --content", {"search", "{old}", "mundo", "--content"}, "Hola mundo");
    row("show as text", {"show", "{old}", "1", "--format", "txt"}, "Hola mundo");
    // A new group on the older file still takes ID 3, and listing groups shows it.
    row("add-group", {"add-group", "{old}", "Viajes"}, "3", {"groups", "{old}"},
        "\n3\tViajes\n");
    row("add", {"add", "{old}", "--group", "1", "--title", "Nueva"}, "4", {"list", "{old}"},
        "\n4\tNueva\t");
    row("rename-group", {"rename-group", "{old}", "2", "Hogar"}, {}, {"groups", "{old}"},
        "1\tTrabajo\n2\tHogar\n");
    row("delete-group", {"delete-group", "{old}", "2"}, {}, {"trash", "list", "{old}"},
        "2\tDatos de INFORMÁTICA\t2\tCasa\t");
    row("move", {"move", "{old}", "1", "2"}, {}, {"list", "{old}", "--group", "2"},
        "1\tInforme 2026\t");
    row("delete", {"delete", "{old}", "1"}, {}, {"trash", "list", "{old}"},
        "1\tInforme 2026\t1\tTrabajo\t");
    row("trash list", {"trash", "list", "{old}"});
    // The first schema has no trash records: the document goes to the group for the unknown.
    row("trash restore", {"trash", "restore", "{gone}", "1"}, "3", {"list", "{gone}", "--group", "3"},
        "1\tInforme 2026\t");
    // Emptying the trash of {gone} prints 1, after which document 1 must not exist: "!" expects
    // failure.
    row("trash empty", {"trash", "empty", "{gone}"}, "1", {"show", "{gone}", "1"}, "!no existe");
    // The listing shows the uncompressed copy planted in the copies folder.
    row("backups", {"backups", "{old}"}, "antiguo 2026-12-01 080000.qbx");
    // The copy has its second group named otherwise.
    row("restore", {"restore", "{old}", "antiguo 2026-12-01 080000.qbx"}, "antiguo",
        {"groups", "{old}"}, "2\tCasa antigua\n");
    // FOLIA_NEW_PASSWORD is set for every row; after password runs, groups without FOLIA_PASSWORD
    // must fail naming the variable.
    row("password", {"password", "{old}"}, {}, {"groups", "{old}"}, "!FOLIA_PASSWORD");
    row("check", {"check", "{old}"}, "ok");
    // The backup must list like the source, down to the third document.
    row("backup", {"backup", "{old}", "{dir}/copia.qbx"}, {}, {"list", "{dir}/copia.qbx"},
        "\n3\tCarta a O'Neil");
    row("repair", {"repair", "{old}"}, {}, {"list", "{old}"}, "\n3\tCarta a O'Neil");
    row("convert", {"convert", "{dir}/cuerpo.rtf", "{dir}/cuerpo.txt"}, {},
        {"cat", "{dir}/cuerpo.txt"}, "Hola mundo\n");
    // Exporting the whole older file writes a folder named after its base name, holding one folder
    // per group.
    row("export", {"export", "{old}", "--format", "txt", "--out", "{dir}"}, {},
        {"cat", "{dir}/antiguo/Casa/Datos de INFORMÁTICA.txt"}, "Hola mundo\n");
}

void FoliactlTest::headlessOnAnOlderFile() {
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QStringList, readArgs);
    QFETCH(QString, readOut);
    const QString data = dir_ + QStringLiteral("/datos");
    // These placeholders exist only for this test; init clears files_ before the next one.
    files_[QStringLiteral("{old}")] = dir_ + QStringLiteral("/antiguo.qbx");
    files_[QStringLiteral("{gone}")] = dir_ + QStringLiteral("/borrado.qbx");
    QVERIFY(writeBytes(files_[QStringLiteral("{old}")], base_));
    // Each row starts from the current sample, then lowers it to the first schema.
    QVERIFY(makeOlder(files_[QStringLiteral("{old}")]));
    // A file whose first document is in the trash, then made older.
    {
        QVERIFY(writeBytes(files_[QStringLiteral("{gone}")], base_));
        DocumentStore db;
        QVERIFY(db.open(files_[QStringLiteral("{gone}")]));
        // The deletion happens on the current schema, before the file is lowered.
        QVERIFY(db.deleteDocument(1));
        db.close();
        QVERIFY(makeOlder(files_[QStringLiteral("{gone}")]));
    }
    // An automatic copy of the older file, itself older.
    const QString copies =
        backups::folderFor(data + QStringLiteral("/Folia"), files_[QStringLiteral("{old}")]);
    QVERIFY(QDir().mkpath(copies));
    // The copy sits uncompressed in the folder the tool looks in, under the name the backups and
    // restore rows expect.
    const QString copy = copies + QStringLiteral("/antiguo 2026-12-01 080000.qbx");
    QVERIFY(QFile::copy(files_[QStringLiteral("{old}")], copy));
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &raw), SQLITE_OK);
        // Only the copy's group 2 is renamed, so the restore row can tell the copy's contents from
        // the file's.
        QCOMPARE(sqlite3_exec(raw, "UPDATE Groups SET vGroupName = 'Casa antigua' WHERE ID = 2",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    QVERIFY(writeBytes(dir_ + QStringLiteral("/cuerpo.rtf"), kBody1));

    // Null values remove the display variables altogether; XDG_DATA_HOME points at the copies made
    // above.
    const QMap<QString, QString> env{
        {QStringLiteral("QT_QPA_PLATFORM"), QString()},
        {QStringLiteral("DISPLAY"), QString()},
        {QStringLiteral("WAYLAND_DISPLAY"), QString()},
        {QStringLiteral("XDG_DATA_HOME"), data},
        {QStringLiteral("FOLIA_NEW_PASSWORD"), QStringLiteral("clave")}};
    const Result r = run(args, env);
    QVERIFY2(r.code == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    if (readArgs.isEmpty()) return;
    QString read;
    // "cat" reads the named file here rather than running the tool.
    if (readArgs.first() == QLatin1String("cat")) {
        read = QString::fromUtf8(bytesOf(expand(readArgs[1])));
    } else {
        const Result back = run(readArgs, env);
        // A leading "!" means the read-back must fail and its error text is searched; otherwise it
        // must succeed and its output is searched.
        const bool failing = readOut.startsWith(QLatin1Char('!'));
        QVERIFY2((back.code != 0) == failing, qPrintable(back.err));
        read = failing ? back.err : back.out;
        if (failing) readOut.remove(0, 1);
    }
    QVERIFY2(read.contains(readOut), qPrintable(read));
}

// The tool started on an older file brings it up to date (reading every body) and lists it.
void FoliactlTest::olderFileIsUpgradedByAListing() {
    const QString db = files_[QStringLiteral("{db}")];
    // Content search on the current file gives the reference output, including the body excerpt.
    const QString before = run({"search", db, "mundo", "--content"}).out;
    QVERIFY(before.contains(QStringLiteral("Hola mundo")));
    // Lowering the file drops its full-text index; the next search must still give the same
    // output, so the tool rebuilds the index from every body.
    QVERIFY(makeOlder(db));
    const Result r = run({"search", db, "mundo", "--content"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, before);
    QCOMPARE(run({"check", db}).out, QStringLiteral("ok\n"));
}

FOLIA_TEST(FoliactlTest)
FOLIA_TEST_MAIN()
#include "tst_foliactl.moc"
