/*
 * Wraps the SQLite C API in small RAII types that report every failure as a Status. Connection
 * owns the database handle and hands out Statements: prepare() gives one the Statement finalizes
 * itself, while cached() lends a handle kept in the connection's cache, which the Statement only
 * resets and unbinds when it goes. A Statement records the first failure from preparing, binding
 * or stepping, and skips later binds and steps until reset(), so one check after run() or next()
 * covers the whole sequence. Transaction sends BEGIN, SAVEPOINT, COMMIT or ROLLBACK through
 * Connection::exec and rolls back on destruction while still active. Cached statements are
 * finalized before the handle is closed.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace folia::db {

Status Status::of(sqlite3* db, int code) {
    Status s;
    // Passing SQLITE_OK still yields a failing Status (SQLITE_ERROR), so of() never reports
    // success; lastError() on a connection with no error gets SQLITE_ERROR this way.
    s.code = code != SQLITE_OK ? code : SQLITE_ERROR;
    if (db) {
        s.message = QString::fromUtf8(sqlite3_errmsg(db));
        s.systemError = sqlite3_system_errno(db);
    } else {
        // With no connection there is no last message, so the generic text for the code is used.
        s.message = QString::fromUtf8(sqlite3_errstr(s.code));
    }
    return s;
}

// ---- Statement ----------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned, Status status)
    : db_(db), stmt_(stmt), owned_(owned), status_(std::move(status)) {}

// An owned statement is finalized; a cached one is only reset, so it ends any read it started, and
// unbound, so its next user starts with every parameter NULL.
Statement::~Statement() {
    if (!stmt_) return;
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      owned_(std::exchange(other.owned_, false)),
      status_(std::move(other.status_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Moving the current statement into a local makes the destructor release it (finalize or
        // reset) at scope end, after the fields are taken from other.
        Statement old(std::move(*this));
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        owned_ = std::exchange(other.owned_, false);
        status_ = std::move(other.status_);
    }
    return *this;
}

void Statement::keep(int rc) {
    // Only the first failure is kept. Status::of reads the connection's message at once, before a
    // later call replaces it.
    if (rc != SQLITE_OK && status_.ok()) status_ = Status::of(db_, rc);
}

namespace {
// SQLite reads a null pointer as NULL: the empty text and the empty blob get a real address.
const char* nonNull(const char* p) {
    return p ? p : "";
}
}  // namespace

Statement& Statement::bindText(int index, const QString& text) {
    // After a failure, binds are skipped, so run() reports the first cause and not a later one.
    if (!stmt_ || !status_.ok()) return *this;
    const QByteArray u = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed on return. The explicit
    // size keeps embedded NUL bytes.
    keep(sqlite3_bind_text(stmt_, index, nonNull(u.constData()), int(u.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindUtf8(int index, QByteArrayView utf8) {
    if (!stmt_ || !status_.ok()) return *this;
    keep(sqlite3_bind_text(stmt_, index, nonNull(utf8.data()), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindBlob(int index, QByteArrayView bytes) {
    if (!stmt_ || !status_.ok()) return *this;
    keep(sqlite3_bind_blob(stmt_, index, nonNull(bytes.data()), int(bytes.size()),
                           SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindInt(int index, qint64 value) {
    if (!stmt_ || !status_.ok()) return *this;
    keep(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (!stmt_ || !status_.ok()) return *this;
    keep(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bindValue(int index, sqlite3_value* value) {
    if (!stmt_ || !status_.ok()) return *this;
    keep(sqlite3_bind_value(stmt_, index, value));
    return *this;
}

bool Statement::next() {
    if (!stmt_ || !status_.ok()) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE is the normal end and is not recorded. Any other code is kept, and every later
    // next() returns false until reset().
    if (rc != SQLITE_DONE) keep(rc);
    return false;
}

Status Statement::run() {
    // Result rows are stepped over and discarded; status_ stays ok only when the statement reached
    // SQLITE_DONE.
    while (next()) {
    }
    return status_;
}

void Statement::reset() {
    if (!stmt_) return;  // a statement never prepared keeps saying why
    sqlite3_reset(stmt_);
    // The return value of sqlite3_reset repeats the last step's error, which keep() has already
    // recorded, so it is ignored and status_ is cleared.
    status_ = {};
}

void Statement::clearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

// The column readers assume next() has just returned true; they do not check stmt_ or status_.
qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

int Statement::integer(int column) const {
    return sqlite3_column_int(stmt_, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::type(int column) const {
    return sqlite3_column_type(stmt_, column);
}

QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // sqlite3_column_text comes before sqlite3_column_bytes, so the byte count is for the UTF-8
    // form of the value.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

QUtf8StringView Statement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QUtf8StringView(p, sqlite3_column_bytes(stmt_, column)) : QUtf8StringView();
}

QByteArrayView Statement::blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

sqlite3_value* Statement::value(int column) const {
    return sqlite3_column_value(stmt_, column);
}

// ---- Connection ---------------------------------------------------------------------------------

struct Connection::Cache {
    // Two equal texts at different addresses get separate statements here, and a key pointer has
    // to outlive the cache. byText compares the text itself.
    std::unordered_map<const char*, sqlite3_stmt*> byAddress;
    std::unordered_map<std::string, sqlite3_stmt*> byText;

    void clear() {
        // Statements are finalized before the maps are emptied, and close() calls this before
        // sqlite3_close_v2.
        for (auto& [key, stmt] : byAddress) sqlite3_finalize(stmt);
        for (auto& [key, stmt] : byText) sqlite3_finalize(stmt);
        byAddress.clear();
        byText.clear();
    }
};

Connection::Connection() : cache_(std::make_unique<Cache>()) {}

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::exchange(other.cache_, std::make_unique<Cache>())),
      stop_(std::move(other.stop_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // Closing first releases this handle and its cached statements before the other
        // connection's are taken.
        close();
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::exchange(other.cache_, std::make_unique<Cache>());
        stop_ = std::move(other.stop_);
    }
    return *this;
}

Status Connection::open(const QString& path, int flags) {
    close();
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &raw, flags, nullptr);
    if (rc == SQLITE_OK) {
        db_ = raw;
        // With extended codes on, a Status code can carry extended bits; primaryCode() masks them
        // off with 0xFF.
        sqlite3_extended_result_codes(db_, 1);
        return {};
    }
    // SQLite hands out a handle even when the open failed (none only without memory).
    Status s = Status::of(raw, rc);
    // Status::of(nullptr, rc) has already taken the generic text for rc; only the code is changed
    // to SQLITE_NOMEM.
    if (!raw) s.code = SQLITE_NOMEM;
    sqlite3_close_v2(raw);
    return s;
}

void Connection::close() {
    if (!db_) return;
    cache_->clear();  // statements go before their connection
    // The progress handler is removed before the function it points to is freed.
    if (stop_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    stop_.reset();
    // sqlite3_close_v2 defers the actual close while an owned Statement is still unfinalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

Status Connection::exec(const char* sql) {
    if (!db_) return Status::of(nullptr, SQLITE_MISUSE);
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status() : Status::of(db_, rc);
}

Statement Connection::prepare(const char* sql) {
    return prepare(QByteArray(sql));
}

Statement Connection::prepare(const QByteArray& sql) {
    // A Statement with no handle but a MISUSE status turns every bind and step into a no-op, and
    // its run() returns that status.
    if (!db_) return Statement(nullptr, nullptr, true, Status::of(nullptr, SQLITE_MISUSE));
    sqlite3_stmt* raw = nullptr;
    // Only the first SQL statement is compiled; with a null tail pointer any text after it is
    // ignored.
    const int rc = sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return Statement(db_, nullptr, true, Status::of(db_, rc));
    }
    return Statement(db_, raw, true, {});
}

namespace {
template <typename Map, typename Key>
Statement cachedIn(sqlite3* db, Map& map, const Key& key, const char* sql, int size,
                   Statement (*make)(sqlite3*, sqlite3_stmt*, Status)) {
    auto it = map.find(key);
    if (it == map.end()) {
        sqlite3_stmt* raw = nullptr;
        // A size of -1 makes SQLite read up to the terminating NUL. SQLITE_PREPARE_PERSISTENT
        // marks the statement as long-lived.
        const int rc = sqlite3_prepare_v3(db, sql, size, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            // A failed preparation is not stored, so the next request for the same key tries
            // again.
            return make(db, nullptr, Status::of(db, rc));
        }
        it = map.emplace(key, raw).first;
    }
    // The map keeps ownership of the handle; each Statement made here is created with owned=false.
    return make(db, it->second, {});
}
}  // namespace

Statement Connection::cached(const char* sql) {
    if (!db_) return Statement(nullptr, nullptr, false, Status::of(nullptr, SQLITE_MISUSE));
    return cachedIn(db_, cache_->byAddress, sql, sql, -1,
                    [](sqlite3* db, sqlite3_stmt* s, Status st) {
                        return Statement(db, s, false, std::move(st));
                    });
}

Statement Connection::cached(const std::string& sql) {
    if (!db_) return Statement(nullptr, nullptr, false, Status::of(nullptr, SQLITE_MISUSE));
    return cachedIn(db_, cache_->byText, sql, sql.c_str(), int(sql.size()),
                    [](sqlite3* db, sqlite3_stmt* s, Status st) {
                        return Statement(db, s, false, std::move(st));
                    });
}

void Connection::dropCachedStatements() {
    cache_->clear();
}

Status Connection::queryInt(const char* sql, qint64* out) {
    Statement s = prepare(sql);
    if (s.next()) {
        *out = s.int64(0);
        return {};
    }
    // With no row and no failure the result is SQLITE_DONE, a failing Status, and *out is left
    // unchanged.
    return s.ok() ? Status::of(db_, SQLITE_DONE) : s.status();
}

qint64 Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

qint64 Connection::changes() const {
    return sqlite3_changes64(db_);
}

bool Connection::inTransaction() const {
    // SQLite turns autocommit off only while an explicit BEGIN is in effect.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

bool Connection::isReadOnly() const {
    // sqlite3_db_readonly answers -1 when there is no "main" database, so only 1 counts as
    // read-only.
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::setInterrupt(int steps, std::function<bool()> stop) {
    if (!db_) return;
    if (!stop) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        stop_.reset();
        return;
    }
    // The function sits on the heap, so the pointer given to SQLite stays valid when the
    // Connection is moved.
    stop_ = std::make_unique<std::function<bool()>>(std::move(stop));
    sqlite3_progress_handler(
        db_, steps, [](void* f) { return (*static_cast<std::function<bool()>*>(f))() ? 1 : 0; },
        stop_.get());
}

void Connection::setBusyTimeout(int milliseconds) {
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

Status Connection::lastError() const {
    // Without a handle the result is SQLITE_MISUSE with the generic message.
    return Status::of(db_, db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE);
}

// ---- Transaction --------------------------------------------------------------------------------

Transaction::Transaction(Connection& connection, Mode mode) : c_(connection), mode_(mode) {}

Transaction::~Transaction() {
    rollback();
}

Status Transaction::begin() {
    // A Write inside an open transaction becomes a savepoint, so its rollback undoes only its own
    // changes and the outer transaction goes on. Read never nests.
    nested_ = mode_ == Mode::Write && c_.inTransaction();
    const char* sql = mode_ == Mode::Read ? "BEGIN"
                      : nested_           ? "SAVEPOINT folia_write"
                                          : "BEGIN IMMEDIATE";
    Status s = c_.exec(sql);
    // The guard becomes active only when begin succeeded, so it never rolls back a transaction it
    // did not start.
    active_ = s.ok();
    return s;
}

Status Transaction::commit() {
    Status s = c_.exec(nested_ ? "RELEASE folia_write" : "COMMIT");
    if (s) active_ = false;  // a failed commit is rolled back when the guard goes
    return s;
}

void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    // ROLLBACK TO undoes the savepoint's changes but keeps it open, so RELEASE is also needed to
    // remove it. Errors here are ignored.
    c_.exec(nested_ ? "ROLLBACK TO folia_write; RELEASE folia_write" : "ROLLBACK");
}

}  // namespace folia::db
