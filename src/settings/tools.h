#pragma once

#include <QColor>
#include <QLockFile>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace folia {

// Path helpers; "/" is the separator.
QString AddBackslash(const QString& path);    // path + "/" unless it already ends in one
bool FileExists(const QString& path);         // true for a folder; false for "" and on error
QString GetFolderPath(const QString& path);   // up to and including the last "/"; else unchanged
QString GetFileName(const QString& path);     // after the last "/"; "" without one

// Hands a file path, a web address or a "mailto:" address to the desktop's
// "open" action. The result is not examined.
void ShellOpen(const QString& target);

// Window geometry is given in twips; 15 twips make one pixel at 96 dpi.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }
// A control's place and size given in twips, in pixels.
inline QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// Colours are stored as 0x00BBGGRR values.
QColor ColorFromBgr(qint32 bgr);
qint32 BgrFromColor(const QColor& color);

// One running instance per user and program file. The lock dies with its
// process, so a crashed instance never blocks the next start.
class InstanceLock {
public:
    // `lockFolder` empty: the per-user runtime folder.
    explicit InstanceLock(const QString& programPath, const QString& lockFolder = {});
    ~InstanceLock();
    // True when another instance holds the lock; otherwise this one takes it.
    bool IsPrevInstance();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace folia
