#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace ui {

// A slim, rounded vertical scroll bar in the page's warm colours, for the
// grids, lists and cards that scroll inside a panel.
void styleSlimScrollBar(QAbstractScrollArea *area);

// `content` scrolling vertically on the page's own background, with the slim bar.
QScrollArea *makeVerticalScrollArea(QWidget *content);

} // namespace ui
