// The store's one way to talk to SQLite: a connection, its statements and a transaction guard.
//
// Nothing here throws. Every failure of the engine comes back as a Status (its code and its
// words); the store turns a Status into what the user reads in one place (engine_error.h).
// A statement that could not be prepared, or whose value could not be bound, keeps that
// failure and reports it when it is run, so that a caller checks once per statement.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUtf8StringView>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace folia::db {

// What the engine answered: ok, or its (extended) result code, its message and, for a failed
// read or write, the system's error number.
struct Status {
    int code = 0;  // SQLITE_OK
    QString message;
    int systemError = 0;

    bool ok() const { return code == 0; }
    explicit operator bool() const { return ok(); }
    int primaryCode() const { return code & 0xFF; }

    // The connection's last failure, for a call that answered `code`.
    static Status of(sqlite3* db, int code);
};

// One prepared statement in use. Either owns its statement (Connection::prepare) or uses one
// the connection keeps (Connection::cached), which is reset and unbound when this goes, so
// that no read transaction stays open behind the caller's back.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Values, by 1-based parameter index. A null QString is the empty text, never SQL NULL:
    // the schema refuses the empty text where it accepts a missing value, and must see which
    // of the two it is given. Only bindNull binds NULL.
    Statement& bindText(int index, const QString& text);
    Statement& bindUtf8(int index, QByteArrayView utf8);   // text already in UTF-8
    Statement& bindBlob(int index, QByteArrayView bytes);  // never NULL either
    Statement& bindInt(int index, qint64 value);
    Statement& bindNull(int index);
    Statement& bindValue(int index, sqlite3_value* value);  // a column of another statement

    // The next row: true when there is one; false at the end or on failure (see status()).
    bool next();
    // Steps to the end, passing rows over: for statements that change something.
    Status run();
    // The first failure since the statement was last reset (preparing, binding or stepping).
    const Status& status() const { return status_; }
    bool ok() const { return status_.ok(); }
    // Ready to run again: rows and failures of the last run forgotten, values kept.
    void reset();
    // Forgets the values bound (every parameter is NULL again).
    void clearBindings();

    // Columns of the current row, 0-based.
    qint64 int64(int column) const;
    int integer(int column) const;
    bool isNull(int column) const;
    int type(int column) const;              // SQLITE_INTEGER, ..., SQLITE_NULL
    QString text(int column) const;          // a NULL reads as a null QString
    QUtf8StringView utf8(int column) const;  // valid until the next step; null for a NULL
    QByteArrayView blob(int column) const;   // the same
    sqlite3_value* value(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned, Status status);
    void keep(int rc);  // records the first failure

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = false;
    Status status_;
};

// One connection to a database file, closed when this goes (its statements first).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens `path` (made absolute, so that no name is ever read as a "file:" URI) with
    // SQLite's open flags. On failure nothing stays open.
    Status open(const QString& path, int flags);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs SQL without values, one statement or several.
    Status exec(const char* sql);
    // A statement of its own, finalized when it goes.
    Statement prepare(const char* sql);
    Statement prepare(const QByteArray& sql);
    // A statement prepared once and kept for the connection's life, keyed by the text's
    // address (the store's statements are constants) or by the text itself.
    Statement cached(const char* sql);
    Statement cached(const std::string& sql);
    // Forgets the kept statements (they are prepared again when next asked for).
    void dropCachedStatements();

    // The first column of the first row of `sql` as a number; a query without a row fails
    // (SQLITE_DONE).
    Status queryInt(const char* sql, qint64* out);

    qint64 lastInsertId() const;
    qint64 changes() const;  // rows changed by the last statement
    bool inTransaction() const;
    bool isReadOnly() const;
    // Asks `stop` every `steps` virtual-machine steps; a yes interrupts the statement under way
    // (SQLITE_INTERRUPT). An empty function removes the handler.
    void setInterrupt(int steps, std::function<bool()> stop);
    // How long a statement waits for another connection's lock before it fails (SQLITE_BUSY).
    void setBusyTimeout(int milliseconds);
    // The connection's last failure.
    Status lastError() const;

private:
    struct Cache;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Cache> cache_;
    std::unique_ptr<std::function<bool()>> stop_;
};

// A write transaction (or, with Mode::Read, a read transaction that keeps others from
// committing), rolled back when it goes uncommitted. Inside a transaction the caller already
// opened on the connection (a bulk load), a write transaction is a savepoint of it.
class Transaction {
public:
    enum class Mode { Write, Read };
    explicit Transaction(Connection& connection, Mode mode = Mode::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status begin();
    Status commit();
    // Rolls back now (the destructor does the same).
    void rollback();

private:
    Connection& c_;
    Mode mode_;
    bool nested_ = false;
    bool active_ = false;
};

}  // namespace folia::db
