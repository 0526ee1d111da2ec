// Pictures drawn from Windows metafiles (charts, clip art, equations, diagrams).
//
// The metafile libraries read untrusted bytes, so they never run inside the program: the
// folia-metafile helper draws the pictures, one process for all the pictures of a document,
// within a time limit per picture and per document; it has its own memory and processor limits.
// A helper that hangs, crashes or answers nonsense costs that picture only (it is restarted for
// the next one). Drawn pictures are kept in a small cache, so that showing the same document
// again does not draw them again. Internal to the codec.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "richtext/metafile_painter.h"

namespace folia::rtf::detail {

struct MetafileJob {
    MetafileKind kind = MetafileKind::Wmf;
    QByteArray data;
    QSize size;  // pixels to draw it at
};

struct MetafileRendererOptions {
    QString program;  // empty: the folia-metafile helper beside the program or installed
    QStringList arguments;
    int pictureMilliseconds = 5000;
    int documentMilliseconds = 15000;
    bool useCache = true;
};

class MetafileRenderer {
public:
    explicit MetafileRenderer(MetafileRendererOptions options = {});

    // One image per job, in order; a null image where the picture could not be drawn, with the
    // reason in `errors` (one line per picture that failed).
    std::vector<QImage> render(const std::vector<MetafileJob>& jobs, QStringList* errors);

    // The helper program, or empty when it cannot be found.
    static QString helperPath();

private:
    MetafileRendererOptions options_;
};

}  // namespace folia::rtf::detail
