// The store's SQLite wrapper: the traps it exists to avoid.
#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "common/test_main.h"
#include "store/engine_error.h"
#include "store/integrity.h"
#include "store/sqlite_db.h"

using namespace folia;

namespace {

// A table whose rules tell a missing value from the empty text, as the store's schema does:
// `name` refuses the empty text and accepts NULL.
constexpr const char* kTable =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, "
    "name TEXT CHECK (name IS NULL OR (typeof(name) = 'text' AND length(name) >= 1)), "
    "v)";

}  // namespace

class SqliteDbTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    db::Connection c_;

    QString typeOfV(qint64 id) {
        db::Statement s = c_.prepare("SELECT typeof(v), length(v) FROM t WHERE id = ?1");
        s.bindInt(1, id);
        if (!s.next()) return QStringLiteral("missing");
        return s.text(0) + QLatin1Char('/') + (s.isNull(1) ? QStringLiteral("-") : s.text(1));
    }
    qint64 rows() {
        qint64 n = -1;
        (void)c_.queryInt("SELECT count(*) FROM t", &n);
        return n;
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QVERIFY(c_.open(dir_.filePath(QStringLiteral("prueba ñ.db")),
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                    .ok());
        QVERIFY(c_.exec("DROP TABLE IF EXISTS t").ok());
        QVERIFY(c_.exec(kTable).ok());
    }
    void cleanup() { c_.close(); }

    // What each bind stores: only bindNull ever gives NULL.
    void bindsTellNullFromEmpty_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        // A null QString through toUtf8().constData() is a null pointer, which SQLite stores
        // as NULL: the wrapper must store the empty text.
        QTest::newRow("null QString") << 0 << QStringLiteral("text/0");
        QTest::newRow("empty QString") << 1 << QStringLiteral("text/0");
        QTest::newRow("null UTF-8 bytes") << 2 << QStringLiteral("text/0");
        QTest::newRow("null blob") << 3 << QStringLiteral("blob/0");
        QTest::newRow("NULL asked for") << 4 << QStringLiteral("null/-");
        QTest::newRow("text") << 5 << QStringLiteral("text/5");
    }
    void bindsTellNullFromEmpty() {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        db::Statement s = c_.prepare("INSERT INTO t (id, v) VALUES (1, ?1)");
        switch (kind) {
            case 0:
                s.bindText(1, QString());
                break;
            case 1:
                s.bindText(1, QStringLiteral(""));
                break;
            case 2:
                s.bindUtf8(1, QByteArray());
                break;
            case 3:
                s.bindBlob(1, QByteArray());
                break;
            case 4:
                s.bindNull(1);
                break;
            default:
                s.bindText(1, QStringLiteral("añade"));
                break;
        }
        QVERIFY(s.run().ok());
        QCOMPARE(typeOfV(1), stored);
    }

    // The schema's rule sees the difference: the empty text is refused, NULL is not.
    void schemaRefusesEmptyTextButNotNull() {
        db::Statement empty = c_.prepare("INSERT INTO t (id, name) VALUES (1, ?1)");
        empty.bindText(1, QString());
        const db::Status refused = empty.run();
        QCOMPARE(refused.primaryCode(), SQLITE_CONSTRAINT);
        db::Statement null = c_.prepare("INSERT INTO t (id, name) VALUES (2, ?1)");
        null.bindNull(1);
        QVERIFY(null.run().ok());
        QCOMPARE(rows(), qint64(1));
    }

    // Failures of every step come back as values, with the engine's code and words, and reach
    // the user through the one map.
    void failuresAreValues() {
        // Refused by the schema: the statement says why and the map calls it a refused value.
        db::Statement refused = c_.prepare("INSERT INTO t (id, name) VALUES (1, '')");
        const db::Status st = refused.run();
        QVERIFY(!st.ok());
        QCOMPARE(refused.status().code, st.code);
        QCOMPARE(st.primaryCode(), SQLITE_CONSTRAINT);
        QVERIFY2(st.message.contains(QLatin1String("CHECK constraint failed")),
                 qPrintable(st.message));
        const StoreError e = engineError(st);
        QCOMPARE(e.kind, StoreErrorKind::Invalid);
        QVERIFY(e.message.contains(st.message));

        // A statement that cannot be prepared: binding and stepping it are harmless, and it
        // keeps saying why it failed.
        db::Statement bad = c_.prepare("SELEC nada");
        QVERIFY(!bad.ok());
        bad.bindInt(1, 5).bindText(2, QStringLiteral("x"));
        QVERIFY(!bad.next());
        QCOMPARE(bad.run().primaryCode(), SQLITE_ERROR);
        bad.reset();
        QVERIFY(!bad.ok());

        // A value bound to a parameter that does not exist shows when the statement runs,
        // and nothing is written.
        db::Statement range = c_.prepare("INSERT INTO t (id, v) VALUES (?1, 'x')");
        range.bindInt(1, 7).bindText(3, QStringLiteral("de más"));
        QCOMPARE(range.run().primaryCode(), SQLITE_RANGE);
        QCOMPARE(rows(), qint64(0));

        // A query without a row is no number.
        qint64 n = 42;
        QVERIFY(!c_.queryInt("SELECT id FROM t", &n).ok());
        QCOMPARE(n, qint64(42));
    }

    // The one map from the engine's codes to reasons, for the file in use.
    void engineCodesMapToReasons_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("damaged page") << SQLITE_CORRUPT << int(StoreErrorKind::Damaged);
        QTest::newRow("not a database") << SQLITE_NOTADB << int(StoreErrorKind::Damaged);
        QTest::newRow("extended busy") << SQLITE_BUSY_SNAPSHOT << int(StoreErrorKind::Busy);
        QTest::newRow("locked") << SQLITE_LOCKED << int(StoreErrorKind::Busy);
        QTest::newRow("read-only") << SQLITE_READONLY << int(StoreErrorKind::ReadOnly);
        QTest::newRow("disk full") << SQLITE_FULL << int(StoreErrorKind::DiskFull);
        QTest::newRow("constraint") << SQLITE_CONSTRAINT_CHECK << int(StoreErrorKind::Invalid);
        QTest::newRow("I/O") << SQLITE_IOERR_WRITE << int(StoreErrorKind::Failed);
        QTest::newRow("other") << SQLITE_ERROR << int(StoreErrorKind::Failed);
    }
    void engineCodesMapToReasons() {
        QFETCH(int, code);
        QFETCH(int, kind);
        const StoreError e = engineError(db::Status{code, QStringLiteral("detalle"), 0});
        QCOMPARE(int(e.kind), kind);
        QVERIFY(!e.message.isEmpty());
    }

    // A guard that is not committed rolls back, whichever way the scope is left; inside a
    // transaction of the caller it is a savepoint, rolled back alone.
    void transactionRollsBackOnEarlyReturn() {
        const auto insertThenLeave = [&](qint64 id, bool commit) -> db::Status {
            db::Transaction t(c_);
            if (db::Status s = t.begin(); !s) return s;
            db::Statement q = c_.prepare("INSERT INTO t (id) VALUES (?1)");
            q.bindInt(1, id);
            if (db::Status s = q.run(); !s) return s;
            if (!commit) return {};  // an early return: nothing stays
            return t.commit();
        };
        QVERIFY(insertThenLeave(1, false).ok());
        QCOMPARE(rows(), qint64(0));
        QVERIFY(!c_.inTransaction());
        QVERIFY(insertThenLeave(2, true).ok());
        QCOMPARE(rows(), qint64(1));

        // A failure inside the guard: the rows written before it go too.
        {
            db::Transaction t(c_);
            QVERIFY(t.begin().ok());
            QVERIFY(c_.exec("INSERT INTO t (id) VALUES (3)").ok());
            QVERIFY(!c_.exec("INSERT INTO t (id, name) VALUES (4, '')").ok());
        }
        QCOMPARE(rows(), qint64(1));

        QVERIFY(c_.exec("BEGIN").ok());
        QVERIFY(c_.exec("INSERT INTO t (id) VALUES (5)").ok());
        QVERIFY(insertThenLeave(6, false).ok());
        QVERIFY(c_.inTransaction());  // the caller's transaction goes on
        QVERIFY(insertThenLeave(7, true).ok());
        QVERIFY(c_.exec("COMMIT").ok());
        QCOMPARE(rows(), qint64(3));  // 2, 5 and 7
    }

    // A kept statement left with rows unread is reset when its use ends, so that it holds no
    // read lock and runs again from the start.
    void cachedStatementIsResetAfterUse() {
        QVERIFY(c_.exec("INSERT INTO t (id) VALUES (1); INSERT INTO t (id) VALUES (2)").ok());
        static const char* kSelect = "SELECT id FROM t ORDER BY id";
        sqlite3_stmt* kept = nullptr;
        {
            db::Statement q = c_.cached(kSelect);
            QVERIFY(q.next());
            QCOMPARE(q.int64(0), qint64(1));
            kept = q.handle();
            QVERIFY(sqlite3_stmt_busy(kept));
        }
        QVERIFY(!sqlite3_stmt_busy(kept));
        db::Statement again = c_.cached(kSelect);
        QCOMPARE(again.handle(), kept);
        QVERIFY(again.next());
        QCOMPARE(again.int64(0), qint64(1));
    }

    // The one integrity check: a sound file passes, a cancelled check is no verdict of damage.
    void integrityCheck() {
        const IntegrityFindings sound = checkIntegrity(c_, IntegrityDepth::Full, 20);
        QVERIFY(sound.sound());
        QVERIFY(!sound.damaged());
        const std::atomic_bool cancel{true};
        QVERIFY(c_.exec("INSERT INTO t (id, v) SELECT value, randomblob(2000) FROM "
                        "generate_series(1, 2000)")
                    .ok() ||
                c_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < 2000) INSERT INTO t (id, v) SELECT i, randomblob(2000) FROM n")
                    .ok());
        const IntegrityFindings stopped = checkIntegrity(c_, IntegrityDepth::Full, 20, &cancel);
        QCOMPARE(stopped.status.primaryCode(), SQLITE_INTERRUPT);
        QVERIFY(!stopped.damaged());
        QVERIFY(!stopped.sound());
        // The interrupt is gone with the check.
        QVERIFY(checkIntegrity(c_, IntegrityDepth::Quick, 20).sound());
    }
};

FOLIA_TEST(SqliteDbTest)
#include "tst_sqlite_db.moc"
