/*
 * Draws a ring in a faint tint of its colour with a rounded 100-degree arc moving around it. A
 * looping animation drives the phase while the widget is shown and stops when it hides; each tick
 * only repaints. paintArc is static so other painters can draw the same arc at a phase of their
 * own.
 */
#include "ui/widgets/spinner.h"

#include "ui/theme/colors.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ui {

Spinner::Spinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(colors::scheme().primary)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1100);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Spinner::paintArc(QPainter &painter, const QRectF &rect, qreal phase, const QColor &color, qreal width)
{
    // Saving and restoring leaves the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors::withOpacity(color, 0.15), width));
    // The ring is inset by half the pen width so the stroke stays inside rect.
    const QRectF ring = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawEllipse(ring);
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt arc angles are in sixteenths of a degree. The start begins at 90 degrees (the top), and a
    // growing phase moves it clockwise, making one full turn per phase cycle.
    const int start = static_cast<int>(-phase * 360 * 16);
    // The negative span draws the 100 degrees clockwise from the start.
    painter.drawArc(ring, 90 * 16 + start, -100 * 16);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal phase = m_animation->currentValue().toReal();
    // The pen width scales with the size but never drops below 2 px: a 22 px spinner gets 2, a 44
    // px one gets 4.
    paintArc(painter, QRectF(rect()), phase, m_color, std::max(2.0, m_diameter / 11.0));
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

} // namespace ui
