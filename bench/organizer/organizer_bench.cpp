// The main window at scale, driven offscreen on a file of 1,000 groups and 100,000 documents
// (or 1,000,000 through FOLIA_BENCH_DB): start-up until the first group is listed, listing the
// root, a group of 10,000, a title search matching about 15 % of the documents, a search in the
// documents' text for a rare word, a word in 5 % and a word in nearly every document (the best
// rows shown, and the whole list), sorting the root by each column, jumping to its last row,
// and selecting a row whose body is 1 MB of RTF.
// Each window step is shown beside the store's own time for the same rows.
//
//   organizer_bench [--benchmark_filter=...]    (FOLIA_BENCH_DB=path uses another file)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidgetItem>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/automatic_backups.h"
#include "app/main_window.h"
#include "generator.h"
#include "organizer/document_list.h"
#include "organizer/document_model.h"
#include "organizer/group_tree.h"
#include "organizer/organizer.h"
#include "organizer/preview.h"
#include "richtext/body.h"
#include "richtext/body_text.h"
#include "richtext/rtf.h"
#include "settings/app_settings.h"
#include "settings/instance_lock.h"
#include "store/automatic_backup.h"
#include "store/document_store.h"
#include "ui/scripted_prompts.h"
#include "ui/shared_state.h"

using namespace folia;

namespace {

const QString kBigTitle = QStringLiteral("Documento de un mega");

QString databasePath() {
    const QByteArray env = qgetenv("FOLIA_BENCH_DB");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral(FOLIA_BENCH_DIR "/organizer-100k.qbx");
}

// About 1 MB of RTF as the editor writes it: paragraphs with bold, colours and accents.
QString megabyteBody() {
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "\\viewkind4\\uc1\\pard\\lang3082\\f0\\fs20 ");
    int n = 0;
    while (rtf.size() < 1000 * 1000) {
        rtf += QStringLiteral(
                   "\\b P\\'e1rrafo %1\\b0  de la reuni\\'f3n con el equipo: "
                   "\\cf1 revisar\\cf0  el presupuesto, \\cf2 enviar\\cf0  el informe "
                   "y llamar al cliente ma\\'f1ana por la ma\\'f1ana.\\par\r\n")
                   .arg(++n);
    }
    return rtf + QStringLiteral("}\r\n");
}

// Makes the file once: the store's generator, then one 1 MB document in the second group. A
// file made elsewhere (folia_gen_db) gets the 1 MB document the first time.
bool ensureDatabase(const QString& path) {
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
        bench::GeneratorOptions o;
        const QString error = bench::generateDatabase(path, o);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "generator: %s\n", qPrintable(error));
            return false;
        }
    }
    DocumentStore db;
    if (!db.open(path)) return false;
    if (!db.searchDocuments(kBigTitle).value().isEmpty()) return true;
    const QList<GroupRecord> groups = db.groups().value();
    if (groups.size() < 2) return false;
    DocumentValues v;
    v.title = kBigTitle;
    v.created = v.updated = QStringLiteral("14/12/2026 09:05");
    v.priority = QStringLiteral("Normal");
    v.body = megabyteBody();
    const bool ok = db.addDocument(groups[1].id, v).ok();
    db.close();
    return ok;
}

// The resident memory, all of it (VmRSS) or a part (RssAnon: the program's own; RssFile: the
// pages of the mapped database file and the libraries).
double residentMegabytes(const QByteArray& field = "VmRSS:") {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// One started window, kept for the benchmarks that work on a running window.
struct Running {
    SharedState state;
    ScriptedPrompts prompts;
    std::unique_ptr<QTemporaryDir> locks = std::make_unique<QTemporaryDir>();
    InstanceLock lock{QStringLiteral("/usr/bin/folia"), locks->path()};
    std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>(state, prompts, lock);

    bool start() {
        if (!w->load({databasePath()})) return false;
        w->show();
        QApplication::setActiveWindow(w.get());
        QElapsedTimer t;
        t.start();
        while (w->initialSelectionPending() && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        return !w->initialSelectionPending();
    }
    Organizer& org() { return *w->organizer(); }
    int nodeOf(const QString& groupName) {
        for (int i = 1; i <= w->groupTree()->nodeCount(); ++i)
            if (w->groupTree()->node(i)->text(0) == groupName) return i;
        return 0;
    }
};

std::unique_ptr<Running> g_running;

Running* running() {
    if (!g_running) {
        g_running = std::make_unique<Running>();
        if (!g_running->start()) std::abort();
    }
    return g_running.get();
}

// A small group to go to between two measured selections: the last group (the trash node
// comes after it).
int smallGroupNode(Running* r) {
    return r->org().treeNodeCount();
}

// ---- Start-up -------------------------------------------------------------------------------

// Argument 0: automatic copies switched off; 1: a copy due at every start, taken on its
// thread while the window starts (the copy's own time is not counted, only its effect).
void BM_StartupUntilFirstGroupListed(benchmark::State& s) {
    const bool backupDue = s.range(0) == 1;
    int rows = 0;
    for (auto _ : s) {
        s.PauseTiming();
        {
            auto settings = openSettingsStore();
            settings->setValue(QStringLiteral("Config/AutoBackup"), backupDue ? "1" : "0");
            settings->sync();
        }
        QDir(AutomaticBackups::defaultBaseFolder() + QStringLiteral("/copias")).removeRecursively();
        s.ResumeTiming();
        auto r = std::make_unique<Running>();
        if (!r->start()) {
            s.SkipWithError("start-up failed");
            break;
        }
        rows = r->w->documentList()->count();
        s.PauseTiming();
        const bool copying = r->w->automaticBackups()->isRunning();
        r->w->automaticBackups()->waitForFinished();
        QCoreApplication::processEvents();
        if (backupDue && !copying &&
            backups::list(r->w->automaticBackups()->folderFor(databasePath())).isEmpty())
            s.SkipWithError("no copy was taken");
        r->w->close();
        r.reset();
        s.ResumeTiming();
    }
    s.counters["rows"] = rows;
}

// ---- Listing -------------------------------------------------------------------------------

void BM_SelectRoot(benchmark::State& s) {
    Running* r = running();
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        s.ResumeTiming();
        r->org().selectGroupNode(1);
        settle();
    }
    s.counters["rows"] = r->w->documentList()->count();
    s.counters["rss_MB"] = residentMegabytes();
}

// The same in the icon layout, which places every row's cell.
void BM_SelectRootIconLayout(benchmark::State& s) {
    Running* r = running();
    r->org().setListLayout(DocumentList::IconLayout);
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        settle();
        s.ResumeTiming();
        r->org().selectGroupNode(1);
        // The icon layout places its cells in batches, one batch per pass of the event loop.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            QCoreApplication::processEvents();
            if (r->w->documentList()->iconView()->indexAt(QPoint(20, 20)).isValid()) break;
        }
        settle();
    }
    r->org().setListLayout(DocumentList::ReportLayout);
    s.counters["rows"] = r->w->documentList()->count();
    s.counters["rss_MB"] = residentMegabytes();
}

void BM_StoreLoadAll(benchmark::State& s) {
    DocumentStore& db = running()->state.store;
    qsizetype rows = 0;
    for (auto _ : s) {
        QList<NoteRecord> all = db.documents(DocumentStore::kAllGroups).value();
        rows = all.size();
        // Freeing the rows is not part of reading them (the window frees its old rows when it
        // leaves the root, too).
        s.PauseTiming();
        all = {};
        s.ResumeTiming();
    }
    s.counters["rows"] = double(rows);
}

void BM_SelectLargeGroup(benchmark::State& s) {
    Running* r = running();
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        s.ResumeTiming();
        r->org().selectGroupNode(2);
        settle();
    }
    s.counters["rows"] = r->w->documentList()->count();
}

void BM_StoreLoadLargeGroup(benchmark::State& s) {
    Running* r = running();
    const qint32 id = GroupTree::groupId(GroupTree::key(r->w->groupTree()->node(2)));
    qsizetype rows = 0;
    for (auto _ : s) rows = r->state.store.documents(id).value().size();
    s.counters["rows"] = double(rows);
}

// ---- Search ---------------------------------------------------------------------------------

// The candidate text whose matches come nearest to 15 % of the documents.
QString searchText() {
    static QString text;
    if (text.isEmpty()) {
        DocumentStore& db = running()->state.store;
        const qint64 target = db.countDocuments(DocumentListQuery{}).value() * 15 / 100;
        qint64 best = -1;
        for (const char* c : {"con", "ión", "de la", "ra", "ia", "ma", "ro", "ci", "es", "Re"}) {
            DocumentListQuery q;
            q.scope = DocumentListQuery::Scope::TitleSearch;
            q.titlePart = QString::fromUtf8(c);
            const qint64 n = db.countDocuments(q).value();
            if (best < 0 || std::abs(n - target) < std::abs(best - target)) {
                best = n;
                text = QString::fromUtf8(c);
            }
        }
    }
    return text;
}

void BM_SearchTitles(benchmark::State& s) {
    Running* r = running();
    const QString text = searchText();
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        s.ResumeTiming();
        // What "Buscar" in the search dialog runs.
        r->org().showSearchResults(text);
        settle();
    }
    s.SetLabel(("\"" + text + "\"").toStdString());
    s.counters["rows"] = r->w->documentList()->count();
}

void BM_StoreSearchTitles(benchmark::State& s) {
    DocumentStore& db = running()->state.store;
    const QString text = searchText();
    qsizetype rows = 0;
    for (auto _ : s) rows = db.searchDocuments(text).value().size();
    s.counters["rows"] = double(rows);
}

// ---- Search in the documents' text ------------------------------------------------------------

// Argument 0: a rare word (a year of a few titles, about 0.01 %); 1: a word of the titles and
// so of the bodies that repeat them (about 5 %); 2: a word of nearly every body.
const char* const kContentWords[] = {"1987", "Sevilla", "presupuesto"};

void waitForContentSearch(Running* r) {
    QElapsedTimer t;
    t.start();
    while (r->org().isSearching() && t.elapsed() < 600000) QCoreApplication::processEvents();
}

// Until the window shows the best rows: what "Buscar" runs with the box for the text on; the
// rest of the list is read on a worker meanwhile (waited for outside the timing).
void BM_SearchContentFirstRows(benchmark::State& s) {
    Running* r = running();
    const QString text = QString::fromUtf8(kContentWords[s.range(0)]);
    for (auto _ : s) {
        s.PauseTiming();
        waitForContentSearch(r);
        r->org().selectGroupNode(smallGroupNode(r));
        s.ResumeTiming();
        r->org().showSearchResults(text, true);
        settle();
    }
    s.counters["shown"] = r->w->documentList()->count();
    waitForContentSearch(r);
    s.SetLabel(("\"" + text + "\"").toStdString());
    s.counters["rows"] = r->w->documentList()->count();
}

// Until the whole list and its count are in the window.
void BM_SearchContentWhole(benchmark::State& s) {
    Running* r = running();
    const QString text = QString::fromUtf8(kContentWords[s.range(0)]);
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        s.ResumeTiming();
        r->org().showSearchResults(text, true);
        waitForContentSearch(r);
        settle();
    }
    s.SetLabel(("\"" + text + "\"").toStdString());
    s.counters["rows"] = r->w->documentList()->count();
}

// The store alone: every row of the search, and the first page of it.
void BM_StoreSearchContent(benchmark::State& s) {
    DocumentStore& db = running()->state.store;
    const QString text = QString::fromUtf8(kContentWords[s.range(0)]);
    const qsizetype limit = s.range(1) ? Organizer::kFirstContentRows : -1;
    qsizetype rows = 0;
    for (auto _ : s) rows = db.searchContent(text, limit).value().size();
    s.SetLabel(("\"" + text + "\"").toStdString());
    s.counters["rows"] = double(rows);
}

// ---- Sorting ---------------------------------------------------------------------------------

void BM_SortAllRows(benchmark::State& s) {
    Running* r = running();
    r->org().selectGroupNode(1);
    const int column = int(s.range(0));
    for (auto _ : s) {
        r->org().sortByColumn(column);  // every click flips the order
        settle();
    }
    s.counters["rows"] = r->w->documentList()->count();
}

// The root listed afresh, then a jump to its end: the last page read and a row of it
// selected and previewed. The very last row is the 1 MB document (added last), whose preview
// has a benchmark of its own: the jump goes to the row before it.
void BM_JumpToLastRow(benchmark::State& s) {
    Running* r = running();
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectGroupNode(smallGroupNode(r));
        r->org().selectGroupNode(1);
        settle();
        s.ResumeTiming();
        r->org().selectDocumentItem(r->w->documentList()->count() - 1);
        settle();
    }
    s.counters["row"] = r->w->documentList()->selectedRow() + 1;
}

// ---- The preview of a 1 MB document ----------------------------------------------------------

void BM_SelectMegabyteDocument(benchmark::State& s) {
    Running* r = running();
    r->org().selectGroupNode(3);  // the second group holds the big document
    const QStringList titles = [&] {
        QStringList t;
        for (int i = 0; i < r->w->documentList()->count(); ++i)
            t << r->w->documentList()->model()->text(i, 0);
        return t;
    }();
    const int big = titles.indexOf(kBigTitle) + 1;
    const int other = big == 1 ? 2 : 1;
    if (big < 1) {
        s.SkipWithError("no 1 MB document in the second group");
        return;
    }
    qsizetype chars = 0;
    for (auto _ : s) {
        s.PauseTiming();
        r->org().selectDocumentItem(other);
        settle();
        s.ResumeTiming();
        r->org().selectDocumentItem(big);
        r->w->preview()->viewport()->repaint();
        chars = r->org().currentDocument().body.size();
    }
    s.counters["body_chars"] = double(chars);
    s.counters["preview_chars"] = double(r->w->preview()->document()->characterCount());
}

void BM_StoreReadMegabyteDocument(benchmark::State& s) {
    Running* r = running();
    DocumentStore& db = r->state.store;
    qint32 id = 0;
    for (const NoteRecord& n : db.searchDocuments(kBigTitle).value()) id = n.id;
    qsizetype chars = 0;
    for (auto _ : s) chars = db.documentBody(id).value().size();
    s.counters["body_chars"] = double(chars);
}

void BM_CodecReadMegabyteDocument(benchmark::State& s) {
    const QByteArray rtf = rtf::rtfFromStoredBody(megabyteBody());
    for (auto _ : s) {
        QTextDocument doc;
        benchmark::DoNotOptimize(rtf::readRtf(rtf, &doc).ok);
    }
}

// ---- Memory with every row listed -----------------------------------------------------------

void BM_MemoryAllRowsListed(benchmark::State& s) {
    const double before = residentMegabytes();
    Running* r = running();
    r->org().selectGroupNode(1);
    settle();
    for (auto _ : s) benchmark::DoNotOptimize(r->w->documentList()->count());
    s.counters["rss_before_window_MB"] = before;
    s.counters["rss_all_rows_MB"] = residentMegabytes();
    s.counters["rss_anon_MB"] = residentMegabytes("RssAnon:");
    s.counters["rss_file_MB"] = residentMegabytes("RssFile:");
}

}  // namespace

// The window is opened first, so that the memory figure shows what it costs on its own.
BENCHMARK(BM_MemoryAllRowsListed)->Iterations(1)->Unit(benchmark::kMillisecond);
// One start per repetition: with a copy due each start copies the whole file, and letting the
// library pick the number of iterations ran dozens of copies at 100,000 documents.
BENCHMARK(BM_StartupUntilFirstGroupListed)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectRoot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectRootIconLayout)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreLoadAll)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectLargeGroup)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreLoadLargeGroup)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchTitles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreSearchTitles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchContentFirstRows)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchContentWhole)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreSearchContent)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SortAllRows)
    ->DenseRange(1, 4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_JumpToLastRow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectMegabyteDocument)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CodecReadMegabyteDocument)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoreReadMegabyteDocument)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Offscreen, with settings of its own: the run never touches the user's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    QApplication::setApplicationName(QStringLiteral("Folia"));
    QApplication::setOrganizationName(QStringLiteral("Quillbox"));
    if (!ensureDatabase(databasePath())) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_running.reset();  // the window goes before the application
    return 0;
}
