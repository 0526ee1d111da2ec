#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/first_schema.h"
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

inline bool backToFirstSchema(DocumentStore& db) {
    return backToFirstSchema(DocumentStoreTesting::connection(db));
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
