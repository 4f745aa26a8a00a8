#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPainter;

namespace ui {

// Paints the banner's background: an orange wave whose lower edge is a pair of
// Bézier curves, under a white sheen.
class WavePainter
{
public:
    explicit WavePainter(QColor color)
        : m_color(color)
    {
    }

    QColor color() const { return m_color; }
    // The closed wave for a canvas of `size`, in the canvas's coordinates.
    static QPainterPath wavePath(QSizeF size);
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const WavePainter &previous) const { return previous.m_color != m_color; }

private:
    QColor m_color;
};

// The strip across the top of the page: title and slogan over the wave, and a
// trailing view (the pen status) at the right end.
class ZuvoWaveBanner : public QWidget
{
    Q_OBJECT
public:
    ZuvoWaveBanner(int height, const QString &title, const QString &subtitle, QWidget *trailing,
                   QWidget *parent = nullptr);

    // How many times the wave was painted afresh, for the tests of its caching.
    int waveRenders() const { return m_waveRenders; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WavePainter m_painter;
    // The painted wave at the size it was painted for; a new size paints afresh.
    QPixmap m_wave;
    int m_waveRenders = 0;
};

} // namespace ui
