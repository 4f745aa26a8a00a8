#pragma once

#include <QWidget>

class QVariantAnimation;

namespace ui {

// A circular progress spinner that turns only while it is visible.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int diameter, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    void setColor(const QColor &color);

    // A spinner arc at `phase` (0 to 1) in `rect`; shared with painted cells.
    static void paintArc(QPainter &painter, const QRectF &rect, qreal phase, const QColor &color, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    QVariantAnimation *m_animation;
};

} // namespace ui
