/*
 * Tests the export module: the file-name rules (safeFileName, UniqueNames), the output of each
 * format, the folder layout of group and whole-file exports, and how failures end. A Fixture holds
 * groups of document records and their RTF bodies by id. Its reader() is the BodyReader callback
 * that runExport pulls bodies through, and it can be made to fail for chosen ids. Each test builds
 * an ExportJob (scope, format, target folder, groups), runs it into a QTemporaryDir, then inspects
 * the returned result and the files on disk. PDF checks run pdftotext, pdfinfo and qpdf as
 * external programs and skip when pdftotext or qpdf is not found.
 */
#include <sys/resource.h>
#include <sys/time.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <csignal>

#include "export/exporter.h"
#include "export/pdf_outline.h"
#include "export/safe_names.h"
#include "richtext/convert.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"

using namespace folia;
using namespace folia::exporting;

namespace {

// A body with the things an export can lose: bold, a list, a table, a picture, non-Latin text.
QByteArray richBody() {
    // Built with QTextCursor calls and then written as RTF bytes, the form the reader hands to
    // runExport.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Texto "));
    c.insertText(QStringLiteral("negrita"), bold);
    // An explicit empty format ends the bold run, so the text that follows is plain.
    c.insertText(QStringLiteral(" y Привет 日本語"), QTextCharFormat());
    c.insertBlock();
    // createList turns the new block into a disc list item, and the next insertBlock keeps the
    // list going.
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("primer punto"));
    c.insertBlock();
    c.insertText(QStringLiteral("segundo punto"));
    // A default block format carries no list, so the block after the second item leaves the list
    // before the table goes in.
    c.insertBlock(QTextBlockFormat());
    QTextTable* table = c.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("celdaA"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("celdaB"));
    // insertTable leaves the cursor in the first cell. Moving to the end puts the picture in a
    // block after the table.
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    // A solid 40x20 picture with only its image set. The HTML and Markdown checks later expect it
    // inside the page as PNG data.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    rtf::Picture picture;
    picture.image = red;
    rtf::insertPicture(c, picture);
    return rtf::writeRtf(doc);
}

// Groups and bodies for one export. Documents whose ids are in unreadable fail to load even though
// their body is present.
struct Fixture {
    QHash<qint32, QByteArray> bodies;
    QList<ExportGroup> groups;
    QSet<qint32> unreadable;

    BodyReader reader() const {
        // The lambda captures this, so the Fixture must outlive the reader it returns. A missing
        // or unreadable id yields no body and sets the reason through why.
        return [this](qint32 id, QString* why) -> std::optional<QByteArray> {
            if (unreadable.contains(id) || !bodies.contains(id)) {
                *why = QStringLiteral("la base de datos está bloqueada");
                return std::nullopt;
            }
            return bodies.value(id);
        };
    }
    void add(int group, qint32 id, const QString& title, const QByteArray& body) {
        // Groups are created on demand up to the index asked for, each numbered from 1 and named
        // by that number. Adding to group 1 first therefore also creates group 0.
        while (groups.size() <= group)
            groups.append({qint32(groups.size() + 1), QStringLiteral("Grupo %1").arg(groups.size() + 1), {}});
        // Every document gets the same fixed created and updated strings, priority and colour;
        // only the id, title and body vary.
        groups[group].documents.append(
            {id, title, QStringLiteral("14/12/2026 09:05"), QStringLiteral("15/12/2026 10:00"),
             QStringLiteral("Normal"), 0x0000FF});
        bodies.insert(id, body);
    }
};

// Plain text written as RTF, the body form that the reader returns.
QByteArray plainBody(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    return rtf::writeRtf(doc);
}

// Gives paths relative to dir, folders and hidden entries included, so a leftover staging folder
// would show up. The list is sorted so comparisons are stable.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// Only standard output is returned, after at most 60 seconds. A program that cannot start gives an
// empty string.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A document-scope job holding only the first document of the first group.
ExportJob documentJob(const Fixture& f, ExportFormat format, const QString& folder) {
    ExportJob job;
    job.scope = ExportScope::Document;
    job.format = format;
    job.targetFolder = folder;
    job.groups = {{f.groups[0].id, f.groups[0].name, {f.groups[0].documents[0]}}};
    return job;
}

}  // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void safeNames_data();
    void safeNames();
    void duplicateNamesAreNumbered();
    void documentFormats();
    void pdfHasTextAndOutline();
    void groupAndFileFolders();
    void hostileTitlesStayInside();
    void existingTargetIsNeverReplaced();
    void cancelLeavesNothing();
    void unreadableBodyLeavesNothing();
    void outlineOnQtPdf();
    void undrawableCharactersAreCounted();
    void staleStagingFoldersAreCleared();
    void fullDiskNamesTheTarget();
};

void ExportTest::safeNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain title kept") << QStringLiteral("Acta de la reunión") << QStringLiteral("Acta de la reunión");
    QTest::newRow("parent folder cannot be reached") << QStringLiteral("../x") << QStringLiteral("_x");
    QTest::newRow("separators replaced") << QStringLiteral("a/b\\c:d") << QStringLiteral("a_b_c_d");
    QTest::newRow("reserved device name") << QStringLiteral("CON") << QStringLiteral("_CON");
    QTest::newRow("reserved name with extension") << QStringLiteral("lpt1.txt") << QStringLiteral("_lpt1.txt");
    QTest::newRow("only dots falls back") << QStringLiteral("....") << QStringLiteral("documento");
    QTest::newRow("hidden file avoided") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
    QTest::newRow("trailing dot and space dropped") << QStringLiteral("fin. ") << QStringLiteral("fin");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << QStringLiteral("a b c");
    QTest::newRow("empty falls back") << QString() << QStringLiteral("documento");
    QTest::newRow("long title cut to 100") << QString(300, QLatin1Char('x')) << QString(100, QLatin1Char('x'));
    // 99 letters then an emoji: the cut must not leave half a surrogate pair.
    QTest::newRow("cut never splits a character")
        << QString(99, QLatin1Char('y')) + QStringLiteral("😀z") << QString(99, QLatin1Char('y'));
}

void ExportTest::safeNames() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // The second argument is the fallback used when nothing usable is left of the title.
    const QString name = safeFileName(title, QStringLiteral("documento"));
    QCOMPARE(name, expected);
    QVERIFY(name.size() <= kMaxFileNameLength);
}

void ExportTest::duplicateNamesAreNumbered() {
    // Names are compared without regard to case. acta collides with Acta, and the shared count
    // goes on to 3 for the next Acta. The returned name has no extension.
    UniqueNames names(QStringLiteral("documento"));
    QCOMPARE(names.take(QStringLiteral("Acta"), QStringLiteral(".html")), QStringLiteral("Acta"));
    QCOMPARE(names.take(QStringLiteral("acta"), QStringLiteral(".html")), QStringLiteral("acta (2)"));
    QCOMPARE(names.take(QStringLiteral("Acta"), QStringLiteral(".html")), QStringLiteral("Acta (3)"));
    // A numbered long name still fits the limit.
    const QString longName(150, QLatin1Char('z'));
    // The first take uses the 150-letter name once. The second take must be numbered, and it comes
    // back at exactly the length limit, so the base is cut to make room for the number.
    names.take(longName);
    QCOMPARE(names.take(longName).size(), kMaxFileNameLength);
}

void ExportTest::documentFormats() {
    QTemporaryDir dir;
    Fixture f;
    f.add(0, 7, QStringLiteral("Informe Ж"), richBody());

    // RTF: the stored body, byte for byte.
    auto out = runExport(documentJob(f, ExportFormat::Rtf, dir.path()), f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.target, dir.filePath(QStringLiteral("Informe Ж.rtf")));
    QFile rtfFile(out.target);
    QVERIFY(rtfFile.open(QIODevice::ReadOnly));
    QCOMPARE(rtfFile.readAll(), f.bodies[7]);

    // HTML: read back with an HTML reader; text, bold run, table and picture survive.
    out = runExport(documentJob(f, ExportFormat::Html, dir.path()), f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QFile htmlFile(out.target);
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QByteArray html = htmlFile.readAll();
    QVERIFY(html.contains("<title>Informe Ж</title>"));
    QVERIFY(html.contains("data:image/png;base64,"));
    QTextDocument back;
    // Parsed back with the HTML reader, so the checks see structure rather than markup text.
    rtf::readHtml(html, &back);
    const QString text = back.toPlainText();
    for (const char* expected : {"Informe Ж", "14/12/2026 09:05", "negrita", "Привет 日本語",
                                 "primer punto", "celdaA", "celdaB"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Each flag is set if any block or fragment shows the feature. Bold counts only on the
    // fragment whose text is exactly the bold word.
    bool boldFound = false, listFound = false, tableFound = false, pictureFound = false;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next()) {
        listFound |= b.textList() != nullptr;
        // A cursor placed in the block reports the table it sits in, or null when it is outside
        // any table.
        tableFound |= QTextCursor(b).currentTable() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const auto fmt = it.fragment().charFormat();
            boldFound |= it.fragment().text() == QLatin1String("negrita") && fmt.fontWeight() >= QFont::Bold;
            if (fmt.isImageFormat())
                pictureFound |= !rtf::pictureFor(back, fmt.toImageFormat()).image.isNull();
        }
    }
    QVERIFY(boldFound);
    QVERIFY(listFound);
    QVERIFY(tableFound);
    QVERIFY(pictureFound);

    // Markdown: Qt's own writer, with the picture inside the page.
    out = runExport(documentJob(f, ExportFormat::Markdown, dir.path()), f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QFile mdFile(out.target);
    QVERIFY(mdFile.open(QIODevice::ReadOnly));
    const QString md = QString::fromUtf8(mdFile.readAll());
    QVERIFY2(md.contains(QStringLiteral("# Informe Ж")), qPrintable(md.left(200)));
    QVERIFY(md.contains(QStringLiteral("**negrita**")));
    QVERIFY(md.contains(QStringLiteral("- primer punto")));
    // Either of two spellings of the cell row passes, so the exact cell padding in the writer's
    // output is not pinned down.
    QVERIFY(md.contains(QStringLiteral("|celdaA|celdaB|")) || md.contains(QStringLiteral("| celdaA")));
    QVERIFY(md.contains(QStringLiteral("](data:image/png;base64,")));

    // Text: the body's text, lines per paragraph.
    out = runExport(documentJob(f, ExportFormat::Text, dir.path()), f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QFile txtFile(out.target);
    QVERIFY(txtFile.open(QIODevice::ReadOnly));
    const QString txt = QString::fromUtf8(txtFile.readAll());
    // The first paragraph comes out as one line ending in a newline, with the bold word as plain
    // text.
    QVERIFY(txt.startsWith(QStringLiteral("Texto negrita y Привет 日本語\n")));
    QVERIFY(txt.contains(QStringLiteral("segundo punto")));
}

void ExportTest::pdfHasTextAndOutline() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    Fixture f;
    f.add(0, 1, QStringLiteral("Primero"), richBody());
    f.add(0, 2, QStringLiteral("Segundo"), plainBody(QStringLiteral("segunda página")));
    f.add(1, 3, QStringLiteral("Tercero"), plainBody(QStringLiteral("otro grupo")));
    ExportJob job;
    job.scope = ExportScope::File;
    job.format = ExportFormat::Pdf;
    job.targetFolder = dir.path();
    // fileTitle is a path with an extension. The target uses only its base name with .pdf, as the
    // comparison below shows.
    job.fileTitle = QStringLiteral("/tmp/mis notas.qbx");
    job.groups = f.groups;
    const auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.target, dir.filePath(QStringLiteral("mis notas.pdf")));
    // The count covers every document in both groups.
    QCOMPARE(out.documents, 3);

    // Given - as the output file, pdftotext writes the text to standard output, which run()
    // returns.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out.target, QStringLiteral("-")});
    // Japanese and Chinese come from the wide-coverage font the two commands install.
    for (const char* expected : {"Primero", "negrita", "Привет", "日本語", "primer punto", "celdaA",
                                 "14/12/2026 09:05", "segunda página", "otro grupo"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Each document starts on a new page: pages are split by form feeds.
    const QStringList pages = text.split(QLatin1Char('\f'));
    // Page 1 holds only the first document, so the second document's title must not appear there.
    QVERIFY(pages.size() >= 3);
    QVERIFY(pages[0].contains(QStringLiteral("Primero")) && !pages[0].contains(QStringLiteral("Segundo")));
    QVERIFY(pages[1].contains(QStringLiteral("Segundo")));
    QVERIFY(pages[2].contains(QStringLiteral("Tercero")));

    const QString info = run(QStringLiteral("pdfinfo"), {out.target});
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));

    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");
    // --check exits with 0 only when qpdf finds the file well formed.
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out.target});
    check.waitForFinished();
    QCOMPARE(check.exitCode(), 0);
    // The outline tree as JSON: one top-level entry per group, each with one kid per document.
    const auto json = QJsonDocument::fromJson(
        run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), out.target}).toUtf8());
    const QJsonArray outlines = json.object().value(QStringLiteral("outlines")).toArray();
    QCOMPARE(outlines.size(), 2);
    QCOMPARE(outlines[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Grupo 1"));
    const QJsonArray kids = outlines[0].toObject().value(QStringLiteral("kids")).toArray();
    QCOMPARE(kids.size(), 2);
    QCOMPARE(kids[1].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Segundo"));
    // destpageposfrom1 is the 1-based page of an entry. Segundo on page 2 and the other group's
    // first document on page 3 show that each document gets its own page, in order.
    QCOMPARE(kids[1].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 2);
    QCOMPARE(outlines[1].toObject().value(QStringLiteral("kids")).toArray()[0].toObject()
                 .value(QStringLiteral("destpageposfrom1")).toInt(), 3);
}

void ExportTest::groupAndFileFolders() {
    QTemporaryDir dir;
    Fixture f;
    f.add(0, 1, QStringLiteral("Acta"), plainBody(QStringLiteral("uno")));
    f.add(0, 2, QStringLiteral("acta"), plainBody(QStringLiteral("dos")));
    f.add(0, 3, QStringLiteral("index"), plainBody(QStringLiteral("tres")));
    f.add(1, 4, QStringLiteral("Acta"), plainBody(QStringLiteral("cuatro")));
    ExportJob job;
    job.scope = ExportScope::File;
    job.format = ExportFormat::Html;
    job.targetFolder = dir.path();
    job.fileTitle = QStringLiteral("documentos.qbx");
    job.groups = f.groups;
    auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    // Documents go under one folder per group, with index.html at the top. Names collide without
    // regard to case within a folder, so acta is numbered after Acta while group 2's Acta keeps
    // its name. The document titled index is numbered too.
    QCOMPARE(filesUnder(out.target),
             QStringList({QStringLiteral("Grupo 1"), QStringLiteral("Grupo 1/Acta.html"),
                          QStringLiteral("Grupo 1/acta (2).html"), QStringLiteral("Grupo 1/index (2).html"),
                          QStringLiteral("Grupo 2"), QStringLiteral("Grupo 2/Acta.html"),
                          QStringLiteral("index.html")}));
    // Every link of the index leads to a page that exists.
    QFile index(out.target + QStringLiteral("/index.html"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QString indexHtml = QString::fromUtf8(index.readAll());
    // Each href is percent-decoded before it is joined to the target, since the file names hold
    // spaces and parentheses.
    auto links = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).globalMatch(indexHtml);
    int count = 0;
    while (links.hasNext()) {
        const QString href = QUrl::fromPercentEncoding(links.next().captured(1).toUtf8());
        QVERIFY2(QFile::exists(out.target + QLatin1Char('/') + href), qPrintable(href));
        ++count;
    }
    // Four links, one per document.
    QCOMPARE(count, 4);
    QVERIFY(indexHtml.contains(QStringLiteral("14/12/2026 09:05")));
    QVERIFY(indexHtml.contains(QStringLiteral("background:#ff0000")));  // 0x0000FF is red

    // A group as plain text: one folder with one file per document.
    job.scope = ExportScope::Group;
    job.format = ExportFormat::Text;
    job.groups = {f.groups[1]};
    out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.target, dir.filePath(QStringLiteral("Grupo 2")));
    QCOMPARE(filesUnder(out.target), QStringList({QStringLiteral("Acta.txt")}));
}

void ExportTest::hostileTitlesStayInside() {
    QTemporaryDir parent;
    // The export goes into a subfolder, so any file that escaped upward would show in parent.
    QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("out")));
    const QString folder = parent.filePath(QStringLiteral("out"));
    Fixture f;
    // Traversal, a reserved device name, an over-long name, bare dots and an absolute path; the
    // group name below adds a traversal as well.
    const QStringList titles = {QStringLiteral("../x"), QStringLiteral("CON"), QString(300, QLatin1Char('t')),
                                QStringLiteral(".."), QStringLiteral("..."), QStringLiteral("/etc/passwd")};
    for (int i = 0; i < titles.size(); ++i)
        f.add(0, i + 1, titles[i], plainBody(QStringLiteral("x")));
    f.groups[0].name = QStringLiteral("../../fuera");
    ExportJob job;
    job.scope = ExportScope::Group;
    job.format = ExportFormat::Rtf;
    job.targetFolder = folder;
    job.groups = f.groups;
    const auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    // Only the out folder exists in parent, so nothing was written beside it or above it.
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("out")}));
    const QStringList written = filesUnder(folder);
    // One entry per document plus the group folder.
    QCOMPARE(written.size(), titles.size() + 1);
    for (const QString& path : written) {
        QVERIFY2(!path.startsWith(QLatin1Char('.')) && !path.contains(QStringLiteral("/.")), qPrintable(path));
        QVERIFY(QFileInfo(path).completeBaseName().size() <= kMaxFileNameLength);
    }
    // Both .. and ... fall back to documento, and the second one is numbered.
    QVERIFY(written.contains(QStringLiteral("_.._fuera/_CON.rtf")));
    QVERIFY(written.contains(QStringLiteral("_.._fuera/documento.rtf")));
    QVERIFY(written.contains(QStringLiteral("_.._fuera/documento (2).rtf")));
}

void ExportTest::existingTargetIsNeverReplaced() {
    QTemporaryDir dir;
    Fixture f;
    f.add(0, 1, QStringLiteral("Acta"), plainBody(QStringLiteral("nuevo")));
    QFile old(dir.filePath(QStringLiteral("Acta.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("antiguo");
    old.close();
    // The planned target Acta.txt already exists, so the export must fail instead of overwriting
    // it.
    const auto out = runExport(documentJob(f, ExportFormat::Text, dir.path()), f.reader());
    QVERIFY(!out.ok);
    QVERIFY2(out.error.contains(QStringLiteral("ya existe")), qPrintable(out.error));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("antiguo"));
    // No staging folder or partial file is left next to the old file.
    QCOMPARE(filesUnder(dir.path()), QStringList({QStringLiteral("Acta.txt")}));
}

void ExportTest::cancelLeavesNothing() {
    // Runs once per format, each time with a fresh folder.
    for (const ExportFormat format : {ExportFormat::Html, ExportFormat::Pdf, ExportFormat::Markdown}) {
        QTemporaryDir dir;
        Fixture f;
        for (int i = 1; i <= 6; ++i)
            f.add(0, i, QStringLiteral("Doc %1").arg(i), plainBody(QStringLiteral("texto %1").arg(i)));
        ExportJob job;
        job.scope = ExportScope::Group;
        job.format = format;
        job.targetFolder = dir.path();
        job.groups = f.groups;
        int seen = 0;
        // The progress callback returns false after document 3 of 6. seen staying at 3 shows that
        // no further progress was reported after that.
        const auto out = runExport(job, f.reader(), [&](int done, int total) {
            seen = done;
            return !(done == 3 && total == 6);
        });
        QVERIFY(!out.ok);
        QVERIFY(out.cancelled);
        QCOMPARE(seen, 3);
        // Nothing written by the cancelled export remains, the staging folder included.
        QCOMPARE(filesUnder(dir.path()), QStringList());
    }
}

void ExportTest::unreadableBodyLeavesNothing() {
    QTemporaryDir dir;
    Fixture f;
    f.add(0, 1, QStringLiteral("Bien"), plainBody(QStringLiteral("uno")));
    f.add(0, 2, QStringLiteral("Mal"), plainBody(QStringLiteral("dos")));
    // Document 2 fails to load even though its body exists.
    f.unreadable.insert(2);
    // Both runs share dir. The first run leaves nothing behind, so the second also starts from an
    // empty folder.
    for (const ExportFormat format : {ExportFormat::Rtf, ExportFormat::Pdf}) {
        ExportJob job;
        job.scope = ExportScope::Group;
        job.format = format;
        job.targetFolder = dir.path();
        job.groups = f.groups;
        const auto out = runExport(job, f.reader());
        QVERIFY(!out.ok);
        // The error names the failing document's title in quotes and carries the reader's reason.
        QVERIFY2(out.error.contains(QStringLiteral("\"Mal\"")) &&
                     out.error.contains(QStringLiteral("bloqueada")),
                 qPrintable(out.error));
        QCOMPARE(filesUnder(dir.path()), QStringList());
    }
}

void ExportTest::outlineOnQtPdf() {
    // A title that would break a PDF string if written raw stays one title.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    Fixture f;
    // Parentheses and the backslash are special in PDF literal strings, and angle brackets are
    // special in PDF hex strings.
    f.add(0, 1, QStringLiteral("a) (b \\ <c> ) ñ"), plainBody(QStringLiteral("x")));
    ExportJob job = documentJob(f, ExportFormat::Pdf, dir.path());
    const auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    const auto json = QJsonDocument::fromJson(
        run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), out.target}).toUtf8());
    const QJsonArray outlines = json.object().value(QStringLiteral("outlines")).toArray();
    QCOMPARE(outlines.size(), 1);
    // The outline title must read back equal to the document title.
    QCOMPARE(outlines[0].toObject().value(QStringLiteral("title")).toString(), f.groups[0].documents[0].title);
}

// Chinese is drawn with the installed fallback font; characters that no installed font has
// are counted, with the documents that hold them, instead of vanishing silently.
void ExportTest::undrawableCharactersAreCounted() {
    QTemporaryDir dir;
    Fixture f;
    // Chinese is expected to be drawn, so this document must not be listed as undrawn.
    f.add(0, 1, QStringLiteral("Chino"), plainBody(QStringLiteral("Texto 中文汉字 y más")));
    // Egyptian hieroglyphs: no font of a Debian desktop's default set has them.
    f.add(
        0, 2, QStringLiteral("Jeroglíficos"),
        plainBody(QStringLiteral("antes ") + QString::fromUcs4(U"\U00013000\U00013001\U00013002") +
                  QStringLiteral(" después")));
    // Latin letters, the euro sign and a tab. The tab must not be counted as undrawable.
    f.add(0, 3, QStringLiteral("Latino"), plainBody(QStringLiteral("solo letras, ñ y €\tfin")));
    ExportJob job;
    job.scope = ExportScope::Group;
    job.format = ExportFormat::Pdf;
    job.targetFolder = dir.path();
    job.groups = f.groups;
    const auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    // Three, although each hieroglyph is two UTF-16 units: the count is of characters, not units.
    QCOMPARE(out.undrawnCharacters, 3);
    QCOMPARE(out.undrawnIn, QStringList{QStringLiteral("Jeroglíficos")});
    QCOMPARE(undrawnNotice(out.undrawnCharacters, out.undrawnIn),
             QStringLiteral("3 caracteres no se pudieron dibujar (ningún tipo de letra instalado "
                            "los tiene) en: Jeroglíficos."));
    // With nothing undrawn there is no notice at all.
    QCOMPARE(undrawnNotice(0, {}), QString());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = run(QStringLiteral("pdftotext"), {out.target, QStringLiteral("-")});
    // The Chinese text is extracted from the PDF, so it was drawn as real text.
    QVERIFY2(text.contains(QStringLiteral("中文汉字")), qPrintable(text));
}

// An export killed half-way left its hidden staging folder in the target folder: the next
// export clears it, but neither a staging folder of this run nor anything not ours.
void ExportTest::staleStagingFoldersAreCleared() {
    QTemporaryDir dir;
    // Each folder gets a subfolder and a half-written file inside it before its times are set.
    const auto makeFolder = [&](const QString& name, bool stale) {
        QDir(dir.path()).mkpath(name + QStringLiteral("/grupo"));
        QFile f(dir.filePath(name + QStringLiteral("/grupo/a.html")));
        f.open(QIODevice::WriteOnly);
        f.write("medio escrito");
        f.close();
        // The times are set last, because creating the contents updates the folder's modification
        // time. utimes sets both the access and modification times to one fixed old value.
        if (stale) {
            const QByteArray native = QFile::encodeName(dir.filePath(name));
            timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
            ::utimes(native.constData(), old);
        }
    };
    // Hidden, in our name form, and old: the only folder expected to be removed.
    makeFolder(QStringLiteral(".folia-export-Ab12Cd"), true);
    makeFolder(QStringLiteral(".folia-export-Zz99Yy"), false);  // an export of this run
    makeFolder(QStringLiteral(".folia-export-mio"), true);      // not a name of ours
    // Not hidden, so it is never treated as staging even though it is old.
    makeFolder(QStringLiteral("folia-export-Ab12Cd"), true);
    Fixture f;
    f.add(0, 1, QStringLiteral("Acta"), plainBody(QStringLiteral("uno")));
    ExportJob job = documentJob(f, ExportFormat::Text, dir.path());
    const auto out = runExport(job, f.reader());
    QVERIFY2(out.ok, qPrintable(out.error));
    // Sorted by name, the listing shows only the stale hidden folder gone and the new export
    // sitting beside the rest.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{".folia-export-Zz99Yy", ".folia-export-mio", "Acta.txt",
                          "folia-export-Ab12Cd"}));
}

// A disk that fills up mid-export: the message names the export's target, not the hidden
// staging folder, and says why in Spanish; nothing is left behind.
void ExportTest::fullDiskNamesTheTarget() {
    QTemporaryDir dir;
    Fixture f;
    for (int i = 1; i <= 2; ++i)
        f.add(0, i, QStringLiteral("Doc %1").arg(i), plainBody(QString(100000, QLatin1Char('x'))));
    ExportJob job;
    job.scope = ExportScope::Group;
    job.format = ExportFormat::Text;
    job.targetFolder = dir.path();
    job.groups = f.groups;
    // Writes past 64 KB fail as on a full disk.
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    // If SIGXFSZ were not ignored, passing the file-size limit would kill the test process instead
    // of making the write fail.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // Only the soft limit is lowered, so it can be raised back afterwards.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto out = runExport(job, f.reader());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(!out.ok);
    QCOMPARE(out.error,
             QStringLiteral("No se pudo escribir %1: no queda espacio en el disco.")
                 .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Grupo 1")))));
    // The failed export removes everything it wrote.
    QCOMPARE(filesUnder(dir.path()), QStringList());
}

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
