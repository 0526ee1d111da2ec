#include "store/document_store.h"

// The store talks to SQLite through its C API and nothing else. It needs what a C++ wrapper
// does not offer (statements prepared once and kept, defensive connection settings, functions
// with per-statement data, column bytes read without copies for lists of 100,000 rows), and
// its failures are values, not exceptions: the few lines below (a statement in use, a
// transaction, a connection) are all the wrapping it needs.

#include <fcntl.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "store/automatic_backup.h"
#include "store/body_text.h"
#include "store/document_rules.h"
#include "store/document_store_testing.h"
#include "store/engine_error.h"
#include "store/full_text.h"
#include "store/list_statements.h"
#include "store/password_hash.h"
#include "store/schema.h"
#include "store/schema_upgrade.h"
#include "store/sql_functions.h"
#include "store/statements.h"
#include "store/trash.h"

Q_LOGGING_CATEGORY(lcStore, "folia.store")

namespace folia {

// ---- Failures -----------------------------------------------------------------------------------
namespace {

using Kind = StoreErrorKind;

const QString kNotOpen = QStringLiteral("La base de datos no está abierta.");
const QString kNotOurs = QStringLiteral("El archivo no es una base de datos de Folia.");
const QString kDamaged = QStringLiteral(
    "La base de datos está dañada. Use «Reparar Base de Datos» para recuperar lo que se pueda "
    "leer.");
const QString kBusy = QStringLiteral("La base de datos está bloqueada por otro programa.");
const QString kNoDocument = QStringLiteral("El documento no existe.");
// Whether the document list (its index in ID order) still holds a document.
constexpr const char* kListedDocument = "SELECT 1 FROM Notes INDEXED BY NotesList WHERE ID = ?1";

// Thrown inside an operation and turned into its result at the operation's boundary.
struct Failure {
    StoreError error;
};

[[noreturn]] void raise(Kind kind, const QString& message) {
    throw Failure{{kind, message}};
}

}  // namespace

StoreError engineError(sqlite3* db) {
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            // The engine's words go to the log; the user is told what to do.
            qCWarning(lcStore).noquote() << "damage:" << detail;
            return {Kind::Damaged, kDamaged};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Busy, kBusy};
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return {Kind::ReadOnly, QStringLiteral("La base de datos es de solo lectura.")};
        case SQLITE_FULL:
            return {Kind::DiskFull, QStringLiteral("No queda espacio en el disco.")};
        case SQLITE_CONSTRAINT:
            return {Kind::Invalid, QStringLiteral("Valor no permitido (%1).").arg(detail)};
        case SQLITE_IOERR:
            return {Kind::Failed, QStringLiteral("Error de lectura o escritura (%1).").arg(detail)};
        default:
            return {Kind::Failed, detail};
    }
}

namespace {

[[noreturn]] void raiseEngine(sqlite3* db) {
    throw Failure{engineError(db)};
}

// Why a file could not be written in `dir`, in the user's words.
StoreError folderWriteError(int err, const QString& dir) {
    switch (err) {
        case EACCES:
        case EPERM:
            return {Kind::ReadOnly,
                    QStringLiteral("No tiene permiso para escribir en la carpeta %1.").arg(dir)};
        case EROFS:
            return {Kind::ReadOnly, QStringLiteral("La carpeta %1 es de solo lectura.").arg(dir)};
        case ENOSPC:
        case EDQUOT:
            return {Kind::DiskFull, QStringLiteral("No queda espacio en el disco.")};
        case ENOENT:
        case ENOTDIR:
            return {Kind::Failed, QStringLiteral("La carpeta %1 no existe.").arg(dir)};
        case ENAMETOOLONG:
            return {Kind::Invalid, QStringLiteral("El nombre del archivo es demasiado largo.")};
        default:
            return {Kind::Failed, QStringLiteral("No se puede escribir en %1: %2")
                                      .arg(dir, QString::fromLocal8Bit(std::strerror(err)))};
    }
}

// Every failure leaves a line in the log: refusals of values as information, the rest as
// warnings.
void logFailure(const char* operation, const QString& path, Kind kind, const QString& why) {
    switch (kind) {
        case Kind::Invalid:
        case Kind::NameTaken:
        case Kind::NotFound:
        case Kind::Exists:
            qCInfo(lcStore).noquote() << operation << "refused:" << why << "-" << path;
            break;
        default:
            qCWarning(lcStore).noquote() << operation << "failed:" << why << "-" << path;
    }
}

template <typename R>
R logged(const char* operation, const QString& path, R result) {
    if (!result.ok()) logFailure(operation, path, *result.errorKind(), result.error());
    return result;
}

// ---- The SQLite wrapping
// --------------------------------------------------------------------------

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using ConnectionPtr = std::unique_ptr<sqlite3, ConnectionCloser>;

// Paths reach SQLite absolute, so that no name is ever read as a "file:" URI.
QString absolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

ConnectionPtr openConnection(const QByteArray& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw, flags, nullptr);
    ConnectionPtr db(raw);  // SQLite hands out a handle even when the open failed
    if (rc != SQLITE_OK) {
        if (!db) raise(Kind::Failed, QStringLiteral("No hay memoria suficiente."));
        raiseEngine(db.get());
    }
    return db;
}

StmtPtr prepare(sqlite3* db, const char* sqlText) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sqlText, -1, &raw, nullptr) != SQLITE_OK) raiseEngine(db);
    return StmtPtr(raw);
}

// One use of a cached statement: reset and unbound when the scope ends, so that no read
// transaction stays open behind the caller's back.
class Use {
public:
    Use(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return s_; }
    void text(int i, const QString& v) {
        // A null QString is the empty text: the schema must see "" (and refuse it where it
        // refuses the empty text), never a missing value.
        const QByteArray u = v.toUtf8();
        check(sqlite3_bind_text(s_, i, u.isEmpty() ? "" : u.constData(), int(u.size()),
                                SQLITE_TRANSIENT));
    }
    void utf8(int i, const QByteArray& v) {
        check(sqlite3_bind_text(s_, i, v.isEmpty() ? "" : v.constData(), int(v.size()),
                                SQLITE_TRANSIENT));
    }
    void blob(int i, const QByteArray& v) {
        check(sqlite3_bind_blob(s_, i, v.isEmpty() ? "" : v.constData(), int(v.size()),
                                SQLITE_TRANSIENT));
    }
    void integer(int i, qint64 v) { check(sqlite3_bind_int64(s_, i, v)); }
    void null(int i) { check(sqlite3_bind_null(s_, i)); }
    bool row() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        raiseEngine(db_);
    }
    void run() {
        while (row()) {
        }
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) raiseEngine(db_);
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// The text a document was indexed with cannot be read back, so its entry cannot be taken out
// of the index exactly: the change is refused until a repair builds the index again.
[[noreturn]] void raiseDamagedIndex() {
    raise(Kind::Damaged,
          QStringLiteral("El índice de búsqueda está dañado. Use «Reparar Base de Datos» para "
                         "volver a crearlo."));
}

// A failed result of a helper outside this file, thrown as this file's failures are.
void raiseIfFailed(const StoreResult<>& result) {
    if (!result) raise(*result.errorKind(), result.error());
}

void execOrThrow(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) raiseEngine(db);
}

// A write transaction, rolled back unless committed. Inside a transaction that the caller
// opened on the connection (a bulk load), it is a savepoint of that transaction.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
        execOrThrow(db_, nested_ ? "SAVEPOINT folia_write" : "BEGIN IMMEDIATE");
    }
    ~Transaction() {
        if (!db_) return;
        sqlite3_exec(db_, nested_ ? "ROLLBACK TO folia_write; RELEASE folia_write" : "ROLLBACK",
                     nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        execOrThrow(db_, nested_ ? "RELEASE folia_write" : "COMMIT");
        db_ = nullptr;
    }

private:
    sqlite3* db_;
    bool nested_;
};

qint64 pragmaInt(sqlite3* db, const char* sql) {
    StmtPtr s = prepare(db, sql);
    if (sqlite3_step(s.get()) == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
    raiseEngine(db);
}

inline QString columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

inline QUtf8StringView columnView(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QUtf8StringView(p, sqlite3_column_bytes(s, i)) : QUtf8StringView();
}

// ---- Reading rows -----------------------------------------------------------------------------

// The list columns of the current row (the order of sql::kListColumns).
NoteRowView rowView(sqlite3_stmt* s) {
    NoteRowView v;
    v.id = sqlite3_column_int(s, 0);
    v.title = columnView(s, 1);
    v.created = columnView(s, 2);
    v.updated = columnView(s, 3);
    v.priority = columnView(s, 4);
    v.icon = sqlite3_column_type(s, 5) == SQLITE_NULL ? 0 : qint16(sqlite3_column_int(s, 5));
    v.color = columnView(s, 6);
    v.groupId = sqlite3_column_int(s, 7);
    return v;
}

// Values that repeat across a list (priority labels, common colours) are converted once and
// shared. The first few distinct values are kept; the rest are converted each time.
class Interner {
public:
    QString get(QUtf8StringView v) {
        if (v.isNull()) return {};
        if (hit_ < used_ && matches(entries_[size_t(hit_)], v)) return entries_[size_t(hit_)].text;
        for (int i = 0; i < used_; ++i) {
            if (matches(entries_[size_t(i)], v)) {
                hit_ = i;
                return entries_[size_t(i)].text;
            }
        }
        QString text = v.toString();
        if (used_ < int(entries_.size())) {
            entries_[size_t(used_)] = {QByteArray(v.data(), v.size()), text};
            hit_ = used_++;
        }
        return text;
    }

private:
    struct Entry {
        QByteArray bytes;
        QString text;
    };
    static bool matches(const Entry& e, QUtf8StringView v) {
        return e.bytes.size() == v.size() &&
               std::memcmp(e.bytes.constData(), v.data(), size_t(v.size())) == 0;
    }
    std::array<Entry, 8> entries_;
    int used_ = 0;
    int hit_ = 0;
};

// One row as a record, its repeated values shared through the interners.
void appendRecord(QList<NoteRecord>& out, const NoteRowView& v, Interner& priorities,
                  Interner& colours) {
    NoteRecord& r = out.emplace_back();
    r.id = v.id;
    r.title = v.title.toString();
    r.created = v.created.toString();
    // Most documents were never changed: both stamps are the same text.
    r.updated = v.updated == v.created && v.updated.isNull() == v.created.isNull()
                    ? r.created
                    : v.updated.toString();
    r.priority = priorities.get(v.priority);
    r.icon = v.icon;
    r.color = colours.get(v.color);
    r.groupId = v.groupId;
}

QList<NoteRecord> readNoteRows(Use& use, qsizetype expected = 0) {
    QList<NoteRecord> out;
    out.reserve(expected);
    Interner priorities, colours;
    while (use.row()) appendRecord(out, rowView(use.get()), priorities, colours);
    return out;
}

// ---- Files ------------------------------------------------------------------------------------

// Makes a rename or a new file in `dir` durable.
void syncDirectory(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool syncFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Looks at a file's first 100 bytes before any engine touches it: only a file that says it
// is ours is ever opened for writing, so a foreign file is never changed.
void checkHeader(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) raise(Kind::NotFound, QStringLiteral("El archivo no existe."));
    if (fi.isDir()) raise(Kind::NotOurs, QStringLiteral("La ruta indicada es una carpeta."));
    if (!fi.isFile()) raise(Kind::NotOurs, kNotOurs);  // a pipe or a device would block
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(Kind::Failed,
              QStringLiteral("No se puede leer el archivo: %1").arg(file.errorString()));
    const QByteArray head = file.read(100);
    const qint64 size = file.size();
    file.close();
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    if (head.size() < 100 || std::memcmp(head.constData(), kMagic, 16) != 0)
        raise(Kind::NotOurs, kNotOurs);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (qint32(bigEndian32(h + 68)) != kApplicationId)
        raise(Kind::NotOurs, QStringLiteral("El archivo es una base de datos de otro programa."));
    quint32 pageSize = (quint32(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        raise(Kind::Damaged, kDamaged);
    // A rollback journal beside the file means an interrupted write that the engine will
    // undo; only without one must the size agree with the header.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) &&
        !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        const quint32 pages = bigEndian32(h + 28);
        const bool pagesValid = pages != 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
        if (size % pageSize != 0 || (pagesValid && quint64(pages) * pageSize != quint64(size)))
            raise(Kind::Damaged, kDamaged);
    }
}

// The schema a file of ours must have: the three tables with their fields in order.
void verifyTables(sqlite3* db) {
    const qint64 version = pragmaInt(db, "PRAGMA user_version");
    if (version > kSchemaVersion)
        raise(Kind::NotOurs,
              QStringLiteral("La base de datos es de una versión más reciente de Folia."));
    if (version < 1) raise(Kind::NotOurs, kNotOurs);
    int count = 0;
    const schema::TableShape* shapes = schema::tableShapes(&count);
    StmtPtr s = prepare(db,
                        "SELECT p.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                        "WHERE m.type = 'table' AND m.name = ?1 ORDER BY p.cid");
    for (int t = 0; t < count; ++t) {
        sqlite3_reset(s.get());
        sqlite3_bind_text(s.get(), 1, shapes[t].table, -1, SQLITE_STATIC);
        int field = 0;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            if (field >= shapes[t].fieldCount || !name ||
                std::strcmp(name, shapes[t].fields[field]) != 0)
                raise(Kind::NotOurs, kNotOurs);
            ++field;
        }
        if (rc != SQLITE_DONE) raiseEngine(db);
        if (field != shapes[t].fieldCount) raise(Kind::NotOurs, kNotOurs);
    }
    // Touch each table once, so that a damaged schema or root page shows now.
    execOrThrow(db,
                "SELECT 1 FROM admin LIMIT 1; SELECT 1 FROM Groups LIMIT 1; "
                "SELECT 1 FROM Notes LIMIT 1;");
}


// Settings every handle on one of our files gets.
void prepareConnection(sqlite3* db) {
    sqlite3_busy_timeout(db, 3000);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (registerStoreFunctions(db) != SQLITE_OK) raiseEngine(db);
    execOrThrow(db, sql::kConnectionPragmas);
}

void checkValues(const DocumentValues& v) {
    if (const QString why = rules::titleProblem(v.title); !why.isEmpty()) raise(Kind::Invalid, why);
    if (!rules::isPriorityLabel(v.priority))
        raise(Kind::Invalid, QStringLiteral("Prioridad desconocida: «%1».").arg(v.priority));
    if (!rules::isValidIcon(v.icon))
        raise(Kind::Invalid, QStringLiteral("El icono debe ser un número de %1 a %2.")
                                 .arg(rules::kFirstIcon)
                                 .arg(rules::kLastIcon));
}

void checkGroupName(const QString& name) {
    if (const QString why = rules::groupNameProblem(name); !why.isEmpty())
        raise(Kind::Invalid, why);
}

}  // namespace

// ---- Private state ------------------------------------------------------------------------------
struct DocumentStore::Private {
    ConnectionPtr db;
    std::unordered_map<const char*, StmtPtr> statements;
    // The paged lists' statements, built per scope, column and direction.
    std::unordered_map<std::string, StmtPtr> listStatements;
    QString path;
    ReadPattern pattern = ReadPattern::Repeated;
    bool usable = false;  // open and its password given
    // The file has the full-text and title indexes (an older one opened read-only has not).
    bool indexed = true;
    // Gives the text of each body to the full-text index.
    std::shared_ptr<const BodyTextExtractor> extractor = defaultBodyTextExtractor();
    std::function<bool(const char*)> faultHook;
    // The length of the last list read per group (-1 all, -2 search), to size the next one.
    QHash<qint32, qsizetype> listSizes;

    sqlite3* handle() const { return db.get(); }

    Use use(const char* sqlText) {
        sqlite3* h = handle();
        auto it = statements.find(sqlText);
        if (it == statements.end()) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(h, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
                SQLITE_OK)
                raiseEngine(h);
            it = statements.emplace(sqlText, StmtPtr(raw)).first;
        }
        return Use(h, it->second.get());
    }

    Use use(const std::string& sqlText) {
        sqlite3* h = handle();
        auto it = listStatements.find(sqlText);
        if (it == listStatements.end()) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(h, sqlText.c_str(), int(sqlText.size()),
                                   SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
                raiseEngine(h);
            it = listStatements.emplace(sqlText, StmtPtr(raw)).first;
        }
        return Use(h, it->second.get());
    }

    void release() {
        listSizes.clear();
        listStatements.clear();
        statements.clear();  // statements go before their connection
        db.reset();
    }

    // Puts a document's title into the title index as it now is (out of it when the document
    // is gone or in the trash). Inside the caller's transaction.
    void reindexTitle(qint32 documentId) {
        {
            Use q = use(sql::kUnindexTitle);
            q.integer(1, documentId);
            q.run();
        }
        Use q = use(sql::kIndexTitle);
        q.integer(1, documentId);
        q.run();
    }

    // Refuses a name that another group than `except` (none: every group) bears.
    void refuseTakenName(const QString& name, std::optional<qint32> except) {
        Use q = use(sql::kGroupNameTaken);
        q.text(1, name);
        if (except)
            q.integer(2, *except);
        else
            q.null(2);
        if (q.row()) raise(Kind::NameTaken, QStringLiteral("El grupo «%1» ya existe.").arg(name));
    }

    // The text the full-text index keeps for a body.
    QString indexedText(const QString& body) {
        StoreResult<QString> text = fulltext::indexedBodyText(extractor.get(), body);
        if (!text) raise(*text.errorKind(), text.error());
        return *std::move(text);
    }
    void indexText(qint32 documentId, const QString& title, const QString& text) {
        if (!indexed) return;
        {
            Use q = use(sql::kInsertNoteText);
            q.integer(1, documentId);
            q.text(2, title);
            q.text(3, text);
            q.run();
        }
        Use q = use(sql::kInsertNoteTextSource);
        q.integer(1, documentId);
        q.text(2, title);
        q.blob(3, fulltext::packedText(text));
        q.run();
    }
    // Takes a document out of the index, with the text it was indexed with.
    void unindexText(qint32 documentId) {
        if (!indexed) return;
        QString title;
        QByteArray text;
        {
            Use q = use(sql::kSelectNoteTextSource);
            q.integer(1, documentId);
            if (!q.row()) return;  // not in the index
            title = columnText(q.get(), 0);
            std::optional<QByteArray> kept = fulltext::unpackedTextUtf8(
                sqlite3_column_blob(q.get(), 1), sqlite3_column_bytes(q.get(), 1));
            if (!kept) raiseDamagedIndex();
            text = *std::move(kept);
        }
        {
            Use q = use(sql::kDeleteNoteText);
            q.integer(1, documentId);
            q.text(2, title);
            q.utf8(3, text);
            q.run();
        }
        Use q = use(sql::kDeleteNoteTextSource);
        q.integer(1, documentId);
        q.run();
    }

    // Why a document's row was not found: it does not exist, or the list still shows it and
    // its row is on a damaged page.
    StoreError missingDocument(qint32 documentId) {
        Use q = use(kListedDocument);
        q.integer(1, documentId);
        bool listed = false;
        try {
            listed = q.row();
        } catch (const Failure&) {
            listed = true;  // the index cannot be read either
        }
        if (!listed) return {Kind::NotFound, kNoDocument};
        return {Kind::Damaged,
                QStringLiteral("El documento %1 está en una parte dañada de la base de datos y "
                               "no se puede leer. Use «Reparar Base de Datos».")
                    .arg(documentId)};
    }

    // Test seam: lets a test make an operation fail at a named step.
    void step(const char* name) const {
        if (faultHook && faultHook(name))
            raise(Kind::Failed, QStringLiteral("Fallo provocado en el paso \"%1\".")
                                    .arg(QString::fromLatin1(name)));
    }

    // Runs one operation: refused without a usable file (or without any handle when
    // `lockedToo`), failures turned into the result and logged.
    template <typename R, typename F>
    R attempt(const char* operation, F&& body, bool lockedToo = false) {
        R result = [&]() -> R {
            if (!db || (!usable && !lockedToo)) return StoreError{Kind::NotOpen, kNotOpen};
            try {
                return body();
            } catch (const Failure& f) {
                return f.error;
            }
        }();
        return logged(operation, path, std::move(result));
    }

    template <typename Visit>
    StoreResult<> visitRanked(const char* operation, const QString& typed, qsizetype limit,
                              bool withText, const std::function<bool()>& canceled, Visit&& visit);

    // The rows of a list statement, to a visitor or into records.
    template <typename Bind>
    StoreResult<> visit(const char* operation, const char* sqlText, Bind&& bind,
                        const NoteVisitor& visitor) {
        return attempt<StoreResult<>>(operation, [&]() -> StoreResult<> {
            Use q = use(sqlText);
            bind(q);
            while (q.row())
                if (!visitor(rowView(q.get()))) break;
            return {};
        });
    }
    template <typename Bind>
    StoreResult<QList<NoteRecord>> records(const char* operation, const char* sqlText,
                                           qint32 sizeKey, Bind&& bind) {
        return attempt<StoreResult<QList<NoteRecord>>>(
            operation, [&]() -> StoreResult<QList<NoteRecord>> {
                Use q = use(sqlText);
                bind(q);
                QList<NoteRecord> out = readNoteRows(q, listSizes.value(sizeKey));
                listSizes.insert(sizeKey, out.size());
                return out;
            });
    }
};

void DocumentStoreTesting::setFaultHook(DocumentStore& store,
                                        std::function<bool(const char*)> hook) {
    store.d_->faultHook = std::move(hook);
}

sqlite3* DocumentStoreTesting::connection(DocumentStore& store) {
    return store.d_->handle();
}

bool DocumentStoreTesting::exec(DocumentStore& store, const char* sql) {
    sqlite3* h = store.d_->handle();
    return h && sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void DocumentStoreTesting::setTextExtractor(DocumentStore& store,
                                            std::shared_ptr<const BodyTextExtractor> extractor) {
    store.d_->extractor = std::move(extractor);
}

DocumentStore::DocumentStore() : d_(std::make_unique<Private>()) {}
DocumentStore::~DocumentStore() {
    d_->release();
}

bool DocumentStore::isReadOnly() const {
    return d_->db && sqlite3_db_readonly(d_->db.get(), "main") == 1;
}

bool DocumentStore::isOpen() const {
    return d_->usable && d_->db;
}

QString DocumentStore::path() const {
    return d_->path;
}

// ---- Create, open, close ------------------------------------------------------------------------
StoreResult<> DocumentStore::createFile(const QString& path) {
    auto create = [&]() -> StoreResult<> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QFileInfo fi(absolutePath(path));
        const QByteArray target = QFile::encodeName(fi.absoluteFilePath());
        const QString exists = QStringLiteral("La Base de Datos ya existe.");
        struct stat st {};
        if (::lstat(target.constData(), &st) == 0) return StoreError{Kind::Exists, exists};
        const QString dir = fi.absolutePath();
        if (!QFileInfo(dir).isDir())
            return StoreError{Kind::Failed, QStringLiteral("La carpeta %1 no existe.").arg(dir)};

        // The file is built under a temporary name in the same folder and only then given its
        // name, without replacing anything: a failure leaves nothing behind, and a file that
        // appeared meanwhile under that name is never touched.
        QByteArray temp;
        int fd = -1;
        for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
            unsigned char rnd[6];
            if (RAND_bytes(rnd, sizeof rnd) != 1) break;
            temp = QFile::encodeName(dir) + "/.folia-" +
                   QByteArray(reinterpret_cast<char*>(rnd), 6).toHex() + ".tmp";
            fd = ::open(temp.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return folderWriteError(errno, dir);
        ::close(fd);
        auto removeTemp = qScopeGuard([&] {
            ::unlink(temp.constData());
            ::unlink((temp + "-journal").constData());
        });

        try {
            ConnectionPtr db = openConnection(temp, SQLITE_OPEN_READWRITE);
            // 16 KB pages: bodies of a few KB fill them well (with 4 KB pages a 2 KB body takes
            // a page of its own) and scans of the list indexes touch fewer pages.
            execOrThrow(db.get(),
                        "PRAGMA page_size = 16384; PRAGMA journal_mode = DELETE; "
                        "PRAGMA synchronous = FULL;");
            if (registerStoreFunctions(db.get()) != SQLITE_OK) raiseEngine(db.get());
            const QByteArray script =
                "BEGIN; PRAGMA application_id = " + QByteArray::number(kApplicationId) +
                "; PRAGMA user_version = 1;\n" + schema::createStatements() + "COMMIT;";
            execOrThrow(db.get(), script.constData());
            // The first tables, then what later versions added, as an older file gets it.
            raiseIfFailed(upgradeToVersion2(db.get(), defaultBodyTextExtractor().get(), {}));
        } catch (const Failure& f) {
            return f.error;
        }
        if (!syncFile(temp)) return folderWriteError(errno, dir);

        int rc =
            ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // A file system without no-replace renames: a hard link refuses an existing name.
            rc = ::link(temp.constData(), target.constData());
            if (rc != 0 && errno != EEXIST) {
                // Not even links (FAT): check, then rename.
                if (::lstat(target.constData(), &st) == 0) {
                    errno = EEXIST;
                } else {
                    rc = ::rename(temp.constData(), target.constData());
                }
            }
        }
        if (rc != 0) {
            if (errno == EEXIST) return StoreError{Kind::Exists, exists};
            return folderWriteError(errno, dir);
        }
        syncDirectory(dir);
        return {};
    };
    return logged("create", path, create());
}

StoreResult<> DocumentStore::open(const QString& path, ReadPattern pattern,
                                  const UpgradeProgress& progress, bool readOnly) {
    d_->path = path;
    d_->usable = false;
    auto openFile = [&]() -> StoreResult<> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QString absolute = absolutePath(path);
        try {
            checkHeader(absolute);
            // One thread uses the connection: SQLite need not lock it on every call.
            ConnectionPtr db = openConnection(QFile::encodeName(absolute),
                                              (readOnly ? SQLITE_OPEN_READONLY
                                                        : SQLITE_OPEN_READWRITE) |
                                                  SQLITE_OPEN_NOMUTEX);
            prepareConnection(db.get());
            if (pattern == ReadPattern::SinglePass) execOrThrow(db.get(), sql::kSinglePassPragmas);
            verifyTables(db.get());
            bool indexed = pragmaInt(db.get(), "PRAGMA user_version") >= 2;
            // Our files keep the rollback journal, so the closed file is the whole database.
            if (!readOnly) execOrThrow(db.get(), "PRAGMA journal_mode = DELETE");
            if (!readOnly && !indexed) {
                // A file that cannot be written (read-only media, a backup kept read-only) is
                // still shown as it is, without the search in the documents' text.
                const StoreResult<> upgraded =
                    upgradeToVersion2(db.get(), d_->extractor.get(), progress);
                if (!upgraded && upgraded.errorKind() != Kind::ReadOnly) raiseIfFailed(upgraded);
                indexed = upgraded.ok();
            } else if (!readOnly) {
                // Texts indexed by another version of the extractor are read again; a file that
                // cannot be written keeps searching the texts it has.
                const StoreResult<> reread =
                    upgradeIndexedTexts(db.get(), d_->extractor.get(), progress);
                if (!reread && reread.errorKind() != Kind::ReadOnly) raiseIfFailed(reread);
            }
            d_->release();  // the previous handle, also one kept after a refused password
            d_->db = std::move(db);
            d_->pattern = pattern;
            d_->indexed = indexed;
            d_->usable = true;
        } catch (const Failure& f) {
            return f.error;
        }
        return {};
    };
    return logged("open", path, openFile());
}

StoreResult<bool> DocumentStore::needsUpgrade(const QString& path) {
    auto look = [&]() -> StoreResult<bool> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QString absolute = absolutePath(path);
        try {
            checkHeader(absolute);
            ConnectionPtr db = openConnection(QFile::encodeName(absolute), SQLITE_OPEN_READONLY);
            prepareConnection(db.get());
            verifyTables(db.get());
            return pragmaInt(db.get(), "PRAGMA user_version") < kSchemaVersion;
        } catch (const Failure& f) {
            return f.error;
        }
    };
    return logged("needsUpgrade", path, look());
}

namespace {
// Stops the engine's current statement once the owner of an upgrade asked it to.
int stopWhenCanceled(void* canceled) {
    return (*static_cast<const std::function<bool()>*>(canceled))() ? 1 : 0;
}
}  // namespace

StoreResult<> DocumentStore::upgradeFile(const QString& path, const UpgradeProgress& progress,
                                         const std::function<bool()>& canceled) {
    auto upgrade = [&]() -> StoreResult<> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QString absolute = absolutePath(path);
        try {
            checkHeader(absolute);
            ConnectionPtr db = openConnection(QFile::encodeName(absolute),
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            prepareConnection(db.get());
            verifyTables(db.get());
            if (pragmaInt(db.get(), "PRAGMA user_version") >= kSchemaVersion) return {};
            execOrThrow(db.get(), "PRAGMA journal_mode = DELETE");
            // The engine looks every few thousand steps, so that a cancel stops a long sort
            // as well as the reading of the documents; the transaction is rolled back whole.
            if (canceled)
                sqlite3_progress_handler(db.get(), 4096, stopWhenCanceled,
                                         const_cast<std::function<bool()>*>(&canceled));
            StoreResult<> upgraded =
                upgradeToVersion2(db.get(), defaultBodyTextExtractor().get(), progress);
            sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
            if (!sqlite3_get_autocommit(db.get()))
                sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            if (!upgraded && canceled && canceled())
                return StoreError{Kind::Canceled,
                                  QStringLiteral("Se ha cancelado la actualización del archivo.")};
            return upgraded;
        } catch (const Failure& f) {
            return f.error;
        }
    };
    return logged("upgradeFile", path, upgrade());
}

void DocumentStore::lock() {
    d_->usable = false;
}

void DocumentStore::close() {
    if (!d_->usable) return;
    d_->usable = false;
    d_->release();
}

// ---- Groups -------------------------------------------------------------------------------------
StoreResult<QList<GroupRecord>> DocumentStore::groups() {
    return d_->attempt<StoreResult<QList<GroupRecord>>>(
        "groups", [&]() -> StoreResult<QList<GroupRecord>> {
            QList<GroupRecord> out;
            Use q = d_->use(sql::kSelectGroups);
            while (q.row()) out.append({sqlite3_column_int(q.get(), 0), columnText(q.get(), 1)});
            return out;
        });
}

StoreResult<qint32> DocumentStore::addGroup(const QString& name) {
    return d_->attempt<StoreResult<qint32>>("addGroup", [&]() -> StoreResult<qint32> {
        checkGroupName(name);
        Transaction t(d_->handle());
        d_->refuseTakenName(name, std::nullopt);
        {
            Use q = d_->use(sql::kInsertGroup);
            q.text(1, name);
            q.run();
        }
        const auto id = qint32(sqlite3_last_insert_rowid(d_->handle()));
        t.commit();
        return id;
    });
}

StoreResult<> DocumentStore::renameGroup(qint32 groupId, const QString& newName) {
    return d_->attempt<StoreResult<>>("renameGroup", [&]() -> StoreResult<> {
        checkGroupName(newName);
        Transaction t(d_->handle());
        d_->refuseTakenName(newName, groupId);
        {
            Use q = d_->use(sql::kRenameGroup);
            q.text(1, newName);
            q.integer(2, groupId);
            q.run();
        }
        t.commit();
        return {};
    });
}

StoreResult<> DocumentStore::deleteGroup(qint32 groupId) {
    return d_->attempt<StoreResult<>>("deleteGroup", [&]() -> StoreResult<> {
        // All or nothing: a group never stays without some of its documents.
        Transaction t(d_->handle());
        {
            Use record = d_->use(sql::kRecordTrashedGroup);
            record.integer(1, groupId);
            record.text(2, rules::documentStamp(QDateTime::currentDateTime()));
            record.run();
        }
        {
            // Documents in the trash are found by no title search.
            Use titles = d_->use(sql::kUnindexGroupTitles);
            titles.integer(1, groupId);
            titles.run();
        }
        {
            Use notes = d_->use(sql::kDetachNotesOfGroup);
            notes.integer(1, groupId);
            notes.run();
        }
        d_->step("deleteGroup:documents");
        {
            Use group = d_->use(sql::kDeleteGroup);
            group.integer(1, groupId);
            group.run();
        }
        t.commit();
        return {};
    });
}

// ---- Documents ----------------------------------------------------------------------------------
StoreResult<QList<NoteRecord>> DocumentStore::documents(qint32 groupId) {
    if (groupId == kAllGroups)
        return d_->records("documents", sql::kSelectAllNotes, kAllGroups, [](Use&) {});
    return d_->records("documents", sql::kSelectNotesOfGroup, groupId,
                       [&](Use& q) { q.integer(1, groupId); });
}

StoreResult<QList<NoteRecord>> DocumentStore::searchDocuments(const QString& titlePart) {
    return d_->records("searchDocuments", sql::kSearchNotes, -2,
                       [&](Use& q) { q.text(1, titlePart); });
}

namespace {
StoreError damagedHits(qsizetype hidden) {
    return {Kind::Damaged,
            QStringLiteral("No se pueden leer %1 de los documentos encontrados: están en una "
                           "parte dañada de la base de datos. Use «Reparar Base de Datos».")
                .arg(hidden)};
}
const QString kNoIndex = QStringLiteral(
    "El archivo es de solo lectura y todavía no tiene el índice para buscar en el contenido.");
}  // namespace

// The content search's rows best first, read one by one as the ranking hands them out: the
// ranking sorts IDs alone, never whole rows. `limit` rows at most (-1 all). `visit` gets the
// row, the statement (for the packed text when `withText`) and the place of the first hit in
// the body, and returns false to stop.
template <typename Visit>
StoreResult<> DocumentStore::Private::visitRanked(const char* operation, const QString& typed,
                                                  qsizetype limit, bool withText,
                                                  const std::function<bool()>& canceled,
                                                  Visit&& visit) {
    const QString query = fulltext::matchExpression(fulltext::parseQuery(typed));
    if (query.isEmpty() || limit == 0) return {};
    if (db && usable && !indexed)
        return logged(operation, path, StoreResult<>(StoreError{Kind::ReadOnly, kNoIndex}));
    return attempt<StoreResult<>>(operation, [&]() -> StoreResult<> {
        qint64 ranked = -1;
        if (limit > 0) {
            // Rows in the trash are ranked too and dropped afterwards: rank enough of them.
            Use trashed = use(sql::kCountTrashed);
            ranked = trashed.row() ? sqlite3_column_int64(trashed.get(), 0) + limit : -1;
        }
        Use ranking = use(sql::kRankContent);
        ranking.text(1, query);
        ranking.integer(2, ranked);
        Use row = use(withText ? sql::kSelectRankedNoteWithText : sql::kSelectRankedNote);
        qsizetype handed = 0;
        qsizetype hidden = 0;  // hits whose document or kept text a damaged page hides
        while (ranking.row()) {
            if (canceled && canceled())
                return StoreError{Kind::Canceled, QStringLiteral("Se ha cancelado la búsqueda.")};
            sqlite3_reset(row.get());
            row.integer(1, sqlite3_column_int(ranking.get(), 0));
            if (!row.row() || (withText && sqlite3_column_type(row.get(), 8) == SQLITE_NULL)) {
                ++hidden;
                continue;
            }
            if (sqlite3_column_type(row.get(), 7) == SQLITE_NULL) continue;  // in the trash
            if (!visit(rowView(row.get()), row.get(), sqlite3_column_int(ranking.get(), 1))) break;
            if (limit > 0 && ++handed >= limit) break;
        }
        if (hidden > 0) return damagedHits(hidden);
        return {};
    });
}

StoreResult<QList<NoteRecord>> DocumentStore::searchContent(const QString& typed, qsizetype limit,
                                                            const std::function<bool()>& canceled) {
    QList<NoteRecord> out;
    if (limit < 0) out.reserve(d_->listSizes.value(-3));
    Interner priorities, colours;
    const StoreResult<> r = d_->visitRanked("searchContent", typed, limit, false, canceled,
                                            [&](const NoteRowView& v, sqlite3_stmt*, int) {
                                                appendRecord(out, v, priorities, colours);
                                                return true;
                                            });
    if (!r) return StoreError{*r.errorKind(), r.error()};
    if (limit < 0) d_->listSizes.insert(-3, out.size());
    return out;
}

StoreResult<> DocumentStore::visitContentResults(const QString& typed,
                                                 const ContentVisitor& visit) {
    return d_->visitRanked("visitContentResults", typed, -1, true, {},
                           [&](const NoteRowView& v, sqlite3_stmt* s, int firstBodyWord) {
                               // A damaged kept text gives no excerpt; check names the damage.
                               const QByteArray text =
                                   fulltext::unpackedTextUtf8(sqlite3_column_blob(s, 8),
                                                              sqlite3_column_bytes(s, 8))
                                       .value_or(QByteArray());
                               return visit(v, QUtf8StringView(text), firstBodyWord);
                           });
}

StoreResult<> DocumentStore::visitDocuments(qint32 groupId, const NoteVisitor& visit) {
    if (groupId == kAllGroups)
        return d_->visit(
            "visitDocuments", sql::kSelectAllNotes, [](Use&) {}, visit);
    return d_->visit(
        "visitDocuments", sql::kSelectNotesOfGroup, [&](Use& q) { q.integer(1, groupId); }, visit);
}

StoreResult<> DocumentStore::visitSearchResults(const QString& titlePart,
                                                const NoteVisitor& visit) {
    return d_->visit(
        "visitSearchResults", sql::kSearchNotes, [&](Use& q) { q.text(1, titlePart); }, visit);
}

// ---- Paged lists --------------------------------------------------------------------------------
namespace {

// The title index's phrase for a search, empty when the search reads every title (also in an
// older file opened read-only, which has no title index).
QString indexPhrase(const DocumentListQuery& query, bool indexed) {
    return indexed && query.scope == DocumentListQuery::Scope::TitleSearch
               ? titleSearchPhrase(query.titlePart)
               : QString();
}

void bindScope(Use& q, const DocumentListQuery& query, const QString& phrase) {
    if (query.scope == DocumentListQuery::Scope::Group)
        q.integer(1, query.groupId);
    else if (query.scope == DocumentListQuery::Scope::TitleSearch)
        q.text(1, phrase.isEmpty() ? query.titlePart : phrase);
}

std::string statementFor(sql::ListStatement kind, const DocumentListQuery& query, bool backward,
                         const QString& phrase) {
    return sql::listStatement(kind, query, backward, !phrase.isEmpty());
}

bool isSorted(const DocumentListQuery& query) {
    return query.sortColumn >= 0 && query.sortColumn < DocumentListQuery::kSortColumns;
}

}  // namespace

QString DocumentStore::sortKey(const DocumentListQuery& query, const NoteRecord& row) {
    switch (query.sortColumn) {
        case 0:
            return row.title;
        case 1:
            return row.created;
        case 2:
            return row.updated;
        case 3:
            return row.priority;
        default:
            return {};
    }
}

StoreResult<qint64> DocumentStore::countDocuments(const DocumentListQuery& query) {
    return d_->attempt<StoreResult<qint64>>("countDocuments", [&]() -> StoreResult<qint64> {
        const QString phrase = indexPhrase(query, d_->indexed);
        Use q = d_->use(statementFor(sql::ListStatement::Count, query, false, phrase));
        bindScope(q, query, phrase);
        if (!q.row()) return qint64(0);
        return qint64(sqlite3_column_int64(q.get(), 0));
    });
}

StoreResult<QList<NoteRecord>> DocumentStore::documentPage(const DocumentListQuery& query,
                                                           const DocumentPageRequest& page) {
    return d_->attempt<StoreResult<QList<NoteRecord>>>(
        "documentPage", [&]() -> StoreResult<QList<NoteRecord>> {
            if (page.limit <= 0) return QList<NoteRecord>();
            const QString phrase = indexPhrase(query, d_->indexed);
            if (!page.hasAnchor) {
                Use q = d_->use(statementFor(sql::ListStatement::Page, query, page.backward, phrase));
                bindScope(q, query, phrase);
                q.integer(4, page.limit);
                q.integer(5, std::max<qint64>(0, page.skip));
                return readNoteRows(q, page.limit);
            }
            // After the anchor come first the rest of its ties (same text, IDs onwards), then
            // the rows with texts beyond it: each part is one range of an index.
            QList<NoteRecord> rows;
            {
                Use q = d_->use(
                    statementFor(sql::ListStatement::PageTies, query, page.backward, phrase));
                bindScope(q, query, phrase);
                if (isSorted(query)) q.text(2, page.anchorKey);
                q.integer(3, page.anchorId);
                q.integer(4, page.limit);
                rows = readNoteRows(q, page.limit);
            }
            if (rows.size() < page.limit && isSorted(query)) {
                Use q = d_->use(
                    statementFor(sql::ListStatement::PageBeyond, query, page.backward, phrase));
                bindScope(q, query, phrase);
                q.text(2, page.anchorKey);
                q.integer(4, page.limit - rows.size());
                rows += readNoteRows(q, page.limit - rows.size());
            }
            return rows;
        });
}

StoreResult<qint64> DocumentStore::documentPosition(const DocumentListQuery& query,
                                                    const NoteRecord& row) {
    return d_->attempt<StoreResult<qint64>>("documentPosition", [&]() -> StoreResult<qint64> {
        const QString phrase = indexPhrase(query, d_->indexed);
        Use q = d_->use(statementFor(sql::ListStatement::CountBefore, query, false, phrase));
        bindScope(q, query, phrase);
        if (isSorted(query)) q.text(2, sortKey(query, row));
        q.integer(3, row.id);
        if (!q.row()) return qint64(0);
        return qint64(sqlite3_column_int64(q.get(), 0));
    });
}

StoreResult<NoteRecord> DocumentStore::document(qint32 documentId) {
    return d_->attempt<StoreResult<NoteRecord>>("document", [&]() -> StoreResult<NoteRecord> {
        Use q = d_->use(sql::kSelectNote);
        q.integer(1, documentId);
        QList<NoteRecord> rows = readNoteRows(q, 1);
        if (rows.isEmpty()) return d_->missingDocument(documentId);
        return rows.first();
    });
}

StoreResult<QString> DocumentStore::documentBody(qint32 documentId) {
    return d_->attempt<StoreResult<QString>>("documentBody", [&]() -> StoreResult<QString> {
        d_->step("documentBody");
        Use q = d_->use(sql::kSelectBody);
        q.integer(1, documentId);
        if (!q.row()) return d_->missingDocument(documentId);
        return columnText(q.get(), 0);  // a missing body is the empty one
    });
}

StoreResult<qint32> DocumentStore::addDocument(qint32 groupId, const DocumentValues& v) {
    return d_->attempt<StoreResult<qint32>>("addDocument", [&]() -> StoreResult<qint32> {
        checkValues(v);
        const QString text = d_->indexedText(v.body);
        // The document and its entry in the full-text index, together or not at all.
        Transaction t(d_->handle());
        {
            Use q = d_->use(sql::kInsertNote);
            q.text(1, v.title);
            q.integer(2, groupId);
            q.text(3, v.priority);
            q.integer(4, v.icon);
            q.text(5, v.created);
            q.text(6, v.updated);
            q.text(7, QString::number(v.color));
            q.text(8, v.body);
            q.run();
        }
        if (sqlite3_changes(d_->handle()) == 0)
            return StoreError{Kind::NotFound, QStringLiteral("El grupo no existe.")};
        const auto id = qint32(sqlite3_last_insert_rowid(d_->handle()));
        d_->step("addDocument:stored");
        d_->indexText(id, v.title, text);
        d_->reindexTitle(id);
        t.commit();
        return id;
    });
}

StoreResult<> DocumentStore::updateDocument(qint32 documentId, const DocumentValues& v) {
    return d_->attempt<StoreResult<>>("updateDocument", [&]() -> StoreResult<> {
        checkValues(v);
        const QString text = d_->indexedText(v.body);
        Transaction t(d_->handle());
        {
            Use q = d_->use(sql::kUpdateNote);
            q.text(1, v.title);
            q.text(2, v.priority);
            q.integer(3, v.icon);
            q.text(4, v.updated.isEmpty() ? v.created : v.updated);
            q.text(5, QString::number(v.color));
            q.text(6, v.body);
            q.integer(7, documentId);
            q.run();
        }
        if (sqlite3_changes(d_->handle()) == 0) return StoreError{Kind::NotFound, kNoDocument};
        d_->step("updateDocument:stored");
        d_->unindexText(documentId);
        d_->indexText(documentId, v.title, text);
        d_->reindexTitle(documentId);
        t.commit();
        return {};
    });
}

StoreResult<> DocumentStore::moveDocument(qint32 documentId, qint32 targetGroupId) {
    return d_->attempt<StoreResult<>>("moveDocument", [&]() -> StoreResult<> {
        Transaction t(d_->handle());
        {
            Use q = d_->use(sql::kMoveNote);
            q.integer(1, documentId);
            q.integer(2, targetGroupId);
            q.run();
        }
        if (sqlite3_changes(d_->handle()) == 0)
            return StoreError{Kind::NotFound,
                              QStringLiteral("El documento o el grupo de destino no existe.")};
        // A document leaving the trash comes back into the title index.
        d_->reindexTitle(documentId);
        t.commit();
        return {};
    });
}

StoreResult<> DocumentStore::deleteDocument(qint32 documentId) {
    return d_->attempt<StoreResult<>>("deleteDocument", [&]() -> StoreResult<> {
        Transaction t(d_->handle());
        {
            Use record = d_->use(sql::kRecordTrashedNote);
            record.integer(1, documentId);
            record.text(2, rules::documentStamp(QDateTime::currentDateTime()));
            record.run();
        }
        d_->step("deleteDocument:recorded");
        {
            Use detach = d_->use(sql::kDetachNote);
            detach.integer(1, documentId);
            detach.run();
        }
        {
            Use title = d_->use(sql::kUnindexTitle);
            title.integer(1, documentId);
            title.run();
        }
        t.commit();
        return {};
    });
}

// ---- The trash ----------------------------------------------------------------------------------
const QString DocumentStore::kRecoveredGroupName = QStringLiteral("Recuperados");

StoreResult<QList<TrashRecord>> DocumentStore::trash() {
    return d_->attempt<StoreResult<QList<TrashRecord>>>(
        "trash", [&]() -> StoreResult<QList<TrashRecord>> {
            QList<TrashRecord> out;
            Use q = d_->use(sql::kSelectTrash);
            qsizetype unknown = 0;
            while (q.row()) {
                sqlite3_stmt* s = q.get();
                if (sqlite3_column_type(s, 11) == SQLITE_NULL) ++unknown;
                const NoteRowView v = rowView(s);
                TrashRecord& r = out.emplace_back();
                r.note = {v.id,       v.title.toString(),    v.created.toString(),
                          v.updated.toString(), v.priority.toString(), v.icon,
                          0,          v.color.toString()};
                r.groupId = sqlite3_column_int(s, 8);
                r.groupName = columnText(s, 9);
                r.deleted = columnText(s, 10);
            }
            // Every document in the trash has its row in Papelera: without it, the page that
            // held it is damaged and where the document came from is not known.
            if (unknown > 0)
                return StoreError{
                    Kind::Damaged,
                    QStringLiteral("La Papelera está dañada: de %1 documento(s) no se puede leer "
                                   "de qué grupo vienen ni cuándo se eliminaron. Use «Reparar "
                                   "Base de Datos».")
                        .arg(unknown)};
            return out;
        });
}

StoreResult<qint32> DocumentStore::restoreFromTrash(qint32 documentId) {
    return d_->attempt<StoreResult<qint32>>("restoreFromTrash", [&]() -> StoreResult<qint32> {
        Transaction t(d_->handle());
        std::optional<qint32> formerId;
        QString formerName;
        {
            Use q = d_->use(sql::kSelectTrashOrigin);
            q.integer(1, documentId);
            if (!q.row())
                return StoreError{Kind::NotFound,
                                  QStringLiteral("El documento no está en la Papelera.")};
            if (sqlite3_column_type(q.get(), 0) != SQLITE_NULL)
                formerId = sqlite3_column_int(q.get(), 0);
            formerName = columnText(q.get(), 1);
        }
        // Where it goes: its own group if it is still there, else a group of the same name,
        // else its group made again.
        std::optional<qint32> target;
        if (formerId) {
            Use q = d_->use(sql::kGroupExists);
            q.integer(1, *formerId);
            if (q.row()) target = formerId;
        }
        if (!target && !rules::groupNameProblem(formerName).isEmpty()) {
            formerName = kRecoveredGroupName;
            formerId.reset();
        }
        if (!target) {
            Use q = d_->use(sql::kGroupNamed);
            q.text(1, formerName);
            if (q.row()) target = sqlite3_column_int(q.get(), 0);
        }
        if (!target && formerId) {
            Use q = d_->use(sql::kInsertGroupWithId);
            q.integer(1, *formerId);
            q.text(2, formerName);
            q.run();
            if (sqlite3_changes(d_->handle()) > 0) target = formerId;
        }
        if (!target) {
            Use q = d_->use(sql::kInsertGroup);
            q.text(1, formerName);
            q.run();
            target = qint32(sqlite3_last_insert_rowid(d_->handle()));
        }
        d_->step("restoreFromTrash:group");
        {
            Use q = d_->use(sql::kAttachNote);
            q.integer(1, documentId);
            q.integer(2, *target);
            q.run();
        }
        d_->reindexTitle(documentId);
        {
            Use q = d_->use(sql::kForgetTrashedNote);
            q.integer(1, documentId);
            q.run();
        }
        t.commit();
        return *target;
    });
}

StoreResult<qint64> DocumentStore::emptyTrash() {
    return d_->attempt<StoreResult<qint64>>("emptyTrash", [&]() -> StoreResult<qint64> {
        Transaction t(d_->handle());
        qint64 erased = 0;
        if (d_->indexed) {
            // The index keeps a trashed document's words, so that restoring it needs no
            // reading; they go with the document itself.
            QList<qint32> ids;
            {
                Use q = d_->use(sql::kSelectTrashedIds);
                while (q.row()) ids.append(sqlite3_column_int(q.get(), 0));
            }
            for (qint32 id : ids) d_->unindexText(id);
        }
        {
            Use q = d_->use(sql::kDeleteTrashedNotes);
            q.run();
            erased = sqlite3_changes64(d_->handle());
        }
        d_->step("emptyTrash:documents");
        {
            Use q = d_->use(sql::kForgetAllTrashed);
            q.run();
        }
        t.commit();
        return erased;
    });
}

StoreResult<bool> DocumentStore::eraseFromTrash(qint32 documentId) {
    return d_->attempt<StoreResult<bool>>("eraseFromTrash", [&]() -> StoreResult<bool> {
        Transaction t(d_->handle());
        {
            Use q = d_->use(sql::kSelectTrashOrigin);
            q.integer(1, documentId);
            if (!q.row()) return false;  // live, or gone already
        }
        // Its words leave the index with it, as when the whole trash is emptied.
        if (d_->indexed) d_->unindexText(documentId);
        {
            Use q = d_->use(sql::kDeleteTrashedNote);
            q.integer(1, documentId);
            q.run();
        }
        {
            Use q = d_->use(sql::kForgetTrashedNote);
            q.integer(1, documentId);
            q.run();
        }
        t.commit();
        return true;
    });
}

// ---- Access password ----------------------------------------------------------------------------
StoreResult<QString> DocumentStore::password() {
    return d_->attempt<StoreResult<QString>>(
        "password",
        [&]() -> StoreResult<QString> {
            Use q = d_->use(sql::kSelectPassword);
            return q.row() ? columnText(q.get(), 0) : QString();
        },
        /*lockedToo=*/true);
}

StoreResult<QString> DocumentStore::setPassword(const QString& password) {
    return d_->attempt<StoreResult<QString>>("setPassword", [&]() -> StoreResult<QString> {
        QString value;
        if (!password.isEmpty()) {
            value = passwordHashForm(password);
            if (value.isEmpty())
                return StoreError{Kind::Failed,
                                  QStringLiteral("No se ha podido cifrar la contraseña.")};
        }
        try {
            // One admin row at most: every row goes, then the new one, in one transaction.
            Transaction t(d_->handle());
            {
                Use del = d_->use(sql::kDeletePasswords);
                del.run();
            }
            d_->step("setPassword:deleted");
            {
                Use ins = d_->use(sql::kInsertPassword);
                ins.text(1, value);
                ins.run();
            }
            t.commit();
        } catch (const Failure& f) {
            return StoreError{
                f.error.kind,
                QStringLiteral("No se ha podido guardar la contraseña: %1").arg(f.error.message)};
        }
        return value;
    });
}

// ---- File operations ----------------------------------------------------------------------------
StoreResult<> DocumentStore::backup(const QString& target) {
    return d_->attempt<StoreResult<>>("backup", [&]() -> StoreResult<> {
        if (target.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QString source = absolutePath(d_->path);
        const QString dest = absolutePath(target);
        if (sameFile(source, dest))
            return StoreError{Kind::Invalid,
                              QStringLiteral("La copia de seguridad no puede "
                                             "sustituir a la propia base de datos.")};
        if (QFileInfo(dest).isDir())
            return StoreError{Kind::Invalid, QStringLiteral("La ruta indicada es una carpeta.")};
        sqlite3* h = d_->handle();
        // A read transaction keeps other programs from committing while the bytes are copied.
        execOrThrow(h, "BEGIN");
        auto end = qScopeGuard([&] { sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr); });
        pragmaInt(h, "SELECT count(*) FROM sqlite_schema");

        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            raise(Kind::Failed,
                  QStringLiteral("No se puede leer la base de datos: %1").arg(in.errorString()));
        // The copy is written beside the target and renamed into place: an existing file of
        // that name survives a failed backup.
        QSaveFile out(dest);
        const auto writeFailed = [&] {
            raise(Kind::Failed,
                  QStringLiteral("No se puede escribir %1: %2").arg(dest, out.errorString()));
        };
        if (!out.open(QIODevice::WriteOnly)) writeFailed();
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size()) writeFailed();
        if (in.error() != QFileDevice::NoError)
            raise(Kind::Failed,
                  QStringLiteral("No se puede leer la base de datos: %1").arg(in.errorString()));
        d_->step("backup:copied");
        if (!out.flush() || ::fsync(out.handle()) != 0) writeFailed();
        if (!out.commit()) writeFailed();
        syncDirectory(QFileInfo(dest).absolutePath());
        return {};
    });
}

namespace {

// Where a repair writes its new file: "tmp.mdb" beside the file, never the file itself. A
// leftover of an earlier repair is replaced.
struct RepairPlan {
    QString original;  // through a link, the file itself is repaired and the link stays
    QString folder;
    QString temp;
    QByteArray tempNative;
};

RepairPlan planRepair(const QString& path) {
    RepairPlan p;
    p.original = QFileInfo(path).canonicalFilePath();
    if (p.original.isEmpty()) p.original = absolutePath(path);
    p.folder = QFileInfo(p.original).absolutePath();
    p.temp = p.folder + QStringLiteral("/tmp.mdb");
    if (p.temp == p.original || sameFile(p.temp, p.original))  // the database is called tmp.mdb
        p.temp = p.folder + QStringLiteral("/tmp~.mdb");
    p.tempNative = QFile::encodeName(p.temp);
    if (QFileInfo(p.temp).isDir())
        raise(Kind::Failed,
              QStringLiteral("No se puede crear el archivo temporal %1.").arg(p.temp));
    ::unlink(p.tempNative.constData());
    ::unlink((p.tempNative + "-journal").constData());
    if (QFileInfo::exists(p.temp))
        raise(Kind::Failed,
              QStringLiteral("No se puede sustituir el archivo temporal %1.").arg(p.temp));
    return p;
}

// Builds the new file; a failure leaves no temporary file.
RepairReport salvageInto(const RepairPlan& p, const std::function<bool(const char*)>& fault) {
    StoreResult<RepairReport> report = salvage::salvageFile(p.original, p.temp, fault);
    if (!report) raise(*report.errorKind(), report.error());
    // The new file takes the original's permissions, writable by its owner.
    struct stat st {};
    if (::stat(QFile::encodeName(p.original).constData(), &st) == 0)
        ::chmod(p.tempNative.constData(), (st.st_mode & 07777) | S_IWUSR);
    return *std::move(report);
}

// A damaged file is kept, byte for byte, before it is replaced: in `copiesFolder`, under a
// name the list of copies does not offer ("<name> <stamp> dañado.<ext>").
QString keepDamaged(const RepairPlan& p, const QString& copiesFolder) {
    const QString folder = copiesFolder.isEmpty() ? p.folder : copiesFolder;
    const QFileInfo fi(p.original);
    const QString suffix = fi.suffix().isEmpty() ? QStringLiteral("qbx") : fi.suffix();
    QString kept;
    for (int n = 0; n < 100; ++n) {
        kept = folder + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char(' ') +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss")) +
               (n ? QStringLiteral(" dañado %1.").arg(n) : QStringLiteral(" dañado.")) + suffix;
        if (!QFileInfo::exists(kept)) break;
    }
    const QString failed =
        QStringLiteral("No se ha podido guardar una copia del archivo dañado en %1.").arg(folder);
    if (!QDir().mkpath(folder) || !QFile::copy(p.original, kept)) raise(Kind::Failed, failed);
    if (!syncFile(QFile::encodeName(kept))) {
        QFile::remove(kept);
        raise(Kind::Failed, failed);
    }
    syncDirectory(folder);
    return kept;
}

// Renames the new file over the original. A journal of the old file must never be played
// onto the new one.
void putInPlace(const RepairPlan& p) {
    ::unlink(QFile::encodeName(p.original + QStringLiteral("-journal")).constData());
    if (::rename(p.tempNative.constData(), QFile::encodeName(p.original).constData()) != 0)
        raise(Kind::Failed, QStringLiteral("No se puede sustituir la base de datos: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    syncDirectory(p.folder);
}

}  // namespace

StoreResult<> DocumentStore::repair() {
    const StoreResult<RepairReport> r = repair(QString());
    if (!r) return StoreError{*r.errorKind(), r.error()};
    return {};
}

StoreResult<RepairReport> DocumentStore::repair(const QString& copiesFolder) {
    const StoreResult<RepairReport> done = d_->attempt<StoreResult<RepairReport>>(
        "repair", [&]() -> StoreResult<RepairReport> {
            const RepairPlan plan = planRepair(d_->path);
            auto cleanup = qScopeGuard([&] {
                ::unlink(plan.tempNative.constData());
                ::unlink((plan.tempNative + "-journal").constData());
            });
            sqlite3* h = d_->handle();
            const qint64 versionBefore = pragmaInt(h, "PRAGMA data_version");
            RepairReport report = salvageInto(plan, d_->faultHook);
            d_->step("repair:verified");

            // Nobody may write between the reading and the swap.
            Transaction swap(h);
            if (pragmaInt(h, "PRAGMA data_version") != versionBefore)
                raise(Kind::Busy,
                      QStringLiteral(
                          "Otro programa ha modificado la base de datos durante la reparación."));
            if (report.damaged) report.keptOriginal = keepDamaged(plan, copiesFolder);
            putInPlace(plan);
            cleanup.dismiss();
            return report;
        });
    if (!done) return done;
    // The handle still reads the replaced file: reopen the path.
    d_->release();
    d_->usable = false;
    if (const StoreResult<> reopened = open(d_->path, d_->pattern); !reopened)
        return logged("repair", d_->path,
                      StoreResult<RepairReport>(StoreError{
                          *reopened.errorKind(),
                          QStringLiteral("La base de datos reparada no se puede abrir: %1")
                              .arg(reopened.error())}));
    return done;
}

StoreResult<RepairReport> DocumentStore::repairFile(const QString& path,
                                                    const QString& copiesFolder) {
    auto run = [&]() -> StoreResult<RepairReport> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        try {
            const RepairPlan plan = planRepair(path);
            auto cleanup = qScopeGuard([&] {
                ::unlink(plan.tempNative.constData());
                ::unlink((plan.tempNative + "-journal").constData());
            });
            RepairReport report = salvageInto(plan, {});
            if (report.damaged) report.keptOriginal = keepDamaged(plan, copiesFolder);
            putInPlace(plan);
            cleanup.dismiss();
            return report;
        } catch (const Failure& f) {
            return f.error;
        }
    };
    return logged("repair", path, run());
}

StoreResult<QList<qint32>> DocumentStore::bringBack(const QList<RecoverableDocument>& documents) {
    return d_->attempt<StoreResult<QList<qint32>>>(
        "bringBack", [&]() -> StoreResult<QList<qint32>> {
            // Every body's text for the index first: nothing is held open while the RTF is read.
            struct Row {
                qint32 id;
                QString title, created, updated, priority, color, body, groupName, text;
                qint64 icon;
                std::optional<qint32> group;
            };
            QList<Row> rows;
            // A compressed copy is read through a temporary file, kept until every document
            // is read (declared first, so the connections close before their files go).
            std::unordered_map<std::string, backups::ReadableCopy> readable;
            std::unordered_map<std::string, ConnectionPtr> copies;
            for (const RecoverableDocument& doc : documents) {
                const std::string key = QFile::encodeName(doc.copyPath).toStdString();
                auto it = copies.find(key);
                if (it == copies.end()) {
                    StoreResult<backups::ReadableCopy> copy =
                        backups::ReadableCopy::open(doc.copyPath);
                    if (!copy) raise(*copy.errorKind(), copy.error());
                    const QByteArray path = QFile::encodeName(copy->path());
                    readable.emplace(key, *std::move(copy));
                    it = copies.emplace(key, openConnection(path, SQLITE_OPEN_READONLY)).first;
                }
                sqlite3* c = it->second.get();
                StmtPtr q = prepare(c,
                                    "SELECT n.nNoteTitle, n.nAddDate, n.nLastUpdate, n.nPriority, "
                                    "n.nIcon, n.nColor, n.nNote, n.nGroupID, g.vGroupName FROM "
                                    "Notes AS n LEFT JOIN Groups AS g ON g.ID = n.nGroupID WHERE "
                                    "n.ID = ?1");
                sqlite3_bind_int(q.get(), 1, doc.id);
                const int rc = sqlite3_step(q.get());
                if (rc == SQLITE_DONE) continue;
                if (rc != SQLITE_ROW) raiseEngine(c);
                sqlite3_stmt* s = q.get();
                Row r{doc.id,
                      columnText(s, 0),
                      columnText(s, 1),
                      columnText(s, 2),
                      columnText(s, 3),
                      columnText(s, 5),
                      columnText(s, 6),
                      columnText(s, 8),
                      QString(),
                      sqlite3_column_int64(s, 4),
                      sqlite3_column_type(s, 7) == SQLITE_NULL
                          ? std::nullopt
                          : std::optional<qint32>(sqlite3_column_int(s, 7))};
                if (d_->indexed) r.text = d_->indexedText(r.body);
                rows << r;
            }
            copies.clear();

            sqlite3* h = d_->handle();
            Transaction t(h);
            QList<qint32> back;
            for (const Row& r : rows) {
                {
                    StmtPtr taken = prepare(h, "SELECT 1 FROM Notes WHERE ID = ?1");
                    sqlite3_bind_int(taken.get(), 1, r.id);
                    if (sqlite3_step(taken.get()) == SQLITE_ROW) continue;
                }
                // Its group, a group of its group's name, or "Recuperados".
                std::optional<qint32> target;
                if (r.group) {
                    {
                        Use q = d_->use(sql::kGroupExists);
                        q.integer(1, *r.group);
                        if (q.row()) target = r.group;
                    }
                    for (const QString& name : {r.groupName, kRecoveredGroupName}) {
                        if (target || !rules::groupNameProblem(name).isEmpty()) continue;
                        Use q = d_->use(sql::kGroupNamed);
                        q.text(1, name);
                        if (q.row()) target = sqlite3_column_int(q.get(), 0);
                    }
                    if (!target) {
                        Use q = d_->use(sql::kInsertGroup);
                        q.text(1, kRecoveredGroupName);
                        q.run();
                        target = qint32(sqlite3_last_insert_rowid(h));
                    }
                }
                {
                    StmtPtr q = prepare(h,
                                        "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, "
                                        "nPriority, nIcon, nGroupID, nColor, nNote) VALUES (?1, "
                                        "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
                    Use ins(h, q.get());
                    ins.integer(1, r.id);
                    ins.text(2, r.title);
                    ins.text(3, r.created);
                    ins.text(4, r.updated);
                    ins.text(5, r.priority);
                    ins.integer(6, r.icon);
                    if (target)
                        ins.integer(7, *target);
                    else
                        ins.null(7);
                    ins.text(8, r.color);
                    ins.text(9, r.body);
                    ins.run();
                }
                d_->indexText(r.id, r.title, r.text);
                d_->reindexTitle(r.id);
                back << r.id;
            }
            // Those that were in the trash in the copy are in the trash here, origin unknown.
            execOrThrow(h, sql::kAdoptGrouplessNotes);
            t.commit();
            return back;
        });
}

StoreResult<> DocumentStore::check() {
    return d_->attempt<StoreResult<>>(
        "check",
        [&]() -> StoreResult<> {
            sqlite3* h = d_->handle();
            verifyTables(h);
            StmtPtr s = prepare(h, "PRAGMA integrity_check(20)");
            QStringList problems;
            int rc;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                const QString line = columnText(s.get(), 0);
                if (line != QLatin1String("ok")) problems << line;
            }
            if (rc != SQLITE_DONE) raiseEngine(h);
            if (!problems.isEmpty()) {
                // The engine's words go to the log.
                qCWarning(lcStore).noquote() << "check:" << problems.join(QStringLiteral("; "));
                return StoreError{Kind::Damaged, kDamaged};
            }
            if (pragmaInt(h, "PRAGMA user_version") >= 2)
                raiseIfFailed(fulltext::verifyFullTextIndex(h, d_->extractor.get()));
            return {};
        },
        /*lockedToo=*/true);
}

}  // namespace folia
