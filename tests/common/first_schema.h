#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QList>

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

}  // namespace folia::test
