#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace ui {

// A thin progress bar with fully rounded ends: filled to a fraction, or a
// sliding segment while there is no fraction to show.
class RoundedProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit RoundedProgressBar(int height, QColor color, QWidget *parent = nullptr);

    // A fraction from 0 to 1 (clamped), or none for the moving bar.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }

    QSize sizeHint() const override { return QSize(200, height()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncAnimation();

    QColor m_color;
    std::optional<double> m_fraction;
    QVariantAnimation *m_animation;
};

} // namespace ui
