#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "store/document_store.h"
#include "store/document_store_testing.h"

namespace folia::test {

// A folder with a non-ASCII name, where each test makes its files.
class Folder {
public:
    Folder() {
        QDir(tmp.path()).mkdir(QStringLiteral("Documentos ñandú €"));
        path = tmp.path() + QStringLiteral("/Documentos ñandú €");
    }
    QString file(const QString& name) const { return path + QLatin1Char('/') + name; }
    QStringList entries() const {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
    }
    QTemporaryDir tmp;
    QString path;
};

inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Creates a database file and opens it.
inline std::unique_ptr<DocumentStore> createOpen(const QString& path) {
    auto db = std::make_unique<DocumentStore>();
    if (!DocumentStore::createFile(path)) return nullptr;
    if (!db->open(path)) return nullptr;
    // Tests do not need every write on the disk before the next one.
    DocumentStoreTesting::exec(*db, "PRAGMA synchronous = OFF");
    return db;
}

// Runs one statement with no values on the store's own connection.
inline bool execSql(DocumentStore& db, const char* sql) {
    return DocumentStoreTesting::exec(db, sql);
}

// Takes away everything the second schema added (the text and title indexes, the trash, the
// list's sort indexes), leaving a file as the first schema made it.
inline bool backToFirstSchema(DocumentStore& db) {
    sqlite3* handle = DocumentStoreTesting::connection(db);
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
        if (!execSql(db, drop.constData())) return false;
    return execSql(db, "PRAGMA user_version = 1");
}

inline DocumentValues document(const QString& title,
                               const QString& body = QStringLiteral("{\\rtf1 x}")) {
    DocumentValues v;
    v.title = title;
    v.created = v.updated = QStringLiteral("14/12/2026 09:05");
    v.priority = QStringLiteral("Normal");
    v.icon = 3;
    v.color = 0x0000FF;
    v.body = body;
    return v;
}

}  // namespace folia::test
