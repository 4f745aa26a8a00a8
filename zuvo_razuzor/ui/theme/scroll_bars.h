#pragma once

class QAbstractScrollArea;

namespace ui {

// A slim, rounded vertical scroll bar in the page's warm colours, for the
// grids, lists and cards that scroll inside a panel.
void styleSlimScrollBar(QAbstractScrollArea *area);

} // namespace ui
