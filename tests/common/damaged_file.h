#pragma once

#include <sqlite3.h>

#include <QFile>

namespace folia::test {

// Where to scribble to damage documents: just after the header of one of the pages that hold
// the Notes table (the fifth), wherever the file's other tables and indexes put it; -1 when
// the file has no such page.
inline qint64 documentsPageOffset(const QString& path) {
    qint64 offset = -1;
    sqlite3* raw = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) == SQLITE_OK &&
        sqlite3_prepare_v2(raw,
                           "SELECT (pageno - 1) * (SELECT page_size FROM pragma_page_size) + 8 "
                           "FROM dbstat WHERE name = 'Notes' AND pagetype = 'leaf' "
                           "ORDER BY pageno LIMIT 1 OFFSET 4",
                           -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        offset = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return offset;
}

}  // namespace folia::test
