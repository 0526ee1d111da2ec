#pragma once

#include <QPointer>
#include <QProgressDialog>

#include "store/schema_upgrade.h"

class QWidget;

namespace folia {

// Shows how far the store has got bringing an older file up to date, in a progress dialog over
// `owner`, once the work is large enough to be worth one. The dialog goes when this does.
class UpgradeProgressDialog {
public:
    explicit UpgradeProgressDialog(QWidget* owner) : owner_(owner) {}
    ~UpgradeProgressDialog();
    UpgradeProgressDialog(const UpgradeProgressDialog&) = delete;
    UpgradeProgressDialog& operator=(const UpgradeProgressDialog&) = delete;

    // What the store calls with its progress.
    UpgradeProgress callback();

    // Fewer documents than this take too short a time for a dialog.
    static constexpr qint64 kShownFrom = 2000;

private:
    void update(qint64 done, qint64 total);
    QWidget* owner_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace folia
