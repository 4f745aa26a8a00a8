#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace ui {

// Paints the blurred shadow of a rounded box whose outline is `box`, moved by
// `offset`. The blurred image is cached per size, so a grid of equal cards or a
// card that keeps its size costs one blit.
void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, int blur, QPointF offset);

} // namespace ui
