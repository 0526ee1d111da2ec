/*
 * Keeps the process-wide default extractor in a function-local static shared pointer guarded by
 * one mutex; setting replaces it, and reading hands out a shared copy, so an extractor in use
 * outlives its replacement.
 */
#include "store/body_text.h"

#include <QMutex>

namespace folia {
namespace {

QMutex& defaultLock() {
    static QMutex lock;
    return lock;
}

std::shared_ptr<const BodyTextExtractor>& defaultExtractor() {
    static std::shared_ptr<const BodyTextExtractor> extractor;
    return extractor;
}

}  // namespace

void setDefaultBodyTextExtractor(std::shared_ptr<const BodyTextExtractor> extractor) {
    const QMutexLocker locker(&defaultLock());
    defaultExtractor() = std::move(extractor);
}

std::shared_ptr<const BodyTextExtractor> defaultBodyTextExtractor() {
    const QMutexLocker locker(&defaultLock());
    return defaultExtractor();
}

}  // namespace folia
