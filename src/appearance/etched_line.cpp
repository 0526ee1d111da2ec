/*
 * Draws the separator as a dark top row and a light second row across the full width, and holds
 * its height at two pixels through a fixed size policy, the size hints and a correcting resize.
 */
#include "appearance/etched_line.h"

#include <QPainter>
#include <QResizeEvent>

#include "settings/twips.h"

namespace folia {

namespace {
constexpr int kHeight = twipsToPixels(30);
}

EtchedLine::EtchedLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Line3D"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize EtchedLine::sizeHint() const {
    // Prefers 1035 twips of width; the minimum allows zero, so a layout may shrink it away.
    return {twipsToPixels(1035), kHeight};
}

QSize EtchedLine::minimumSizeHint() const {
    return {0, kHeight};
}

void EtchedLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Whatever height the host gave, the line is two pixels high.
    if (height() != kHeight) resize(width(), kHeight);
}

void EtchedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), palette().color(QPalette::Dark));
    p.fillRect(QRect(0, 1, width(), 1), palette().color(QPalette::Light));
}

}  // namespace folia
