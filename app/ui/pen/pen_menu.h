#pragma once

class QMenu;
class QWidget;

namespace ui {

// A drop-down menu in the page's look: a white card with the page's
// font; the arrow keys choose and Enter takes an entry.
QMenu *makePenMenu(QWidget *parent);

} // namespace ui
