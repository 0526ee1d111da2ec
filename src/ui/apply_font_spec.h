#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QLabel;
class QWidget;

namespace folia {

// Receives the node colour of a tree font spec (black when the spec has no
// seventh part). The group tree passes its SetNodeColor.
using NodeColorSink = std::function<void(qint32)>;

// A label shows "face,size" and takes the colour of a seven-part spec.
void applyFontSpec(const QString& spec, QLabel* label);
// Any other control gets the font; a tree also passes its node colour to
// `setNodeColor` (a list passes none and ignores a colour part).
void applyFontSpec(const QString& spec, QWidget* control, const NodeColorSink& setNodeColor = {});

}  // namespace folia
