#pragma once

#include <QWidget>

namespace ui {

// The orange strip at the top of a dialog's card; only its top corners are rounded.
class HeaderStrip : public QWidget
{
public:
    explicit HeaderStrip(int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_radius;
};

} // namespace ui
