#include "store/integrity.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include "store/sql_functions.h"

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace folia {

StoreResult<> quickCheckFile(const QString& path, const std::atomic_bool* cancel) {
    // Said once; the window adds what to do.
    const QString damaged =
        QStringLiteral("Algunas partes del archivo no se pueden leer o no son coherentes.");
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
    StoreResult<> result = StoreResult<>();
    // The list's indexes sort with the store's collation: checking them needs it.
    if (rc != SQLITE_OK || registerStoreFunctions(db) != SQLITE_OK) {
        qCWarning(lcStore).noquote() << "quick check:" << sqlite3_errmsg(db) << "-" << path;
        result = StoreError{StoreErrorKind::Failed,
                            QStringLiteral("No se ha podido comprobar la base de datos.")};
    } else {
        sqlite3_busy_timeout(db, 3000);
        if (cancel)
            sqlite3_progress_handler(
                db, 1000,
                [](void* flag) { return static_cast<std::atomic_bool*>(flag)->load() ? 1 : 0; },
                const_cast<std::atomic_bool*>(cancel));
        sqlite3_stmt* s = nullptr;
        QStringList problems;
        int step = sqlite3_prepare_v2(db, "PRAGMA quick_check(10)", -1, &s, nullptr);
        if (step == SQLITE_OK) {
            while ((step = sqlite3_step(s)) == SQLITE_ROW) {
                const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                if (line && qstrcmp(line, "ok") != 0) problems << QString::fromUtf8(line);
            }
        }
        const int code = sqlite3_errcode(db) & 0xFF;
        sqlite3_finalize(s);
        // The engine's words ("Page 36: btreeInitPage() returns error code 11") go to the log.
        if (!problems.isEmpty()) {
            qCWarning(lcStore).noquote()
                << "quick check found:" << problems.join(QStringLiteral("; ")) << "-" << path;
            result = StoreError{StoreErrorKind::Damaged, damaged};
        } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            qCWarning(lcStore).noquote() << "quick check:" << sqlite3_errmsg(db) << "-" << path;
            result = StoreError{StoreErrorKind::Damaged, damaged};
        } else if (step != SQLITE_DONE) {
            qCWarning(lcStore).noquote() << "quick check:" << sqlite3_errmsg(db) << "-" << path;
            result = StoreError{StoreErrorKind::Failed,
                                QStringLiteral("No se ha podido comprobar la base de datos.")};
        }
    }
    sqlite3_close_v2(db);
    if (!result.ok())
        qCWarning(lcStore).noquote() << "quick check:" << result.error() << "-" << path;
    return result;
}

}  // namespace folia
