/*
 * Keeps each editor draft as a compact JSON object in its own file and reads the drafts of one
 * database back. The file name is a hash prefix of the canonical database path, then the document
 * ID or "new-" and the group, then the suffix. write replaces a file only through a QSaveFile
 * commit. draftsOf lists the files with the database's prefix and parses each with parseDraft.
 * Unreadable or oversized files are renamed aside, and drafts whose stored path is another
 * database are skipped. The same canonicalPath feeds both the name and the stored path, so a draft
 * matches only when both agree.
 */
#include "editor/drafts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#include "editor/logging.h"

namespace folia {

namespace {

const QString kSuffix = QStringLiteral(".borrador");
const QString kDamagedSuffix = QStringLiteral(".dañado");
// A draft larger than this is not one that the editor wrote.
constexpr qint64 kMaxDraftSize = 512 * 1024 * 1024;

// Same file whatever way its path was written.
QString canonicalPath(const QString& path) {
    // canonicalFilePath is empty for a file that does not exist, so the absolute path is the
    // fallback and a database not yet on disk still gets a stable name.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// Returns nothing unless every field is present with the expected JSON type. An unreadable stamp,
// a negative document ID or an icon outside 0 to 0x7FFF also rejects the draft, which draftsOf
// then treats as damaged.
std::optional<Draft> parseDraft(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonObject o = json.object();
    const char* textFields[] = {"database", "saved", "title", "priority", "body"};
    for (const char* f : textFields)
        if (!o.value(QLatin1String(f)).isString()) return std::nullopt;
    const char* numberFields[] = {"document", "group", "color", "icon"};
    for (const char* f : numberFields)
        if (!o.value(QLatin1String(f)).isDouble()) return std::nullopt;
    Draft d;
    d.key.databasePath = o.value(QLatin1String("database")).toString();
    d.key.documentId = o.value(QLatin1String("document")).toInt();
    d.key.groupId = o.value(QLatin1String("group")).toInt();
    // write stores the stamp with milliseconds; ISODate parsing accepts the fractional seconds.
    d.saved = QDateTime::fromString(o.value(QLatin1String("saved")).toString(), Qt::ISODate);
    if (!d.saved.isValid() || d.key.documentId < 0) return std::nullopt;
    d.values.title = o.value(QLatin1String("title")).toString();
    d.values.priority = o.value(QLatin1String("priority")).toString();
    d.values.body = o.value(QLatin1String("body")).toString();
    // toInteger reads the full 64-bit value before the narrowing; write stores a qint32, so the
    // colour comes back exactly.
    d.values.color = qint32(o.value(QLatin1String("color")).toInteger());
    const int icon = o.value(QLatin1String("icon")).toInt();
    // The range check keeps the qint16 cast from wrapping; for example 40000 would otherwise turn
    // negative.
    if (icon < 0 || icon > 0x7FFF) return std::nullopt;
    d.values.icon = qint16(icon);
    return d;
}

}  // namespace

DraftFolder::DraftFolder(QString folder) : folder_(std::move(folder)) {}

QString DraftFolder::defaultFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath();
    return base + QStringLiteral("/Folia/borradores");
}

// The first 16 hex digits (64 bits) of the SHA-256 of the canonical path's UTF-8 form, then "-".
// Two paths can in principle share a prefix, which is why draftsOf compares the stored path.
QString DraftFolder::prefixFor(const QString& databasePath) const {
    const QByteArray hash =
        QCryptographicHash::hash(canonicalPath(databasePath).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QString::fromLatin1(hash) + u'-';
}

// An existing document uses its ID; a new one uses "new-" and its group. For example, ID 0 in
// group 7 gives "<prefix>new-7" plus the suffix, so new-document windows of the same group and
// database map to one file.
QString DraftFolder::fileFor(const DraftKey& key) const {
    const QString who = key.isNewDocument() ? QStringLiteral("new-%1").arg(key.groupId)
                                            : QString::number(key.documentId);
    return folder_ + u'/' + prefixFor(key.databasePath) + who + kSuffix;
}

bool DraftFolder::write(const DraftKey& key, const DocumentValues& values,
                        const QDateTime& saved) const {
    // mkpath also succeeds when the folder already exists, so it is safe on every write.
    if (!QDir().mkpath(folder_)) {
        qCWarning(lcEditor) << "draft folder not made:" << folder_;
        return false;
    }
    QJsonObject o;
    o.insert(QLatin1String("database"), canonicalPath(key.databasePath));
    o.insert(QLatin1String("document"), key.documentId);
    o.insert(QLatin1String("group"), key.groupId);
    o.insert(QLatin1String("saved"), saved.toString(Qt::ISODateWithMs));
    o.insert(QLatin1String("title"), values.title);
    o.insert(QLatin1String("color"), values.color);
    o.insert(QLatin1String("priority"), values.priority);
    o.insert(QLatin1String("icon"), values.icon);
    o.insert(QLatin1String("body"), values.body);
    // QSaveFile writes to a temporary file and renames it over the target only on commit; a
    // failure before that discards the temporary and leaves the earlier draft as it was.
    QSaveFile file(fileFor(key));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qCWarning(lcEditor) << "draft not written:" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}

// An empty name or an absent file counts as success, so callers can remove without checking first.
bool DraftFolder::remove(const QString& file) const {
    if (file.isEmpty() || !QFileInfo::exists(file)) return true;
    if (QFile::remove(file)) return true;
    qCWarning(lcEditor) << "draft not removed:" << file;
    return false;
}

DraftFolder::Found DraftFolder::draftsOf(const QString& databasePath) const {
    Found found;
    const QString prefix = prefixFor(databasePath);
    const QString wanted = canonicalPath(databasePath);
    // Name-sorted files with this prefix and the draft suffix, hidden ones included. Set-aside
    // files end in the damaged suffix, so they no longer match and are reported only once.
    const QFileInfoList files = QDir(folder_).entryInfoList({prefix + u'*' + kSuffix},
                                                            QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        std::optional<Draft> draft;
        // A file over the size limit is not read at all and is handled as damaged.
        if (info.size() <= kMaxDraftSize) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly)) draft = parseDraft(f.readAll());
        }
        if (!draft) {
            qCWarning(lcEditor) << "damaged draft set aside:" << info.filePath();
            const QString aside = info.filePath() + kDamagedSuffix;
            // Removes an older set-aside file of the same name first, so it does not block the
            // rename.
            QFile::remove(aside);
            QFile::rename(info.filePath(), aside);
            found.damaged << info.fileName();
            continue;
        }
        // Another file whose path gives the same prefix: not ours, left alone.
        if (draft->key.databasePath != wanted) continue;
        draft->file = info.filePath();
        found.drafts << *draft;
    }
    // stable_sort keeps the name order among drafts with equal stamps.
    std::stable_sort(found.drafts.begin(), found.drafts.end(),
                     [](const Draft& a, const Draft& b) { return a.saved < b.saved; });
    return found;
}

}  // namespace folia
