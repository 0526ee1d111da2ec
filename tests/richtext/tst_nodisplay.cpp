// The text of a body for the search index needs no display: this program makes a
// QCoreApplication only (no QGuiApplication, no fonts), as a command-line tool may.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include "richtext/body.h"
#include "richtext/body_text.h"
#include "richtext/rtf.h"

using namespace folia;
using namespace folia::rtf;

class NoDisplayTests : public QObject {
    Q_OBJECT
private slots:
    // Fails if the program has no application object, or if that object is a QGuiApplication, so
    // every later row runs with only the core application made in main.
    void initTestCase() {
        QVERIFY(QCoreApplication::instance());
        QVERIFY(!qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    }

    void extractor_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        // The expected "café" and "naïve" come from a code-page escape and from a Unicode escape
        // whose "?" is the one fallback character skipped after it.
        QTest::newRow("paragraphs") << QStringLiteral("{\\rtf1\\ansi caf\\'e9\\par na\\u239?ve}")
                                    << QStringLiteral("café\nnaïve");
        // Text that is not RTF comes back unchanged, and an empty body gives an empty text.
        QTest::newRow("not RTF, as it is")
            << QStringLiteral("solo texto") << QStringLiteral("solo texto");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("bullets")
            << QStringLiteral("{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}uno\\par dos\\par}")
            << QStringLiteral("\u2022 uno\n\u2022 dos");
        QTest::newRow("table cells, a line each")
            << QStringLiteral(
                   "{\\rtf1 antes\\par\\trowd\\cellx1000\\cellx2000"
                   "\\intbl a\\cell b\\cell\\row\\pard despu\\'e9s\\par}")
            << QStringLiteral("antes\na\nb\ndespués");
        // The lines naming notes and page parts are no words of the document.
        QTest::newRow("note and header, without their marks")
            << QStringLiteral(
                   "{\\rtf1{\\header cabecera\\par}texto{\\super\\chftn}"
                   "{\\footnote{\\super\\chftn} nota}\\par}")
            << QStringLiteral("cabecera\ntexto1\n1 nota");
        QTest::newRow("picture and hidden text left out")
            << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\v oculto}c}")
            << QStringLiteral("abc");
    }
    void extractor() {
        QFETCH(QString, body);
        QFETCH(QString, text);
        // The extractor returns a StoreResult; on failure its error is printed and the row stops
        // before the comparison.
        const StoreResult<QString> got = bodyTextExtractor()->text(body);
        QVERIFY2(got.ok(), qPrintable(got.error()));
        QCOMPARE(*got, text);
    }

    // Every sample reads, and hostile ones stay harmless, with no display.
    void samples_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(RICHTEXT_TEST_DIR "/samples"));
        // Rows are the sample files sorted by name, each tagged with its file name.
        for (const QString& f : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
    void samples() {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rtf = f.readAll();
        QString text;
        // Plain-text reading succeeds exactly for the bytes that looksLikeRtf accepts, and fails
        // for all others.
        QCOMPARE(readRtfText(rtf, &text).ok, looksLikeRtf(rtf));
        // The raw bytes are first turned into a stored body, the form bodies are kept in, and the
        // extractor must succeed on every sample.
        const StoreResult<QString> got = bodyTextExtractor()->text(storedBodyFromRtf(rtf));
        QVERIFY2(got.ok(), qPrintable(got.error()));
    }
};

int main(int argc, char** argv) {
    // Only a core application is made here, which is what initTestCase checks before any row runs.
    QCoreApplication app(argc, argv);
    NoDisplayTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_nodisplay.moc"
