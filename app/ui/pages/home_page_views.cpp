/*
 * Maps the controller's section number to the view shown and to the sidebar's selection; 1 and any
 * unknown number fall to the pen's books.
 */
#include "ui/pages/home_page_views.h"

namespace ui {

SectionView sectionView(int section)
{
    switch (section) {
    case 0: return SectionView::Dashboard;
    case 2: return SectionView::Catalog;
    case 3: return SectionView::PenContent;
    case 4: return SectionView::Help;
    default: return SectionView::PenBooks;
    }
}

std::array<bool, 4> sideButtonSelection(int section)
{
    return {section == 0, false, false, false};
}

} // namespace ui
