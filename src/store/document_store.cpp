#include "store/document_store.h"

// The store talks to SQLite through its own small wrapper (sqlite_db.h) and nothing else: a
// connection with statements prepared once and kept, defensive connection settings, functions
// with per-statement data, and column bytes read without copies for lists of 100,000 rows.
// Its failures are values, never exceptions: every helper below answers with a StoreResult or
// an engine Status, and the engine's codes become reasons in one place (engine_error.h).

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
#include "store/file_header.h"
#include "store/full_text.h"
#include "store/integrity.h"
#include "store/list_statements.h"
#include "store/password_hash.h"
#include "store/schema.h"
#include "store/schema_upgrade.h"
#include "store/sql_functions.h"
#include "store/sqlite_db.h"
#include "store/statements.h"
#include "store/stored_note.h"
#include "store/trash.h"

Q_LOGGING_CATEGORY(lcStore, "folia.store")

namespace folia {

// ---- Failures -----------------------------------------------------------------------------------
namespace {

using Kind = StoreErrorKind;
using db::Statement;

const QString kNotOpen = QStringLiteral("La base de datos no está abierta.");
const QString kNotOurs = QStringLiteral("El archivo no es una base de datos de Folia.");
const QString kDamaged = QStringLiteral(
    "La base de datos está dañada. Use «Reparar Base de Datos» para recuperar lo que se pueda "
    "leer.");
const QString kNoDocument = QStringLiteral("El documento no existe.");
// Whether the document list (its index in ID order) still holds a document.
constexpr const char* kListedDocument = "SELECT 1 FROM Notes INDEXED BY NotesList WHERE ID = ?1";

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

// ---- Talking to the engine ----------------------------------------------------------------------

// Paths reach SQLite absolute, so that no name is ever read as a "file:" URI.
QString absolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

StoreResult<> openConnection(db::Connection& c, const QString& path, int flags) {
    if (db::Status s = c.open(path, flags); !s) return engineError(s);
    return {};
}

// Runs SQL without values; the engine's failure as the store says it.
StoreResult<> exec(db::Connection& c, const char* sql) {
    if (db::Status s = c.exec(sql); !s) return engineError(s);
    return {};
}

// Runs a statement that changes something (its values bound).
StoreResult<> run(Statement& q) {
    if (db::Status s = q.run(); !s) return engineError(s);
    return {};
}

StoreResult<qint64> queryInt(db::Connection& c, const char* sql) {
    qint64 n = 0;
    if (db::Status s = c.queryInt(sql, &n); !s) return engineError(s);
    return n;
}

StoreResult<> begin(db::Transaction& t) {
    if (db::Status s = t.begin(); !s) return engineError(s);
    return {};
}

StoreResult<> commit(db::Transaction& t) {
    if (db::Status s = t.commit(); !s) return engineError(s);
    return {};
}

// The text a document was indexed with cannot be read back, so its entry cannot be taken out
// of the index exactly: the change is refused until a repair builds the index again.
StoreError damagedIndex() {
    return {Kind::Damaged,
            QStringLiteral("El índice de búsqueda está dañado. Use «Reparar Base de Datos» para "
                           "volver a crearlo.")};
}

// ---- Reading rows -----------------------------------------------------------------------------

// The list columns of the current row (the order of sql::kListColumns).
NoteRowView rowView(const Statement& s) {
    NoteRowView v;
    v.id = s.integer(0);
    v.title = s.utf8(1);
    v.created = s.utf8(2);
    v.updated = s.utf8(3);
    v.priority = s.utf8(4);
    v.icon = s.isNull(5) ? 0 : qint16(s.integer(5));
    v.color = s.utf8(6);
    v.groupId = s.integer(7);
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

StoreResult<QList<NoteRecord>> readNoteRows(Statement& q, qsizetype expected = 0) {
    QList<NoteRecord> out;
    out.reserve(expected);
    Interner priorities, colours;
    while (q.next()) appendRecord(out, rowView(q), priorities, colours);
    if (!q.ok()) return engineError(q.status());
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

// Looks at a file's first 100 bytes before any engine touches it: only a file that says it
// is ours is ever opened for writing, so a foreign file is never changed.
StoreResult<> checkHeader(const QString& path) {
    const StoreResult<FileHeader> header = readFileHeader(path);
    if (!header) return header.failure();
    const quint32 pageSize = header->pageSize;
    const qint64 size = header->fileSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return StoreError{Kind::Damaged, kDamaged};
    // A rollback journal beside the file means an interrupted write that the engine will
    // undo; only without one must the size agree with the header.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) &&
        !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (size % pageSize != 0 ||
            (header->pageCountValid && quint64(header->pageCount) * pageSize != quint64(size)))
            return StoreError{Kind::Damaged, kDamaged};
    }
    return {};
}

// The schema a file of ours must have: the three tables with their fields in order.
StoreResult<> verifyTables(db::Connection& c) {
    const StoreResult<qint64> version = queryInt(c, "PRAGMA user_version");
    if (!version) return version.failure();
    if (*version > kSchemaVersion)
        return StoreError{Kind::NotOurs,
                          QStringLiteral("La base de datos es de una versión más reciente de Folia.")};
    if (*version < 1) return StoreError{Kind::NotOurs, kNotOurs};
    int count = 0;
    const schema::TableShape* shapes = schema::tableShapes(&count);
    Statement s = c.prepare("SELECT p.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                            "WHERE m.type = 'table' AND m.name = ?1 ORDER BY p.cid");
    for (int t = 0; t < count; ++t) {
        s.reset();
        s.bindUtf8(1, shapes[t].table);
        int field = 0;
        while (s.next()) {
            const QUtf8StringView name = s.utf8(0);
            if (field >= shapes[t].fieldCount || name.isNull() ||
                !(name == QUtf8StringView(shapes[t].fields[field])))
                return StoreError{Kind::NotOurs, kNotOurs};
            ++field;
        }
        if (!s.ok()) return engineError(s.status());
        if (field != shapes[t].fieldCount) return StoreError{Kind::NotOurs, kNotOurs};
    }
    // Touch each table once, so that a damaged schema or root page shows now.
    return exec(c,
                "SELECT 1 FROM admin LIMIT 1; SELECT 1 FROM Groups LIMIT 1; "
                "SELECT 1 FROM Notes LIMIT 1;");
}

// Settings every handle on one of our files gets.
StoreResult<> prepareConnection(db::Connection& c) {
    c.setBusyTimeout(3000);
    sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (registerStoreFunctions(c.handle()) != SQLITE_OK) return engineError(c.lastError());
    return exec(c, sql::kConnectionPragmas);
}

StoreResult<> checkValues(const DocumentValues& v) {
    if (const QString why = rules::titleProblem(v.title); !why.isEmpty())
        return StoreError{Kind::Invalid, why};
    if (!rules::isPriorityLabel(v.priority))
        return StoreError{Kind::Invalid,
                          QStringLiteral("Prioridad desconocida: «%1».").arg(v.priority)};
    if (!rules::isValidIcon(v.icon))
        return StoreError{Kind::Invalid, QStringLiteral("El icono debe ser un número de %1 a %2.")
                                             .arg(rules::kFirstIcon)
                                             .arg(rules::kLastIcon)};
    return {};
}

StoreResult<> checkGroupName(const QString& name) {
    if (const QString why = rules::groupNameProblem(name); !why.isEmpty())
        return StoreError{Kind::Invalid, why};
    return {};
}

}  // namespace

// ---- Private state ------------------------------------------------------------------------------
struct DocumentStore::Private {
    // Its statements are kept by the connection, prepared once (the paged lists' per scope,
    // column and direction).
    db::Connection db;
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

    Statement use(const char* sqlText) { return db.cached(sqlText); }
    Statement use(const std::string& sqlText) { return db.cached(sqlText); }

    void release() {
        listSizes.clear();
        db.close();  // statements go before their connection
    }

    // Puts a document's title into the title index as it now is (out of it when the document
    // is gone or in the trash). Inside the caller's transaction.
    StoreResult<> reindexTitle(qint32 documentId) {
        {
            Statement q = use(sql::kUnindexTitle);
            q.bindInt(1, documentId);
            if (StoreResult<> r = run(q); !r) return r;
        }
        Statement q = use(sql::kIndexTitle);
        q.bindInt(1, documentId);
        return run(q);
    }

    // Refuses a name that another group than `except` (none: every group) bears.
    StoreResult<> refuseTakenName(const QString& name, std::optional<qint32> except) {
        Statement q = use(sql::kGroupNameTaken);
        q.bindText(1, name);
        if (except)
            q.bindInt(2, *except);
        else
            q.bindNull(2);
        if (q.next())
            return StoreError{Kind::NameTaken, QStringLiteral("El grupo «%1» ya existe.").arg(name)};
        if (!q.ok()) return engineError(q.status());
        return {};
    }

    // The text the full-text index keeps for a body.
    StoreResult<QString> indexedText(const QString& body) {
        return fulltext::indexedBodyText(extractor.get(), body);
    }
    StoreResult<> indexText(qint32 documentId, const QString& title, const QString& text) {
        if (!indexed) return {};
        {
            Statement q = use(sql::kInsertNoteText);
            q.bindInt(1, documentId).bindText(2, title).bindText(3, text);
            if (StoreResult<> r = run(q); !r) return r;
        }
        Statement q = use(sql::kInsertNoteTextSource);
        q.bindInt(1, documentId).bindText(2, title).bindBlob(3, fulltext::packedText(text));
        return run(q);
    }
    // Takes a document out of the index, with the text it was indexed with.
    StoreResult<> unindexText(qint32 documentId) {
        if (!indexed) return {};
        QString title;
        QByteArray text;
        {
            Statement q = use(sql::kSelectNoteTextSource);
            q.bindInt(1, documentId);
            if (!q.next()) {
                if (!q.ok()) return engineError(q.status());
                return {};  // not in the index
            }
            title = q.text(0);
            const QByteArrayView packed = q.blob(1);
            std::optional<QByteArray> kept = fulltext::unpackedTextUtf8(packed.data(), packed.size());
            if (!kept) return damagedIndex();
            text = *std::move(kept);
        }
        {
            Statement q = use(sql::kDeleteNoteText);
            q.bindInt(1, documentId).bindText(2, title).bindUtf8(3, text);
            if (StoreResult<> r = run(q); !r) return r;
        }
        Statement q = use(sql::kDeleteNoteTextSource);
        q.bindInt(1, documentId);
        return run(q);
    }

    // Why a document's row was not found: it does not exist, or the list still shows it and
    // its row is on a damaged page.
    StoreError missingDocument(qint32 documentId) {
        Statement q = use(kListedDocument);
        q.bindInt(1, documentId);
        // A list index that cannot be read either counts as showing it.
        const bool listed = q.next() || !q.ok();
        if (!listed) return {Kind::NotFound, kNoDocument};
        return {Kind::Damaged,
                QStringLiteral("El documento %1 está en una parte dañada de la base de datos y "
                               "no se puede leer. Use «Reparar Base de Datos».")
                    .arg(documentId)};
    }

    // Test seam: lets a test make an operation fail at a named step.
    StoreResult<> step(const char* name) const {
        if (faultHook && faultHook(name))
            return StoreError{Kind::Failed, QStringLiteral("Fallo provocado en el paso \"%1\".")
                                                .arg(QString::fromLatin1(name))};
        return {};
    }

    // Runs one operation: refused without a usable file (or without any handle when
    // `lockedToo`), failures logged.
    template <typename R, typename F>
    R attempt(const char* operation, F&& body, bool lockedToo = false) {
        R result = [&]() -> R {
            if (!db.isOpen() || (!usable && !lockedToo)) return StoreError{Kind::NotOpen, kNotOpen};
            return body();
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
            Statement q = use(sqlText);
            bind(q);
            while (q.next())
                if (!visitor(rowView(q))) break;
            if (!q.ok()) return engineError(q.status());
            return {};
        });
    }
    template <typename Bind>
    StoreResult<QList<NoteRecord>> records(const char* operation, const char* sqlText,
                                           qint32 sizeKey, Bind&& bind) {
        return attempt<StoreResult<QList<NoteRecord>>>(
            operation, [&]() -> StoreResult<QList<NoteRecord>> {
                Statement q = use(sqlText);
                bind(q);
                StoreResult<QList<NoteRecord>> out = readNoteRows(q, listSizes.value(sizeKey));
                if (out) listSizes.insert(sizeKey, out->size());
                return out;
            });
    }
};

void DocumentStoreTesting::setFaultHook(DocumentStore& store,
                                        std::function<bool(const char*)> hook) {
    store.d_->faultHook = std::move(hook);
}

sqlite3* DocumentStoreTesting::connection(DocumentStore& store) {
    return store.d_->db.handle();
}

db::Connection& DocumentStoreTesting::database(DocumentStore& store) {
    return store.d_->db;
}

bool DocumentStoreTesting::exec(DocumentStore& store, const char* sql) {
    return store.d_->db.isOpen() && store.d_->db.exec(sql).ok();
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
    return d_->db.isReadOnly();
}

bool DocumentStore::isOpen() const {
    return d_->usable && d_->db.isOpen();
}

QString DocumentStore::path() const {
    return d_->path;
}

// ---- Create, open, close ------------------------------------------------------------------------
namespace {

// Fills a new, empty file: the first tables, then what later versions added, as an older file
// gets it.
StoreResult<> buildNewFile(const QString& path) {
    db::Connection c;
    if (StoreResult<> r = openConnection(c, path, SQLITE_OPEN_READWRITE); !r) return r;
    // 16 KB pages: bodies of a few KB fill them well (with 4 KB pages a 2 KB body takes a page
    // of its own) and scans of the list indexes touch fewer pages.
    if (StoreResult<> r = exec(c,
                               "PRAGMA page_size = 16384; PRAGMA journal_mode = DELETE; "
                               "PRAGMA synchronous = FULL;");
        !r)
        return r;
    if (registerStoreFunctions(c.handle()) != SQLITE_OK) return engineError(c.lastError());
    const QByteArray script = "BEGIN; PRAGMA application_id = " + QByteArray::number(kApplicationId) +
                              "; PRAGMA user_version = 1;\n" + schema::createStatements() +
                              "COMMIT;";
    if (StoreResult<> r = exec(c, script.constData()); !r) return r;
    return upgradeToVersion2(c, defaultBodyTextExtractor().get(), {});
}

}  // namespace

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

        if (StoreResult<> built = buildNewFile(QFile::decodeName(temp)); !built) return built;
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

namespace {

// A connection to one of our files as every handle on one gets it: the header looked at
// first, the connection's settings, and the schema verified.
StoreResult<> openOurFile(db::Connection& c, const QString& absolute, int flags) {
    if (StoreResult<> r = checkHeader(absolute); !r) return r;
    if (StoreResult<> r = openConnection(c, absolute, flags); !r) return r;
    if (StoreResult<> r = prepareConnection(c); !r) return r;
    return {};
}

}  // namespace

StoreResult<> DocumentStore::open(const QString& path, ReadPattern pattern,
                                  const UpgradeProgress& progress, bool readOnly) {
    d_->path = path;
    d_->usable = false;
    auto openFile = [&]() -> StoreResult<> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        const QString absolute = absolutePath(path);
        db::Connection c;
        // One thread uses the connection: SQLite need not lock it on every call.
        if (StoreResult<> r = openOurFile(
                c, absolute,
                (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX);
            !r)
            return r;
        if (pattern == ReadPattern::SinglePass)
            if (StoreResult<> r = exec(c, sql::kSinglePassPragmas); !r) return r;
        if (StoreResult<> r = verifyTables(c); !r) return r;
        const StoreResult<qint64> version = queryInt(c, "PRAGMA user_version");
        if (!version) return version.failure();
        bool indexed = *version >= 2;
        // Our files keep the rollback journal, so the closed file is the whole database.
        if (!readOnly)
            if (StoreResult<> r = exec(c, "PRAGMA journal_mode = DELETE"); !r) return r;
        if (!readOnly && !indexed) {
            // A file that cannot be written (read-only media, a backup kept read-only) is
            // still shown as it is, without the search in the documents' text.
            const StoreResult<> upgraded = upgradeToVersion2(c, d_->extractor.get(), progress);
            if (!upgraded && upgraded.errorKind() != Kind::ReadOnly) return upgraded;
            indexed = upgraded.ok();
        } else if (!readOnly) {
            // Texts indexed by another version of the extractor are read again; a file that
            // cannot be written keeps searching the texts it has.
            const StoreResult<> reread = upgradeIndexedTexts(c, d_->extractor.get(), progress);
            if (!reread && reread.errorKind() != Kind::ReadOnly) return reread;
        }
        d_->release();  // the previous handle, also one kept after a refused password
        d_->db = std::move(c);
        d_->pattern = pattern;
        d_->indexed = indexed;
        d_->usable = true;
        return {};
    };
    return logged("open", path, openFile());
}

StoreResult<bool> DocumentStore::needsUpgrade(const QString& path) {
    auto look = [&]() -> StoreResult<bool> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        db::Connection c;
        if (StoreResult<> r = openOurFile(c, absolutePath(path), SQLITE_OPEN_READONLY); !r)
            return r.failure();
        if (StoreResult<> r = verifyTables(c); !r) return r.failure();
        const StoreResult<qint64> version = queryInt(c, "PRAGMA user_version");
        if (!version) return version.failure();
        return *version < kSchemaVersion;
    };
    return logged("needsUpgrade", path, look());
}

StoreResult<> DocumentStore::upgradeFile(const QString& path, const UpgradeProgress& progress,
                                         const std::function<bool()>& canceled) {
    auto upgrade = [&]() -> StoreResult<> {
        if (path.isEmpty())
            return StoreError{Kind::Invalid, QStringLiteral("No se ha indicado el archivo.")};
        db::Connection c;
        if (StoreResult<> r = openOurFile(c, absolutePath(path),
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            !r)
            return r;
        if (StoreResult<> r = verifyTables(c); !r) return r;
        const StoreResult<qint64> version = queryInt(c, "PRAGMA user_version");
        if (!version) return version.failure();
        if (*version >= kSchemaVersion) return {};
        if (StoreResult<> r = exec(c, "PRAGMA journal_mode = DELETE"); !r) return r;
        // The engine looks every few thousand steps, so that a cancel stops a long sort
        // as well as the reading of the documents; the transaction is rolled back whole.
        if (canceled) c.setInterrupt(4096, canceled);
        StoreResult<> upgraded = upgradeToVersion2(c, defaultBodyTextExtractor().get(), progress);
        c.setInterrupt(0, {});
        if (c.inTransaction()) (void)c.exec("ROLLBACK");
        if (!upgraded && canceled && canceled())
            return StoreError{Kind::Canceled,
                              QStringLiteral("Se ha cancelado la actualización del archivo.")};
        return upgraded;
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
            Statement q = d_->use(sql::kSelectGroups);
            while (q.next()) out.append({q.integer(0), q.text(1)});
            if (!q.ok()) return engineError(q.status());
            return out;
        });
}

StoreResult<qint32> DocumentStore::addGroup(const QString& name) {
    return d_->attempt<StoreResult<qint32>>("addGroup", [&]() -> StoreResult<qint32> {
        if (StoreResult<> r = checkGroupName(name); !r) return r.failure();
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r.failure();
        if (StoreResult<> r = d_->refuseTakenName(name, std::nullopt); !r) return r.failure();
        {
            Statement q = d_->use(sql::kInsertGroup);
            q.bindText(1, name);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        const auto id = qint32(d_->db.lastInsertId());
        if (StoreResult<> r = commit(t); !r) return r.failure();
        return id;
    });
}

StoreResult<> DocumentStore::renameGroup(qint32 groupId, const QString& newName) {
    return d_->attempt<StoreResult<>>("renameGroup", [&]() -> StoreResult<> {
        if (StoreResult<> r = checkGroupName(newName); !r) return r;
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r;
        if (StoreResult<> r = d_->refuseTakenName(newName, groupId); !r) return r;
        {
            Statement q = d_->use(sql::kRenameGroup);
            q.bindText(1, newName).bindInt(2, groupId);
            if (StoreResult<> r = run(q); !r) return r;
        }
        return commit(t);
    });
}

StoreResult<> DocumentStore::deleteGroup(qint32 groupId) {
    return d_->attempt<StoreResult<>>("deleteGroup", [&]() -> StoreResult<> {
        // All or nothing: a group never stays without some of its documents.
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r;
        {
            Statement record = d_->use(sql::kRecordTrashedGroup);
            record.bindInt(1, groupId).bindText(2, rules::documentStamp(QDateTime::currentDateTime()));
            if (StoreResult<> r = run(record); !r) return r;
        }
        {
            // Documents in the trash are found by no title search.
            Statement titles = d_->use(sql::kUnindexGroupTitles);
            titles.bindInt(1, groupId);
            if (StoreResult<> r = run(titles); !r) return r;
        }
        {
            Statement notes = d_->use(sql::kDetachNotesOfGroup);
            notes.bindInt(1, groupId);
            if (StoreResult<> r = run(notes); !r) return r;
        }
        if (StoreResult<> r = d_->step("deleteGroup:documents"); !r) return r;
        {
            Statement group = d_->use(sql::kDeleteGroup);
            group.bindInt(1, groupId);
            if (StoreResult<> r = run(group); !r) return r;
        }
        return commit(t);
    });
}

// ---- Documents ----------------------------------------------------------------------------------
StoreResult<QList<NoteRecord>> DocumentStore::documents(qint32 groupId) {
    if (groupId == kAllGroups)
        return d_->records("documents", sql::kSelectAllNotes, kAllGroups, [](Statement&) {});
    return d_->records("documents", sql::kSelectNotesOfGroup, groupId,
                       [&](Statement& q) { q.bindInt(1, groupId); });
}

StoreResult<QList<NoteRecord>> DocumentStore::searchDocuments(const QString& titlePart) {
    return d_->records("searchDocuments", sql::kSearchNotes, -2,
                       [&](Statement& q) { q.bindText(1, titlePart); });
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
    if (db.isOpen() && usable && !indexed)
        return logged(operation, path, StoreResult<>(StoreError{Kind::ReadOnly, kNoIndex}));
    return attempt<StoreResult<>>(operation, [&]() -> StoreResult<> {
        qint64 ranked = -1;
        if (limit > 0) {
            // Rows in the trash are ranked too and dropped afterwards: rank enough of them.
            Statement trashed = use(sql::kCountTrashed);
            if (trashed.next())
                ranked = trashed.int64(0) + limit;
            else if (!trashed.ok())
                return engineError(trashed.status());
        }
        Statement ranking = use(sql::kRankContent);
        ranking.bindText(1, query).bindInt(2, ranked);
        Statement row = use(withText ? sql::kSelectRankedNoteWithText : sql::kSelectRankedNote);
        qsizetype handed = 0;
        qsizetype hidden = 0;  // hits whose document or kept text a damaged page hides
        while (ranking.next()) {
            if (canceled && canceled())
                return StoreError{Kind::Canceled, QStringLiteral("Se ha cancelado la búsqueda.")};
            row.reset();
            row.bindInt(1, ranking.integer(0));
            if (!row.next()) {
                if (!row.ok()) return engineError(row.status());
                ++hidden;
                continue;
            }
            if (withText && row.isNull(8)) {
                ++hidden;
                continue;
            }
            if (row.isNull(7)) continue;  // in the trash
            if (!visit(rowView(row), row, ranking.integer(1))) break;
            if (limit > 0 && ++handed >= limit) break;
        }
        if (!ranking.ok()) return engineError(ranking.status());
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
                                            [&](const NoteRowView& v, const Statement&, int) {
                                                appendRecord(out, v, priorities, colours);
                                                return true;
                                            });
    if (!r) return r.failure();
    if (limit < 0) d_->listSizes.insert(-3, out.size());
    return out;
}

StoreResult<> DocumentStore::visitContentResults(const QString& typed,
                                                 const ContentVisitor& visit) {
    return d_->visitRanked("visitContentResults", typed, -1, true, {},
                           [&](const NoteRowView& v, const Statement& s, int firstBodyWord) {
                               // A damaged kept text gives no excerpt; check names the damage.
                               const QByteArrayView packed = s.blob(8);
                               const QByteArray text =
                                   fulltext::unpackedTextUtf8(packed.data(), packed.size())
                                       .value_or(QByteArray());
                               return visit(v, QUtf8StringView(text), firstBodyWord);
                           });
}

StoreResult<> DocumentStore::visitDocuments(qint32 groupId, const NoteVisitor& visit) {
    if (groupId == kAllGroups)
        return d_->visit(
            "visitDocuments", sql::kSelectAllNotes, [](Statement&) {}, visit);
    return d_->visit(
        "visitDocuments", sql::kSelectNotesOfGroup, [&](Statement& q) { q.bindInt(1, groupId); },
        visit);
}

StoreResult<> DocumentStore::visitSearchResults(const QString& titlePart,
                                                const NoteVisitor& visit) {
    return d_->visit(
        "visitSearchResults", sql::kSearchNotes, [&](Statement& q) { q.bindText(1, titlePart); },
        visit);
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

void bindScope(Statement& q, const DocumentListQuery& query, const QString& phrase) {
    if (query.scope == DocumentListQuery::Scope::Group)
        q.bindInt(1, query.groupId);
    else if (query.scope == DocumentListQuery::Scope::TitleSearch)
        q.bindText(1, phrase.isEmpty() ? query.titlePart : phrase);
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
        Statement q = d_->use(statementFor(sql::ListStatement::Count, query, false, phrase));
        bindScope(q, query, phrase);
        if (q.next()) return q.int64(0);
        if (!q.ok()) return engineError(q.status());
        return qint64(0);
    });
}

StoreResult<QList<NoteRecord>> DocumentStore::documentPage(const DocumentListQuery& query,
                                                           const DocumentPageRequest& page) {
    return d_->attempt<StoreResult<QList<NoteRecord>>>(
        "documentPage", [&]() -> StoreResult<QList<NoteRecord>> {
            if (page.limit <= 0) return QList<NoteRecord>();
            const QString phrase = indexPhrase(query, d_->indexed);
            if (!page.hasAnchor) {
                Statement q =
                    d_->use(statementFor(sql::ListStatement::Page, query, page.backward, phrase));
                bindScope(q, query, phrase);
                q.bindInt(4, page.limit).bindInt(5, std::max<qint64>(0, page.skip));
                return readNoteRows(q, page.limit);
            }
            // After the anchor come first the rest of its ties (same text, IDs onwards), then
            // the rows with texts beyond it: each part is one range of an index.
            QList<NoteRecord> rows;
            {
                Statement q = d_->use(
                    statementFor(sql::ListStatement::PageTies, query, page.backward, phrase));
                bindScope(q, query, phrase);
                if (isSorted(query)) q.bindText(2, page.anchorKey);
                q.bindInt(3, page.anchorId).bindInt(4, page.limit);
                StoreResult<QList<NoteRecord>> ties = readNoteRows(q, page.limit);
                if (!ties) return ties;
                rows = *std::move(ties);
            }
            if (rows.size() < page.limit && isSorted(query)) {
                Statement q = d_->use(
                    statementFor(sql::ListStatement::PageBeyond, query, page.backward, phrase));
                bindScope(q, query, phrase);
                q.bindText(2, page.anchorKey).bindInt(4, page.limit - rows.size());
                StoreResult<QList<NoteRecord>> beyond = readNoteRows(q, page.limit - rows.size());
                if (!beyond) return beyond;
                rows += *beyond;
            }
            return rows;
        });
}

StoreResult<qint64> DocumentStore::documentPosition(const DocumentListQuery& query,
                                                    const NoteRecord& row) {
    return d_->attempt<StoreResult<qint64>>("documentPosition", [&]() -> StoreResult<qint64> {
        const QString phrase = indexPhrase(query, d_->indexed);
        Statement q = d_->use(statementFor(sql::ListStatement::CountBefore, query, false, phrase));
        bindScope(q, query, phrase);
        if (isSorted(query)) q.bindText(2, sortKey(query, row));
        q.bindInt(3, row.id);
        if (q.next()) return q.int64(0);
        if (!q.ok()) return engineError(q.status());
        return qint64(0);
    });
}

StoreResult<NoteRecord> DocumentStore::document(qint32 documentId) {
    return d_->attempt<StoreResult<NoteRecord>>("document", [&]() -> StoreResult<NoteRecord> {
        Statement q = d_->use(sql::kSelectNote);
        q.bindInt(1, documentId);
        StoreResult<QList<NoteRecord>> rows = readNoteRows(q, 1);
        if (!rows) return rows.failure();
        if (rows->isEmpty()) return d_->missingDocument(documentId);
        return rows->first();
    });
}

StoreResult<QString> DocumentStore::documentBody(qint32 documentId) {
    return d_->attempt<StoreResult<QString>>("documentBody", [&]() -> StoreResult<QString> {
        if (StoreResult<> r = d_->step("documentBody"); !r) return r.failure();
        Statement q = d_->use(sql::kSelectBody);
        q.bindInt(1, documentId);
        if (q.next()) return q.text(0);  // a missing body is the empty one
        if (!q.ok()) return engineError(q.status());
        return d_->missingDocument(documentId);
    });
}

StoreResult<qint32> DocumentStore::addDocument(qint32 groupId, const DocumentValues& v) {
    return d_->attempt<StoreResult<qint32>>("addDocument", [&]() -> StoreResult<qint32> {
        if (StoreResult<> r = checkValues(v); !r) return r.failure();
        const StoreResult<QString> text = d_->indexedText(v.body);
        if (!text) return text.failure();
        // The document and its entry in the full-text index, together or not at all.
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r.failure();
        const StoredNote n = storedNote(v);
        {
            Statement q = d_->use(sql::kInsertNote);
            q.bindText(1, n.title).bindInt(2, groupId).bindText(3, n.priority);
            q.bindInt(4, n.icon).bindText(5, n.created).bindText(6, n.updated);
            q.bindText(7, n.color).bindText(8, n.body);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        if (d_->db.changes() == 0)
            return StoreError{Kind::NotFound, QStringLiteral("El grupo no existe.")};
        const auto id = qint32(d_->db.lastInsertId());
        if (StoreResult<> r = d_->step("addDocument:stored"); !r) return r.failure();
        if (StoreResult<> r = d_->indexText(id, n.title, *text); !r) return r.failure();
        if (StoreResult<> r = d_->reindexTitle(id); !r) return r.failure();
        if (StoreResult<> r = commit(t); !r) return r.failure();
        return id;
    });
}

StoreResult<> DocumentStore::updateDocument(qint32 documentId, const DocumentValues& v) {
    return d_->attempt<StoreResult<>>("updateDocument", [&]() -> StoreResult<> {
        if (StoreResult<> r = checkValues(v); !r) return r;
        const StoreResult<QString> text = d_->indexedText(v.body);
        if (!text) return text.failure();
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r;
        StoredNote n = storedNote(v);
        if (n.updated.isEmpty()) n.updated = n.created;  // the editor's OK stamps both
        {
            Statement q = d_->use(sql::kUpdateNote);
            q.bindText(1, n.title).bindText(2, n.priority).bindInt(3, n.icon);
            q.bindText(4, n.updated).bindText(5, n.color).bindText(6, n.body);
            q.bindInt(7, documentId);
            if (StoreResult<> r = run(q); !r) return r;
        }
        if (d_->db.changes() == 0) return StoreError{Kind::NotFound, kNoDocument};
        if (StoreResult<> r = d_->step("updateDocument:stored"); !r) return r;
        if (StoreResult<> r = d_->unindexText(documentId); !r) return r;
        if (StoreResult<> r = d_->indexText(documentId, n.title, *text); !r) return r;
        if (StoreResult<> r = d_->reindexTitle(documentId); !r) return r;
        return commit(t);
    });
}

StoreResult<> DocumentStore::moveDocument(qint32 documentId, qint32 targetGroupId) {
    return d_->attempt<StoreResult<>>("moveDocument", [&]() -> StoreResult<> {
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r;
        {
            Statement q = d_->use(sql::kMoveNote);
            q.bindInt(1, documentId).bindInt(2, targetGroupId);
            if (StoreResult<> r = run(q); !r) return r;
        }
        if (d_->db.changes() == 0)
            return StoreError{Kind::NotFound,
                              QStringLiteral("El documento o el grupo de destino no existe.")};
        // A document leaving the trash comes back into the title index.
        if (StoreResult<> r = d_->reindexTitle(documentId); !r) return r;
        return commit(t);
    });
}

StoreResult<> DocumentStore::deleteDocument(qint32 documentId) {
    return d_->attempt<StoreResult<>>("deleteDocument", [&]() -> StoreResult<> {
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r;
        {
            Statement record = d_->use(sql::kRecordTrashedNote);
            record.bindInt(1, documentId)
                .bindText(2, rules::documentStamp(QDateTime::currentDateTime()));
            if (StoreResult<> r = run(record); !r) return r;
        }
        if (StoreResult<> r = d_->step("deleteDocument:recorded"); !r) return r;
        {
            Statement detach = d_->use(sql::kDetachNote);
            detach.bindInt(1, documentId);
            if (StoreResult<> r = run(detach); !r) return r;
        }
        {
            Statement title = d_->use(sql::kUnindexTitle);
            title.bindInt(1, documentId);
            if (StoreResult<> r = run(title); !r) return r;
        }
        return commit(t);
    });
}

// ---- The trash ----------------------------------------------------------------------------------
const QString DocumentStore::kRecoveredGroupName = QStringLiteral("Recuperados");

StoreResult<QList<TrashRecord>> DocumentStore::trash() {
    return d_->attempt<StoreResult<QList<TrashRecord>>>(
        "trash", [&]() -> StoreResult<QList<TrashRecord>> {
            QList<TrashRecord> out;
            Statement q = d_->use(sql::kSelectTrash);
            qsizetype unknown = 0;
            while (q.next()) {
                if (q.isNull(11)) ++unknown;
                const NoteRowView v = rowView(q);
                TrashRecord& r = out.emplace_back();
                r.note = {v.id,       v.title.toString(),    v.created.toString(),
                          v.updated.toString(), v.priority.toString(), v.icon,
                          0,          v.color.toString()};
                r.groupId = q.integer(8);
                r.groupName = q.text(9);
                r.deleted = q.text(10);
            }
            if (!q.ok()) return engineError(q.status());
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
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r.failure();
        std::optional<qint32> formerId;
        QString formerName;
        {
            Statement q = d_->use(sql::kSelectTrashOrigin);
            q.bindInt(1, documentId);
            if (!q.next()) {
                if (!q.ok()) return engineError(q.status());
                return StoreError{Kind::NotFound,
                                  QStringLiteral("El documento no está en la Papelera.")};
            }
            if (!q.isNull(0)) formerId = q.integer(0);
            formerName = q.text(1);
        }
        // Where it goes: its own group if it is still there, else a group of the same name,
        // else its group made again.
        std::optional<qint32> target;
        if (formerId) {
            Statement q = d_->use(sql::kGroupExists);
            q.bindInt(1, *formerId);
            if (q.next()) target = formerId;
            if (!q.ok()) return engineError(q.status());
        }
        if (!target && !rules::groupNameProblem(formerName).isEmpty()) {
            formerName = kRecoveredGroupName;
            formerId.reset();
        }
        if (!target) {
            Statement q = d_->use(sql::kGroupNamed);
            q.bindText(1, formerName);
            if (q.next()) target = q.integer(0);
            if (!q.ok()) return engineError(q.status());
        }
        if (!target && formerId) {
            Statement q = d_->use(sql::kInsertGroupWithId);
            q.bindInt(1, *formerId).bindText(2, formerName);
            if (StoreResult<> r = run(q); !r) return r.failure();
            if (d_->db.changes() > 0) target = formerId;
        }
        if (!target) {
            Statement q = d_->use(sql::kInsertGroup);
            q.bindText(1, formerName);
            if (StoreResult<> r = run(q); !r) return r.failure();
            target = qint32(d_->db.lastInsertId());
        }
        if (StoreResult<> r = d_->step("restoreFromTrash:group"); !r) return r.failure();
        {
            Statement q = d_->use(sql::kAttachNote);
            q.bindInt(1, documentId).bindInt(2, *target);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        if (StoreResult<> r = d_->reindexTitle(documentId); !r) return r.failure();
        {
            Statement q = d_->use(sql::kForgetTrashedNote);
            q.bindInt(1, documentId);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        if (StoreResult<> r = commit(t); !r) return r.failure();
        return *target;
    });
}

StoreResult<qint64> DocumentStore::emptyTrash() {
    return d_->attempt<StoreResult<qint64>>("emptyTrash", [&]() -> StoreResult<qint64> {
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r.failure();
        qint64 erased = 0;
        if (d_->indexed) {
            // The index keeps a trashed document's words, so that restoring it needs no
            // reading; they go with the document itself.
            QList<qint32> ids;
            {
                Statement q = d_->use(sql::kSelectTrashedIds);
                while (q.next()) ids.append(q.integer(0));
                if (!q.ok()) return engineError(q.status());
            }
            for (qint32 id : ids)
                if (StoreResult<> r = d_->unindexText(id); !r) return r.failure();
        }
        {
            Statement q = d_->use(sql::kDeleteTrashedNotes);
            if (StoreResult<> r = run(q); !r) return r.failure();
            erased = d_->db.changes();
        }
        if (StoreResult<> r = d_->step("emptyTrash:documents"); !r) return r.failure();
        {
            Statement q = d_->use(sql::kForgetAllTrashed);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        if (StoreResult<> r = commit(t); !r) return r.failure();
        return erased;
    });
}

StoreResult<bool> DocumentStore::eraseFromTrash(qint32 documentId) {
    return d_->attempt<StoreResult<bool>>("eraseFromTrash", [&]() -> StoreResult<bool> {
        db::Transaction t(d_->db);
        if (StoreResult<> r = begin(t); !r) return r.failure();
        {
            Statement q = d_->use(sql::kSelectTrashOrigin);
            q.bindInt(1, documentId);
            if (!q.next()) {
                if (!q.ok()) return engineError(q.status());
                return false;  // live, or gone already
            }
        }
        // Its words leave the index with it, as when the whole trash is emptied.
        if (d_->indexed)
            if (StoreResult<> r = d_->unindexText(documentId); !r) return r.failure();
        {
            Statement q = d_->use(sql::kDeleteTrashedNote);
            q.bindInt(1, documentId);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        {
            Statement q = d_->use(sql::kForgetTrashedNote);
            q.bindInt(1, documentId);
            if (StoreResult<> r = run(q); !r) return r.failure();
        }
        if (StoreResult<> r = commit(t); !r) return r.failure();
        return true;
    });
}

// ---- Access password ----------------------------------------------------------------------------
StoreResult<QString> DocumentStore::password() {
    return d_->attempt<StoreResult<QString>>(
        "password",
        [&]() -> StoreResult<QString> {
            Statement q = d_->use(sql::kSelectPassword);
            if (q.next()) return q.text(0);
            if (!q.ok()) return engineError(q.status());
            return QString();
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
        // One admin row at most: every row goes, then the new one, in one transaction.
        const StoreResult<> stored = [&]() -> StoreResult<> {
            db::Transaction t(d_->db);
            if (StoreResult<> r = begin(t); !r) return r;
            {
                Statement del = d_->use(sql::kDeletePasswords);
                if (StoreResult<> r = run(del); !r) return r;
            }
            if (StoreResult<> r = d_->step("setPassword:deleted"); !r) return r;
            {
                Statement ins = d_->use(sql::kInsertPassword);
                ins.bindText(1, value);
                if (StoreResult<> r = run(ins); !r) return r;
            }
            return commit(t);
        }();
        if (!stored)
            return StoreError{
                *stored.errorKind(),
                QStringLiteral("No se ha podido guardar la contraseña: %1").arg(stored.error())};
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
        // A read transaction keeps other programs from committing while the bytes are copied.
        db::Transaction reading(d_->db, db::Transaction::Mode::Read);
        if (StoreResult<> r = begin(reading); !r) return r;
        if (StoreResult<qint64> r = queryInt(d_->db, "SELECT count(*) FROM sqlite_schema"); !r)
            return r.failure();

        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return StoreError{Kind::Failed, QStringLiteral("No se puede leer la base de datos: %1")
                                                .arg(in.errorString())};
        // The copy is written beside the target and renamed into place: an existing file of
        // that name survives a failed backup.
        QSaveFile out(dest);
        const auto writeFailed = [&]() -> StoreResult<> {
            return StoreError{Kind::Failed, QStringLiteral("No se puede escribir %1: %2")
                                                .arg(dest, out.errorString())};
        };
        if (!out.open(QIODevice::WriteOnly)) return writeFailed();
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size()) return writeFailed();
        if (in.error() != QFileDevice::NoError)
            return StoreError{Kind::Failed, QStringLiteral("No se puede leer la base de datos: %1")
                                                .arg(in.errorString())};
        if (StoreResult<> r = d_->step("backup:copied"); !r) return r;
        if (!out.flush() || ::fsync(out.handle()) != 0) return writeFailed();
        if (!out.commit()) return writeFailed();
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

StoreResult<RepairPlan> planRepair(const QString& path) {
    RepairPlan p;
    p.original = QFileInfo(path).canonicalFilePath();
    if (p.original.isEmpty()) p.original = absolutePath(path);
    p.folder = QFileInfo(p.original).absolutePath();
    p.temp = p.folder + QStringLiteral("/tmp.mdb");
    if (p.temp == p.original || sameFile(p.temp, p.original))  // the database is called tmp.mdb
        p.temp = p.folder + QStringLiteral("/tmp~.mdb");
    p.tempNative = QFile::encodeName(p.temp);
    if (QFileInfo(p.temp).isDir())
        return StoreError{Kind::Failed,
                          QStringLiteral("No se puede crear el archivo temporal %1.").arg(p.temp)};
    ::unlink(p.tempNative.constData());
    ::unlink((p.tempNative + "-journal").constData());
    if (QFileInfo::exists(p.temp))
        return StoreError{Kind::Failed,
                          QStringLiteral("No se puede sustituir el archivo temporal %1.").arg(p.temp)};
    return p;
}

// Builds the new file; a failure leaves no temporary file.
StoreResult<RepairReport> salvageInto(const RepairPlan& p,
                                      const std::function<bool(const char*)>& fault) {
    StoreResult<RepairReport> report = salvage::salvageFile(p.original, p.temp, fault);
    if (!report) return report;
    // The new file takes the original's permissions, writable by its owner.
    struct stat st {};
    if (::stat(QFile::encodeName(p.original).constData(), &st) == 0)
        ::chmod(p.tempNative.constData(), (st.st_mode & 07777) | S_IWUSR);
    return report;
}

// A damaged file is kept, byte for byte, before it is replaced: in `copiesFolder`, under a
// name the list of copies does not offer ("<name> <stamp> dañado.<ext>").
StoreResult<QString> keepDamaged(const RepairPlan& p, const QString& copiesFolder) {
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
    const StoreError failed{
        Kind::Failed,
        QStringLiteral("No se ha podido guardar una copia del archivo dañado en %1.").arg(folder)};
    if (!QDir().mkpath(folder) || !QFile::copy(p.original, kept)) return failed;
    if (!syncFile(QFile::encodeName(kept))) {
        QFile::remove(kept);
        return failed;
    }
    syncDirectory(folder);
    return kept;
}

// Renames the new file over the original. A journal of the old file must never be played
// onto the new one.
StoreResult<> putInPlace(const RepairPlan& p) {
    ::unlink(QFile::encodeName(p.original + QStringLiteral("-journal")).constData());
    if (::rename(p.tempNative.constData(), QFile::encodeName(p.original).constData()) != 0)
        return StoreError{Kind::Failed, QStringLiteral("No se puede sustituir la base de datos: %1")
                                            .arg(QString::fromLocal8Bit(std::strerror(errno)))};
    syncDirectory(p.folder);
    return {};
}

// Keeps a damaged original (when the report says so) and puts the new file in its place.
StoreResult<> replaceWithRepaired(const RepairPlan& plan, RepairReport& report,
                                  const QString& copiesFolder) {
    if (report.damaged) {
        StoreResult<QString> kept = keepDamaged(plan, copiesFolder);
        if (!kept) return kept.failure();
        report.keptOriginal = *kept;
    }
    return putInPlace(plan);
}

}  // namespace

StoreResult<> DocumentStore::repair() {
    const StoreResult<RepairReport> r = repair(QString());
    if (!r) return r.failure();
    return {};
}

StoreResult<RepairReport> DocumentStore::repair(const QString& copiesFolder) {
    const StoreResult<RepairReport> done = d_->attempt<StoreResult<RepairReport>>(
        "repair", [&]() -> StoreResult<RepairReport> {
            const StoreResult<RepairPlan> plan = planRepair(d_->path);
            if (!plan) return plan.failure();
            auto cleanup = qScopeGuard([&] {
                ::unlink(plan->tempNative.constData());
                ::unlink((plan->tempNative + "-journal").constData());
            });
            const StoreResult<qint64> versionBefore = queryInt(d_->db, "PRAGMA data_version");
            if (!versionBefore) return versionBefore.failure();
            StoreResult<RepairReport> report = salvageInto(*plan, d_->faultHook);
            if (!report) return report;
            if (StoreResult<> r = d_->step("repair:verified"); !r) return r.failure();

            // Nobody may write between the reading and the swap.
            db::Transaction swap(d_->db);
            if (StoreResult<> r = begin(swap); !r) return r.failure();
            const StoreResult<qint64> versionNow = queryInt(d_->db, "PRAGMA data_version");
            if (!versionNow) return versionNow.failure();
            if (*versionNow != *versionBefore)
                return StoreError{
                    Kind::Busy,
                    QStringLiteral(
                        "Otro programa ha modificado la base de datos durante la reparación.")};
            RepairReport repaired = *std::move(report);
            if (StoreResult<> r = replaceWithRepaired(*plan, repaired, copiesFolder); !r)
                return r.failure();
            cleanup.dismiss();
            return repaired;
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
        const StoreResult<RepairPlan> plan = planRepair(path);
        if (!plan) return plan.failure();
        auto cleanup = qScopeGuard([&] {
            ::unlink(plan->tempNative.constData());
            ::unlink((plan->tempNative + "-journal").constData());
        });
        StoreResult<RepairReport> report = salvageInto(*plan, {});
        if (!report) return report;
        RepairReport repaired = *std::move(report);
        if (StoreResult<> r = replaceWithRepaired(*plan, repaired, copiesFolder); !r)
            return r.failure();
        cleanup.dismiss();
        return repaired;
    };
    return logged("repair", path, run());
}

StoreResult<QList<qint32>> DocumentStore::bringBack(const QList<RecoverableDocument>& documents) {
    return d_->attempt<StoreResult<QList<qint32>>>(
        "bringBack", [&]() -> StoreResult<QList<qint32>> {
            // Every body's text for the index first: nothing is held open while the RTF is read.
            struct Row {
                qint32 id;
                StoredNote note;  // as the copy stores it
                std::optional<qint32> group;
                QString groupName, text;
            };
            QList<Row> rows;
            // A compressed copy is read through a temporary file, kept until every document
            // is read (declared first, so the connections close before their files go).
            std::unordered_map<std::string, backups::ReadableCopy> readable;
            std::unordered_map<std::string, db::Connection> copies;
            for (const RecoverableDocument& doc : documents) {
                const std::string key = QFile::encodeName(doc.copyPath).toStdString();
                auto it = copies.find(key);
                if (it == copies.end()) {
                    StoreResult<backups::ReadableCopy> copy =
                        backups::ReadableCopy::open(doc.copyPath);
                    if (!copy) return copy.failure();
                    const QString path = copy->path();
                    readable.emplace(key, *std::move(copy));
                    db::Connection c;
                    if (StoreResult<> r = openConnection(c, path, SQLITE_OPEN_READONLY); !r)
                        return r.failure();
                    it = copies.emplace(key, std::move(c)).first;
                }
                Statement q = it->second.prepare(
                    "SELECT n.nNoteTitle, n.nAddDate, n.nLastUpdate, n.nPriority, n.nIcon, "
                    "n.nColor, n.nNote, n.nGroupID, g.vGroupName FROM Notes AS n LEFT JOIN "
                    "Groups AS g ON g.ID = n.nGroupID WHERE n.ID = ?1");
                q.bindInt(1, doc.id);
                if (!q.next()) {
                    if (!q.ok()) return engineError(q.status());
                    continue;
                }
                Row r{doc.id,
                      {q.text(0), q.text(1), q.text(2), q.text(3), q.int64(4), q.text(5),
                       q.text(6)},
                      q.isNull(7) ? std::nullopt : std::optional<qint32>(q.integer(7)),
                      q.text(8),
                      QString()};
                if (d_->indexed) {
                    StoreResult<QString> text = d_->indexedText(r.note.body);
                    if (!text) return text.failure();
                    r.text = *std::move(text);
                }
                rows << r;
            }
            copies.clear();

            db::Transaction t(d_->db);
            if (StoreResult<> r = begin(t); !r) return r.failure();
            QList<qint32> back;
            for (const Row& r : rows) {
                {
                    Statement taken = d_->db.prepare("SELECT 1 FROM Notes WHERE ID = ?1");
                    taken.bindInt(1, r.id);
                    if (taken.next()) continue;
                }
                // Its group, a group of its group's name, or "Recuperados".
                std::optional<qint32> target;
                if (r.group) {
                    {
                        Statement q = d_->use(sql::kGroupExists);
                        q.bindInt(1, *r.group);
                        if (q.next()) target = r.group;
                        if (!q.ok()) return engineError(q.status());
                    }
                    for (const QString& name : {r.groupName, kRecoveredGroupName}) {
                        if (target || !rules::groupNameProblem(name).isEmpty()) continue;
                        Statement q = d_->use(sql::kGroupNamed);
                        q.bindText(1, name);
                        if (q.next()) target = q.integer(0);
                        if (!q.ok()) return engineError(q.status());
                    }
                    if (!target) {
                        Statement q = d_->use(sql::kInsertGroup);
                        q.bindText(1, kRecoveredGroupName);
                        if (StoreResult<> res = run(q); !res) return res.failure();
                        target = qint32(d_->db.lastInsertId());
                    }
                }
                {
                    Statement ins = d_->db.prepare(
                        "INSERT INTO Notes (ID, nNoteTitle, nAddDate, nLastUpdate, nPriority, "
                        "nIcon, nGroupID, nColor, nNote) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                        "?9)");
                    const StoredNote& n = r.note;
                    ins.bindInt(1, r.id).bindText(2, n.title).bindText(3, n.created);
                    ins.bindText(4, n.updated).bindText(5, n.priority).bindInt(6, n.icon);
                    if (target)
                        ins.bindInt(7, *target);
                    else
                        ins.bindNull(7);
                    ins.bindText(8, n.color).bindText(9, n.body);
                    if (StoreResult<> res = run(ins); !res) return res.failure();
                }
                if (StoreResult<> res = d_->indexText(r.id, r.note.title, r.text); !res)
                    return res.failure();
                if (StoreResult<> res = d_->reindexTitle(r.id); !res) return res.failure();
                back << r.id;
            }
            // Those that were in the trash in the copy are in the trash here, origin unknown.
            if (StoreResult<> res = exec(d_->db, sql::kAdoptGrouplessNotes); !res)
                return res.failure();
            if (StoreResult<> res = commit(t); !res) return res.failure();
            return back;
        });
}

StoreResult<> DocumentStore::check() {
    return d_->attempt<StoreResult<>>(
        "check",
        [&]() -> StoreResult<> {
            if (StoreResult<> r = verifyTables(d_->db); !r) return r;
            const IntegrityFindings found = checkIntegrity(d_->db, IntegrityDepth::Full, 20);
            if (!found.status.ok()) return engineError(found.status);
            if (!found.problems.isEmpty()) return StoreError{Kind::Damaged, kDamaged};
            const StoreResult<qint64> version = queryInt(d_->db, "PRAGMA user_version");
            if (!version) return version.failure();
            if (*version >= 2) return fulltext::verifyFullTextIndex(d_->db, d_->extractor.get());
            return {};
        },
        /*lockedToo=*/true);
}

}  // namespace folia
