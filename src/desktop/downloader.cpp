/*
 * Fetches an http or https address into memory, then writes it to a local file. download() checks
 * the request and starts a QNetworkAccessManager get, and each reply is kept in reads_ with its
 * target file, its buffered bytes and its expected size. The metadata, readyRead, progress and
 * finished handlers all look the reply up first. Every read ends in one of three ways: fail(),
 * stopTooLarge() or the normal end of onFinished(). Each of these removes the entry and
 * disconnects or deletes the reply, so any later signal from that reply finds nothing and is
 * ignored.
 */
#include "desktop/downloader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "desktop/logging.h"

namespace folia {

namespace {

// Texts for reads refused before any request is sent.
const QString kBadKind = QStringLiteral("Tipo de lectura no admitido.");
const QString kBadAddress = QStringLiteral("Dirección no admitida.");
const QString kNoLocalFile = QStringLiteral("Falta el archivo de destino.");

// Negative values become 0, and values above 2147483647 are capped there. Unknown totals of -1 are
// already raised to 0 by the caller.
qint32 clamp32(qint64 v) {
    return qint32(std::clamp<qint64>(v, 0, std::numeric_limits<qint32>::max()));
}

int httpStatus(const QNetworkReply* reply) {
    // An absent attribute, before headers arrive or for a non-HTTP reply, gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString reasonPhrase(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
}

// The server refused the read ("404 Not Found", "500 Internal Server Error").
QString refusal(const QNetworkReply* reply) {
    // trimmed() drops the trailing space when the server sends no phrase, giving "404" rather than
    // "404 ".
    return QStringLiteral("%1 %2").arg(httpStatus(reply)).arg(reasonPhrase(reply)).trimmed();
}

}  // namespace

void Downloader::refuse(const QString& reason, const QString& localFile) {
    qCWarning(lcDesktop) << "read not started:" << reason;
    // Emitted before download() returns; unlike fail(), no statusText or statusCode follows.
    emit failed(0, reason, localFile);
}

Downloader::Downloader(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {
    // Redirects are followed, but never from https to http.
    net_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Downloader::~Downloader() {
    // Reads still under way end quietly: no signal reaches a half-destroyed object.
    const QList<QNetworkReply*> replies = reads_.keys();
    // The keys are taken and the map emptied before aborting, so any handler that still runs finds
    // no entry.
    reads_.clear();
    for (QNetworkReply* reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void Downloader::download(const QString& address, const QString& localFile, qint32 kind) {
    // The kind is checked first, so a bad kind with an empty file name reports the kind.
    if (kind != kAsyncTypeFile && kind != kAsyncTypeByteArray) {
        refuse(kBadKind, localFile);
        return;
    }
    if (localFile.isEmpty()) {
        refuse(kNoLocalFile, localFile);
        return;
    }
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        refuse(kBadAddress, localFile);
        return;
    }

    QNetworkRequest request(url);
    // The data always comes from the server, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Nothing is stored in a cache either, so the next check fetches the data again.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A read that receives no data for 30 s ends with a network error, which reaches onFinished
    // and then fail().
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Folia/1.0"));

    QNetworkReply* reply = net_->get(request);
    // The entry exists before any handler is connected, so the first signal finds it.
    reads_.insert(reply, Read{localFile, {}, 0});
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A refusal is caught as soon as the headers arrive, before any body is buffered.
        if (httpStatus(reply) >= 400) {
            fail(reply, refusal(reply));
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // With the default limit of 65536 bytes, a Content-Length of 70000 stops the read before
        // any body arrives. A limit of 0 or below disables every size check.
        if (length.isValid() && maxBytes_ > 0 && length.toLongLong() > maxBytes_)
            stopTooLarge(reply);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { onProgress(reply, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void Downloader::onReadyRead(QNetworkReply* reply) {
    auto it = reads_.find(reply);
    // A read already ended by fail() or stopTooLarge() is ignored.
    if (it == reads_.end()) return;
    if (httpStatus(reply) >= 400) {
        fail(reply, refusal(reply));
        return;
    }
    // Data is collected in memory and only written when the read completes.
    it->data += reply->readAll();
    if (maxBytes_ > 0 && it->data.size() > maxBytes_) stopTooLarge(reply);
}

void Downloader::onProgress(QNetworkReply* reply, qint64 received, qint64 total) {
    auto it = reads_.find(reply);
    if (it == reads_.end()) return;
    const int status = httpStatus(reply);
    if (status >= 400) {
        fail(reply, refusal(reply));
        return;
    }
    // An unknown total of -1 leaves the last known expected size in place.
    if (total > 0) it->expected = total;
    // Code 1 stands in for "no HTTP status yet", since 0 is reserved for failure.
    const qint32 code = status > 0 ? status : 1;
    const QString text = reasonPhrase(reply);
    emit statusText(text);
    emit progress(clamp32(received), clamp32(std::max<qint64>(total, 0)));
    emit statusCode(code);
    // busy_ is set after the three signals, so a directly connected slot still sees the value from
    // before this report.
    busy_ = true;
}

void Downloader::fail(QNetworkReply* reply, const QString& text) {
    const auto it = reads_.find(reply);
    if (it == reads_.end()) return;
    // The file name is copied out before the entry is erased.
    const QString localFile = it->localFile;
    reads_.erase(it);
    // The reply is let go without abort(): a refused read is already ending,
    // and deleting the reply stops whatever is still under way.
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    // The order of the signals that follow is failed, then statusText, then statusCode(0).
    busy_ = false;
    qCWarning(lcDesktop) << "read of" << reply->url().toDisplayString() << "failed:" << text;
    emit failed(0, text, localFile);
    emit statusText(text);
    emit statusCode(0);
}

void Downloader::stopTooLarge(QNetworkReply* reply) {
    const auto it = reads_.find(reply);
    if (it == reads_.end()) return;
    // The whole read is copied before erasing, because the size and file name are still needed
    // below.
    const Read read = *it;
    reads_.erase(it);
    // The reply is disconnected before abort(), so the finished signal that abort raises does not
    // reach onFinished.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    busy_ = false;
    qCWarning(lcDesktop) << "read of" << reply->url().toDisplayString() << "stopped: more than"
                         << maxBytes_ << "bytes";
    // Nothing of a read this large is kept, not even an earlier file of that name.
    QFile::remove(read.localFile);
    // expected is at least the bytes already read. For example, expected 0 with 70000 bytes read
    // reports finished(70000, 70000).
    const qint64 expected = std::max(read.expected, qint64(read.data.size()));
    emit finished(clamp32(read.data.size()), clamp32(expected), read.localFile);
}

void Downloader::onFinished(QNetworkReply* reply) {
    const auto it = reads_.find(reply);
    if (it == reads_.end()) return;
    reply->deleteLater();
    const int status = httpStatus(reply);
    // A network error with no HTTP status reports the reply's error string; an HTTP refusal
    // reports "status phrase".
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        const QString text = status >= 400 ? refusal(reply) : reply->errorString();
        fail(reply, text);
        return;
    }
    // Takes the bytes not yet collected by readyRead.
    it->data += reply->readAll();
    if (maxBytes_ > 0 && it->data.size() > maxBytes_) {
        stopTooLarge(reply);
        return;
    }
    const Read read = *it;
    reads_.erase(it);
    busy_ = false;
    // An empty body is a failure that carries the real status, such as 200 or 204, rather than 0.
    if (read.data.isEmpty()) {
        qCWarning(lcDesktop) << "read of" << reply->url().toDisplayString() << "brought no data";
        emit failed(status, reasonPhrase(reply), read.localFile);
        return;
    }
    // A file that cannot be written is skipped; the completion is still reported.
    QSaveFile file(read.localFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(read.data) != read.data.size() ||
        !file.commit())
        qCWarning(lcDesktop) << "downloaded data not written to" << read.localFile << ":"
                             << file.errorString();
    // Without a Content-Length, expected stays 0 and is reported as the byte count.
    const qint64 expected = std::max(read.expected, qint64(read.data.size()));
    emit finished(clamp32(read.data.size()), clamp32(expected), read.localFile);
}

}  // namespace folia
