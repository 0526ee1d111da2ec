// Small database files for the window tests, made through the store.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/document_store.h"

namespace folia::test {

struct Doc {
    QString group;
    QString title;
    QString added = QStringLiteral("14/12/2026 11:46");
    QString priority = QStringLiteral("Normal");
    qint32 color = 0;
    QString body = {};
};

// A database file made through the store: the groups in the order given, then the documents
// (icon 3, a body naming the title unless one is given). The path, or empty on failure.
inline QString makeDatabase(const QString& path, const QStringList& groups,
                            const QList<Doc>& docs) {
    if (!DocumentStore::createFile(path)) return {};
    DocumentStore db;
    if (!db.open(path)) return {};
    QHash<QString, qint32> ids;
    for (const QString& g : groups) {
        const StoreResult<qint32> id = db.addGroup(g);
        if (!id) return {};
        ids.insert(g, *id);
    }
    for (const Doc& d : docs) {
        DocumentValues v;
        v.title = d.title;
        v.created = d.added;
        v.updated = d.added;
        v.priority = d.priority;
        v.color = d.color;
        v.icon = 3;
        v.body = d.body.isEmpty() ? QStringLiteral("{\\rtf1\\ansi Cuerpo de ") + d.title +
                                        QStringLiteral("\\par}")
                                  : d.body;
        if (!db.addDocument(ids.value(d.group), v)) return {};
    }
    db.close();
    return path;
}

}  // namespace folia::test
