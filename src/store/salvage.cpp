#include "store/salvage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "store/automatic_backup.h"
#include "store/body_text.h"
#include "store/document_store.h"
#include "store/engine_error.h"
#include "store/file_header.h"
#include "store/full_text.h"
#include "store/integrity.h"
#include "store/list_statements.h"
#include "store/sql_functions.h"
#include "store/sqlite_db.h"
#include "store/statements.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia::salvage {
namespace {

using Kind = StoreErrorKind;

const QString kTooDamaged = QStringLiteral(
    "La base de datos está demasiado dañada: no se puede leer la lista de sus tablas.");
const QString kPasswordUnreadable = QStringLiteral(
    "La contraseña de acceso de la base de datos no se puede leer; repararla la dejaría sin "
    "protección.");
const QString kCopyInvalid = QStringLiteral("La copia reparada no es válida.");

// Whether an engine code stops the whole salvage (the source read can go on after others).
bool isFatal(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_NOMEM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// The damaged file, opened only to read, with the engine's checks on every cell it reads. A
// file cut short is read as far as it goes: the pages past its end read as damaged.
StoreResult<> openSource(db::Connection& c, const QString& path, bool* cutShort) {
    const StoreResult<FileHeader> header = readFileHeader(path);
    if (!header) return header.failure();
    const quint32 pageSize = header->pageSize;
    if (pageSize >= 512 && (header->fileSize % pageSize != 0 ||
                            qint64(header->pageCount) * pageSize > header->fileSize))
        *cutShort = true;
    if (db::Status s = c.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX); !s)
        return engineError(s, EngineSite::RepairSource);
    c.setBusyTimeout(3000);
    sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The list's indexes name the store's collation: the schema must know it to be read.
    if (registerStoreFunctions(c.handle()) != SQLITE_OK)
        return engineError(c.lastError(), EngineSite::RepairSource);
    // No mapping: a page past the end of a file cut short must read as an error, not fault.
    // The schema's "writable" mode (on a connection that only reads) makes the engine read a
    // file shorter than its header says as far as it goes, instead of refusing it whole.
    (void)c.exec("PRAGMA mmap_size = 0; PRAGMA cell_size_check = ON; PRAGMA writable_schema = ON");
    return {};
}

// How many rowids past a damaged page are looked up one by one for the next readable row.
constexpr qint64 kProbeLimit = 4'000'000;

// The first failure that stops the whole salvage, wherever it happened; once there is one,
// every reading and writing below stops and the salvage answers with it.
struct Stop {
    std::optional<StoreError> error;
    explicit operator bool() const { return error.has_value(); }
    void set(StoreError e) {
        if (!error) error = std::move(e);
    }
};

// What the source says of itself, read row by row; every failed read counts as damage.
struct Source {
    db::Connection& c;
    Stop& stop;
    bool damaged = false;

    // A failure of the source: one that stops the salvage is recorded; true when it was one.
    bool fatal(const db::Status& s) {
        if (!isFatal(s.code)) return false;
        stop.set(engineError(s, EngineSite::RepairSource));
        return true;
    }

    // Runs `sqlText`, handing each row to `row`, until its end or the first failure; false
    // when the statement could not even be prepared.
    template <typename Row>
    bool read(const QByteArray& sqlText, Row&& row) {
        if (stop) return true;
        db::Statement s = c.prepare(sqlText);
        if (!s.ok()) {
            fatal(s.status());
            return false;
        }
        while (!stop && s.next()) row(s);
        if (!s.ok() && !fatal(s.status())) {
            qCWarning(lcStore).noquote()
                << "repair: reading" << sqlText << ":" << s.status().message;
            damaged = true;
        }
        return true;
    }

    // Whether the file has the table; nullopt (the reason in `stop`) when its list of tables
    // cannot be read.
    std::optional<bool> hasTable(const char* name) {
        db::Statement s =
            c.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        if (!s.ok()) {
            stop.set({Kind::Damaged, kTooDamaged});
            return std::nullopt;
        }
        s.bindUtf8(1, name);
        if (s.next()) return true;
        if (!s.ok()) {
            if (!fatal(s.status())) stop.set({Kind::Damaged, kTooDamaged});
            return std::nullopt;
        }
        return false;
    }

    // Every row of `table` that can be read, in rowid order, handed to `row` (column 0 is the
    // rowid, then `columns`). Where a page cannot be read, the rows after it are looked for
    // one rowid at a time, up to `bound`, and the walk goes on from the first one found.
    // Rowids already handed over, and rows out of order (a damaged page read as rows), are
    // passed over.
    template <typename Row>
    void walk(const char* table, const char* columns, qint64 bound, Row&& row) {
        if (stop) return;
        const QByteArray select =
            QByteArray("SELECT rowid, ") + columns + " FROM " + table + " NOT INDEXED ";
        db::Statement scan = c.prepare(select + "WHERE rowid >= ?1 ORDER BY rowid");
        db::Statement point = c.prepare(select + "WHERE rowid = ?1");
        if (!scan.ok() || !point.ok()) {
            const db::Status& why = !scan.ok() ? scan.status() : point.status();
            if (fatal(why)) return;
            qCWarning(lcStore).noquote()
                << "repair: table" << table << "not readable:" << why.message;
            damaged = true;
            return;
        }
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        qint64 next = kMin;
        for (;;) {
            scan.reset();
            scan.bindInt(1, next);
            while (scan.next()) {
                const qint64 id = scan.int64(0);
                if (id < next) continue;
                row(scan);
                if (stop) return;
                if (id == std::numeric_limits<qint64>::max()) return;
                next = id + 1;
            }
            if (scan.ok()) return;
            if (fatal(scan.status())) return;
            qCWarning(lcStore).noquote() << "repair: table" << table << "after rowid"
                                         << (next == kMin ? 0 : next - 1) << ":"
                                         << scan.status().message;
            damaged = true;
            bool found = false;
            // However large the bound a damaged file claims, the search ends.
            const qint64 from = std::max<qint64>(next, 1);
            const qint64 to = std::min(bound, from + kProbeLimit);
            for (qint64 id = from; id <= to && !found; ++id) {
                point.reset();
                point.bindInt(1, id);
                if (point.next()) {
                    row(point);
                    if (stop) return;
                    next = id + 1;
                    found = true;
                } else if (!point.ok() && fatal(point.status())) {
                    return;
                }
            }
            point.reset();
            if (!found) return;
        }
    }

    // One row by its rowid, when it can be read.
    template <typename Row>
    void one(const char* table, const char* columns, qint64 id, Row&& row) {
        if (stop) return;
        db::Statement point = c.prepare(QByteArray("SELECT rowid, ") + columns + " FROM " + table +
                                        " NOT INDEXED WHERE rowid = ?1");
        if (!point.ok()) return;
        point.bindInt(1, id);
        if (point.next()) row(point);
    }
};

// The new file: its failures stop the salvage, said as the new file's.
struct Target {
    db::Connection c;
    QString folder;
    Stop& stop;

    void fail(const db::Status& s) { stop.set(engineError(s, EngineSite::RepairTarget, folder)); }
    void exec(const char* sqlText) {
        if (stop) return;
        if (db::Status s = c.exec(sqlText); !s) fail(s);
    }
    db::Statement prepare(const char* sqlText) {
        db::Statement s = c.prepare(sqlText);
        if (!s.ok()) fail(s.status());
        return s;
    }
    // A row the new file's rules refuse is damage read as a row: it is left out (false). Any
    // other failure of the new file stops the repair.
    bool insertRow(db::Statement& insert) {
        if (stop) return false;
        const db::Status s = insert.run();
        insert.reset();
        insert.clearBindings();
        if (s) return true;
        const int primary = s.primaryCode();
        if (primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG) {
            qCWarning(lcStore).noquote() << "repair: row left out:" << s.message;
            return false;
        }
        fail(s);
        return false;
    }
};

QByteArray quoted(const QByteArray& name) {
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// A running digest of rows, to check that the new file holds what was written to it.
class RowDigest {
public:
    void row(qint64 rowid) {
        add(&rowid, sizeof rowid);
        ++rows_;
    }
    void integer(qint64 n) {
        const char type = SQLITE_INTEGER;
        add(&type, 1);
        add(&n, sizeof n);
    }
    void value(sqlite3_value* v) {
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_INTEGER) return integer(sqlite3_value_int64(v));
        const char t = char(type);
        add(&t, 1);
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            add(&d, sizeof d);
        } else if (type != SQLITE_NULL) {
            const void* p = sqlite3_value_blob(v);
            const int n = sqlite3_value_bytes(v);
            add(&n, sizeof n);
            if (n > 0) add(p, size_t(n));
        }
    }
    void text(const QByteArray& utf8) {
        const char t = SQLITE_TEXT;
        add(&t, 1);
        const int n = int(utf8.size());
        add(&n, sizeof n);
        if (n > 0) add(utf8.constData(), size_t(n));
    }
    QByteArray result() { return hash_.result() + QByteArray::number(rows_); }

private:
    void add(const void* p, size_t n) {
        hash_.addData(QByteArrayView(static_cast<const char*>(p), qsizetype(n)));
    }
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 rows_ = 0;
};

// Whether the source row's columns 1.. have the types the schema wants ('T' text, 'I'
// integer; NULL fits both). A damaged page read as a row gives values of other types, which
// the new file would convert on the way in.
bool typesFit(const db::Statement& row, const char* types) {
    for (int i = 0; types[i]; ++i) {
        const int type = row.type(i + 1);
        if (type == SQLITE_NULL) continue;
        if (type != (types[i] == 'I' ? SQLITE_INTEGER : SQLITE_TEXT)) return false;
    }
    return true;
}

// Binds the source row's columns 1..count to the insert's parameters 1..count, as they are.
void bindRow(db::Statement& insert, const db::Statement& row, int count) {
    for (int i = 0; i < count; ++i) insert.bindValue(i + 1, row.value(i));
}

// The digest of `table`'s rows in the new file, in rowid order; nullopt when they cannot be
// read.
std::optional<QByteArray> digestOf(db::Connection& c, const char* table, const char* columns,
                                   int count) {
    db::Statement s =
        c.prepare(QByteArray("SELECT rowid, ") + columns + " FROM " + table + " ORDER BY rowid");
    RowDigest d;
    while (s.next()) {
        d.row(s.int64(0));
        for (int i = 0; i < count; ++i) d.value(s.value(i + 1));
    }
    if (!s.ok()) return std::nullopt;
    return d.result();
}

std::optional<qint64> countOf(db::Connection& c, const char* sqlText) {
    qint64 n = 0;
    if (!c.queryInt(sqlText, &n)) return std::nullopt;
    return n;
}

constexpr const char* kNoteColumns =
    "nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, nColor, nNote";
constexpr int kNoteColumnCount = 8;
constexpr int kNoteGroupColumn = 6;  // in a row read with the rowid first

// The new file, checked before anything relies on it: the store's integrity check, our
// marks, and every row read back as it was written. Counts what it holds into `report`.
StoreResult<> verifyNewFile(const QString& targetPath, const QByteArray& adminDigest,
                            const QByteArray& groupDigest, const QByteArray& noteDigest,
                            qint64 noteCount, RepairReport& report) {
    const StoreError invalid{Kind::Damaged, kCopyInvalid};
    db::Connection c;
    if (!c.open(targetPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX) ||
        registerStoreFunctions(c.handle()) != SQLITE_OK)
        return invalid;
    if (!checkIntegrity(c, IntegrityDepth::Full, 20).sound()) return invalid;
    if (countOf(c, "PRAGMA application_id") != kApplicationId ||
        countOf(c, "PRAGMA user_version") != kSchemaVersion)
        return invalid;
    if (digestOf(c, "admin", "vPassword", 1) != adminDigest ||
        digestOf(c, "Groups", "vGroupName", 1) != groupDigest)
        return invalid;
    if (digestOf(c, "Notes", kNoteColumns, kNoteColumnCount) != noteDigest) return invalid;
    if (countOf(c, "SELECT count(*) FROM Notes") != noteCount) return invalid;
    const std::optional<qint64> groups = countOf(c, sql::kCountGroups);
    const std::optional<qint64> documents = countOf(c, sql::kCountLiveNotes);
    const std::optional<qint64> trashed =
        countOf(c, "SELECT count(*) FROM Notes WHERE nGroupID IS NULL");
    if (!groups || !documents || !trashed) return invalid;
    report.groups = *groups;
    report.documents = *documents;
    report.trashEntries = *trashed;
    return {};
}

StoreResult<RepairReport> salvage(const QString& sourcePath, const QString& targetPath,
                                  const FaultHook& fault) {
    const QString folder = QFileInfo(targetPath).absolutePath();
    Stop stop;
    db::Connection sourceConnection;
    bool cutShort = false;
    if (StoreResult<> opened = openSource(sourceConnection, sourcePath, &cutShort); !opened)
        return opened.failure();
    Source source{sourceConnection, stop};
    if (cutShort) {
        qCWarning(lcStore).noquote() << "repair: the file is shorter than its header says";
        source.damaged = true;
    }
    RepairReport report;

    // The engine's own look at every page first: whatever it finds makes the file count as
    // damaged (and kept), even when every row reads back.
    {
        const IntegrityFindings found =
            checkIntegrity(sourceConnection, IntegrityDepth::Quick, 20);
        if (!found.status.ok()) source.fatal(found.status);
        if (!found.sound()) source.damaged = true;
        if (stop) return *stop.error;
    }
    for (const char* table : {"Notes", "Groups", "admin"}) {
        const std::optional<bool> has = source.hasTable(table);
        if (!has) return *stop.error;
        if (!*has)
            return StoreError{Kind::NotOurs,
                              QStringLiteral("El archivo no es una base de datos de Folia.")};
    }
    const std::optional<bool> hasTrashTable = source.hasTable("Papelera");
    if (!hasTrashTable) return *stop.error;
    const bool hasTrash = *hasTrashTable;

    // What the file says it held: the highest IDs given, and every document ID that a derived
    // structure names (with the title it kept), so that a lost row is counted and named.
    QHash<QByteArray, qint64> sequence;
    source.read("SELECT name, seq FROM sqlite_sequence", [&](const db::Statement& s) {
        const QUtf8StringView table = s.utf8(0);
        sequence.insert(QByteArray(table.data(), table.size()), s.int64(1));
    });
    std::map<qint64, QString> named;  // document ID -> a title some index kept
    const auto name = [&](qint64 id, const QString& title) {
        QString& t = named[id];
        if (t.isEmpty()) t = title;
    };
    QList<QByteArray> noteIndexes;
    source.read("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Notes' AND "
                "sql IS NOT NULL",
                [&](const db::Statement& s) { noteIndexes << s.text(0).toUtf8(); });
    for (const QByteArray& index : noteIndexes) {
        // The list's indexes leave the trash out: only a query that says so may use them.
        const QByteArray base = "SELECT ID FROM Notes INDEXED BY " + quoted(index);
        const auto take = [&](const db::Statement& s) { name(s.int64(0), QString()); };
        if (!source.read(base, take)) source.read(base + " WHERE nGroupID IS NOT NULL", take);
    }
    source.read("SELECT ID, nNoteTitle FROM Notes INDEXED BY NotesList",
                [&](const db::Statement& s) { name(s.int64(0), s.text(1)); });
    for (const char* table : {"NotesTextSource", "NotesTitleSearch"}) {
        const std::optional<bool> has = source.hasTable(table);
        if (!has) return *stop.error;
        if (!*has) continue;
        if (std::strcmp(table, "NotesTextSource") == 0)
            source.read("SELECT ID, title FROM NotesTextSource",
                        [&](const db::Statement& s) { name(s.int64(0), s.text(1)); });
        else
            source.read("SELECT rowid FROM NotesTitleSearch",
                        [&](const db::Statement& s) { name(s.int64(0), QString()); });
    }
    if (hasTrash)
        source.read("SELECT nNoteID FROM Papelera NOT INDEXED",
                    [&](const db::Statement& s) { name(s.int64(0), QString()); });
    if (stop) return *stop.error;
    // A damaged index page may read as entries: only IDs the file can have given count.
    const qint64 highestGiven = sequence.value("Notes", std::numeric_limits<qint32>::max());
    std::erase_if(named, [&](const auto& entry) {
        return entry.first < 1 || entry.first > highestGiven ||
               entry.first > std::numeric_limits<qint32>::max();
    });
    const qint64 highestNamed = named.empty() ? 0 : named.rbegin()->first;

    // The new file, made as any new file is.
    if (const StoreResult<> created = DocumentStore::createFile(targetPath); !created)
        return created.failure();
    Target target{db::Connection(), folder, stop};
    if (db::Status s = target.c.open(targetPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX); !s)
        return engineError(s, EngineSite::RepairTarget, folder);
    if (registerStoreFunctions(target.c.handle()) != SQLITE_OK)
        return engineError(target.c.lastError(), EngineSite::RepairTarget, folder);
    target.exec("PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; BEGIN");
    if (stop) return *stop.error;

    // The access password. Without it readable the repair stops: the documents would be left
    // unprotected.
    RowDigest adminDigest;
    {
        const bool before = source.damaged;
        source.damaged = false;
        db::Statement insert = target.prepare("INSERT INTO admin (rowid, vPassword) VALUES (?1, ?2)");
        if (stop) return *stop.error;
        qint64 kept = 0;
        source.walk("admin", "vPassword", 64, [&](const db::Statement& row) {
            bindRow(insert, row, 2);
            if (typesFit(row, "T") && target.insertRow(insert)) {
                adminDigest.row(row.int64(0));
                adminDigest.value(row.value(1));
                ++kept;
            } else {
                source.damaged = true;
            }
        });
        if (stop) return *stop.error;
        if (source.damaged && kept == 0) return StoreError{Kind::Damaged, kPasswordUnreadable};
        source.damaged = source.damaged || before;
    }

    // Groups.
    QSet<qint64> groupIds;
    RowDigest groupDigest;
    {
        db::Statement insert = target.prepare("INSERT INTO Groups (ID, vGroupName) VALUES (?1, ?2)");
        if (stop) return *stop.error;
        const qint64 bound = sequence.value("Groups", 100'000);
        source.walk("Groups", "vGroupName", bound, [&](const db::Statement& row) {
            bindRow(insert, row, 2);
            if (typesFit(row, "T") && target.insertRow(insert)) {
                groupIds.insert(row.int64(0));
                groupDigest.row(row.int64(0));
                groupDigest.value(row.value(1));
            } else {
                source.damaged = true;
            }
        });
        if (stop) return *stop.error;
    }

    // The highest IDs ever given stay given: a group made for lost documents, or a document
    // made later, never takes the ID of one deleted before.
    db::Statement raiseSeq =
        target.prepare("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    db::Statement addSeq = target.prepare(
        "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM "
        "sqlite_sequence WHERE name = ?1)");
    if (stop) return *stop.error;
    const auto keepSequence = [&](const char* table, qint64 seq) {
        for (db::Statement* s : {&raiseSeq, &addSeq}) {
            s->reset();
            s->bindUtf8(1, table).bindInt(2, seq);
            if (db::Status st = s->run(); !st) return target.fail(st);
        }
    };
    keepSequence("Groups", sequence.value("Groups"));
    if (stop) return *stop.error;

    // Documents. One whose group is lost goes to "Recuperados".
    QSet<qint64> noteIds;
    std::optional<qint64> recoveredGroup;
    const auto recovered = [&]() -> std::optional<qint64> {
        if (recoveredGroup) return recoveredGroup;
        db::Statement find = target.prepare(sql::kGroupNamed);
        find.bindText(1, DocumentStore::kRecoveredGroupName);
        if (find.next()) {
            recoveredGroup = find.int64(0);
        } else {
            db::Statement add = target.prepare(sql::kInsertGroup);
            add.bindText(1, DocumentStore::kRecoveredGroupName);
            if (db::Status st = add.run(); !st) {
                target.fail(st);
                return std::nullopt;
            }
            recoveredGroup = target.c.lastInsertId();
            groupIds.insert(*recoveredGroup);
            // Made after every group read, with the highest ID: last in the digest's order.
            groupDigest.row(*recoveredGroup);
            groupDigest.text(DocumentStore::kRecoveredGroupName.toUtf8());
        }
        return recoveredGroup;
    };
    RowDigest noteDigest;
    qint64 movedToRecovered = 0;
    {
        db::Statement insert = target.prepare(
            "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
            "nColor, nNote) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (stop) return *stop.error;
        const qint64 bound = std::max(sequence.value("Notes"), highestNamed);
        const auto take = [&](const db::Statement& row) {
            const qint64 id = row.int64(0);
            if (noteIds.contains(id)) return;
            if (!typesFit(row, "TTTTIITT")) {
                source.damaged = true;
                return;
            }
            bindRow(insert, row, kNoteColumnCount + 1);
            const bool grouped = !row.isNull(kNoteGroupColumn);
            const qint64 group = row.int64(kNoteGroupColumn);
            const bool lostGroup = grouped && !groupIds.contains(group);
            qint64 groupBound = group;
            if (lostGroup) {
                const std::optional<qint64> r = recovered();
                if (!r) return;
                groupBound = *r;
                insert.bindInt(kNoteGroupColumn + 1, groupBound);
            }
            if (!target.insertRow(insert)) {
                source.damaged = true;
                return;
            }
            if (lostGroup) ++movedToRecovered;
            noteIds.insert(id);
            // The digest sees what was written, the group as bound.
            noteDigest.row(id);
            for (int i = 1; i <= kNoteColumnCount; ++i) {
                if (i == kNoteGroupColumn && grouped)
                    noteDigest.integer(groupBound);
                else
                    noteDigest.value(row.value(i));
            }
        };
        source.walk("Notes", kNoteColumns, bound, take);
        // A row that a damaged page hid from the walk may still be found by its ID.
        for (const auto& [id, title] : named)
            if (!noteIds.contains(id)) source.one("Notes", kNoteColumns, id, take);
        if (stop) return *stop.error;
    }
    if (movedToRecovered > 0)
        qCWarning(lcStore).noquote() << "repair:" << movedToRecovered
                                     << "documents whose group was lost go to"
                                     << DocumentStore::kRecoveredGroupName;

    // The trash: where each document came from, for the documents that are in it.
    if (hasTrash) {
        db::Statement insert = target.prepare(
            "INSERT INTO Papelera (nNoteID, nGroupID, vGroupName, nDeleteDate) SELECT ?1, ?2, ?3, "
            "?4 WHERE EXISTS (SELECT 1 FROM Notes WHERE ID = ?1 AND nGroupID IS NULL)");
        if (stop) return *stop.error;
        source.walk("Papelera", "nGroupID, vGroupName, nDeleteDate", highestNamed,
                    [&](const db::Statement& row) {
                        bindRow(insert, row, 4);
                        if (!target.insertRow(insert)) source.damaged = true;
                    });
        if (stop) return *stop.error;
    }
    target.exec(sql::kAdoptGrouplessNotes);

    keepSequence("Notes", std::max(sequence.value("Notes"), highestNamed));
    if (stop) return *stop.error;

    // The derived structures, from the rows.
    if (StoreResult<> r =
            fulltext::rebuildFullTextIndex(target.c, defaultBodyTextExtractor().get(), {});
        !r)
        return r.failure();
    target.exec("DELETE FROM NotesTitleSearch");
    target.exec(sql::kFillTitleIndex);
    target.exec("COMMIT");
    if (stop) return *stop.error;
    // Closed once its statements are finalized.
    raiseSeq = db::Statement();
    addSeq = db::Statement();
    target.c.close();
    {
        const int fd = ::open(QFile::encodeName(targetPath).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced)
            return StoreError{Kind::Failed, QStringLiteral("No se puede escribir el archivo temporal %1.")
                                                .arg(targetPath)};
    }
    if (fault && fault("repair:copied"))
        return StoreError{Kind::Failed,
                          QStringLiteral("Fallo provocado en el paso \"repair:copied\".")};

    // The new file is checked before anything relies on it.
    if (StoreResult<> verified =
            verifyNewFile(targetPath, adminDigest.result(), groupDigest.result(),
                          noteDigest.result(), noteIds.size(), report);
        !verified)
        return verified.failure();

    for (const auto& [id, title] : named)
        if (!noteIds.contains(id)) report.unreadable.append({qint32(id), title});
    report.damaged = source.damaged || !report.unreadable.isEmpty();
    if (report.damaged)
        qCWarning(lcStore).noquote()
            << "repair: damaged file salvaged:" << report.groups << "groups," << report.documents
            << "documents," << report.trashEntries << "in the trash," << report.unreadable.size()
            << "documents not readable -" << sourcePath;
    return report;
}

}  // namespace

StoreResult<RepairReport> salvageFile(const QString& source, const QString& target,
                                      const FaultHook& fault) {
    const QByteArray targetNative = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    StoreResult<RepairReport> result = salvage(source, target, fault);
    if (!result) {
        ::unlink(targetNative.constData());
        ::unlink((targetNative + "-journal").constData());
        qCWarning(lcStore).noquote() << "repair failed:" << result.error() << "-" << source;
    }
    return result;
}

StoreResult<QString> storedPassword(const QString& path) {
    db::Connection c;
    bool cutShort = false;
    if (StoreResult<> opened = openSource(c, path, &cutShort); !opened) return opened.failure();
    Stop stop;
    Source source{c, stop};
    QString value;
    bool found = false;
    source.walk("admin", "vPassword", 64, [&](const db::Statement& row) {
        if (found) return;
        value = row.text(1);
        found = true;
    });
    if (stop) return *stop.error;
    if (!found && source.damaged) return StoreError{Kind::Damaged, kPasswordUnreadable};
    return value;
}

QList<RecoverableDocument> recoverableFromCopies(const QString& folder, const QList<qint32>& ids) {
    QHash<qint32, RecoverableDocument> found;
    QSet<qint32> wanted(ids.cbegin(), ids.cend());
    for (const BackupCopy& copy : backups::list(folder)) {
        if (wanted.isEmpty()) break;
        // A compressed copy is read through a temporary file, removed when done with it.
        StoreResult<backups::ReadableCopy> readable = backups::ReadableCopy::open(copy.path);
        if (!readable) continue;
        db::Connection c;
        if (!c.open(readable->path(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)) continue;
        registerStoreFunctions(c.handle());
        db::Statement s = c.prepare("SELECT nNoteTitle, nLastUpdate FROM Notes WHERE ID = ?1");
        if (!s.ok()) continue;
        for (auto it = wanted.begin(); it != wanted.end();) {
            s.reset();
            s.bindInt(1, *it);
            if (s.next()) {
                found.insert(*it, {*it, s.text(0), s.text(1), copy.path, copy.taken});
                it = wanted.erase(it);
            } else {
                ++it;
            }
        }
    }
    QList<RecoverableDocument> out;
    for (qint32 id : ids)
        if (found.contains(id)) out << found.value(id);
    return out;
}

}  // namespace folia::salvage
