#pragma once

#include <QString>

class QWidget;

namespace folia {

class Job;

// What the progress dialog of a long piece of work says and offers.
struct JobProgressLook {
    QString objectName;  // what tests and outside tools find the dialog by
    QString title;
    QString text;
    // "Cancelar" only for work that a stop leaves whole; without it Escape and the close
    // button do nothing either.
    bool cancellable = true;
    // The dialog shows once the work reports this many steps in all; 0 shows it at once
    // (a bar that moves to and fro until the work reports how far it has got).
    qint64 shownFrom = 0;
};

// A window-modal dialog over `owner` while `job` runs: the window behind stays painted and
// takes no commands. A plain dialog rather than a QProgressDialog: a modal one of those runs
// the event loop from inside setValue(). The dialog goes with the job; "Cancelar" asks the
// job to stop, whose result still comes.
void showJobProgress(Job* job, QWidget* owner, const JobProgressLook& look);

}  // namespace folia
