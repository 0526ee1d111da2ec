#pragma once

#include <QString>

namespace folia {

// Path helpers; "/" is the separator.
QString withTrailingSlash(const QString& path);  // path + "/" unless it already ends in one
bool fileExists(const QString& path);            // true for a folder; false for "" and on error
QString folderOf(const QString& path);           // up to and including the last "/"; else unchanged
QString fileNameOf(const QString& path);         // after the last "/"; "" without one

}  // namespace folia
