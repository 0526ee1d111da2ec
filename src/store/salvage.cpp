#include "store/salvage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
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
#include <memory>

#include "store/automatic_backup.h"
#include "store/body_text.h"
#include "store/document_store.h"
#include "store/engine_error.h"
#include "store/full_text.h"
#include "store/list_statements.h"
#include "store/sql_functions.h"
#include "store/statements.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia::salvage {
namespace {

using Kind = StoreErrorKind;

const QString kDamaged = QStringLiteral("La base de datos está dañada.");
const QString kTooDamaged = QStringLiteral(
    "La base de datos está demasiado dañada: no se puede leer la lista de sus tablas.");
const QString kPasswordUnreadable = QStringLiteral(
    "La contraseña de acceso de la base de datos no se puede leer; repararla la dejaría sin "
    "protección.");
const QString kCopyInvalid = QStringLiteral("La copia reparada no es válida.");

// Thrown inside salvageFile and turned into its result.
struct Failure {
    StoreError error;
};

[[noreturn]] void raise(Kind kind, const QString& message) {
    throw Failure{{kind, message}};
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement() = default;
    Statement(sqlite3* db, const QByteArray& sqlText) {
        if (sqlite3_prepare_v2(db, sqlText.constData(), int(sqlText.size()), &s, nullptr) !=
            SQLITE_OK)
            s = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// A failure of the new file's engine, in the user's words. A "disk full" from a disk with
// room to spare is no such thing: it is said as a plain failure, the engine's words in the log.
StoreError targetError(sqlite3* db, const QString& folder) {
    StoreError e = engineError(db);
    qCWarning(lcStore).noquote() << "repair: new file:" << sqlite3_errmsg(db);
    if (e.kind == Kind::DiskFull) {
        struct statvfs vfs {};
        if (::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0 &&
            quint64(vfs.f_bavail) * vfs.f_frsize > 64ull * 1024 * 1024)
            e = {Kind::Failed, QStringLiteral("No se ha podido escribir el archivo reparado.")};
    }
    return e;
}

void execTarget(sqlite3* db, const char* sqlText, const QString& folder) {
    if (sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Failure{targetError(db, folder)};
}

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

[[noreturn]] void raiseSource(sqlite3* db) {
    qCWarning(lcStore).noquote() << "repair: source:" << sqlite3_errmsg(db);
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            raise(Kind::Busy, QStringLiteral("La base de datos está bloqueada por otro programa."));
        case SQLITE_NOMEM:
            raise(Kind::Failed, QStringLiteral("No hay memoria suficiente."));
        default:
            raise(Kind::Damaged, kDamaged);
    }
}

quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The damaged file, opened only to read, with the engine's checks on every cell it reads. A
// file cut short is read as far as it goes: the pages past its end read as damaged.
void openSource(Connection& c, const QString& path, bool* cutShort) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        raise(Kind::NotFound, QStringLiteral("El archivo no existe."));
    if (!file.open(QIODevice::ReadOnly))
        raise(Kind::Failed,
              QStringLiteral("No se puede leer el archivo: %1").arg(file.errorString()));
    const QByteArray head = file.read(100);
    file.close();
    static const char kMagic[] = "SQLite format 3";
    if (head.size() < 100 || std::memcmp(head.constData(), kMagic, 16) != 0)
        raise(Kind::NotOurs, QStringLiteral("El archivo no es una base de datos de Folia."));
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (qint32(bigEndian32(h + 68)) != kApplicationId)
        raise(Kind::NotOurs, QStringLiteral("El archivo es una base de datos de otro programa."));
    quint32 pageSize = (quint32(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    const qint64 size = QFileInfo(path).size();
    if (pageSize >= 512 && (size % pageSize != 0 || qint64(bigEndian32(h + 28)) * pageSize > size))
        *cutShort = true;
    if (sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &c.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (!c.db) raise(Kind::Failed, QStringLiteral("No hay memoria suficiente."));
        raiseSource(c.db);
    }
    sqlite3_busy_timeout(c.db, 3000);
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The list's indexes name the store's collation: the schema must know it to be read.
    if (registerStoreFunctions(c.db) != SQLITE_OK) raiseSource(c.db);
    // No mapping: a page past the end of a file cut short must read as an error, not fault.
    // The schema's "writable" mode (on a connection that only reads) makes the engine read a
    // file shorter than its header says as far as it goes, instead of refusing it whole.
    sqlite3_exec(c.db,
                 "PRAGMA mmap_size = 0; PRAGMA cell_size_check = ON; PRAGMA writable_schema = ON",
                 nullptr, nullptr, nullptr);
}

// How many rowids past a damaged page are looked up one by one for the next readable row.
constexpr qint64 kProbeLimit = 4'000'000;

// What the source says of itself, read row by row; every failed read counts as damage.
struct Source {
    sqlite3* db = nullptr;
    bool damaged = false;

    // Runs `sqlText`, handing each row to `row`, until its end or the first failure; false
    // when the statement could not even be prepared.
    template <typename Row>
    bool read(const QByteArray& sqlText, Row&& row) {
        Statement s(db, sqlText);
        if (!s) {
            if (isFatal(sqlite3_errcode(db))) raiseSource(db);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) row(s.s);
        if (rc != SQLITE_DONE) {
            if (isFatal(rc)) raiseSource(db);
            qCWarning(lcStore).noquote() << "repair: reading" << sqlText << ":" << sqlite3_errmsg(db);
            damaged = true;
        }
        return true;
    }

    bool hasTable(const char* name) {
        Statement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        if (!s) raise(Kind::Damaged, kTooDamaged);
        sqlite3_bind_text(s.s, 1, name, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(s.s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) {
            if (isFatal(rc)) raiseSource(db);
            raise(Kind::Damaged, kTooDamaged);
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
        const QByteArray select =
            QByteArray("SELECT rowid, ") + columns + " FROM " + table + " NOT INDEXED ";
        Statement scan(db, select + "WHERE rowid >= ?1 ORDER BY rowid");
        Statement point(db, select + "WHERE rowid = ?1");
        if (!scan || !point) {
            if (isFatal(sqlite3_errcode(db))) raiseSource(db);
            qCWarning(lcStore).noquote()
                << "repair: table" << table << "not readable:" << sqlite3_errmsg(db);
            damaged = true;
            return;
        }
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        qint64 next = kMin;
        for (;;) {
            sqlite3_reset(scan.s);
            sqlite3_bind_int64(scan.s, 1, next);
            int rc;
            while ((rc = sqlite3_step(scan.s)) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(scan.s, 0);
                if (id < next) continue;
                row(scan.s);
                if (id == std::numeric_limits<qint64>::max()) return;
                next = id + 1;
            }
            if (rc == SQLITE_DONE) return;
            if (isFatal(rc)) raiseSource(db);
            qCWarning(lcStore).noquote() << "repair: table" << table << "after rowid"
                                         << (next == kMin ? 0 : next - 1) << ":"
                                         << sqlite3_errmsg(db);
            damaged = true;
            bool found = false;
            // However large the bound a damaged file claims, the search ends.
            const qint64 from = std::max<qint64>(next, 1);
            const qint64 to = std::min(bound, from + kProbeLimit);
            for (qint64 id = from; id <= to && !found; ++id) {
                sqlite3_reset(point.s);
                sqlite3_bind_int64(point.s, 1, id);
                const int prc = sqlite3_step(point.s);
                if (prc == SQLITE_ROW) {
                    row(point.s);
                    next = id + 1;
                    found = true;
                } else if (prc != SQLITE_DONE && isFatal(prc)) {
                    raiseSource(db);
                }
            }
            sqlite3_reset(point.s);
            if (!found) return;
        }
    }

    // One row by its rowid, when it can be read.
    template <typename Row>
    void one(const char* table, const char* columns, qint64 id, Row&& row) {
        Statement point(db, QByteArray("SELECT rowid, ") + columns + " FROM " + table +
                                " NOT INDEXED WHERE rowid = ?1");
        if (!point) return;
        sqlite3_bind_int64(point.s, 1, id);
        if (sqlite3_step(point.s) == SQLITE_ROW) row(point.s);
    }
};

QByteArray quoted(const QByteArray& name) {
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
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
bool typesFit(sqlite3_stmt* row, const char* types) {
    for (int i = 0; types[i]; ++i) {
        const int type = sqlite3_column_type(row, i + 1);
        if (type == SQLITE_NULL) continue;
        if (type != (types[i] == 'I' ? SQLITE_INTEGER : SQLITE_TEXT)) return false;
    }
    return true;
}

// Binds the source row's columns 1..count to the insert's parameters 1..count, as they are.
void bindRow(sqlite3_stmt* insert, sqlite3_stmt* row, int count) {
    for (int i = 0; i < count; ++i)
        sqlite3_bind_value(insert, i + 1, sqlite3_column_value(row, i));
}

// The digest of `table`'s rows in the new file, in rowid order.
QByteArray digestOf(sqlite3* db, const char* table, const char* columns, int count) {
    Statement s(db, QByteArray("SELECT rowid, ") + columns + " FROM " + table + " ORDER BY rowid");
    if (!s) raise(Kind::Damaged, kCopyInvalid);
    RowDigest d;
    int rc;
    while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) {
        d.row(sqlite3_column_int64(s.s, 0));
        for (int i = 0; i < count; ++i) d.value(sqlite3_column_value(s.s, i + 1));
    }
    if (rc != SQLITE_DONE) raise(Kind::Damaged, kCopyInvalid);
    return d.result();
}

qint64 countOf(sqlite3* db, const char* sqlText) {
    Statement s(db, sqlText);
    if (!s || sqlite3_step(s.s) != SQLITE_ROW) raise(Kind::Damaged, kCopyInvalid);
    return sqlite3_column_int64(s.s, 0);
}

constexpr const char* kNoteColumns =
    "nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, nColor, nNote";
constexpr int kNoteColumnCount = 8;
constexpr int kNoteGroupColumn = 6;  // in a row read with the rowid first

StoreResult<RepairReport> salvage(const QString& sourcePath, const QString& targetPath,
                                  const FaultHook& fault) {
    const QString folder = QFileInfo(targetPath).absolutePath();
    Connection sourceConnection;
    bool cutShort = false;
    openSource(sourceConnection, sourcePath, &cutShort);
    Source source{sourceConnection.db};
    if (cutShort) {
        qCWarning(lcStore).noquote() << "repair: the file is shorter than its header says";
        source.damaged = true;
    }
    RepairReport report;

    // The engine's own look at every page first: whatever it finds makes the file count as
    // damaged (and kept), even when every row reads back.
    {
        QStringList problems;
        source.read("PRAGMA quick_check(20)", [&](sqlite3_stmt* s) {
            const QString line = columnText(s, 0);
            if (line != QLatin1String("ok")) problems << line;
        });
        if (!problems.isEmpty()) {
            qCWarning(lcStore).noquote() << "repair: quick check:" << problems.join(u"; ");
            source.damaged = true;
        }
    }
    if (!source.hasTable("Notes") || !source.hasTable("Groups") || !source.hasTable("admin"))
        raise(Kind::NotOurs, QStringLiteral("El archivo no es una base de datos de Folia."));
    const bool hasTrash = source.hasTable("Papelera");

    // What the file says it held: the highest IDs given, and every document ID that a derived
    // structure names (with the title it kept), so that a lost row is counted and named.
    QHash<QByteArray, qint64> sequence;
    source.read("SELECT name, seq FROM sqlite_sequence", [&](sqlite3_stmt* s) {
        sequence.insert(
            QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
            sqlite3_column_int64(s, 1));
    });
    std::map<qint64, QString> named;  // document ID -> a title some index kept
    const auto name = [&](qint64 id, const QString& title) {
        QString& t = named[id];
        if (t.isEmpty()) t = title;
    };
    QList<QByteArray> noteIndexes;
    source.read("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Notes' AND "
                "sql IS NOT NULL",
                [&](sqlite3_stmt* s) {
                    noteIndexes << QByteArray(
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                });
    for (const QByteArray& index : noteIndexes) {
        // The list's indexes leave the trash out: only a query that says so may use them.
        const QByteArray base = "SELECT ID FROM Notes INDEXED BY " + quoted(index);
        const auto take = [&](sqlite3_stmt* s) { name(sqlite3_column_int64(s, 0), QString()); };
        if (!source.read(base, take))
            source.read(base + " WHERE nGroupID IS NOT NULL", take);
    }
    source.read("SELECT ID, nNoteTitle FROM Notes INDEXED BY NotesList", [&](sqlite3_stmt* s) {
        name(sqlite3_column_int64(s, 0), columnText(s, 1));
    });
    if (source.hasTable("NotesTextSource"))
        source.read("SELECT ID, title FROM NotesTextSource", [&](sqlite3_stmt* s) {
            name(sqlite3_column_int64(s, 0), columnText(s, 1));
        });
    if (source.hasTable("NotesTitleSearch"))
        source.read("SELECT rowid FROM NotesTitleSearch",
                    [&](sqlite3_stmt* s) { name(sqlite3_column_int64(s, 0), QString()); });
    if (hasTrash)
        source.read("SELECT nNoteID FROM Papelera NOT INDEXED",
                    [&](sqlite3_stmt* s) { name(sqlite3_column_int64(s, 0), QString()); });
    // A damaged index page may read as entries: only IDs the file can have given count.
    const qint64 highestGiven = sequence.value("Notes", std::numeric_limits<qint32>::max());
    std::erase_if(named, [&](const auto& entry) {
        return entry.first < 1 || entry.first > highestGiven ||
               entry.first > std::numeric_limits<qint32>::max();
    });
    const qint64 highestNamed = named.empty() ? 0 : named.rbegin()->first;

    // The new file, made as any new file is.
    if (const StoreResult<> created = DocumentStore::createFile(targetPath); !created)
        return StoreError{*created.errorKind(), created.error()};
    Connection targetConnection;
    if (sqlite3_open_v2(QFile::encodeName(targetPath).constData(), &targetConnection.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw Failure{targetError(targetConnection.db, folder)};
    sqlite3* target = targetConnection.db;
    if (registerStoreFunctions(target) != SQLITE_OK) throw Failure{targetError(target, folder)};
    execTarget(target, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; BEGIN", folder);

    const auto prepareTarget = [&](const char* sqlText) {
        auto s = std::make_unique<Statement>(target, QByteArray(sqlText));
        if (!*s) throw Failure{targetError(target, folder)};
        return s;
    };
    // A row the new file's rules refuse is damage read as a row: it is left out. Any other
    // failure of the new file stops the repair.
    const auto insertRow = [&](sqlite3_stmt* insert) {
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (rc == SQLITE_DONE) return true;
        if ((rc & 0xFF) == SQLITE_CONSTRAINT || (rc & 0xFF) == SQLITE_MISMATCH ||
            (rc & 0xFF) == SQLITE_TOOBIG) {
            qCWarning(lcStore).noquote() << "repair: row left out:" << sqlite3_errmsg(target);
            return false;
        }
        throw Failure{targetError(target, folder)};
    };

    // The access password. Without it readable the repair stops: the documents would be left
    // unprotected.
    RowDigest adminDigest;
    {
        const bool before = source.damaged;
        source.damaged = false;
        auto insert = prepareTarget("INSERT INTO admin (rowid, vPassword) VALUES (?1, ?2)");
        qint64 kept = 0;
        source.walk("admin", "vPassword", 64, [&](sqlite3_stmt* row) {
            bindRow(insert->s, row, 2);
            if (typesFit(row, "T") && insertRow(insert->s)) {
                adminDigest.row(sqlite3_column_int64(row, 0));
                adminDigest.value(sqlite3_column_value(row, 1));
                ++kept;
            } else {
                source.damaged = true;
            }
        });
        if (source.damaged && kept == 0) raise(Kind::Damaged, kPasswordUnreadable);
        source.damaged = source.damaged || before;
    }

    // Groups.
    QSet<qint64> groupIds;
    RowDigest groupDigest;
    {
        auto insert = prepareTarget("INSERT INTO Groups (ID, vGroupName) VALUES (?1, ?2)");
        const qint64 bound = sequence.value("Groups", 100'000);
        source.walk("Groups", "vGroupName", bound, [&](sqlite3_stmt* row) {
            bindRow(insert->s, row, 2);
            if (typesFit(row, "T") && insertRow(insert->s)) {
                groupIds.insert(sqlite3_column_int64(row, 0));
                groupDigest.row(sqlite3_column_int64(row, 0));
                groupDigest.value(sqlite3_column_value(row, 1));
            } else {
                source.damaged = true;
            }
        });
    }

    // The highest IDs ever given stay given: a group made for lost documents, or a document
    // made later, never takes the ID of one deleted before.
    auto raiseSeq = prepareTarget("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    auto addSeq = prepareTarget(
        "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM "
        "sqlite_sequence WHERE name = ?1)");
    const auto keepSequence = [&](const char* table, qint64 seq) {
        for (auto* s : {raiseSeq.get(), addSeq.get()}) {
            sqlite3_bind_text(s->s, 1, table, -1, SQLITE_STATIC);
            sqlite3_bind_int64(s->s, 2, seq);
            if (sqlite3_step(s->s) != SQLITE_DONE) throw Failure{targetError(target, folder)};
            sqlite3_reset(s->s);
        }
    };
    keepSequence("Groups", sequence.value("Groups"));

    // Documents. One whose group is lost goes to "Recuperados".
    QSet<qint64> noteIds;
    std::optional<qint64> recoveredGroup;
    const auto recovered = [&]() -> qint64 {
        if (recoveredGroup) return *recoveredGroup;
        auto find = prepareTarget(sql::kGroupNamed);
        const QByteArray recoveredName = DocumentStore::kRecoveredGroupName.toUtf8();
        sqlite3_bind_text(find->s, 1, recoveredName.constData(), int(recoveredName.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(find->s) == SQLITE_ROW) {
            recoveredGroup = sqlite3_column_int64(find->s, 0);
        } else {
            auto add = prepareTarget(sql::kInsertGroup);
            sqlite3_bind_text(add->s, 1, recoveredName.constData(), int(recoveredName.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(add->s) != SQLITE_DONE) throw Failure{targetError(target, folder)};
            recoveredGroup = sqlite3_last_insert_rowid(target);
            groupIds.insert(*recoveredGroup);
            // Made after every group read, with the highest ID: last in the digest's order.
            groupDigest.row(*recoveredGroup);
            groupDigest.text(recoveredName);
        }
        return *recoveredGroup;
    };
    RowDigest noteDigest;
    qint64 movedToRecovered = 0;
    {
        auto insert = prepareTarget(
            "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
            "nColor, nNote) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        const qint64 bound = std::max(sequence.value("Notes"), highestNamed);
        const auto take = [&](sqlite3_stmt* row) {
            const qint64 id = sqlite3_column_int64(row, 0);
            if (noteIds.contains(id)) return;
            if (!typesFit(row, "TTTTIITT")) {
                source.damaged = true;
                return;
            }
            bindRow(insert->s, row, kNoteColumnCount + 1);
            const bool grouped = sqlite3_column_type(row, kNoteGroupColumn) != SQLITE_NULL;
            const qint64 group = sqlite3_column_int64(row, kNoteGroupColumn);
            const bool lostGroup = grouped && !groupIds.contains(group);
            const qint64 groupBound = lostGroup ? recovered() : group;
            if (lostGroup) sqlite3_bind_int64(insert->s, kNoteGroupColumn + 1, groupBound);
            if (!insertRow(insert->s)) {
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
                    noteDigest.value(sqlite3_column_value(row, i));
            }
        };
        source.walk("Notes", kNoteColumns, bound, take);
        // A row that a damaged page hid from the walk may still be found by its ID.
        for (const auto& [id, title] : named)
            if (!noteIds.contains(id)) source.one("Notes", kNoteColumns, id, take);
    }
    if (movedToRecovered > 0)
        qCWarning(lcStore).noquote() << "repair:" << movedToRecovered
                                     << "documents whose group was lost go to"
                                     << DocumentStore::kRecoveredGroupName;

    // The trash: where each document came from, for the documents that are in it.
    if (hasTrash) {
        auto insert = prepareTarget(
            "INSERT INTO Papelera (nNoteID, nGroupID, vGroupName, nDeleteDate) SELECT ?1, ?2, ?3, "
            "?4 WHERE EXISTS (SELECT 1 FROM Notes WHERE ID = ?1 AND nGroupID IS NULL)");
        source.walk("Papelera", "nGroupID, vGroupName, nDeleteDate", highestNamed,
                    [&](sqlite3_stmt* row) {
                        bindRow(insert->s, row, 4);
                        if (!insertRow(insert->s)) source.damaged = true;
                    });
    }
    execTarget(target, sql::kAdoptGrouplessNotes, folder);

    keepSequence("Notes", std::max(sequence.value("Notes"), highestNamed));

    // The derived structures, from the rows.
    if (StoreResult<> r = fulltext::rebuildFullTextIndex(target, defaultBodyTextExtractor().get(), {}); !r)
        return StoreError{*r.errorKind(), r.error()};
    execTarget(target, "DELETE FROM NotesTitleSearch", folder);
    execTarget(target, sql::kFillTitleIndex, folder);
    execTarget(target, "COMMIT", folder);
    sqlite3_close_v2(targetConnection.db);  // closed once its statements are finalized
    targetConnection.db = nullptr;
    target = nullptr;
    {
        const int fd = ::open(QFile::encodeName(targetPath).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced)
            raise(Kind::Failed, QStringLiteral("No se puede escribir el archivo temporal %1.")
                                    .arg(targetPath));
    }
    if (fault && fault("repair:copied"))
        raise(Kind::Failed, QStringLiteral("Fallo provocado en el paso \"repair:copied\"."));

    // The new file is checked before anything relies on it.
    {
        Connection check;
        if (sqlite3_open_v2(QFile::encodeName(targetPath).constData(), &check.db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            registerStoreFunctions(check.db) != SQLITE_OK)
            raise(Kind::Damaged, kCopyInvalid);
        sqlite3* c = check.db;
        {
            Statement s(c, "PRAGMA integrity_check");
            if (!s || sqlite3_step(s.s) != SQLITE_ROW || columnText(s.s, 0) != QLatin1String("ok"))
                raise(Kind::Damaged, kCopyInvalid);
        }
        if (countOf(c, "PRAGMA application_id") != kApplicationId ||
            countOf(c, "PRAGMA user_version") != kSchemaVersion)
            raise(Kind::Damaged, kCopyInvalid);
        if (digestOf(c, "admin", "vPassword", 1) != adminDigest.result() ||
            digestOf(c, "Groups", "vGroupName", 1) != groupDigest.result())
            raise(Kind::Damaged, kCopyInvalid);
        if (digestOf(c, "Notes", kNoteColumns, kNoteColumnCount) != noteDigest.result())
            raise(Kind::Damaged, kCopyInvalid);
        if (countOf(c, "SELECT count(*) FROM Notes") != noteIds.size())
            raise(Kind::Damaged, kCopyInvalid);
        report.groups = countOf(c, sql::kCountGroups);
        report.documents = countOf(c, sql::kCountLiveNotes);
        report.trashEntries = countOf(c, "SELECT count(*) FROM Notes WHERE nGroupID IS NULL");
    }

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
    StoreResult<RepairReport> result = [&]() -> StoreResult<RepairReport> {
        try {
            return salvage(source, target, fault);
        } catch (const Failure& f) {
            return f.error;
        }
    }();
    if (!result) {
        ::unlink(targetNative.constData());
        ::unlink((targetNative + "-journal").constData());
        qCWarning(lcStore).noquote() << "repair failed:" << result.error() << "-" << source;
    }
    return result;
}

StoreResult<QString> storedPassword(const QString& path) {
    try {
        Connection c;
        bool cutShort = false;
        openSource(c, path, &cutShort);
        Source source{c.db};
        QString value;
        bool found = false;
        source.walk("admin", "vPassword", 64, [&](sqlite3_stmt* row) {
            if (found) return;
            value = columnText(row, 1);
            found = true;
        });
        if (!found && source.damaged) return StoreError{Kind::Damaged, kPasswordUnreadable};
        return value;
    } catch (const Failure& f) {
        return f.error;
    }
}

QList<RecoverableDocument> recoverableFromCopies(const QString& folder, const QList<qint32>& ids) {
    QHash<qint32, RecoverableDocument> found;
    QSet<qint32> wanted(ids.cbegin(), ids.cend());
    for (const BackupCopy& copy : backups::list(folder)) {
        if (wanted.isEmpty()) break;
        // A compressed copy is read through a temporary file, removed when done with it.
        StoreResult<backups::ReadableCopy> readable = backups::ReadableCopy::open(copy.path);
        if (!readable) continue;
        Connection c;
        if (sqlite3_open_v2(QFile::encodeName(readable->path()).constData(), &c.db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            continue;
        registerStoreFunctions(c.db);
        Statement s(c.db, "SELECT nNoteTitle, nLastUpdate FROM Notes WHERE ID = ?1");
        if (!s) continue;
        for (auto it = wanted.begin(); it != wanted.end();) {
            sqlite3_reset(s.s);
            sqlite3_bind_int64(s.s, 1, *it);
            if (sqlite3_step(s.s) == SQLITE_ROW) {
                found.insert(*it, {*it, columnText(s.s, 0), columnText(s.s, 1), copy.path,
                                   copy.taken});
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
