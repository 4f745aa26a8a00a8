/*
 * Paints the strip as one orange shape: a rounded rectangle joined to a plain rectangle over its
 * lower half, which squares off the bottom corners.
 */
#include "ui/widgets/header_strip.h"

#include "ui/theme/colors.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

HeaderStrip::HeaderStrip(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void HeaderStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath path;
    // With winding fill, the overlapping shapes fill as one area instead of cancelling each other
    // out.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, m_radius, m_radius);
    path.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
    painter.fillPath(path.simplified(), colors::orange());
}

} // namespace ui
