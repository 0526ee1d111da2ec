/*
 * Converts between QColor and a 32-bit value with red in the low byte, green in the next and blue
 * in the third.
 */
#include "settings/bgr_color.h"

namespace folia {

QColor colorFromBgr(qint32 bgr) {
    const quint32 v = quint32(bgr);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 bgrFromColor(const QColor& color) {
    const QColor c = color.toRgb();
    return qint32(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

}  // namespace folia
