/*
 * Draws metafile pictures in a separate helper process and keeps the results in a cache. render
 * walks the jobs in order: a cache hit is copied out, a job whose data or size is out of range is
 * refused, and every other job goes to one Helper. The Helper writes a protocol request, then
 * reads back the answer header and either a reason or the pixel rows. A time-out, short read or
 * malformed answer makes the Helper kill its process, so the next job starts a fresh one. Each
 * cache access holds cacheMutex, because the cache is one static shared by every renderer.
 */
#include "richtext/metafile_renderer.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <memory>

#include "richtext/logging.h"
#include "richtext/metafile_protocol.h"

namespace folia::rtf::detail {

namespace {

// Drawn pictures by content and size; the cost is in kilobytes.
QMutex cacheMutex;
// The total cost is 96 * 1024 = 98304 kilobytes, about 96 MB of pixels; inserting past that evicts
// the least recently used images.
QCache<QByteArray, QImage>& cache() {
    static QCache<QByteArray, QImage> images(96 * 1024);
    return images;
}

// The key is the 32-byte SHA-256 digest of the bytes, one byte for the kind, then the size as text
// such as "640x480". The same bytes drawn at another size or as another kind get their own entry.
QByteArray cacheKey(const MetafileJob& job) {
    QByteArray key = QCryptographicHash::hash(job.data, QCryptographicHash::Sha256);
    key += static_cast<char>(job.kind);
    key += QByteArray::number(job.size.width()) + 'x' + QByteArray::number(job.size.height());
    return key;
}

// One helper process, started when first needed and again after a failure.
class Helper {
public:
    Helper(const QString& program, const QStringList& arguments)
        : program_(program), arguments_(arguments) {}
    ~Helper() { stop(); }

    // The picture, or a null image with the reason.
    QImage draw(const MetafileJob& job, QDeadlineTimer deadline, QString* error) {
        // The process starts lazily. After fail() resets process_, the next call comes back here
        // and starts a new one.
        if (!process_ && !start(deadline, error)) return {};
        QByteArray request = protocol::encode(
            protocol::kRequestMagic, static_cast<quint32>(job.kind),
            static_cast<quint32>(job.size.width()), static_cast<quint32>(job.size.height()),
            static_cast<quint32>(job.data.size()));
        request.append(job.data);
        process_->write(request);
        // The whole request is flushed before any reading. A write that cannot finish means either
        // time ran out or the helper no longer reads its input.
        while (process_->bytesToWrite() > 0) {
            if (!process_->waitForBytesWritten(remaining(deadline)))
                return fail(deadline.hasExpired() ? QStringLiteral("took too long")
                                                  : QStringLiteral("the helper stopped reading"),
                            error);
        }
        QByteArray head;
        if (!readExactly(protocol::kHeaderBytes, deadline, &head, error)) return {};
        const protocol::Header h = protocol::decode(head.constData());
        // The answer is rejected when it lacks the "FMA1" magic or has a status other than 0 or 1.
        if (!protocol::hasMagic(h, protocol::kAnswerMagic) || h.a > 1)
            return fail(QStringLiteral("the helper answered nonsense"), error);
        // A refusal leaves the process running. The helper has sent its complete answer and can
        // take the next request.
        if (h.a == 1) {
            QByteArray count;
            if (!readExactly(4, deadline, &count, error)) return {};
            const quint32 n = qFromLittleEndian<quint32>(count.constData());
            // The length is checked against kMaxReasonBytes (1000) before any read, so the helper
            // cannot make the program wait for or buffer a long reason.
            if (n > protocol::kMaxReasonBytes)
                return fail(QStringLiteral("the helper answered nonsense"), error);
            QByteArray reason;
            if (!readExactly(static_cast<int>(n), deadline, &reason, error)) return {};
            *error = QString::fromUtf8(reason);
            return {};
        }
        // The picture must be the size asked for: the helper has no say in how much memory
        // the answer takes.
        if (h.width != static_cast<quint32>(job.size.width()) ||
            h.height != static_cast<quint32>(job.size.height()))
            return fail(QStringLiteral("the helper answered another size"), error);
        // Allocation can still fail. The checks in render allow up to 16,000,000 pixels, which is
        // 64 MB at 4 bytes each.
        QImage image(job.size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return fail(QStringLiteral("no memory for the picture"), error);
        // Each row is width * 4 bytes; for example, 640 pixels give 2560 bytes. Rows are read one
        // at a time, so only one row is buffered beside the image.
        const int row = job.size.width() * 4;
        QByteArray line;
        for (int y = 0; y < job.size.height(); ++y) {
            if (!readExactly(row, deadline, &line, error)) return {};
            std::memcpy(image.scanLine(y), line.constData(), static_cast<std::size_t>(row));
        }
        return image;
    }

private:
    // QProcess waits take int milliseconds. The value is at least 1, so an expired deadline gives
    // a short wait and never -1, which QProcess takes as no limit.
    static int remaining(QDeadlineTimer deadline) {
        return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    }

    // program_ is empty when helperPath found nothing. That case is reported as not installed,
    // without trying to run anything.
    bool start(QDeadlineTimer deadline, QString* error) {
        if (program_.isEmpty()) {
            *error = QStringLiteral("the folia-metafile helper is not installed");
            return false;
        }
        process_ = std::make_unique<QProcess>();
        process_->setProgram(program_);
        process_->setArguments(arguments_);
        // Only standard output carries the protocol, so the helper's messages are discarded.
        process_->setStandardErrorFile(QProcess::nullDevice());
        process_->start(QIODevice::ReadWrite);
        if (!process_->waitForStarted(remaining(deadline))) {
            *error = QStringLiteral("the helper did not start: ") + process_->errorString();
            stop();
            return false;
        }
        return true;
    }

    // Closing the helper's input ends its request loop. It gets 200 ms to exit and is killed after
    // that.
    void stop() {
        if (!process_) return;
        if (process_->state() != QProcess::NotRunning) {
            process_->closeWriteChannel();
            if (!process_->waitForFinished(200)) {
                process_->kill();
                process_->waitForFinished(2000);
            }
        }
        process_.reset();
    }

    // Returns a null image, so draw can end with return fail(...).
    QImage fail(const QString& why, QString* error) {
        *error = why;
        // Whatever the helper was doing, it is of no more use: the next picture gets a new one.
        if (process_) {
            process_->kill();
            process_->waitForFinished(2000);
            process_.reset();
        }
        return {};
    }

    // Waits until n bytes are buffered, then takes them in one read. On any failure it has already
    // called fail, so callers only return.
    bool readExactly(int n, QDeadlineTimer deadline, QByteArray* into, QString* error) {
        into->clear();
        while (process_->bytesAvailable() < n) {
            if (process_->state() == QProcess::NotRunning) {
                fail(QStringLiteral("the helper stopped"), error);
                return false;
            }
            if (!process_->waitForReadyRead(remaining(deadline))) {
                fail(deadline.hasExpired() ? QStringLiteral("took too long")
                                           : QStringLiteral("the helper stopped"),
                     error);
                return false;
            }
        }
        *into = process_->read(n);
        return into->size() == n;
    }

    QString program_;
    QStringList arguments_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace

// The helper path can still be empty here. Helper::start then reports the helper as not installed.
MetafileRenderer::MetafileRenderer(MetafileRendererOptions options) : options_(std::move(options)) {
    if (options_.program.isEmpty()) options_.program = helperPath();
}

// The search runs once per process. It tries the running application's directory when a
// QCoreApplication exists, then the two paths fixed at build time; the first executable file wins.
QString MetafileRenderer::helperPath() {
    static const QString path = [] {
        const QString name = QStringLiteral("folia-metafile");
        QStringList candidates;
        if (QCoreApplication::instance())
            candidates << QCoreApplication::applicationDirPath() + u'/' + name;
        candidates << QStringLiteral(FOLIA_METAFILE_HELPER_INSTALLED)
                   << QStringLiteral(FOLIA_METAFILE_HELPER_BUILT);
        for (const QString& candidate : candidates) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
        }
        qCWarning(lcRichText) << "folia-metafile not found in" << candidates;
        return QString();
    }();
    return path;
}

// One Helper serves every picture of this call and is stopped when render returns. The document
// deadline starts now and covers all the jobs.
std::vector<QImage> MetafileRenderer::render(const std::vector<MetafileJob>& jobs,
                                             QStringList* errors) {
    std::vector<QImage> images(jobs.size());
    Helper helper(options_.program, options_.arguments);
    const QDeadlineTimer document(options_.documentMilliseconds);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const MetafileJob& job = jobs[i];
        QString error;
        // The key is computed once and used both for the lookup and for the insertion below.
        const QByteArray key = options_.useCache ? cacheKey(job) : QByteArray();
        if (options_.useCache) {
            QMutexLocker lock(&cacheMutex);
            // QImage copies share their pixels, so a hit costs no pixel copy.
            if (const QImage* cached = cache().object(key)) {
                images[i] = *cached;
                continue;
            }
        }
        // Refused jobs never reach the helper. For example, 8000x2000 is exactly 16,000,000 pixels
        // and passes, but 8000x2001 is refused.
        if (job.data.isEmpty() || job.data.size() > kMaxMetafileBytes || job.size.width() < 1 ||
            job.size.height() < 1 || job.size.width() > kMaxMetafileSide ||
            job.size.height() > kMaxMetafileSide ||
            static_cast<qint64>(job.size.width()) * job.size.height() > kMaxMetafilePixels) {
            error = QStringLiteral("picture size out of range");
        } else if (document.hasExpired()) {
            error = QStringLiteral("no time left for the document's pictures");
        } else {
            QDeadlineTimer picture(options_.pictureMilliseconds);
            // The picture's deadline is clipped to the document's. With limits of 5000 and 15000
            // ms, a picture starting at 12 s gets only 3 s.
            if (picture.deadline() > document.deadline()) picture = document;
            images[i] = helper.draw(job, picture, &error);
        }
        // Failures are not cached, so a later render tries the picture again.
        if (images[i].isNull()) {
            qCInfo(lcRichText) << "metafile picture" << i << "not drawn:" << error;
            if (errors) errors->append(error);
            continue;
        }
        if (options_.useCache) {
            QMutexLocker lock(&cacheMutex);
            // The cost is in kilobytes, rounded up. For example, 640x480x4 = 1,228,800 bytes gives
            // 1200 + 1 = 1201.
            const auto kb = static_cast<int>(std::min<qint64>(images[i].sizeInBytes() / 1024 + 1,
                                                              std::numeric_limits<int>::max()));
            cache().insert(key, new QImage(images[i]), kb);
        }
    }
    return images;
}

}  // namespace folia::rtf::detail
