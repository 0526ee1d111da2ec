#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace folia {

// One running instance per user and program file. The lock dies with its
// process, so a crashed instance never blocks the next start.
class InstanceLock {
public:
    // `lockFolder` empty: the per-user runtime folder.
    explicit InstanceLock(const QString& programPath, const QString& lockFolder = {});
    ~InstanceLock();
    // True when another instance holds the lock; otherwise this one takes it.
    bool anotherInstanceRunning();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace folia
