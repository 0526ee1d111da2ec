#include "store/integrity.h"

#include <sqlite3.h>

#include <QLoggingCategory>

#include "store/engine_error.h"
#include "store/sql_functions.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia {

// Only listed problems or a corrupt or not-a-database code count as damage, so busy or interrupted
// checks are not damage.
bool IntegrityFindings::damaged() const {
    return !problems.isEmpty() || status.primaryCode() == SQLITE_CORRUPT ||
           status.primaryCode() == SQLITE_NOTADB;
}

IntegrityFindings checkIntegrity(db::Connection& c, IntegrityDepth depth, int maxProblems,
                                 const std::atomic_bool* cancel) {
    IntegrityFindings found;
    // The cancel flag is polled while the check runs, and the handler is cleared again afterwards
    // so that later statements on the connection are not interrupted.
    if (cancel) c.setInterrupt(1000, [cancel] { return cancel->load(std::memory_order_relaxed); });
    const QByteArray sql =
        (depth == IntegrityDepth::Quick ? "PRAGMA quick_check(" : "PRAGMA integrity_check(") +
        QByteArray::number(maxProblems) + ')';
    {
        // The block ends the statement before the interrupt handler is removed.
        db::Statement s = c.prepare(sql);
        while (s.next()) {
            const QString line = s.text(0);
            if (line != QLatin1String("ok")) found.problems << line;
        }
        // The status after the loop tells a finished check from one stopped by an error or an
        // interrupt.
        found.status = s.status();
    }
    if (cancel) c.setInterrupt(0, {});
    // The engine's words ("Page 36: btreeInitPage() returns error code 11") go to the log.
    const QString file =
        c.isOpen() ? QString::fromUtf8(sqlite3_db_filename(c.handle(), "main")) : QString();
    if (!found.problems.isEmpty())
        qCWarning(lcStore).noquote()
            << "integrity check found:" << found.problems.join(QStringLiteral("; ")) << "-" << file;
    else if (!found.status.ok())
        qCWarning(lcStore).noquote() << "integrity check:" << found.status.message << "-" << file;
    return found;
}

StoreResult<> quickCheckFile(const QString& path, const std::atomic_bool* cancel) {
    db::Connection c;
    db::Status opened = c.open(path, SQLITE_OPEN_READONLY);
    // The list's indexes sort with the store's collation: checking them needs it.
    if (opened && registerStoreFunctions(c.handle()) != SQLITE_OK) opened = c.lastError();
    StoreResult<> result;
    if (!opened) {
        qCWarning(lcStore).noquote() << "quick check:" << opened.message << "-" << path;
        result = StoreError{StoreErrorKind::Failed,
                            QStringLiteral("No se ha podido comprobar la base de datos.")};
    } else {
        c.setBusyTimeout(3000);
        // Any problem found makes the file Damaged; otherwise an engine failure is mapped with the
        // Check site.
        const IntegrityFindings found = checkIntegrity(c, IntegrityDepth::Quick, 10, cancel);
        if (!found.problems.isEmpty())
            result = StoreError{
                StoreErrorKind::Damaged,
                QStringLiteral(
                    "Algunas partes del archivo no se pueden leer o no son coherentes.")};
        else if (!found.status.ok())
            result = engineError(found.status, EngineSite::Check);
    }
    if (!result.ok())
        qCWarning(lcStore).noquote() << "quick check:" << result.error() << "-" << path;
    return result;
}

}  // namespace folia
