/*
 * Draws the page's top banner. WavePainter fills a closed shape that spans the full width and has
 * a lower edge made of two cubic curves, then lays a fading white sheen over it. ZuvoWaveBanner
 * renders that once into a pixmap and reuses it while its size and pixel ratio stay the same. Its
 * layout centres the title and subtitle vertically, with an optional trailing widget at the right.
 */
#include "ui/frame/zuvo_wave_banner.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

QPainterPath WavePainter::wavePath(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path(QPointF(0, 0));
    path.lineTo(w, 0);
    // Every point scales with the canvas. For 400×100 the right edge drops to (400,70), the first
    // curve ends at (112,78) and the second at (0,84), and closing the path returns up the left
    // edge to (0,0).
    path.lineTo(w, 0.70 * h);
    path.cubicTo(QPointF(0.78 * w, 0.92 * h), QPointF(0.52 * w, 0.58 * h), QPointF(0.28 * w, 0.78 * h));
    path.cubicTo(QPointF(0.16 * w, 0.88 * h), QPointF(0.08 * w, 0.92 * h), QPointF(0, 0.84 * h));
    path.closeSubpath();
    return path;
}

void WavePainter::paint(QPainter &painter, QSizeF size) const
{
    // save and restore hand the caller's painter back with its pen, brush and hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(wavePath(size), m_color);

    // The sheen runs diagonally, from white at 18% opacity in the top-left corner to fully
    // transparent in the bottom-right.
    QLinearGradient sheen(QPointF(0, 0), QPointF(size.width(), size.height()));
    sheen.setColorAt(0, colors::withOpacity(Qt::white, 0.18));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(QPointF(0, 0), size), sheen);
    painter.restore();
}

ZuvoWaveBanner::ZuvoWaveBanner(int height, const QString &title, const QString &subtitle, QWidget *trailing,
                               QWidget *parent)
    : QWidget(parent)
    , m_painter(colors::orange())
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *titleLabel = new QLabel(title, this);
    styleLabel(titleLabel, 26, QFont::Black, Qt::white);
    // A narrow window cuts the slogan rather than pushing the pen status aside.
    auto *subtitleLabel = new ElidedLabel(subtitle, Qt::ElideRight, this);
    styleLabel(subtitleLabel, 14, QFont::Bold, colors::withOpacity(Qt::white, 0.92));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addStretch();
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 18, 22, 14);
    row->setSpacing(16);
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void ZuvoWaveBanner::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels so it stays sharp: at 800×120 and a ratio of 1.5 it is
    // 1200×180, while painting into it still uses logical 800×120 coordinates. The colour is fixed
    // at construction, so only a change of size or ratio paints afresh.
    if (m_wave.isNull() || m_wave.size() != size() * dpr) {
        m_wave = QPixmap(size() * dpr);
        m_wave.setDevicePixelRatio(dpr);
        m_wave.fill(Qt::transparent);
        QPainter wavePainter(&m_wave);
        m_painter.paint(wavePainter, QSizeF(size()));
        ++m_waveRenders;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_wave);
}

} // namespace ui
