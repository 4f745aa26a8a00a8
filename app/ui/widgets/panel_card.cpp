/*
 * Paints a section card as a white rounded box set outerMargin inside the widget, leaving that
 * band for the shadow, and lays the content out inset from the box's edges.
 */
#include "ui/widgets/panel_card.h"

#include "ui/theme/colors.h"
#include "ui/theme/shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

namespace {
constexpr qreal radius = 20;
}

PanelCard::PanelCard(int inset, QWidget *parent)
    : QWidget(parent)
    , m_inset(inset)
    , m_content(new QVBoxLayout(this))
{
    // Content starts outerMargin plus inset from the widget's edge. With inset 20 it sits 36 px
    // in, which is 20 px inside the drawn box.
    const int edge = outerMargin + inset;
    m_content->setContentsMargins(edge, edge, edge, edge);
    m_content->setSpacing(0);
}

void PanelCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin);
    // The shadow goes down first so the white fill covers it, leaving only the blur around the
    // box.
    paintSoftShadow(painter, box, radius, QColor(120, 60, 30, 26), 12, QPointF(0, 4));
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(colors::withOpacity(colors::warmBorder(), 0.8), 1));
    painter.drawPath(path);
}

} // namespace ui
