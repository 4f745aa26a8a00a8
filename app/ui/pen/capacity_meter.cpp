/*
 * Shows how full the pen is as a text label with a bar painted in the widget's left margin.
 * setView stores the CapacityView, sets and restyles the label and schedules a repaint. paintEvent
 * then draws the track and the used share from that stored view, so the text and the bar always
 * come from the same view.
 */
#include "ui/pen/capacity_meter.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

CapacityMeter::CapacityMeter(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel)
{
    auto *row = new QHBoxLayout(this);
    // The bar is painted in the left margin, centred on the text's line.
    row->setContentsMargins(barWidth + 10, 4, 0, 0);
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    // Applies the default view at once, so the label is styled before any real view arrives.
    setView(m_view);
}

QString CapacityMeter::text() const
{
    return m_text->text();
}

QColor CapacityMeter::barColor() const
{
    return m_view.low ? colors::orange() : colors::green();
}

void CapacityMeter::setView(const CapacityView &view)
{
    m_view = view;
    m_text->setText(view.text);
    styleLabel(m_text, 13, view.low ? QFont::Bold : QFont::Medium, view.low ? colors::orange() : colors::textGrey());
    setAccessibleName(view.text);
    update();
}

void CapacityMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is centred on the label's vertical centre, so it follows wherever the layout puts
    // the text.
    const QRectF track(0, QRectF(m_text->geometry()).center().y() - barHeight / 2.0, barWidth, barHeight);
    const qreal radius = barHeight / 2.0;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, colors::withOpacity(colors::textGrey(), 0.18));
    // used is clamped to 0..1, so 0.25 fills 40 of the 160 px; 0 or less draws only the track.
    const qreal filled = barWidth * std::clamp(m_view.used, 0.0, 1.0);
    if (filled <= 0)
        return;
    // The fill keeps the track's rounded ends, however little of it there is.
    painter.setClipPath(trackPath);
    QPainterPath fill;
    // The fill is at least barHeight wide, so a tiny share still has a full round cap; the clip
    // trims it to the track.
    fill.addRoundedRect(QRectF(track.left(), track.top(), std::max(filled, qreal(barHeight)), barHeight), radius,
                        radius);
    painter.fillPath(fill, barColor());
}

} // namespace ui
