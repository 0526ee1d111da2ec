#pragma once

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "store/dbase.h"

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
inline std::unique_ptr<DBase> createOpen(const QString& path) {
    auto db = std::make_unique<DBase>();
    if (DBase::CreateDatabaseFile(path) != 1) return nullptr;
    db->CurrentDatabasePath = path;
    db->OpenCurrentDatabase();
    if (!db->DatabaseIsOpen) return nullptr;
    // Tests do not need every write on the disk before the next one.
    sqlite3_exec(db->handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    return db;
}

// Runs one statement with no values on the store's own connection.
inline bool execSql(DBase& db, const char* sql) {
    return sqlite3_exec(db.handle(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline DocumentValues document(const QString& title,
                               const QString& body = QStringLiteral("{\\rtf1 x}")) {
    DocumentValues v;
    v.Title = title;
    v.AddDate = v.LastUpdate = QStringLiteral("14/12/2026 09:05");
    v.Priority = QStringLiteral("Normal");
    v.Icon = 3;
    v.Color = 0x0000FF;
    v.Body = body;
    return v;
}

}  // namespace folia::test
