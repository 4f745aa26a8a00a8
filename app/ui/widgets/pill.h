#pragma once

#include "ui/theme/icons.h"

#include <QColor>
#include <QWidget>

namespace ui {

// A capsule with an icon and a label in one colour; it has no action.
class Pill : public QWidget
{
    Q_OBJECT
public:
    Pill(IconKind icon, const QString &label, const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconKind m_icon;
    QString m_label;
    QColor m_color;
};

} // namespace ui
