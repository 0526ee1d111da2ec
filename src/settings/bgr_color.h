#pragma once

#include <QColor>
#include <QtGlobal>

namespace folia {

// Colours are stored as 0x00BBGGRR values.
QColor colorFromBgr(qint32 bgr);
qint32 bgrFromColor(const QColor& color);

}  // namespace folia
