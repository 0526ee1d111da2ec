#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QNetworkAccessManager;
class QNetworkReply;

namespace folia {

// Reads a web address asynchronously into a local file. Returns at once; the
// outcome arrives as signals on the user-interface thread. A read always goes
// to the server, never to a cache. A status code of 0 means the read failed.
//
// One read, as the signals come:
//   while data arrives:  statusText, progress, statusCode (isBusy() true after each)
//   on success:          finished, after the data has been written to the local file
//   without any data:    failed (status code, status text), no file written
//   on failure:          failed (0, error text), statusText (error text), statusCode (0)
// A read larger than maxBytes() stops there: nothing is written, an earlier local
// file of that name is removed, and finished reports the bytes read so far, as for
// a file that cannot be written.
class Downloader : public QObject {
    Q_OBJECT

public:
    // Read kinds: the data as a file or as a byte array; both end up in the local file.
    static constexpr qint32 kAsyncTypeFile = 1;
    static constexpr qint32 kAsyncTypeByteArray = 2;
    static constexpr qint64 kDefaultMaxBytes = 64 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // False after a completed or failed read, true after each progress report.
    bool isBusy() const { return busy_; }

    // Starts reading `address` (http or https) into `localFile`. A read that cannot
    // start raises failed (0, reason, localFile) before returning.
    void download(const QString& address, const QString& localFile, qint32 kind);

    qint64 maxBytes() const { return maxBytes_; }
    void setMaxBytes(qint64 bytes) { maxBytes_ = bytes; }

    // The reads under way.
    int pendingReads() const { return int(reads_.size()); }

signals:
    void progress(qint32 bytesRead, qint32 bytesExpected);
    void finished(qint32 bytesRead, qint32 bytesExpected, const QString& localFile);
    void failed(qint32 statusCode, const QString& status, const QString& localFile);
    void statusText(const QString& text);
    void statusCode(qint32 code);

private:
    struct Read {
        QString localFile;
        QByteArray data;
        qint64 expected = 0;
    };

    void onReadyRead(QNetworkReply* reply);
    void onProgress(QNetworkReply* reply, qint64 received, qint64 total);
    void onFinished(QNetworkReply* reply);
    void fail(QNetworkReply* reply, const QString& text);
    void stopTooLarge(QNetworkReply* reply);
    void refuse(const QString& reason, const QString& localFile);

    QNetworkAccessManager* net_;
    QHash<QNetworkReply*, Read> reads_;
    qint64 maxBytes_ = kDefaultMaxBytes;
    bool busy_ = false;
};

}  // namespace folia
