#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace ui {

// The coverage of a rounded box of the given size, blurred `blur` pixels beyond
// each side: blurred directly, and as the shadow builds it, from a small box
// whose straight middle is stretched (the two are the same image).
QImage blurredRoundedBox(QSize box, qreal radius, int blur);
QImage softShadowMask(QSize box, qreal radius, int blur);

// Paints the blurred shadow of a rounded box whose outline is `box`, moved by
// `offset`. The blurred image is cached per size, so a grid of equal cards or a
// card that keeps its size costs one blit.
void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, int blur, QPointF offset);

} // namespace ui
