/*
 * Maps the page's section to what is shown and to which sidebar buttons are drawn selected.
 */
#include "ui/frame/sections.h"

namespace ui {

SectionView shownView(SectionView section)
{
    switch (section) {
    case SectionView::Dashboard:
    case SectionView::PenBooks:
    case SectionView::Catalog:
    case SectionView::PenContent:
    case SectionView::Help: return section;
    }
    // Reached only for a value outside the enum's named sections; such a value falls back to the
    // pen's books.
    return SectionView::PenBooks;
}

std::array<bool, 4> sideButtonSelection(SectionView section)
{
    // Only the first button is ever drawn selected, and only on the dashboard.
    return {section == SectionView::Dashboard, false, false, false};
}

} // namespace ui
