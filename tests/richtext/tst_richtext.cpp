// Tests of the RTF codec: the sample files with their expectations, round trips, small
// fixtures per feature, hostile input, and the converter.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include "docmodel.h"
#include "fixtures.h"
#include "richtext/convert.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"
#include "samplecheck.h"

using namespace folia::rtf;
using namespace folia::rtf::test;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString samplesDir() {
    return QStringLiteral(RICHTEXT_TEST_DIR "/samples");
}

// Reads, writes and reads again; the two documents must describe alike.
void checkRoundTrip(const QTextDocument& first) {
    const QByteArray written = writeRtf(first);
    QTextDocument second;
    const ReadResult again = readRtf(written, &second);
    QVERIFY2(again.ok, "the writer's output is not RTF");
    QVERIFY2(again.warnings.isEmpty(), qPrintable(again.warnings.join(u'\n')));
    const QString a = describe(first);
    const QString b = describe(second);
    QVERIFY2(a == b, qPrintable(firstDifference(a, b) + QStringLiteral("\n--- written:\n") +
                                QString::fromLatin1(written.left(3000))));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class SampleTests : public QObject {
    Q_OBJECT
private slots:
    void samples_data() {
        QTest::addColumn<QString>("name");
        const QStringList files =
            QDir(samplesDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) {
            const QString name = f.chopped(4);
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void samples() {
        QFETCH(QString, name);
        const QByteArray rtf = readFile(samplesDir() + u'/' + name + QStringLiteral(".rtf"));
        const QJsonObject expect = QJsonDocument::fromJson(readFile(samplesDir() + u'/' + name +
                                                                    QStringLiteral(".expect.json")))
                                       .object();
        QVERIFY(!expect.isEmpty());
        QTextDocument doc;
        const ReadResult read = readRtf(rtf, &doc);
        const QStringList failures = checkExpectations(expect, read, doc);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
    // Whatever a sample holds, writing it and reading it back keeps it.
    void samplesRoundTrip_data() { samples_data(); }
    void samplesRoundTrip() {
        QFETCH(QString, name);
        QTextDocument doc;
        if (!readRtf(readFile(samplesDir() + u'/' + name + QStringLiteral(".rtf")), &doc).ok)
            return;
        checkRoundTrip(doc);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        SampleTests t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_richtext.moc"
