/*
 * Paints a progress track clipped to a capsule. With a fraction, the fill grows from the left;
 * without one, a looping animation slides a third-length segment across. setFraction, showEvent
 * and hideEvent all go through syncAnimation, so the animation runs only while there is no
 * fraction and the bar is visible. Each animation tick only triggers a repaint, and paintEvent
 * reads the phase back from the animation.
 */
#include "ui/widgets/rounded_progress_bar.h"

#include "ui/theme/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace ui {

RoundedProgressBar::RoundedProgressBar(int height, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    // A loop count of -1 repeats the 1.4 s sweep until it is stopped.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RoundedProgressBar::setFraction(std::optional<double> fraction)
{
    // Clamping comes before the comparison, so 1.5 and 1.0 count as the same value and a repeated
    // out-of-range fraction causes no repaint.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    syncAnimation();
    update();
}

void RoundedProgressBar::syncAnimation()
{
    // The moving bar runs only while someone can see it.
    if (!m_fraction && isVisible())
        m_animation->start();
    else
        m_animation->stop();
}

void RoundedProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncAnimation();
}

void RoundedProgressBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncAnimation();
}

void RoundedProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const qreal radius = track.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // Clipping to the capsule rounds the ends of both the fill and the sliding segment, including
    // where the segment runs past the track.
    painter.setClipPath(clip);
    painter.fillRect(track, colors::withOpacity(m_color, 0.18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    if (m_fraction) {
        // A zero fraction draws no fill, only the track.
        if (*m_fraction > 0)
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * *m_fraction, track.height()),
                                    radius, radius);
        return;
    }
    // A segment of a third of the track slides across and out.
    const qreal phase = m_animation->currentValue().toDouble();
    const qreal segment = track.width() / 3;
    // Phase 0 puts the segment just off the left edge and phase 1 just off the right. On a 300 px
    // track the segment is 100 px wide and its left edge moves from -100 to 300.
    const qreal left = -segment + (track.width() + segment) * phase;
    painter.drawRoundedRect(QRectF(left, track.top(), segment, track.height()), radius, radius);
}

} // namespace ui
