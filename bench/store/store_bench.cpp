// Each store operation beside the same statement run through the plain SQLite API, on a
// generated file of 1,000 groups and 100,000 documents (about 2 KB of RTF each).
//
// FOLIA_BENCH_DB names the generated file (made when missing; default store-bench.qbx in the
// current folder). The benchmarks work on a copy, so that the adds do not grow it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <random>
#include <vector>

#include "generator.h"
#include "richtext/body_text.h"
#include "store/document_store.h"
#include "store/sql_functions.h"
#include "store/statements.h"

namespace {

using folia::DocumentStore;

// Shared by every benchmark: the store and a second plain SQLite connection onto the same working
// copy, so each Store_ benchmark and its Raw_ twin read the same rows. largeGroup starts at 1 and
// is replaced by the group with most rows; ids holds up to 4096 sampled document IDs for the body
// reads; values is the document every add writes.
struct Fixture {
    DocumentStore store;
    sqlite3* raw = nullptr;
    qint32 largeGroup = 1;
    std::vector<qint32> ids;
    folia::DocumentValues values;
};

// SQLITE_PREPARE_PERSISTENT suits statements reused across many iterations. Any prepare failure
// ends the process, so callers never get a null statement; each caller finalizes what it prepares.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

// Column 3 of each EXPLAIN QUERY PLAN row is the plan's detail text, so the output shows which
// index, if any, each timed statement uses.
void printPlan(sqlite3* db, const char* label, const char* sql) {
    const QByteArray q = QByteArray("EXPLAIN QUERY PLAN ") + sql;
    sqlite3_stmt* s = prepare(db, q.constData());
    while (sqlite3_step(s) == SQLITE_ROW)
        std::fprintf(stderr, "  %-8s %s\n", label,
                     reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
}

// Built once, on the first call from whichever benchmark runs first, and never deleted, so its
// setup stays outside every timed loop. Steps run in order: generate the base file if missing,
// copy it to a fresh .work file, open the store on the copy, then the plain connection; any
// failure exits the process.
Fixture& fixture() {
    static Fixture* f = [] {
        const QString base = qEnvironmentVariableIsSet("FOLIA_BENCH_DB")
                                 ? qEnvironmentVariable("FOLIA_BENCH_DB")
                                 : QStringLiteral("store-bench.qbx");
        // An existing base file is reused as it is, whatever options made it.
        if (!QFileInfo::exists(base)) {
            std::fprintf(stderr, "generating %s (1,000 groups, 100,000 documents)...\n",
                         qPrintable(base));
            QElapsedTimer t;
            t.start();
            // The braces take the GeneratorOptions defaults: 1,000 groups, 100,000 documents,
            // 10,000 of them in the first group.
            const QString error = folia::bench::generateDatabase(base, {});
            if (!error.isEmpty()) {
                std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
                std::exit(1);
            }
            std::fprintf(stderr, "generated in %.1f s\n", double(t.elapsed()) / 1000.0);
        }
        const QString work = base + QStringLiteral(".work");
        // The last run's copy, grown by its adds, goes first, since QFile::copy does not overwrite
        // an existing file.
        QFile::remove(work);
        if (!QFile::copy(base, work)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(base));
            std::exit(1);
        }
        auto* fx = new Fixture;
        // The store opens first, so its upgrade from the generator's first schema is done before
        // the plain connection reads the tables.
        if (const folia::StoreResult<> opened = fx->store.open(work); !opened) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(work),
                         qPrintable(opened.error()));
            std::exit(1);
        }
        // The plain connection gets what every store connection gets.
        sqlite3_open_v2(QFile::encodeName(QFileInfo(work).absoluteFilePath()).constData(), &fx->raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Lets the plain connection wait up to 3 s for a lock held by the store's connection
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(fx->raw, 3000);
        // Registers the store's SQL functions here too, so that shared statements that call them
        // prepare and run on this connection.
        folia::registerStoreFunctions(fx->raw);
        sqlite3_exec(fx->raw, folia::sql::kConnectionPragmas, nullptr, nullptr, nullptr);

        // The largest group, and random documents for the body reads.
        sqlite3_stmt* s = prepare(fx->raw,
                                  "SELECT nGroupID FROM Notes GROUP BY nGroupID ORDER BY count(*) "
                                  "DESC LIMIT 1");
        // On an empty Notes table no row comes back and largeGroup stays 1.
        if (sqlite3_step(s) == SQLITE_ROW) fx->largeGroup = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        s = prepare(fx->raw, "SELECT ID FROM Notes");
        std::vector<qint32> all;
        while (sqlite3_step(s) == SQLITE_ROW) all.push_back(sqlite3_column_int(s, 0));
        sqlite3_finalize(s);
        // The fixed seed picks the same IDs on every run over the same file; picks are with
        // replacement, so IDs can repeat, and none are made when the table is empty.
        std::mt19937 g(7);
        for (int i = 0; i < 4096 && !all.empty(); ++i)
            fx->ids.push_back(all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(g)]);

        // The body is 2,000 'x' inside an RTF header and closing brace: 7 + 2,000 + 1 = 2,008
        // characters.
        fx->values.title = QStringLiteral("Reunión de presupuesto");
        fx->values.created = fx->values.updated = QStringLiteral("14/12/2026 09:05");
        fx->values.priority = QStringLiteral("Normal");
        fx->values.icon = 5;
        fx->values.color = 255;
        fx->values.body =
            QString(2000, QLatin1Char('x')).prepend(QStringLiteral("{\\rtf1 ")) + QLatin1Char('}');

        // The count is taken at setup, before any add grows the table.
        std::fprintf(stderr, "file: %s, %zu documents, large group %d\nquery plans:\n",
                     qPrintable(base), all.size(), fx->largeGroup);
        // Printed once to stderr, ahead of the benchmark results.
        printPlan(fx->raw, "group", folia::sql::kSelectNotesOfGroup);
        printPlan(fx->raw, "all", folia::sql::kSelectAllNotes);
        printPlan(fx->raw, "search", folia::sql::kSearchNotes);
        printPlan(fx->raw, "body", folia::sql::kSelectBody);
        return fx;
    }();
    return *f;
}

// Reads every column of every row, as a caller that used the values would.
qint64 drain(sqlite3_stmt* s) {
    // The sum is returned so the reads cannot be optimized away. Columns follow the Raw_SearchLike
    // select: 0 ID, 1–4 title, dates and priority, 5 icon, 6 colour, 7 group; columns 1–4 and 6
    // are fetched as text, forcing any conversion.
    qint64 sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sum += sqlite3_column_int(s, 0);
        for (int c : {1, 2, 3, 4, 6}) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            sum += sqlite3_column_bytes(s, c);
        }
        sum += sqlite3_column_int(s, 5) + sqlite3_column_int(s, 7);
    }
    // Reset keeps the bindings, so a statement without parameters can step again next iteration as
    // it is.
    sqlite3_reset(s);
    return sum;
}

// The floor for any list that hands out Qt strings: the plain statement, each text copied
// into a QString (what the store adds is only this copying).
struct CopiedRow {
    // Same column order as drain; icon is narrowed to qint16.
    qint32 id, group;
    qint16 icon;
    QString title, added, updated, priority, colour;
};
// clear() keeps the vector's capacity, so after the first iteration the timed cost is the QString
// copies rather than growing the vector. Returns the row count.
size_t drainCopy(sqlite3_stmt* s, std::vector<CopiedRow>& rows) {
    rows.clear();
    // Passing the byte length spares fromUtf8 a scan for the terminator.
    auto text = [s](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                 sqlite3_column_bytes(s, c));
    };
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 7),
                        qint16(sqlite3_column_int(s, 5)), text(1), text(2), text(3), text(4),
                        text(6)});
    sqlite3_reset(s);
    return rows.size();
}

// ---- list one group -------------------------------------------------------------------------
void Store_ListGroup(benchmark::State& state) {
    Fixture& f = fixture();
    qsizetype rows = 0;
    for (auto _ : state) {
        // rows keeps the last list's size for the rows counter; DoNotOptimize on the data keeps
        // the list from being discarded.
        const auto list = f.store.documents(f.largeGroup).value();
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rows"] = double(rows);
}
void Raw_ListGroup(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSelectNotesOfGroup);
    for (auto _ : state) {
        // Bound inside the timed loop, so the raw figure includes the bind.
        sqlite3_bind_int(s, 1, f.largeGroup);
        benchmark::DoNotOptimize(drain(s));
    }
    sqlite3_finalize(s);
}

// Same statement as Raw_ListGroup plus a QString per text; the gap between the two is the cost of
// that copying.
void RawCopy_ListGroup(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSelectNotesOfGroup);
    std::vector<CopiedRow> rows;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, f.largeGroup);
        benchmark::DoNotOptimize(drainCopy(s, rows));
    }
    sqlite3_finalize(s);
}

// ---- list all ---------------------------------------------------------------------------------
void Store_ListAll(benchmark::State& state) {
    Fixture& f = fixture();
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto list = f.store.documents(DocumentStore::kAllGroups).value();
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rows"] = double(rows);
}
void Raw_ListAll(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSelectAllNotes);
    // No parameter to bind; drain resets the statement between iterations.
    for (auto _ : state) benchmark::DoNotOptimize(drain(s));
    sqlite3_finalize(s);
}

void RawCopy_ListAll(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSelectAllNotes);
    std::vector<CopiedRow> rows;
    for (auto _ : state) benchmark::DoNotOptimize(drainCopy(s, rows));
    sqlite3_finalize(s);
}

// ---- title search -----------------------------------------------------------------------------
const char* const kSearchTexts[] = {"inf", "reunión", "zzz"};

// state.range(0), from DenseRange(0, 2), indexes kSearchTexts; the second text holds a non-ASCII
// letter, where the engine's LIKE folding and kSearchNotes may give different rows.
void Store_Search(benchmark::State& state) {
    Fixture& f = fixture();
    // Converted once, outside the timed loop.
    const QString text = QString::fromUtf8(kSearchTexts[state.range(0)]);
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto list = f.store.searchDocuments(text).value();
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(kSearchTexts[state.range(0)]);
}
void Raw_Search(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSearchNotes);
    for (auto _ : state) {
        // SQLITE_STATIC is enough because the literals live for the whole process; -1 reads up to
        // the terminator.
        sqlite3_bind_text(s, 1, kSearchTexts[state.range(0)], -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(drain(s));
    }
    sqlite3_finalize(s);
    state.SetLabel(kSearchTexts[state.range(0)]);
}
// For reference: the engine's own LIKE, which folds ASCII letters only.
void Raw_SearchLike(benchmark::State& state) {
    Fixture& f = fixture();
    // ?1 wrapped in % on both sides matches anywhere in the title; the column list is the one
    // drain expects.
    sqlite3_stmt* s = prepare(
        f.raw,
        "SELECT ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nColor, nGroupID FROM "
        "Notes WHERE nNoteTitle LIKE '%' || ?1 || '%' ORDER BY ID");
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, kSearchTexts[state.range(0)], -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(drain(s));
    }
    sqlite3_finalize(s);
    state.SetLabel(kSearchTexts[state.range(0)]);
}

// ---- one body ---------------------------------------------------------------------------------
void Store_DocumentBody(benchmark::State& state) {
    Fixture& f = fixture();
    size_t i = 0;
    for (auto _ : state) {
        // Cycles through the sampled IDs, so successive iterations read different documents rather
        // than the same row.
        const QString body = f.store.documentBody(f.ids[i++ % f.ids.size()]).value();
        benchmark::DoNotOptimize(body.data());
    }
}
void Raw_DocumentBody(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kSelectBody);
    size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, f.ids[i++ % f.ids.size()]);
        // column_text makes the engine produce the body as text, as a caller of the store would
        // need it.
        if (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, 0));
            benchmark::DoNotOptimize(sqlite3_column_bytes(s, 0));
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

// ---- one add (durable)
// ----------------------------------------------------------------------------
void Store_AddDocument(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Every add goes to the large group, which grows through the run; only the .work copy
        // changes. SkipWithError marks the benchmark failed.
        if (!f.store.addDocument(f.largeGroup, f.values)) state.SkipWithError("add failed");
    }
}
void Raw_AddDocument(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3_stmt* s = prepare(f.raw, folia::sql::kInsertNote);
    // Converted to UTF-8 once, outside the loop; SQLITE_STATIC holds because these arrays outlive
    // every step. The colour is bound as the text of its number.
    const QByteArray title = f.values.title.toUtf8(), add = f.values.created.toUtf8(),
                     priority = f.values.priority.toUtf8(),
                     color = QByteArray::number(f.values.color), body = f.values.body.toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, title.constData(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, f.largeGroup);
        sqlite3_bind_text(s, 3, priority.constData(), int(priority.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, f.values.icon);
        sqlite3_bind_text(s, 5, add.constData(), int(add.size()), SQLITE_STATIC);
        // The created stamp is bound to both date parameters, since created and updated were set
        // to the same text.
        sqlite3_bind_text(s, 6, add.constData(), int(add.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 7, color.constData(), int(color.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 8, body.constData(), int(body.size()), SQLITE_STATIC);
        // The statement is reset after a failed step too, so the next iteration can still run.
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

BENCHMARK(Store_ListGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_ListGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(RawCopy_ListGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_ListAll)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_ListAll)->Unit(benchmark::kMillisecond);
BENCHMARK(RawCopy_ListAll)->Unit(benchmark::kMillisecond);
// DenseRange(0, 2) runs each search three times, with state.range(0) set to 0, 1 and 2.
BENCHMARK(Store_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_SearchLike)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Single body reads are reported in microseconds; lists, searches and adds in milliseconds.
BENCHMARK(Store_DocumentBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raw_DocumentBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(Store_AddDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_AddDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The store reads each added body with the RTF reader (for the full-text index).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform set above lets QGuiApplication start without a display.
    QGuiApplication app(argc, argv);
    // Set before any benchmark runs, so every add the store makes can extract its body's text.
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
