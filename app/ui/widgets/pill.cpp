/*
 * Paints a fixed-size capsule: a faint tint and border in its colour, the icon at the left and the
 * label after it. sizeHint measures the label in the widget's font, so each pill is as wide as its
 * text needs.
 */
#include "ui/widgets/pill.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {
constexpr int padX = 14;
constexpr int iconSize = 18;
constexpr int gap = 8;
constexpr int pillHeight = 36;
} // namespace

Pill::Pill(IconKind icon, const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
    , m_color(color)
{
    // The font is set here because sizeHint measures the label with font().
    setFont(uiFont(13, QFont::ExtraBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QSize Pill::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_label);
    // The width adds left padding, icon, gap, text and right padding, plus 2 px of slack. A 60 px
    // label gives 14+18+8+60+14+2 = 116 by 36.
    return QSize(padX + iconSize + gap + textWidth + padX + 2, pillHeight);
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height makes both ends full semicircles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, colors::withOpacity(m_color, 0.10));
    painter.setPen(QPen(colors::withOpacity(m_color, 0.25), 1));
    painter.drawPath(capsule);
    // The icon is centred vertically: at 36 px high it sits 9 px from the top.
    painter.drawPixmap(QPointF(padX, (height() - iconSize) / 2.0),
                       iconPixmap(m_icon, m_color, iconSize, devicePixelRatioF()));
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(QRectF(padX + iconSize + gap, 0, width() - padX - iconSize - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

} // namespace ui
