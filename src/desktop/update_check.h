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
// later, once the downloader has read the file. A failed read shows nothing (it is logged).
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

    Downloader* downloader() const { return downloader_; }

    void setShellOpen(ShellOpenFn open) { shellOpen_ = std::move(open); }
    // The per-user folder that receives "update.txt" while it is read
    // (default: the per-user data folder of the program).
    void setScratchFolder(const QString& folder) { scratchFolder_ = folder; }
    QString updateFilePath() const;

    // "Revisar Actualizaciones".
    void checkForUpdates();
    // Reads and removes the downloaded `localFile`, then asks or informs.
    void answerFromFile(const QString& localFile);

    // Whether an update file's text announces a version newer than this one.
    static bool announcesNewerVersion(const QString& text);

private:
    QString caption() const;

    Downloader* downloader_;
    Prompts& prompts_;
    DesktopSettings settings_;
    QWidget* mainWindow_;
    ShellOpenFn shellOpen_;
    QString scratchFolder_;
};

}  // namespace folia
