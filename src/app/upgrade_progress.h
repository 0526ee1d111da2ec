#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "store/job.h"
#include "store/store_result.h"

class QObject;
class QWidget;

namespace folia {

// Bringing an older file up to date before it is opened: the work runs on a worker thread
// with its own connection while the window goes on painting; once it is large enough to be
// worth one, a progress dialog over `owner` shows how far it has got and offers "Cancelar",
// which rolls the upgrade back and leaves the file exactly as it was.
class FileUpgrade {
public:
    using Done = std::function<void(const JobResult<StoreResult<>>&)>;

    // Starts the upgrade of `path`; `done` gets its outcome (StoreErrorKind::Canceled after
    // "Cancelar") unless `jobOwner` has gone first, which cancels it. The job, to cancel it.
    static QPointer<Job> start(const QString& path, QWidget* owner, QObject* jobOwner, Done done);

    // Fewer documents than this take too short a time for a dialog.
    static constexpr qint64 kShownFrom = 2000;
};

}  // namespace folia
