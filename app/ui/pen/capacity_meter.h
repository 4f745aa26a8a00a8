#pragma once

#include "ui/pen/pen_view_models.h"

#include <QWidget>

class QLabel;

namespace ui {

// How full the pen is: a short rounded bar of the used share and its text
// beside it, both in the warning colour when little room is left.
class CapacityMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CapacityMeter(QWidget *parent = nullptr);

    void setView(const CapacityView &view);
    QString text() const;
    // The bar's fill colour for the view shown.
    QColor barColor() const;

    static constexpr int barWidth = 160;
    static constexpr int barHeight = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    CapacityView m_view;
};

} // namespace ui
