/*
 * Gives vertical scroll bars a slim, rounded look in warm colours, and wraps a widget in a
 * borderless vertical scroll area through which the page's own background shows.
 */
#include "ui/theme/scroll_bars.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>

namespace ui {

void styleSlimScrollBar(QAbstractScrollArea *area)
{
    // Set on the bar itself, so the style does not reach the area's content; add-line and sub-line
    // at zero height remove the arrow buttons.
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 0 2px 2px; }"
                       "QScrollBar::handle:vertical { background: #E2CFC6; border-radius: 4px; min-height: 36px; }"
                       "QScrollBar::handle:vertical:hover { background: #D4B8AC; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QScrollArea *makeVerticalScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    // Only its content takes the focus: Tab to a control scrolls it into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector matches the content widget inside the viewport, so neither it nor the
    // area paints its own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Without this the viewport would still fill itself and cover the page behind it.
    scroll->viewport()->setAutoFillBackground(false);
    styleSlimScrollBar(scroll);
    return scroll;
}

} // namespace ui
