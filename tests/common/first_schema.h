#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "store/schema.h"

namespace folia::test {

// Takes away everything the second schema added to a file (the text and title indexes, the
// trash, the list's sort indexes), leaving it as the first schema made it.
inline bool backToFirstSchema(sqlite3* handle) {
    QList<QByteArray> drops;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "SELECT type, name FROM sqlite_schema WHERE name NOT IN ('admin', "
                           "'Groups', 'Notes', 'NotesByGroup', 'NotesList') AND name NOT LIKE "
                           "'sqlite_%' AND (type = 'index' OR sql LIKE 'CREATE TABLE%' OR sql "
                           "LIKE 'CREATE VIRTUAL TABLE%') ORDER BY sql LIKE 'CREATE VIRTUAL%' DESC",
                           -1, &q, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(q) == SQLITE_ROW)
        drops << "DROP " + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) +
                     " IF EXISTS \"" +
                     QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))) + "\"";
    sqlite3_finalize(q);
    for (const QByteArray& drop : drops)
        if (sqlite3_exec(handle, drop.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    return sqlite3_exec(handle, "PRAGMA user_version = 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes a file as the first schema made it, with one group "Archivo" and `documents`
// documents "Nota 1", "Nota 2", ... whose bodies say "texto antiguo <n>".
inline bool writeFirstSchemaFile(const QString& path, int documents) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return false;
    }
    const QByteArray sql =
        QByteArray(
            "PRAGMA page_size = 16384; PRAGMA application_id = 1181707369; "
            "PRAGMA user_version = 1; BEGIN; ") +
        schema::createStatements() +
        "INSERT INTO Groups (vGroupName) VALUES ('Archivo'); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(documents) +
        ") INSERT INTO Notes (nNoteTitle, nAddDate, nLastUpdate, nPriority, nIcon, nGroupID, "
        "nColor, nNote) SELECT 'Nota ' || i, '01/02/2020 10:00', '01/02/2020 10:00', 'Normal', "
        "1, 1, '0', '{\\rtf1 texto antiguo ' || i || '}' FROM n; COMMIT;";
    const bool ok = sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

}  // namespace folia::test
