#pragma once

#include <QObject>
#include <QString>

#include "desktop/desktop_settings.h"
#include "desktop/shell_open.h"

class QWidget;

namespace folia {

class Downloader;
class Prompts;

// The update check: reads the newest version's number from the update server
// and, when it is higher than this program's, offers to open the new version's
// address in the browser. The menu command returns at once; the answer comes
// later through DmDownload1's DownloadComplete. A failed read shows nothing.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    static inline const QString kAskDownload =
        QStringLiteral("Desea descargar la nueva actualización?");
    static inline const QString kNoUpdates = QStringLiteral("No new updates are available.");
    static inline const QString kUpdateFileName = QStringLiteral("update.txt");
    // An update file larger than this holds no version number worth reading.
    static constexpr qint64 kMaxUpdateFileBytes = 64 * 1024;

    // Messages are titled with `mainWindow`'s caption.
    UpdateCheck(Prompts& prompts, const DesktopSettings& settings, QWidget* mainWindow,
                QObject* parent = nullptr);

    Downloader* DmDownload1 = nullptr;

    void setShellOpen(ShellOpenFn open) { shellOpen_ = std::move(open); }
    // The per-user folder that receives "update.txt" while it is read
    // (default: the per-user data folder of the program).
    void setScratchFolder(const QString& folder) { scratchFolder_ = folder; }
    QString updateFilePath() const;

    // "Revisar Actualizaciones".
    void mnuUpdate_Click();
    // Reads and removes LocalFile, then asks or informs.
    void DmDownload1_DownloadComplete(qint32 mCurBytes, qint32 mMaxBytes, const QString& LocalFile);

    // Whether an update file's text announces a version newer than this one.
    static bool AnnouncesNewerVersion(const QString& text);

private:
    QString caption() const;

    Prompts& prompts_;
    DesktopSettings settings_;
    QWidget* mainWindow_;
    ShellOpenFn shellOpen_;
    QString scratchFolder_;
};

}  // namespace folia
