/*
 * Wraps one SQLite connection to a Folia file behind DBase's methods. Opening checks the file's
 * first 100 bytes, then its tables and fields, before a writable handle is kept. Record methods
 * then run cached prepared statements through Use, whose engine errors are thrown as StoreError
 * and caught at each method's boundary into lastError_, openError_ or a StoreResult. Creation,
 * backup and repair each write under a temporary name, sync it and rename it into place, so a
 * failure leaves the target as it was. Passwords are kept in a fixed 50-character PBKDF2 form, or
 * compared in clear when the stored value is not in that form.
 */
#include "store/dbase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "store/dbase_testing.h"
#include "store/schema.h"
#include "store/sqlfunctions.h"
#include "store/statements.h"

namespace folia {

// ---- Small helpers ------------------------------------------------------------------------
namespace {

// Texts shared by several methods; kDamaged is also what engineError and OpenCurrentDatabase give
// for corrupt or non-database codes.
const QString kNotOpen = QStringLiteral("La base de datos no está abierta.");
const QString kNotOurs = QStringLiteral("El archivo no es una base de datos de Folia.");
const QString kDamaged = QStringLiteral("La base de datos está dañada.");

// Paths reach SQLite absolute, so that no name is ever read as a "file:" URI.
QString absolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// The system's description of `err`; callers pass errno from the call that failed.
QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The engine's last error in the user's words where it has a common cause.
QString engineError(sqlite3* db) {
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    // Extended result codes are on for every handle (prepareConnection), so the low byte is taken
    // to get the primary code: SQLITE_BUSY_SNAPSHOT (517) masks to 5, SQLITE_BUSY.
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return kDamaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("La base de datos está bloqueada por otro programa.");
        case SQLITE_READONLY:
            return QStringLiteral("La base de datos es de solo lectura.");
        case SQLITE_FULL:
            return QStringLiteral("No queda espacio en el disco.");
        case SQLITE_CONSTRAINT:
            // A constraint failure keeps the engine's message, since it names the rule that
            // refused the value.
            return QStringLiteral("Valor no permitido (%1).").arg(detail);
        default:
            return detail;
    }
}

// Thrown inside an operation and turned into its result at the operation's boundary.
struct StoreError {
    // Only the message travels: it is the text shown to the user or kept as the last error.
    QString text;
};

// Lets unique_ptr own a prepared statement and finalize it when it goes.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// One use of a cached statement: reset and unbound when the scope ends, so that no read
// transaction stays open behind the caller's back.
class Use {
public:
    // Use borrows the statement; the cache in Private owns and finalizes it.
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
        // sqlite3_bind_text binds SQL NULL for a null pointer, so the literal "" keeps an empty
        // value a text; SQLITE_TRANSIENT makes the engine copy the bytes, because `u` dies when
        // this call returns.
        check(sqlite3_bind_text(s_, i, u.isEmpty() ? "" : u.constData(), int(u.size()),
                                SQLITE_TRANSIENT));
    }
    void integer(int i, qint64 v) { check(sqlite3_bind_int64(s_, i, v)); }
    // Steps once: true with a row ready, false when the statement is done; any other code becomes
    // a StoreError with engineError's wording.
    bool row() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError{engineError(db_)};
    }
    // Steps to the end, dropping any rows; for statements run only for their effect.
    void run() {
        while (row()) {
        }
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError{engineError(db_)};
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// A NULL column gives a null QString. The byte count is read after the text, so it counts the
// UTF-8 that the text call produced.
inline QString columnText(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// Values that repeat across a list (priority labels, common colours) are converted once and
// shared. The first few distinct values are kept; the rest are converted each time.
class Interner {
public:
    // Looks at the last hit first, so a run of equal values costs one compare; then scans the
    // stored entries; on a miss converts and, while fewer than 8 are stored, remembers bytes and
    // text. With priorities "A", "A", "B", "A", the first "A" and the "B" are converted and the
    // other two are found.
    QString get(const char* p, int n) {
        // SQL NULL arrives as a null pointer: it gives a null QString and is never stored.
        if (!p) return {};
        if (hit_ < used_ && matches(entries_[size_t(hit_)], p, n))
            return entries_[size_t(hit_)].text;
        for (int i = 0; i < used_; ++i) {
            if (matches(entries_[size_t(i)], p, n)) {
                hit_ = i;
                return entries_[size_t(i)].text;
            }
        }
        QString text = QString::fromUtf8(p, n);
        if (used_ < int(entries_.size())) {
            entries_[size_t(used_)] = {QByteArray(p, n), text};
            hit_ = used_++;
        }
        return text;
    }

private:
    struct Entry {
        QByteArray bytes;
        QString text;
    };
    // Lengths are compared first, so memcmp never reads past either value.
    static bool matches(const Entry& e, const char* p, int n) {
        return e.bytes.size() == n && std::memcmp(e.bytes.constData(), p, size_t(n)) == 0;
    }
    // Eight slots: a ninth and later distinct value is converted on each call.
    std::array<Entry, 8> entries_;
    int used_ = 0;
    int hit_ = 0;
};

// Turns each row of a note query into a NoteRecord; every query passed here must give its columns
// in this order: ID, title, added, last update, priority, icon, colour, group. `expected` only
// reserves room, and each call has its own interners.
QList<NoteRecord> readNoteRows(Use& use, qsizetype expected = 0) {
    QList<NoteRecord> out;
    out.reserve(expected);
    Interner priorities, colours;
    sqlite3_stmt* s = use.get();
    while (use.row()) {
        NoteRecord& r = out.emplace_back();
        r.ID = sqlite3_column_int(s, 0);
        r.nNoteTitle = columnText(s, 1);
        r.nAddDate = columnText(s, 2);
        // Most documents were never changed: both stamps are the same text.
        const auto* last = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        const int lastLen = sqlite3_column_bytes(s, 3);
        // fromRawData does not copy: the bytes belong to the statement and are used only in the
        // comparison below, before the next step.
        const QByteArray addBytes = QByteArray::fromRawData(
            reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sqlite3_column_bytes(s, 2));
        // Equal stamps share one QString instead of a second conversion; a NULL last update gives
        // a null QString.
        if (last && addBytes.size() == lastLen &&
            std::memcmp(addBytes.constData(), last, size_t(lastLen)) == 0)
            r.nLastUpdate = r.nAddDate;
        else
            r.nLastUpdate = last ? QString::fromUtf8(last, lastLen) : QString();
        r.nPriority = priorities.get(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)),
                                     sqlite3_column_bytes(s, 4));
        // A NULL icon reads as 0; other values are narrowed to 16 bits.
        r.nIcon = sqlite3_column_type(s, 5) == SQLITE_NULL ? 0 : qint16(sqlite3_column_int(s, 5));
        r.nColor = colours.get(reinterpret_cast<const char*>(sqlite3_column_text(s, 6)),
                               sqlite3_column_bytes(s, 6));
        r.nGroupID = sqlite3_column_int(s, 7);
    }
    return out;
}

// Makes a rename or a new file in `dir` durable.
void syncDirectory(const QString& dir) {
    // Best effort: a folder that cannot be opened is left unsynced and the caller is not told.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// False when the file cannot be opened or fsync fails, so a caller can refuse to rename a file
// whose bytes may not be on disk.
bool syncFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Same device and inode: true for two names of one file, hard and symbolic links included since
// stat follows links; false when either is missing.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Header integers are stored most significant byte first.
quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Looks at a file's first 100 bytes before any engine touches it: only a file that says it
// is ours is ever opened for writing, so a foreign file is never changed.
bool headerLooksOurs(const QString& path, QString* why) {
    const QFileInfo fi(path);
    if (!fi.exists()) {
        *why = QStringLiteral("El archivo no existe.");
        return false;
    }
    if (fi.isDir()) {
        *why = QStringLiteral("La ruta indicada es una carpeta.");
        return false;
    }
    if (!fi.isFile()) {  // a pipe or a device would block or never end
        *why = kNotOurs;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("No se puede leer el archivo: %1").arg(file.errorString());
        return false;
    }
    // The SQLite header is the first 100 bytes; a shorter file cannot be a database.
    const QByteArray head = file.read(100);
    const qint64 size = file.size();
    file.close();
    // Comparing 16 bytes includes the terminating NUL, which the file format stores after the 15
    // letters.
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    if (head.size() < 100 || std::memcmp(head.constData(), kMagic, 16) != 0) {
        *why = kNotOurs;
        return false;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (qint32(bigEndian32(h + 68)) != kApplicationId) {
        *why = QStringLiteral("El archivo es una base de datos de otro programa.");
        return false;
    }
    // Offset 16 holds the page size in two bytes; 1 stands for 65536, which does not fit in them.
    quint32 pageSize = (quint32(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    // A valid size is a power of two from 512 to 65536: 16384 passes since 16384 & 16383 is 0,
    // while 3000 fails.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        *why = kDamaged;
        return false;
    }
    // A rollback journal beside the file means an interrupted write that the engine will
    // undo; only without one must the size agree with the header.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) &&
        !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        // Offset 28 is the page count, trusted only when nonzero and the change counter at 24
        // equals the version number at 92. With 16384-byte pages and 10 pages the file must be
        // 163840 bytes; 163841 already fails the modulo check.
        const quint32 pages = bigEndian32(h + 28);
        const bool pagesValid = pages != 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
        if (size % pageSize != 0 || (pagesValid && quint64(pages) * pageSize != quint64(size))) {
            *why = kDamaged;
            return false;
        }
    }
    return true;
}

// Runs every statement in `sql`; the engine's message is freed and the text taken from engineError
// instead, so common causes get the user's wording.
void execOrThrow(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        const QString text = engineError(db);
        throw StoreError{text};
    }
}

// The first column of the first row as an integer; a prepare failure or a statement with no row
// throws.
qint64 pragmaInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw StoreError{engineError(db)};
    StmtPtr s(raw);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
    throw StoreError{engineError(db)};
}

// The schema a file of ours must have: the three tables with their fields in order.
void verifyTables(sqlite3* db) {
    // A higher user_version is a newer schema this code must not write; below 1 the file was never
    // set up by createDatabaseFile.
    const qint64 version = pragmaInt(db, "PRAGMA user_version");
    if (version > kSchemaVersion)
        throw StoreError{
            QStringLiteral("La base de datos es de una versión más reciente de Folia.")};
    if (version < 1) throw StoreError{kNotOurs};
    int count = 0;
    const schema::TableShape* shapes = schema::tableShapes(&count);
    sqlite3_stmt* raw = nullptr;
    // Lists the fields of table ?1 by position; a missing table gives no rows.
    if (sqlite3_prepare_v2(db,
                           "SELECT p.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                           "WHERE m.type = 'table' AND m.name = ?1 ORDER BY p.cid",
                           -1, &raw, nullptr) != SQLITE_OK)
        throw StoreError{engineError(db)};
    StmtPtr s(raw);
    for (int t = 0; t < count; ++t) {
        // Reset before each table: the statement was stepped to its end and is rebound for the
        // next table.
        sqlite3_reset(s.get());
        sqlite3_bind_text(s.get(), 1, shapes[t].table, -1, SQLITE_STATIC);
        int field = 0;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            // A field too many, or a different name at the same position, refuses the file.
            if (field >= shapes[t].fieldCount || !name ||
                std::strcmp(name, shapes[t].fields[field]) != 0)
                throw StoreError{kNotOurs};
            ++field;
        }
        if (rc != SQLITE_DONE) throw StoreError{engineError(db)};
        // Fewer fields than the shape refuse it too.
        if (field != shapes[t].fieldCount) throw StoreError{kNotOurs};
    }
    // Touch each table once, so that a damaged schema or root page shows now.
    execOrThrow(db,
                "SELECT 1 FROM admin LIMIT 1; SELECT 1 FROM Groups LIMIT 1; "
                "SELECT 1 FROM Notes LIMIT 1;");
}

// Settings every handle on one of our files gets.
void prepareConnection(sqlite3* db) {
    // Waits up to 3000 ms for another program's lock before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 3000);
    // Extended codes are why engineError and OpenCurrentDatabase mask codes to their low byte.
    sqlite3_extended_result_codes(db, 1);
    // Defensive mode refuses SQL that could damage the file directly, such as writing the schema
    // table.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // With an untrusted schema, functions called from views and triggers must be marked innocuous.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // SQL functions belong to one handle, so each new connection registers its own.
    if (registerStoreFunctions(db) != SQLITE_OK) throw StoreError{engineError(db)};
    execOrThrow(db, sql::kConnectionPragmas);
}

// ---- Password form ---------------------------------------------------------------------------
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 16;
constexpr int kIterationThousands = 600;  // 600,000 rounds of PBKDF2-HMAC-SHA-256
// '$', four digits of thousands of rounds, '$', then salt and digest in base64url without padding,
// 22 characters each for 16 bytes: 1 + 4 + 1 + 22 + 22 = 50.
constexpr int kHashFormLength = 50;

// PBKDF2-HMAC-SHA-256 over the password's UTF-8, 16 bytes out; the UTF-8 copy is wiped afterwards.
// True only when OpenSSL reports 1.
bool derive(const QString& password, const QByteArray& salt, int rounds,
            unsigned char out[kDigestBytes]) {
    QByteArray utf8 = password.toUtf8();
    const int rc = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), rounds, EVP_sha256(), kDigestBytes, out);
    if (!utf8.isEmpty()) OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    return rc == 1;
}

// URL-safe alphabet and no '=' padding, the spelling parseHashForm accepts.
QByteArray base64url(const unsigned char* p, int n) {
    return QByteArray(reinterpret_cast<const char*>(p), n)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct ParsedHash {
    int rounds = 0;
    QByteArray salt, digest;
};

// Accepts only what PasswordHashForm writes: length 50, '$' at 0 and 5, four digits of thousands
// between them (not all zero), then 44 URL-safe characters decoding to a 16-byte salt and a
// 16-byte digest. "$0600$…" gives 600000 rounds.
std::optional<ParsedHash> parseHashForm(const QString& stored) {
    if (stored.size() != kHashFormLength || stored[0] != u'$' || stored[5] != u'$')
        return std::nullopt;
    int thousands = 0;
    for (int i = 1; i <= 4; ++i) {
        if (stored[i] < u'0' || stored[i] > u'9') return std::nullopt;
        thousands = thousands * 10 + (stored[i].unicode() - u'0');
    }
    if (thousands == 0) return std::nullopt;
    for (int i = 6; i < kHashFormLength; ++i) {
        const char16_t c = stored[i].unicode();
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!ok) return std::nullopt;
    }
    const auto opts = QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;
    // Salt at positions 6 to 27, digest at 28 to 49; 22 characters hold 132 bits, 4 more than 16
    // bytes need, which is why the spelling check below is needed.
    auto salt = QByteArray::fromBase64Encoding(stored.mid(6, 22).toLatin1(), opts);
    auto digest = QByteArray::fromBase64Encoding(stored.mid(28, 22).toLatin1(), opts);
    if (!salt || !digest || salt.decoded.size() != kSaltBytes ||
        digest.decoded.size() != kDigestBytes)
        return std::nullopt;
    // One spelling per value: unused low bits of the last character must be zero.
    if (base64url(reinterpret_cast<const unsigned char*>(salt.decoded.constData()), kSaltBytes) !=
            stored.mid(6, 22).toLatin1() ||
        base64url(reinterpret_cast<const unsigned char*>(digest.decoded.constData()),
                  kDigestBytes) != stored.mid(28, 22).toLatin1())
        return std::nullopt;
    return ParsedHash{thousands * 1000, salt.decoded, digest.decoded};
}

}  // namespace

// ---- Private state ---------------------------------------------------------------------------
struct DBase::Private {
    // The connection; null before any open and after release.
    std::unique_ptr<SQLite::Database> db;
    // Keyed by the address of the SQL text, not its contents: callers pass the same string
    // constant each time, and one text at two addresses is prepared twice.
    std::unordered_map<const char*, StmtPtr> statements;
    // Set only through DBaseTesting; release leaves it in place.
    std::function<bool(const char*)> faultHook;
    // The length of the last list read per group (-1 all, -2 search), to size the next one.
    QHash<qint32, qsizetype> listSizes;

    sqlite3* handle() const { return db ? db->getHandle() : nullptr; }

    // Prepares `sqlText` on first use, marked persistent since it is kept for the connection's
    // life, and caches it; later uses get the same statement, reset when the previous Use ended. A
    // failed prepare throws and caches nothing.
    Use use(const char* sqlText) {
        sqlite3* h = handle();
        auto it = statements.find(sqlText);
        if (it == statements.end()) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v3(h, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
                SQLITE_OK)
                throw StoreError{engineError(h)};
            it = statements.emplace(sqlText, StmtPtr(raw)).first;
        }
        // Returned as a prvalue: C++17 guaranteed elision builds it in place, since Use can be
        // neither copied nor moved.
        return Use(h, it->second.get());
    }

    void release() {
        // The sizes belong to the file being left.
        listSizes.clear();
        statements.clear();  // statements go before their connection
        db.reset();
    }

    // Test seam: lets a test make a multi-step operation fail at a named step.
    void step(const char* name) const {
        // A hook answering true makes the named step throw like a real failure, so the caller's
        // rollback and cleanup run.
        if (faultHook && faultHook(name))
            throw StoreError{QStringLiteral("Fallo provocado en el paso \"%1\".")
                                 .arg(QString::fromLatin1(name))};
    }
};

// Survives opens and closes, since release does not clear it.
void DBaseTesting::setFaultHook(DBase& db, std::function<bool(const char*)> hook) {
    db.d->faultHook = std::move(hook);
}

DBase::DBase() : d(std::make_unique<Private>()) {}
// release finalizes the cached statements before the connection closes.
DBase::~DBase() {
    d->release();
}

// Null when no connection is held.
SQLite::Database* DBase::CurrentDatabase() {
    return d->db.get();
}
sqlite3* DBase::handle() {
    return d->handle();
}

// ---- Create, open, close ------------------------------------------------------------------------
int DBase::CreateDatabaseFile(const QString& path) {
    // Legacy form: 1 on success, 0 with the reason dropped.
    return createDatabaseFile(path).ok ? 1 : 0;
}

StoreResult DBase::createDatabaseFile(const QString& path) {
    if (path.isEmpty())
        return StoreResult::failure(QStringLiteral("No se ha indicado el archivo."));
    const QFileInfo fi(absolutePath(path));
    const QByteArray target = QFile::encodeName(fi.absoluteFilePath());
    struct stat st {};
    // lstat, not stat: a symbolic link, even one pointing nowhere, counts as an existing name.
    if (::lstat(target.constData(), &st) == 0)
        return StoreResult::failure(QStringLiteral("La Base de Datos ya existe."));
    const QString dir = fi.absolutePath();
    if (!QFileInfo(dir).isDir())
        return StoreResult::failure(QStringLiteral("La carpeta %1 no existe.").arg(dir));

    // The file is built under a temporary name in the same folder and only then given its
    // name, without replacing anything: a failure leaves nothing behind, and a file that
    // appeared meanwhile under that name is never touched.
    QByteArray temp;
    int fd = -1;
    // Up to 64 random hidden names ".folia-<12 hex digits>.tmp"; O_EXCL makes the open fail rather
    // than reuse a file. The loop stops early when RAND_bytes fails or the error is anything but
    // EEXIST.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        unsigned char rnd[6];
        if (RAND_bytes(rnd, sizeof rnd) != 1) break;
        temp = QFile::encodeName(dir) + "/.folia-" +
               QByteArray(reinterpret_cast<char*>(rnd), 6).toHex() + ".tmp";
        fd = ::open(temp.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return StoreResult::failure(
            QStringLiteral("No se puede escribir en %1: %2").arg(dir, systemError(errno)));
    ::close(fd);
    // Removes the temporary file and its journal on every return. After a rename that name is
    // already gone; after the link fallback it removes the second name and only the target stays.
    auto removeTemp = qScopeGuard([&] {
        ::unlink(temp.constData());
        ::unlink((temp + "-journal").constData());
    });

    try {
        // No create flag is needed: the file exists, and SQLite takes an empty file as a new
        // database.
        SQLite::Database db(temp.constData(), SQLite::OPEN_READWRITE);
        // 16 KB pages: bodies of a few KB fill them well (with 4 KB pages a 2 KB body takes a
        // page of its own) and scans of the list indexes touch fewer pages.
        execOrThrow(db.getHandle(),
                    "PRAGMA page_size = 16384; PRAGMA journal_mode = DELETE; "
                    "PRAGMA synchronous = FULL;");
        // application_id, user_version and the tables are committed together in one transaction.
        const QByteArray script =
            "BEGIN; PRAGMA application_id = " + QByteArray::number(kApplicationId) +
            "; PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + ";\n" +
            schema::createStatements() + "COMMIT;";
        execOrThrow(db.getHandle(), script.constData());
    } catch (const SQLite::Exception& e) {
        return StoreResult::failure(QString::fromUtf8(e.what()));
    } catch (const StoreError& e) {
        return StoreResult::failure(e.text);
    }
    // Synced before it gets its name, so the name never points at pages not yet written.
    if (!syncFile(temp))
        return StoreResult::failure(QStringLiteral("No se puede escribir el archivo nuevo."));

    // RENAME_NOREPLACE fails with EEXIST when the target exists, instead of replacing it.
    int rc =
        ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // These codes mean the kernel or file system has no no-replace rename; any other error, EEXIST
    // included, is reported as it is.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // A file system without no-replace renames: a hard link refuses an existing name too.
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
    // EEXIST from any of the three routes reads as the database already existing.
    if (rc != 0) {
        if (errno == EEXIST)
            return StoreResult::failure(QStringLiteral("La Base de Datos ya existe."));
        return StoreResult::failure(systemError(errno));
    }
    // Makes the new name itself durable.
    syncDirectory(dir);
    return StoreResult::success();
}

// On any failure openError_ holds the reason and DatabaseIsOpen is false. A connection held before
// is released only after the new one passes every check, so it stays in `d` after a failed open:
// record methods refuse it, while GetPassword and checkDatabase, which test only `d->db`, still
// reach it.
void DBase::OpenCurrentDatabase(const QString& enginePassword) {
    Q_UNUSED(enginePassword);  // SQLite has no engine password
    openError_.clear();
    const QString path = absolutePath(CurrentDatabasePath);
    QString why;
    if (CurrentDatabasePath.isEmpty()) {
        openError_ = QStringLiteral("No se ha indicado el archivo.");
        DatabaseIsOpen = false;
        return;
    }
    // Checked before SQLite opens the path, so a foreign file is never opened for writing.
    if (!headerLooksOurs(path, &why)) {
        openError_ = why;
        DatabaseIsOpen = false;
        return;
    }
    try {
        // One thread uses the connection: SQLite need not lock it on every call.
        auto db = std::make_unique<SQLite::Database>(QFile::encodeName(path).constData(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        // Settings come first, so the schema check already runs in defensive mode and with the
        // store's functions.
        prepareConnection(db->getHandle());
        verifyTables(db->getHandle());
        // Our files keep the rollback journal, so the closed file is the whole database.
        execOrThrow(db->getHandle(), "PRAGMA journal_mode = DELETE");
        d->release();  // the previous handle, also one kept after a refused password
        d->db = std::move(db);
        DatabaseIsOpen = true;
    } catch (const SQLite::Exception& e) {
        // Masked like engineError's code, for exceptions SQLiteCpp throws while opening.
        const int code = e.getErrorCode() & 0xFF;
        openError_ = (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) ? kDamaged
                     : (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                         ? QStringLiteral("La base de datos está bloqueada por otro programa.")
                         : QString::fromUtf8(e.what());
        DatabaseIsOpen = false;
    } catch (const StoreError& e) {
        openError_ = e.text;
        DatabaseIsOpen = false;
    }
}

void DBase::CloseCurrentDatabase() {
    // Closing twice is harmless; a handle kept after a failed open stays until the next open or
    // destruction.
    if (!DatabaseIsOpen) return;
    DatabaseIsOpen = false;
    d->release();
}

// ---- Groups and documents ------------------------------------------------------------------
// Runs one record operation: 1 on success, 0 on any failure with the reason kept.
#define FOLIA_RECORD_OP(body)        \
    if (!DatabaseIsOpen || !d->db) { \
        lastError_ = kNotOpen;       \
        return 0;                    \
    }                                \
    try {                            \
        body                         \
    } catch (const StoreError& e) {  \
        lastError_ = e.text;         \
        return 0;                    \
    }

// An empty text means either no such document or a failure; only a failure sets lastError_, and a
// closed store sets nothing.
QString DBase::GetDocumentText(qint32 documentID) {
    if (!DatabaseIsOpen || !d->db) return {};
    try {
        Use q = d->use(sql::kSelectBody);
        q.integer(1, documentID);
        if (q.row()) return columnText(q.get(), 0);
    } catch (const StoreError& e) {
        lastError_ = e.text;
    }
    return {};
}

// Zero changed rows is read as a missing group, the case in which the insert writes nothing. The
// colour is stored as decimal text; the new ID is the rowid narrowed to 32 bits.
int DBase::AddDocument(qint32 groupID, const DocumentValues& v) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kInsertNote);
        q.text(1, v.Title);
        q.integer(2, groupID);
        q.text(3, v.Priority);
        q.integer(4, v.Icon);
        q.text(5, v.AddDate);
        q.text(6, v.LastUpdate);
        q.text(7, QString::number(v.Color));
        q.text(8, v.Body);
        q.run();
        if (sqlite3_changes(d->handle()) == 0) {
            // Returned from inside the macro's try block, without throwing.
            lastError_ = QStringLiteral("El grupo no existe.");
            return 0;
        }
        lastInsertedID_ = qint32(sqlite3_last_insert_rowid(d->handle()));
        return 1;
    })
}

// An empty LastUpdate takes AddDate, so both stamps then read the same.
int DBase::UpdateDocument(qint32 documentID, const DocumentValues& v) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kUpdateNote);
        q.text(1, v.Title);
        q.text(2, v.Priority);
        q.integer(3, v.Icon);
        q.text(4, v.LastUpdate.isEmpty() ? v.AddDate : v.LastUpdate);
        q.text(5, QString::number(v.Color));
        q.text(6, v.Body);
        q.integer(7, documentID);
        q.run();
        if (sqlite3_changes(d->handle()) == 0) {
            lastError_ = QStringLiteral("El documento no existe.");
            return 0;
        }
        return 1;
    })
}

// Zero changes is reported as a missing document or target group, without telling which.
int DBase::MoveDocument(qint32 documentID, qint32 targetGroupID) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kMoveNote);
        q.integer(1, documentID);
        q.integer(2, targetGroupID);
        q.run();
        if (sqlite3_changes(d->handle()) == 0) {
            lastError_ = QStringLiteral("El documento o el grupo de destino no existe.");
            return 0;
        }
        return 1;
    })
}

// Changed rows are not counted: deleting an ID that does not exist still returns 1.
int DBase::DeleteDocument(qint32 documentID) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kDeleteNote);
        q.integer(1, documentID);
        q.run();
        return 1;
    })
}

// As with deletion, renaming a group that does not exist still returns 1.
int DBase::RenameGroup(const QString& newName, qint32 groupID) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kRenameGroup);
        q.text(1, newName);
        q.integer(2, groupID);
        q.run();
        return 1;
    })
}

int DBase::AddGroup(const QString& name) {
    FOLIA_RECORD_OP({
        Use q = d->use(sql::kInsertGroup);
        q.text(1, name);
        q.run();
        lastInsertedID_ = qint32(sqlite3_last_insert_rowid(d->handle()));
        return 1;
    })
}

// BEGIN IMMEDIATE takes the write lock before the first delete, so no other writer gets between
// the two; the guard rolls back on any throw, the test step and a failed COMMIT included, and is
// dismissed only after COMMIT.
int DBase::DeleteGroup(qint32 groupID){FOLIA_RECORD_OP({
    // All or nothing: a group never stays without some of its documents.
    execOrThrow(d->handle(), "BEGIN IMMEDIATE");
    auto rollback =
        qScopeGuard([&] { sqlite3_exec(d->handle(), "ROLLBACK", nullptr, nullptr, nullptr); });
    {
        Use notes = d->use(sql::kDeleteNotesOfGroup);
        notes.integer(1, groupID);
        notes.run();
    }
    d->step("DeleteGroup:documents");
    {
        Use group = d->use(sql::kDeleteGroup);
        group.integer(1, groupID);
        group.run();
    }
    execOrThrow(d->handle(), "COMMIT");
    rollback.dismiss();
    return 1;
})}

// ---- Reads --------------------------------------------------------------------------------------
QList<GroupRecord> DBase::loadGroupRecords(bool* ok) {
    // ok stays false on every failure, so an empty list can be told apart from a file without
    // groups.
    if (ok) *ok = false;
    if (!DatabaseIsOpen || !d->db) {
        lastError_ = kNotOpen;
        return {};
    }
    try {
        QList<GroupRecord> out;
        Use q = d->use(sql::kSelectGroups);
        while (q.row()) out.append({sqlite3_column_int(q.get(), 0), columnText(q.get(), 1)});
        if (ok) *ok = true;
        return out;
    } catch (const StoreError& e) {
        lastError_ = e.text;
        return {};
    }
}

QList<NoteRecord> DBase::loadNoteRecords(qint32 groupID, bool* ok) {
    if (ok) *ok = false;
    if (!DatabaseIsOpen || !d->db) {
        lastError_ = kNotOpen;
        return {};
    }
    try {
        QList<NoteRecord> out;
        // The last list's length for this key, or 0 the first time; -1 means every group's
        // documents.
        const qsizetype expected = d->listSizes.value(groupID);
        if (groupID == -1) {
            Use q = d->use(sql::kSelectAllNotes);
            out = readNoteRows(q, expected);
        } else {
            Use q = d->use(sql::kSelectNotesOfGroup);
            q.integer(1, groupID);
            out = readNoteRows(q, expected);
        }
        // Kept so the next read of this key reserves this many.
        d->listSizes.insert(groupID, out.size());
        if (ok) *ok = true;
        return out;
    } catch (const StoreError& e) {
        lastError_ = e.text;
        return {};
    }
}

QList<NoteRecord> DBase::searchNoteRecords(const QString& text, bool* ok) {
    if (ok) *ok = false;
    if (!DatabaseIsOpen || !d->db) {
        lastError_ = kNotOpen;
        return {};
    }
    try {
        Use q = d->use(sql::kSearchNotes);
        q.text(1, text);
        // Searches share one size, under key -2.
        QList<NoteRecord> out = readNoteRows(q, d->listSizes.value(-2));
        d->listSizes.insert(-2, out.size());
        if (ok) *ok = true;
        return out;
    } catch (const StoreError& e) {
        lastError_ = e.text;
        return {};
    }
}

std::optional<NoteRecord> DBase::loadNoteRecord(qint32 documentID) {
    if (!DatabaseIsOpen || !d->db) {
        lastError_ = kNotOpen;
        return std::nullopt;
    }
    try {
        Use q = d->use(sql::kSelectNote);
        q.integer(1, documentID);
        // Room for the single row the query gives.
        QList<NoteRecord> rows = readNoteRows(q, 1);
        if (rows.isEmpty()) {
            lastError_ = QStringLiteral("El documento no existe.");
            return std::nullopt;
        }
        return rows.first();
    } catch (const StoreError& e) {
        lastError_ = e.text;
        return std::nullopt;
    }
}

// ---- Access password ---------------------------------------------------------------------------
QString DBase::GetPassword(bool* ok) {
    // Tests only for a connection, not DatabaseIsOpen, so it answers while a handle is held with
    // DatabaseIsOpen false. No row reads as the empty text with ok true.
    if (ok) *ok = false;
    if (!d->db) {
        lastError_ = kNotOpen;
        return {};
    }
    try {
        Use q = d->use(sql::kSelectPassword);
        QString value = q.row() ? columnText(q.get(), 0) : QString();
        if (ok) *ok = true;
        return value;
    } catch (const StoreError& e) {
        lastError_ = e.text;
        return {};
    }
}

PasswordWrite DBase::SetPassword(const QString& password) {
    PasswordWrite result;
    if (!DatabaseIsOpen || !d->db) {
        result.error = kNotOpen;
        return result;
    }
    QString value;
    // An empty password is stored as the empty text, which PasswordMatches accepts only for an
    // empty entry.
    if (!password.isEmpty()) {
        value = PasswordHashForm(password);
        if (value.isEmpty()) {
            result.error = QStringLiteral("No se ha podido cifrar la contraseña.");
            // stored tells the caller what the file still holds after the failure.
            result.stored = GetPassword();
            return result;
        }
    }
    try {
        // One admin row at most: every row goes, then the new one, in one transaction.
        execOrThrow(d->handle(), "BEGIN IMMEDIATE");
        // Unless COMMIT succeeds, the rollback brings the previous row back.
        auto rollback =
            qScopeGuard([&] { sqlite3_exec(d->handle(), "ROLLBACK", nullptr, nullptr, nullptr); });
        {
            Use del = d->use(sql::kDeletePasswords);
            del.run();
        }
        d->step("SetPassword:deleted");
        {
            Use ins = d->use(sql::kInsertPassword);
            ins.text(1, value);
            ins.run();
        }
        execOrThrow(d->handle(), "COMMIT");
        rollback.dismiss();
        result.ok = true;
        result.stored = value;
    } catch (const StoreError& e) {
        result.error = QStringLiteral("No se ha podido guardar la contraseña: %1").arg(e.text);
        lastError_ = result.error;
        result.stored = GetPassword();
    }
    return result;
}

// A random 16-byte salt and 600000 rounds; rightJustified turns 600 into "0600", so the form
// begins "$0600$" and ends with 22 characters of salt and 22 of digest. Empty when randomness or
// derivation fails.
QString DBase::PasswordHashForm(const QString& password) {
    unsigned char salt[kSaltBytes];
    unsigned char digest[kDigestBytes];
    if (RAND_bytes(salt, kSaltBytes) != 1) return {};
    const QByteArray saltBytes(reinterpret_cast<const char*>(salt), kSaltBytes);
    if (!derive(password, saltBytes, kIterationThousands * 1000, digest)) return {};
    const QByteArray form = "$" + QByteArray::number(kIterationThousands).rightJustified(4, '0') +
                            "$" + base64url(salt, kSaltBytes) + base64url(digest, kDigestBytes);
    return QString::fromLatin1(form);
}

bool DBase::isPasswordHashForm(const QString& stored) {
    return parseHashForm(stored).has_value();
}

bool DBase::PasswordMatches(const QString& entered, const QString& stored) {
    // An empty stored value means no password: only the empty entry matches it.
    if (stored.isEmpty()) return entered.isEmpty();
    // A value in hash form is checked by deriving with its own salt and rounds; CRYPTO_memcmp
    // takes the same time wherever the bytes differ. A clear value that happens to fit the form is
    // treated as a hash.
    if (const auto parsed = parseHashForm(stored)) {
        unsigned char digest[kDigestBytes];
        if (!derive(entered, parsed->salt, parsed->rounds, digest)) return false;
        return CRYPTO_memcmp(digest, parsed->digest.constData(), kDigestBytes) == 0;
    }
    // A password kept in clear: exact, character for character.
    if (entered.size() != stored.size()) return false;
    // Compares UTF-16 units, two bytes each, once the lengths agree.
    return CRYPTO_memcmp(entered.constData(), stored.constData(),
                         size_t(stored.size()) * sizeof(QChar)) == 0;
}

// ---- File operations ----------------------------------------------------------------------------
StoreResult DBase::backupDatabase(const QString& target) {
    if (!DatabaseIsOpen || !d->db) return StoreResult::failure(kNotOpen);
    if (target.isEmpty())
        return StoreResult::failure(QStringLiteral("No se ha indicado el archivo."));
    const QString source = absolutePath(CurrentDatabasePath);
    const QString dest = absolutePath(target);
    if (sameFile(source, dest))
        return StoreResult::failure(
            QStringLiteral("La copia de seguridad no puede sustituir a la propia base de datos."));
    if (QFileInfo(dest).isDir())
        return StoreResult::failure(QStringLiteral("La ruta indicada es una carpeta."));
    try {
        // A read transaction keeps other programs from committing while the bytes are copied.
        execOrThrow(d->handle(), "BEGIN");
        // BEGIN alone takes no lock: the read of sqlite_schema below starts the read transaction.
        // ROLLBACK ends it on every exit, as nothing is written.
        auto end =
            qScopeGuard([&] { sqlite3_exec(d->handle(), "ROLLBACK", nullptr, nullptr, nullptr); });
        pragmaInt(d->handle(), "SELECT count(*) FROM sqlite_schema");

        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw StoreError{
                QStringLiteral("No se puede leer la base de datos: %1").arg(in.errorString())};
        // The copy is written beside the target and renamed into place: an existing file of
        // that name survives a failed backup.
        QSaveFile out(dest);
        if (!out.open(QIODevice::WriteOnly))
            throw StoreError{
                QStringLiteral("No se puede escribir %1: %2").arg(dest, out.errorString())};
        QByteArray chunk;
        // 1 MiB at a time; an empty read ends the loop both at the end and on a read error, hence
        // the check after it.
        while (!(chunk = in.read(1 << 20)).isEmpty()) {
            if (out.write(chunk) != chunk.size())
                throw StoreError{
                    QStringLiteral("No se puede escribir %1: %2").arg(dest, out.errorString())};
        }
        if (in.error() != QFileDevice::NoError)
            throw StoreError{
                QStringLiteral("No se puede leer la base de datos: %1").arg(in.errorString())};
        d->step("backup:copied");
        // The data reaches the disk before commit renames the file, so the name never shows a
        // partial copy.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            throw StoreError{
                QStringLiteral("No se puede escribir %1: %2").arg(dest, out.errorString())};
        if (!out.commit())
            throw StoreError{
                QStringLiteral("No se puede escribir %1: %2").arg(dest, out.errorString())};
        // Makes the rename durable.
        syncDirectory(QFileInfo(dest).absolutePath());
    } catch (const StoreError& e) {
        return StoreResult::failure(e.text);
    }
    return StoreResult::success();
}

namespace {

// Compares the rows of two connections' answers to the same query, value for value.
void compareRows(sqlite3* a, sqlite3* b, const char* query) {
    sqlite3_stmt* ra = nullptr;
    sqlite3_stmt* rb = nullptr;
    if (sqlite3_prepare_v2(a, query, -1, &ra, nullptr) != SQLITE_OK)
        throw StoreError{engineError(a)};
    StmtPtr sa(ra);
    if (sqlite3_prepare_v2(b, query, -1, &rb, nullptr) != SQLITE_OK)
        throw StoreError{engineError(b)};
    StmtPtr sb(rb);
    const QString differ = QStringLiteral("La copia reparada no coincide con el original.");
    for (;;) {
        const int ca = sqlite3_step(ra);
        const int cb = sqlite3_step(rb);
        if (ca != SQLITE_ROW && ca != SQLITE_DONE) throw StoreError{engineError(a)};
        if (cb != SQLITE_ROW && cb != SQLITE_DONE) throw StoreError{engineError(b)};
        // One side has a row the other lacks.
        if (ca != cb) throw StoreError{differ};
        if (ca == SQLITE_DONE) return;
        const int n = sqlite3_column_count(ra);
        if (n != sqlite3_column_count(rb)) throw StoreError{differ};
        for (int i = 0; i < n; ++i) {
            const int type = sqlite3_column_type(ra, i);
            if (type != sqlite3_column_type(rb, i)) throw StoreError{differ};
            if (type == SQLITE_NULL) continue;
            if (type == SQLITE_INTEGER) {
                if (sqlite3_column_int64(ra, i) != sqlite3_column_int64(rb, i))
                    throw StoreError{differ};
                continue;
            }
            const void* pa = sqlite3_column_blob(ra, i);
            const void* pb = sqlite3_column_blob(rb, i);
            const int na = sqlite3_column_bytes(ra, i);
            if (na != sqlite3_column_bytes(rb, i) ||
                (na > 0 && std::memcmp(pa, pb, size_t(na)) != 0))
                throw StoreError{differ};
        }
    }
}

}  // namespace

StoreResult DBase::repairDatabase() {
    if (!DatabaseIsOpen || !d->db) return StoreResult::failure(kNotOpen);
    // Through a link, the file itself is repaired and the link stays.
    QString original = QFileInfo(CurrentDatabasePath).canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved; the absolute path then serves.
    if (original.isEmpty()) original = absolutePath(CurrentDatabasePath);
    const QString folder = QFileInfo(original).absolutePath();
    // The copy is made in the database's own folder, so the final rename stays on one file system.
    QString temp = folder + QStringLiteral("/tmp.mdb");
    if (temp == original || sameFile(temp, original))  // the database is called tmp.mdb itself
        temp = folder + QStringLiteral("/tmp~.mdb");
    const QByteArray tempNative = QFile::encodeName(temp);
    auto removeTemp = [&] {
        ::unlink(tempNative.constData());
        ::unlink((tempNative + "-journal").constData());
    };
    sqlite3* h = d->handle();
    try {
        // A leftover from an earlier repair is replaced.
        if (QFileInfo(temp).isDir())
            throw StoreError{QStringLiteral("No se puede crear el archivo temporal %1.").arg(temp)};
        // VACUUM INTO refuses a target that already holds data, so a leftover copy and its journal
        // are removed first.
        removeTemp();
        // Still there means it could not be removed.
        if (QFileInfo::exists(temp))
            throw StoreError{
                QStringLiteral("No se puede sustituir el archivo temporal %1.").arg(temp)};
        auto cleanup = qScopeGuard(removeTemp);
        // data_version changes when another connection commits; it is compared again just before
        // the swap.
        const qint64 versionBefore = pragmaInt(h, "PRAGMA data_version");

        // Compact into the temporary file.
        {
            // Writes a compacted copy of the open database to the temporary path.
            Use vacuum = d->use("VACUUM INTO ?1");
            vacuum.text(1, temp);
            vacuum.run();
        }
        if (!syncFile(tempNative))
            throw StoreError{
                QStringLiteral("No se puede escribir el archivo temporal %1.").arg(temp)};
        d->step("repair:copied");

        // Verify the copy before it replaces anything.
        {
            // Opened read-only: the check must not change the copy.
            SQLite::Database copy(tempNative.constData(), SQLite::OPEN_READONLY);
            sqlite3* c = copy.getHandle();
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK)
                throw StoreError{engineError(c)};
            StmtPtr check(raw);
            // A sound file answers with the single row "ok".
            if (sqlite3_step(raw) != SQLITE_ROW ||
                std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") != 0)
                throw StoreError{QStringLiteral("La copia reparada no es válida.")};
            // Finalized before the next statements run on this handle.
            check.reset();
            // The copy must carry the application ID and the original's schema version.
            if (pragmaInt(c, "PRAGMA application_id") != kApplicationId ||
                pragmaInt(c, "PRAGMA user_version") != pragmaInt(h, "PRAGMA user_version"))
                throw StoreError{QStringLiteral("La copia reparada no es válida.")};
            // One read transaction, so all four comparisons see the same state of the original; it
            // is rolled back when the block ends.
            execOrThrow(h, "BEGIN");
            auto end = qScopeGuard([&] { sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr); });
            compareRows(h, c, "SELECT rowid, vPassword FROM admin ORDER BY rowid");
            compareRows(h, c, "SELECT ID, vGroupName FROM Groups ORDER BY ID");
            compareRows(h, c, "SELECT * FROM Notes ORDER BY ID");
            // The AUTOINCREMENT counters too, so IDs already used are not handed out again after
            // the swap.
            compareRows(h, c, "SELECT name, seq FROM sqlite_sequence ORDER BY name");
        }
        d->step("repair:verified");

        // The copy takes the original's permissions, writable by its owner.
        struct stat st {};
        // The original's permission bits plus owner write; a failed stat leaves the copy's own
        // mode.
        if (::stat(QFile::encodeName(original).constData(), &st) == 0)
            ::chmod(tempNative.constData(), (st.st_mode & 07777) | S_IWUSR);

        // Nobody may write between the check and the swap.
        execOrThrow(h, "BEGIN IMMEDIATE");
        auto end = qScopeGuard([&] { sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr); });
        // A different value means a commit from elsewhere since the copy was made, which the copy
        // would lose.
        if (pragmaInt(h, "PRAGMA data_version") != versionBefore)
            throw StoreError{QStringLiteral(
                "Otro programa ha modificado la base de datos durante la reparación.")};
        // rename replaces the original in one step while the write lock taken above is still held.
        if (::rename(tempNative.constData(), QFile::encodeName(original).constData()) != 0)
            throw StoreError{QStringLiteral("No se puede sustituir la base de datos: %1")
                                 .arg(systemError(errno))};
        // The temporary name is now the database and must not be removed.
        cleanup.dismiss();
        syncDirectory(folder);
    } catch (const StoreError& e) {
        return StoreResult::failure(e.text);
    } catch (const SQLite::Exception& e) {
        return StoreResult::failure(QString::fromUtf8(e.what()));
    }
    // The handle still reads the replaced file: reopen the path.
    d->release();
    DatabaseIsOpen = false;
    // Reopening runs the header and schema checks on the repaired file.
    OpenCurrentDatabase();
    if (!DatabaseIsOpen)
        return StoreResult::failure(
            QStringLiteral("La base de datos reparada no se puede abrir: %1").arg(openError_));
    return StoreResult::success();
}

StoreResult DBase::checkDatabase() {
    // Needs only a connection, like GetPassword.
    if (!d->db) return StoreResult::failure(kNotOpen);
    try {
        sqlite3* h = d->handle();
        verifyTables(h);
        sqlite3_stmt* raw = nullptr;
        // integrity_check(20) stops after 20 problems; a sound file gives the single row "ok".
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check(20)", -1, &raw, nullptr) != SQLITE_OK)
            throw StoreError{engineError(h)};
        StmtPtr s(raw);
        QStringList problems;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            const QString line = columnText(raw, 0);
            if (line != QLatin1String("ok")) problems << line;
        }
        if (rc != SQLITE_DONE) throw StoreError{engineError(h)};
        // The problems follow kDamaged, joined with "; ".
        if (!problems.isEmpty())
            return StoreResult::failure(kDamaged + QLatin1Char(' ') +
                                        problems.join(QStringLiteral("; ")));
    } catch (const StoreError& e) {
        return StoreResult::failure(e.text);
    }
    return StoreResult::success();
}

}  // namespace folia
