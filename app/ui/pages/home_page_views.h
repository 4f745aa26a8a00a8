#pragma once

#include <array>

// What the home page shows for which state: plain functions of the
// controller's fields, checked by tests without drawing.
namespace ui {

enum class SectionView { Dashboard, PenBooks, Catalog, PenContent, Help };

// The view below the banner for a `_section` value; unknown values show the
// pen's books.
SectionView sectionView(int section);

// Which sidebar buttons draw the selected style: the first one, only on the
// start dashboard.
std::array<bool, 4> sideButtonSelection(int section);

} // namespace ui
