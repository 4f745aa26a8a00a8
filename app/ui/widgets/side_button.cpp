/*
 * A hand-painted button whose look blends three states. The selected flag is animated into
 * m_selection between 0 and 1; hover and press add a further tint. setSelected starts a
 * QVariantAnimation from the current m_selection toward 0 or 1, and every value it produces is
 * stored and repainted. paintEvent derives the fill, border opacity and border width from that one
 * number. The enter and leave handlers only track hover.
 */
#include "ui/widgets/side_button.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/widgets/keyboard_focus.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ui {

SideButton::SideButton(IconKind icon, const QString &title, const QString &subtitle, const QColor &color,
                       QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusRingRadius(this, 16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(styleChangeMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each value is stored before the repaint, so paintEvent and selection() see the same
    // in-between value.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toReal();
        update();
    });
}

void SideButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Starting from the current m_selection, rather than from 0 or 1, lets a change mid-fade
    // reverse smoothly: deselecting at 0.4 animates from 0.4 down to 0.
    m_animation->stop();
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

QSize SideButton::sizeHint() const
{
    return QSize(218, 64);
}

void SideButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SideButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SideButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);

    // Fill opacity runs from 0.12 when plain to 0.22 when selected, with 0.05 more while hovered
    // or pressed. A selected, hovered entry gets 0.27.
    const qreal fill = 0.12 + 0.10 * m_selection + (m_hovered || isDown() ? 0.05 : 0.0);
    painter.fillPath(shape, colors::withOpacity(Qt::white, fill));
    // The border both brightens, from 0.18 to 0.55 opacity, and thickens, from 1 to 2 px, as the
    // selection grows.
    painter.setPen(QPen(colors::withOpacity(Qt::white, 0.18 + 0.37 * m_selection), 1 + m_selection));
    painter.drawPath(shape);

    // The 40 px accent square sits 12 px from the left and is centred vertically. The 22 px icon
    // is offset 9 px inside it, which centres it.
    const QRectF square(12, (height() - 40) / 2.0, 40, 40);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, 12, 12);
    painter.fillPath(squarePath, colors::withOpacity(m_color, 0.25));
    const qreal dpr = devicePixelRatioF();
    painter.drawPixmap(QPointF(square.x() + 9, square.y() + 9), iconPixmap(m_icon, Qt::white, 22, dpr));

    const qreal textLeft = square.right() + 12;
    // The chevron takes the last 20 px before a 12 px right edge, and the text stops 4 px short of
    // it.
    const qreal chevronLeft = width() - 12 - 20;
    const qreal textWidth = chevronLeft - 4 - textLeft;
    painter.setPen(Qt::white);
    const QFont titleFont = uiFont(15, QFont::Bold);
    const QFont subtitleFont = uiFont(12, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Title and subtitle are centred vertically as one block, with 2 px between them.
    const qreal textHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const qreal top = (height() - textHeight) / 2;
    painter.setFont(titleFont);
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(colors::withOpacity(Qt::white, 0.85));
    painter.drawText(QRectF(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));

    painter.drawPixmap(QPointF(chevronLeft, (height() - 20) / 2.0),
                       iconPixmap(IconKind::ChevronRight, Qt::white, 20, dpr));
}

} // namespace ui
