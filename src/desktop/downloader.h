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
//   while data arrives:  Status, DownloadProgress, StatusCode (StillBusy true after each)
//   on success:          DownloadComplete, after the data has been written to LocalFile
//   without any data:    LastError (status code, status text), no file written
//   on failure:          LastError (0, error text), Status (error text), StatusCode (0)
// A read larger than maxBytes() stops there: nothing is written, an earlier
// LocalFile is removed, and DownloadComplete reports the bytes read so far, as
// for a file that cannot be written.
class Downloader : public QObject {
    Q_OBJECT

public:
    // Read kinds: the data as a file or as a byte array; both end up in LocalFile.
    static constexpr qint32 kAsyncTypeFile = 1;
    static constexpr qint32 kAsyncTypeByteArray = 2;
    static constexpr qint64 kDefaultMaxBytes = 64 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // False after a completed or failed read, true after each progress report.
    bool StillBusy = false;

    // Starts reading `URL` (http or https) into `LocalFile`. A read that cannot
    // start raises LastError (0, reason, LocalFile) before returning.
    void DownloadFile(const QString& URL, const QString& LocalFile, qint32 mType);

    qint64 maxBytes() const { return maxBytes_; }
    void setMaxBytes(qint64 bytes) { maxBytes_ = bytes; }

    // The reads under way.
    int pendingReads() const { return int(reads_.size()); }

signals:
    void DownloadProgress(qint32 mCurBytes, qint32 mMaxBytes);
    void DownloadComplete(qint32 mCurBytes, qint32 mMaxBytes, const QString& LocalFile);
    void LastError(qint32 StatusCode, const QString& Status, const QString& LocalFile);
    void Status(const QString& StatusText);
    void StatusCode(qint32 Code);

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

    QNetworkAccessManager* net_;
    QHash<QNetworkReply*, Read> reads_;
    qint64 maxBytes_ = kDefaultMaxBytes;
};

}  // namespace folia
