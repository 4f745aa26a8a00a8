#pragma once

#include "ui/theme/icons.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace ui {

// One navigation entry of the sidebar: an accent square with a white icon, a
// title over a subtitle and a chevron. The selected style (a brighter fill and
// a stronger border) fades in and out over 160 ms.
class SideButton : public QAbstractButton
{
    Q_OBJECT
public:
    SideButton(IconKind icon, const QString &title, const QString &subtitle, const QColor &color,
               QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // 0 for the plain style, 1 for the selected one, between while it animates.
    qreal selection() const { return m_selection; }

    QSize sizeHint() const override;
    static constexpr int styleChangeMs = 160;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconKind m_icon;
    QString m_title;
    QString m_subtitle;
    QColor m_color;
    bool m_selected = false;
    bool m_hovered = false;
    qreal m_selection = 0;
    QVariantAnimation *m_animation;
};

} // namespace ui
