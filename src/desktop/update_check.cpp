#include "desktop/update_check.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include "desktop/downloader.h"
#include "settings/app_settings.h"
#include "settings/paths.h"
#include "desktop/shell_open.h"
#include "ui/prompts.h"

namespace folia {

UpdateCheck::UpdateCheck(Prompts& prompts, const DesktopSettings& settings, QWidget* mainWindow,
                         QObject* parent)
    : QObject(parent),
      DmDownload1(new Downloader(this)),
      prompts_(prompts),
      settings_(settings),
      mainWindow_(mainWindow),
      shellOpen_(&shellOpen) {
    DmDownload1->setMaxBytes(kMaxUpdateFileBytes);
    connect(DmDownload1, &Downloader::DownloadComplete, this,
            &UpdateCheck::DmDownload1_DownloadComplete);
}

QString UpdateCheck::updateFilePath() const {
    // The program's own folder is not writable once installed.
    const QString folder =
        scratchFolder_.isEmpty() ? folderOf(defaultDatabasePath()) : scratchFolder_;
    return withTrailingSlash(folder) + kUpdateFileName;
}

void UpdateCheck::mnuUpdate_Click() {
    const QString path = updateFilePath();
    QDir().mkpath(folderOf(path));
    // A file left over from an interrupted check must not answer this one.
    QFile::remove(path);
    DmDownload1->DownloadFile(settings_.UpdateInfoUrl(), path, Downloader::kAsyncTypeByteArray);
}

bool UpdateCheck::AnnouncesNewerVersion(const QString& text) {
    // Equal is not newer.
    return leadingNumber(text) > kProgramVersion;
}

void UpdateCheck::DmDownload1_DownloadComplete(qint32, qint32, const QString& LocalFile) {
    // Each step stands alone: a file that cannot be read leaves the text empty.
    QString text;
    QFile file(LocalFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(kMaxUpdateFileBytes + 1);
        if (bytes.size() <= kMaxUpdateFileBytes) text = QString::fromLatin1(bytes);
        file.close();
    }
    QFile::remove(LocalFile);

    if (AnnouncesNewerVersion(text)) {
        if (prompts_.message(kAskDownload, caption(), MsgIcon::Question, MsgButtons::YesNo) ==
            MsgResult::Yes)
            shellOpen_(settings_.NewVersionUrl());
    } else {
        prompts_.message(kNoUpdates, caption(), MsgIcon::Information, MsgButtons::Ok);
    }
}

QString UpdateCheck::caption() const {
    return mainWindow_ ? mainWindow_->windowTitle() : QStringLiteral("Folia");
}

}  // namespace folia
