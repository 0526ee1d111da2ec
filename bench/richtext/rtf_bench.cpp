// Timed tool: reading and writing a generated 1 MB and 10 MB RTF document of formatted text with
// a few pictures, beside QTextDocument::setHtml of the same document as HTML and beside
// `unrtf --html` on the same file; the text alone (as the search index reads it, without a
// document) beside reading the document and taking its text; and the preview (read plus first
// layout and paint in a QTextEdit) of the 1 MB document.
//
//   rtf_bench [--runs N] [--keep DIR]
//
// Each time is the best of N runs (default 3), as wall-clock time and as the process's own CPU
// time, which other load on the machine disturbs less. Peak memory is measured in a fresh process
// per operation (this program with --peak): the growth of its peak resident size from just
// before the operation.
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "richtext/convert.h"
#include "richtext/pictures.h"
#include "richtext/rtf.h"

using namespace folia::rtf;

namespace {

// Reads one field of /proc/self/status in kilobytes. The line that starts with key, such as
// "VmRSS:   20480 kB", is cut after the key and trimmed to "20480 kB", and its first word is
// parsed as 20480. Returns 0 when the file cannot be opened or no line matches.
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM) to the current resident
// size, so a later VmHWM read counts only what is reached after this call. If the file cannot be
// opened, nothing happens and the old peak stays.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// CPU time used so far by all threads of this process, in milliseconds. Unlike wall time, it does
// not advance while the process waits or is descheduled.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One benchmark row. Both times start at 1e18, so the first run's value always wins the std::min
// in measure. peakKb stays -1 when no peak is measured, and row prints that as "-".
struct Measure {
    double ms = 1e18;
    double cpu = 1e18;
    qint64 peakKb = -1;
};

// Best times of `runs`.
Measure measure(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    Measure m;
    for (int i = 0; i < runs; ++i) {
        // prepare runs before either clock starts, so building a fresh document or widget is never
        // part of the time.
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        work();
        // The wall and CPU minima are kept apart, so the two best values may come from different
        // runs.
        m.cpu = std::min(m.cpu, cpuMs() - c);
        m.ms = std::min(m.ms, t.nsecsElapsed() / 1e6);
    }
    return m;
}

// Peak memory of one operation, in a fresh process.
qint64 peakInChild(const QString& op, const QString& file) {
    // Runs this same executable as "--peak op file" and waits with no timeout. The child's printed
    // number is parsed; a child that prints nothing, as when it cannot open the file, yields 0.
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), op, file});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toLongLong();
}

// The child's side: prints the growth of the peak resident size, in KB.
int runPeak(const QString& op, const QString& file) {
    // The input is read before the peak is reset, so its own bytes are not part of the growth
    // printed.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray data = f.readAll();
    QTextDocument doc;
    // For write, the document is filled before the reset, so only writeRtf's allocations count,
    // not the read that feeds it.
    if (op == QLatin1String("write")) readRtf(data, &doc);
    std::unique_ptr<QTextEdit> edit;
    // For preview, the widget is created, shown and given one pass of events before the reset, the
    // same steps the timed preview leaves to its untimed prepare.
    if (op == QLatin1String("preview")) {
        edit = std::make_unique<QTextEdit>();
        edit->resize(800, 600);
        edit->show();
        QCoreApplication::processEvents();
    }
    // From here on, VmHWM starts at the current resident size. The printed value is the peak after
    // the operation minus VmRSS just now: a 35,000 KB peak over 15,000 KB before prints 20000. An
    // unknown op does nothing and prints about 0.
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QByteArray out;
    if (op == QLatin1String("read")) {
        readRtf(data, &doc);
    } else if (op == QLatin1String("write")) {
        out = writeRtf(doc);
    } else if (op == QLatin1String("text")) {
        QString text;
        readRtfText(data, &text);
    } else if (op == QLatin1String("html")) {
        doc.setHtml(QString::fromUtf8(data));
    } else if (op == QLatin1String("preview")) {
        readRtf(data, edit->document());
        QImage screen(800, 600, QImage::Format_ARGB32_Premultiplied);
        edit->render(&screen);
    }
    // A bare integer on stdout, the only output peakInChild reads.
    std::printf("%lld\n", static_cast<long long>(statusKb("VmHWM:") - before));
    return 0;
}

// Gives one fixed picture per seed: a diagonal gradient whose hues step 40 degrees per seed (seed
// 1 gives 40 and 160), with 40 white ellipses placed from the seed, so each inserted picture
// differs.
QImage photo(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv(seed * 40 % 360, 180, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 40 + 120) % 360, 200, 120));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 37 + seed * 11) % w, (i * 53) % h), 5 + i % 9, 5 + i % 7);
    return image;
}

// Encodes the image in the named format at quality 85 into memory; these file bytes are what
// pictureFromFileData is given.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A document like a long note: headings, paragraphs of mixed formatting, bullet lists, a small
// table now and then, and four pictures; its RTF is about `targetBytes` long.
void generate(QTextDocument* doc, qint64 targetBytes) {
    // Accented Spanish words, Greek, Chinese, a German umlaut and the euro sign, so the generated
    // text carries many characters outside ASCII.
    static const char* words[] = {"reunión", "informe", "ventas",      "equipo",   "proyecto",
                                  "cliente", "fecha",   "presupuesto", "revisión", "entrega",
                                  "acción",  "año",     "señal",       "café",     "Δέλτα",
                                  "中文",    "über",    "naïve",       "€",        "coste"};
    static const char* fonts[] = {"Arial", "Times New Roman", "Courier New", "Tahoma"};
    QTextCursor c(doc);
    int n = 0;
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Arial")});
    base.setFontPointSize(10);
    int pictures = 0;
    int nextCheck = 40;
    qint64 size = 0;
    while (true) {
        // Writing the whole document is the only size measure and costs more as the document
        // grows, so it runs only at nextCheck. Example: 100,000 bytes after 40 paragraphs is 2,500
        // bytes per paragraph. For a 1,048,576-byte target, the remaining 948,576 bytes need about
        // 379 more paragraphs, and 90% of that puts the next check at 40 + 341 = 381. The step is
        // never below 40, and the loop ends only at a check, so the final RTF is at least
        // targetBytes.
        if (n == nextCheck) {
            // Measure now and then, guessing from the size per paragraph when to measure next.
            size = writeRtf(*doc).size();
            if (size >= targetBytes) break;
            const double perParagraph = static_cast<double>(size) / n;
            nextCheck =
                n + std::max(40, static_cast<int>((targetBytes - size) / perParagraph * 0.9));
        }
        // Pictures after a fifth, two fifths, ... of the way (guessed from the paragraphs).
        if (pictures < 4 && n > 0 && n == nextCheck - 1 && size >= targetBytes * pictures / 5) {
            // This branch runs only one paragraph before a check, so at most one picture goes in
            // per interval and never more than four. size is the last measured value, and the
            // threshold uses integer math. With no picture yet the threshold is 0, so the first
            // picture lands at paragraph 39. The third needs 1,048,576 * 2 / 5 = 419,430 bytes for
            // a 1 MB target. A document that reaches its target early ends with fewer pictures.
            const QImage image = photo(320, 240, pictures);
            const QByteArray bytes = encode(image, pictures % 2 ? "JPEG" : "PNG");
            c.insertBlock();
            insertPicture(c, *pictureFromFileData(bytes));
            ++pictures;
        }
        QTextBlockFormat bf;
        // A 16 pt bold heading block comes before every 17th paragraph (0, 17, 34, ...). bf is
        // still default here, so headings are left-aligned.
        if (n % 17 == 0) {
            c.insertBlock(bf, base);
            QTextCharFormat h = base;
            h.setFontPointSize(16);
            h.setFontWeight(QFont::Bold);
            c.insertText(QStringLiteral("Sección %1").arg(n), h);
        }
        // Centre wins over justify when both divide n: 35 is centred, 14 justified, 13 left.
        bf.setAlignment(n % 5 == 0   ? Qt::AlignHCenter
                        : n % 7 == 0 ? Qt::AlignJustify
                                     : Qt::AlignLeft);
        c.insertBlock(bf, base);
        // For n = 3, 12, 21, ..., createList starts a new disc list at the block just inserted.
        if (n % 9 == 3) c.createList(QTextListFormat::ListDisc);
        // Eight runs of six words each. (n + r) drives the font, the size (8 to 13 pt) and the
        // styles, so formatting changes inside a paragraph. For n = 1, r = 0, the words taken are
        // entries 7 to 12 of the table.
        for (int r = 0; r < 8; ++r) {
            QTextCharFormat f = base;
            f.setFontFamilies({QString::fromLatin1(fonts[(n + r) % 4])});
            f.setFontPointSize(8 + (n + r) % 6);
            if ((n + r) % 3 == 0) f.setFontWeight(QFont::Bold);
            if ((n + r) % 4 == 1) f.setFontItalic(true);
            if ((n + r) % 11 == 2) f.setFontUnderline(true);
            if ((n + r) % 6 == 5) f.setForeground(QColor::fromHsv((n * 30 + r) % 360, 255, 160));
            QString text;
            for (int w = 0; w < 6; ++w)
                text += QString::fromUtf8(words[(n * 7 + r * 3 + w) % 20]) + u' ';
            c.insertText(text, f);
        }
        // A 3 x 3 table follows paragraphs 25, 75, 125, and so on.
        if (n % 50 == 25) {
            QTextTable* t = c.insertTable(3, 3);
            for (int i = 0; i < 9; ++i)
                t->cellAt(i / 3, i % 3)
                    .firstCursorPosition()
                    .insertText(QStringLiteral("celda %1").arg(i), base);
            // insertTable leaves the cursor in the first cell, so moving to End puts the next
            // blocks after the table, not inside it.
            c.movePosition(QTextCursor::End);
        }
        ++n;
    }
}

// Throughput in decimal megabytes per second: 1,048,576 bytes in 50 ms gives 1.048576 / 0.05,
// printed as 21.0.
QString mbps(qint64 bytes, double ms) {
    return QString::number(bytes / 1e6 / (ms / 1000.0), 'f', 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists so that it takes effect. An existing non-empty choice is
    // kept; otherwise the offscreen platform lets widgets be created and painted without a
    // display. Children started by peakInChild inherit it.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The child mode is checked first and needs exactly three arguments. It measures one operation
    // and returns without running any benchmark.
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0)
        return runPeak(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    int runs = 3;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        // A --runs value below 1, or one that is not a number (atoi gives 0), becomes 1, so
        // measure records at least one run.
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, atoi(argv[++i]));
        if (qstrcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir tmp;
    // With --keep, the generated RTF and HTML stay in that folder. Otherwise they live in the
    // temporary folder, which is removed when tmp goes out of scope at the end of main.
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    const bool haveUnrtf = !QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty();

    std::printf("%-32s %8s %9s %8s %9s %8s %9s\n", "operation", "size MB", "wall ms", "MB/s",
                "cpu ms", "MB/s", "peak MB");
    auto row = [](const QString& what, qint64 bytes, const Measure& m) {
        std::printf("%-32s %8.2f %9.1f %8s %9.1f %8s %9s\n", qPrintable(what), bytes / 1e6, m.ms,
                    qPrintable(mbps(bytes, m.ms)), m.cpu, qPrintable(mbps(bytes, m.cpu)),
                    m.peakKb < 0 ? "-" : qPrintable(QString::number(m.peakKb / 1024.0, 'f', 1)));
    };
    auto save = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    };

    // The targets are binary megabytes, 1 << 20 = 1,048,576 and 10 << 20 = 10,485,760 bytes,
    // labelled "1 MB" and "10 MB".
    for (const qint64 target : {qint64(1) << 20, qint64(10) << 20}) {
        QTextDocument source;
        generate(&source, target);
        const QByteArray rtf = writeRtf(source);
        const QByteArray html = toHtml(source).toUtf8();
        const QString label = QStringLiteral("%1 MB").arg(target >> 20);
        const QString rtfPath = dir + QStringLiteral("/bench-%1mb.rtf").arg(target >> 20);
        const QString htmlPath = dir + QStringLiteral("/bench-%1mb.html").arg(target >> 20);
        // The files must exist before any peakInChild call, because the child reads its input from
        // disk.
        save(rtfPath, rtf);
        save(htmlPath, html);
        std::printf("-- %s document: RTF %.2f MB, HTML %.2f MB, %d paragraphs\n", qPrintable(label),
                    rtf.size() / 1e6, html.size() / 1e6, source.blockCount());

        std::unique_ptr<QTextDocument> doc;
        // Each run reads into a new document made in prepare, so reads never append to earlier
        // content. The last run's document is the one the write row serializes.
        Measure read = measure(
            runs, [&] { doc = std::make_unique<QTextDocument>(); },
            [&] { readRtf(rtf, doc.get()); });
        read.peakKb = peakInChild(QStringLiteral("read"), rtfPath);
        row(QStringLiteral("read RTF (%1)").arg(label), rtf.size(), read);
        QByteArray out;
        Measure write = measure(runs, {}, [&] { out = writeRtf(*doc); });
        write.peakKb = peakInChild(QStringLiteral("write"), rtfPath);
        row(QStringLiteral("write RTF (%1)").arg(label), out.size(), write);
        QString text;
        Measure textOnly = measure(runs, {}, [&] { readRtfText(rtf, &text); });
        textOnly.peakKb = peakInChild(QStringLiteral("text"), rtfPath);
        row(QStringLiteral("text alone (%1)").arg(label), rtf.size(), textOnly);
        // Reading with pictures off and then taking the plain text is the comparison for
        // readRtfText. It replaces doc, which later rows recreate anyway.
        const Measure viaDocument = measure(
            runs, [&] { doc = std::make_unique<QTextDocument>(); },
            [&] {
                readRtf(rtf, doc.get(), {.pictures = false});
                text = toPlainText(*doc);
            });
        row(QStringLiteral("text through a document"), rtf.size(), viaDocument);
        // A ratio above 1 means readRtfText used less CPU: 300 ms against 60 ms prints 5.0x.
        std::printf("   CPU time: the text alone is %.1fx faster than through a document\n",
                    viaDocument.cpu / textOnly.cpu);
        Measure qtHtml = measure(
            runs, [&] { doc = std::make_unique<QTextDocument>(); },
            [&] { doc->setHtml(QString::fromUtf8(html)); });
        qtHtml.peakKb = peakInChild(QStringLiteral("html"), htmlPath);
        row(QStringLiteral("Qt setHtml, same document"), html.size(), qtHtml);
        // The unrtf row and the two ratio lines appear only when unrtf is found on the PATH.
        if (haveUnrtf) {
            Measure un;
            for (int i = 0; i < runs; ++i) {
                rusage before{};
                // RUSAGE_CHILDREN sums the CPU of every waited-for child, the --peak children
                // included, so only the difference around this run belongs to unrtf. The wall time
                // here also counts starting the process.
                getrusage(RUSAGE_CHILDREN, &before);
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                p.setStandardErrorFile(QProcess::nullDevice());
                QElapsedTimer t;
                t.start();
                p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtfPath});
                p.waitForFinished(-1);
                un.ms = std::min(un.ms, t.nsecsElapsed() / 1e6);
                rusage after{};
                getrusage(RUSAGE_CHILDREN, &after);
                auto ms = [](const timeval& v) { return v.tv_sec * 1e3 + v.tv_usec / 1e3; };
                un.cpu = std::min(un.cpu, ms(after.ru_utime) + ms(after.ru_stime) -
                                              ms(before.ru_utime) - ms(before.ru_stime));
                un.peakKb = after.ru_maxrss;  // the largest child so far: unrtf is the largest
            }
            row(QStringLiteral("unrtf --html, same file"), rtf.size(), un);
            std::printf(
                "   CPU time: reading is %.1fx unrtf, %.1fx Qt setHtml; writing is %.1fx reading\n",
                un.cpu / read.cpu, qtHtml.cpu / read.cpu, read.cpu / write.cpu);
            std::printf(
                "   wall time: reading is %.1fx unrtf, %.1fx Qt setHtml; writing is %.1fx "
                "reading\n",
                un.ms / read.ms, qtHtml.ms / read.ms, read.ms / write.ms);
        }
        // Peak growth over data size: 20,480 KB of growth on 1,048,576 bytes of RTF prints 20.0x.
        // A child that printed nothing gives 0.
        std::printf("   peak memory: reading %.1fx the input, writing %.1fx the output\n",
                    read.peakKb * 1024.0 / rtf.size(), write.peakKb * 1024.0 / out.size());

        // Only the 1 MB document is previewed.
        if (target == (qint64(1) << 20)) {
            // Preview: read into a shown QTextEdit and paint its first screen.
            std::unique_ptr<QTextEdit> edit;
            QImage screen(800, 600, QImage::Format_ARGB32_Premultiplied);
            Measure preview = measure(
                runs,
                [&] {
                    // Creating, sizing and showing the widget, and processing its events, happen
                    // untimed. The time covers reading into its document and painting one 800 x
                    // 600 screen.
                    edit = std::make_unique<QTextEdit>();
                    edit->setReadOnly(true);
                    edit->resize(800, 600);
                    edit->show();
                    QCoreApplication::processEvents();
                },
                [&] {
                    readRtf(rtf, edit->document());
                    edit->render(&screen);
                });
            preview.peakKb = peakInChild(QStringLiteral("preview"), rtfPath);
            row(QStringLiteral("preview: read + first paint"), rtf.size(), preview);
            // For comparison with the preview, this is the same read followed by a layout of the
            // whole document at a text width of 780. Asking for size() makes the document lay out
            // all of its text. No peak is measured for this row.
            const Measure full = measure(
                runs, [&] { doc = std::make_unique<QTextDocument>(); },
                [&] {
                    readRtf(rtf, doc.get());
                    doc->setTextWidth(780);
                    (void)doc->size();
                });
            row(QStringLiteral("read + layout of all the text"), rtf.size(), full);
        }
    }
    return 0;
}
