// Shared pieces of the editor's tests.
#pragma once

#include <QApplication>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include "common/test_main.h"

namespace testing {

// Writes `bytes` into `dir` under `name` and returns the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// A picture with a pattern that a lossy round trip would not keep.
QImage patternImage(int width, int height);

// Encodes an image in the given format ("PNG", "JPEG", "BMP", "GIF").
QByteArray encodeImage(const QImage& image, const char* format);

}  // namespace testing
