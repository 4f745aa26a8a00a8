#pragma once

#include <array>

// What the home page shows for which state: plain functions of the
// controller's fields, checked by tests without drawing.
namespace ui {

// The sections of the page, numbered as the sidebar orders them after the
// start dashboard.
enum class SectionView { Dashboard = 0, PenBooks = 1, Catalog = 2, PenContent = 3, Help = 4 };

// The view below the banner for `section`; a value that names no section
// shows the pen's books.
SectionView shownView(SectionView section);

// Which sidebar buttons draw the selected style: the first one, only on the
// start dashboard.
std::array<bool, 4> sideButtonSelection(SectionView section);

} // namespace ui
