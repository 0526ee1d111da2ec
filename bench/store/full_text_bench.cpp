// The full-text index on a generated file of 1,000 groups and 100,000 documents (about 2 KB of
// RTF each): content queries, indexing the whole file as the first open of an older file does,
// the cost of the index on an add and an update (beside the same write without it), and the
// file's growth.
//
// FOLIA_BENCH_DB names the generated file (made when missing; default store-bench.qbx in the
// current folder). It is never written: the benchmarks work on copies beside it.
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

struct Fixture {
    DocumentStore store;
    sqlite3* raw = nullptr;
    qint32 group = 1;
    std::vector<qint32> ids;
    folia::DocumentValues values;
};
Fixture* fx = nullptr;

[[noreturn]] void die(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "full_text_bench: %s %s\n", what, qPrintable(detail));
    std::exit(1);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        die("cannot open", path);
    sqlite3_busy_timeout(db, 3000);
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        die("prepare failed:", QString::fromUtf8(sqlite3_errmsg(db)));
    return s;
}

void copyFresh(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-journal"));
    if (!QFile::copy(from, to)) die("cannot copy", from);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Makes the file (its compacted size) what the first schema version held: no full-text index.
qint64 makeOlderFile(const QString& path) {
    sqlite3* db = openRaw(path);
    const QByteArray drop = QByteArray(folia::sql::kDropNotesText) +
                            " PRAGMA user_version = 1; VACUUM;";
    if (!exec(db, drop.constData()))
        die("cannot make an older file:", QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return QFileInfo(path).size();
}

qint64 compactedSize(const QString& path) {
    sqlite3* db = openRaw(path);
    if (!exec(db, "VACUUM")) die("cannot compact", path);
    sqlite3_close(db);
    return QFileInfo(path).size();
}

// Indexing the whole file, as the first open of an older file does it; the growth it brings.
// The indexed copy is left for the other benchmarks.
void measureIndexing(const QString& base, const QString& older) {
    copyFresh(base, older);
    const qint64 before = makeOlderFile(older);
    qint64 reports = 0, total = 0;
    QElapsedTimer t;
    t.start();
    {
        DocumentStore store;
        const folia::StoreResult<> opened =
            store.open(older, DocumentStore::ReadPattern::Repeated, [&](qint64, qint64 all) {
                ++reports;
                total = all;
            });
        if (!opened) die("upgrade failed:", opened.error());
    }
    const double seconds = double(t.elapsed()) / 1000.0;
    const qint64 after = compactedSize(older);
    std::fprintf(stderr,
                 "indexing %lld documents: %.1f s (%lld progress reports)\n"
                 "file size without the index %.1f MB, with it %.1f MB: growth %.1f %%\n",
                 qlonglong(total), seconds, qlonglong(reports), double(before) / 1e6,
                 double(after) / 1e6, 100.0 * double(after - before) / double(before));
}

void setUp(const QString& work) {
    fx = new Fixture;
    if (const folia::StoreResult<> opened = fx->store.open(work); !opened)
        die("cannot open", opened.error());
    fx->raw = openRaw(work);
    folia::registerStoreFunctions(fx->raw);
    exec(fx->raw, folia::sql::kConnectionPragmas);
    sqlite3_stmt* s = prepare(fx->raw, "SELECT ID, nGroupID FROM Notes WHERE nGroupID IS NOT NULL");
    std::vector<qint32> all;
    while (sqlite3_step(s) == SQLITE_ROW) {
        all.push_back(sqlite3_column_int(s, 0));
        fx->group = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
    if (all.empty()) die("no documents in", work);
    std::mt19937 g(7);
    for (int i = 0; i < 4096; ++i)
        fx->ids.push_back(all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(g)]);
    fx->values.title = QStringLiteral("Reunión de presupuesto");
    fx->values.created = fx->values.updated = QStringLiteral("14/12/2026 09:05");
    fx->values.priority = QStringLiteral("Normal");
    fx->values.icon = 5;
    fx->values.color = 255;
    // About 2 KB of RTF, as the generated documents.
    QString body = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    while (body.size() < 2000)
        body += QStringLiteral("Revisar el presupuesto del cliente y preparar la factura. \\par ");
    fx->values.body = body + u'}';
}

// ---- content queries ----------------------------------------------------------------------------
// The generated bodies draw on a few dozen words, so that each of them is in nearly every
// document: the worst case, every row ranked and listed. The titles vary more: a word or a
// phrase of them is found in a few percent of the documents, as a word usually is in real
// text. Then a word start, two words, and a word found nowhere.
const char* const kQueries[] = {"presupuesto", "presu",         "factura llamar",
                                "paella",      "\"cita medica\"", "angel",
                                "zanahoria"};

void Store_SearchContent(benchmark::State& state) {
    const QString text = QString::fromUtf8(kQueries[state.range(0)]);
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto found = fx->store.searchContent(text);
        if (!found) state.SkipWithError("search failed");
        rows = found->size();
    }
    state.SetLabel(std::string(kQueries[state.range(0)]) + ", " + std::to_string(rows) + " rows");
}

// ---- one add and one update (durable), with and without the index ----------------------------
void Store_AddDocument(benchmark::State& state) {
    for (auto _ : state)
        if (!fx->store.addDocument(fx->group, fx->values)) state.SkipWithError("add failed");
}
void Raw_AddDocumentWithoutIndex(benchmark::State& state) {
    sqlite3_stmt* s = prepare(fx->raw, folia::sql::kInsertNote);
    const QByteArray title = fx->values.title.toUtf8(), stamp = fx->values.created.toUtf8(),
                     priority = fx->values.priority.toUtf8(), body = fx->values.body.toUtf8();
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, title.constData(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, fx->group);
        sqlite3_bind_text(s, 3, priority.constData(), int(priority.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, fx->values.icon);
        sqlite3_bind_text(s, 5, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 6, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 7, "255", 3, SQLITE_STATIC);
        sqlite3_bind_text(s, 8, body.constData(), int(body.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
void Store_UpdateDocument(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        if (!fx->store.updateDocument(fx->ids[i++ % fx->ids.size()], fx->values))
            state.SkipWithError("update failed");
}
void Raw_UpdateDocumentWithoutIndex(benchmark::State& state) {
    sqlite3_stmt* s = prepare(fx->raw, folia::sql::kUpdateNote);
    const QByteArray title = fx->values.title.toUtf8(), stamp = fx->values.created.toUtf8(),
                     priority = fx->values.priority.toUtf8(), body = fx->values.body.toUtf8();
    size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, title.constData(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, priority.constData(), int(priority.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, fx->values.icon);
        sqlite3_bind_text(s, 4, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 5, "255", 3, SQLITE_STATIC);
        sqlite3_bind_text(s, 6, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 7, fx->ids[i++ % fx->ids.size()]);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("update failed");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    folia::setDefaultBodyTextExtractor(folia::rtf::bodyTextExtractor());
    benchmark::Initialize(&argc, argv);
    const QString base = qEnvironmentVariableIsSet("FOLIA_BENCH_DB")
                             ? qEnvironmentVariable("FOLIA_BENCH_DB")
                             : QStringLiteral("store-bench.qbx");
    if (!QFileInfo::exists(base)) {
        std::fprintf(stderr, "generating %s (1,000 groups, 100,000 documents)...\n",
                     qPrintable(base));
        const QString error = folia::bench::generateDatabase(base, {});
        if (!error.isEmpty()) die("generation failed:", error);
    }
    const QString work = base + QStringLiteral(".fts-work");
    if (qEnvironmentVariableIsSet("FOLIA_BENCH_SKIP_INDEXING"))
        copyFresh(base, work);
    else
        measureIndexing(base, work);
    setUp(work);

    benchmark::RegisterBenchmark("Store_SearchContent", Store_SearchContent)
        ->DenseRange(0, int(std::size(kQueries)) - 1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store_AddDocument", Store_AddDocument)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Raw_AddDocumentWithoutIndex", Raw_AddDocumentWithoutIndex)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store_UpdateDocument", Store_UpdateDocument)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Raw_UpdateDocumentWithoutIndex", Raw_UpdateDocumentWithoutIndex)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
