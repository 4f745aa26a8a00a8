/*
 * Builds a drop-down menu whose look comes from one Qt style sheet: a white padded card with a
 * warm border, dark rounded entries, a faint colour for disabled entries and a translucent primary
 * fill behind the selected entry. The caller owns the returned menu through `parent` and adds its
 * own actions.
 */
#include "ui/pen/pen_menu.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"

#include <QMenu>

namespace ui {

QMenu *makePenMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setFont(uiFont(14, QFont::DemiBold));
    // The hover fill is the scheme's primary at 12% opacity. Its channels are split into rgba()
    // below, and the alpha is written as a fraction with three decimals, e.g. 0.120.
    const QColor hover = colors::withOpacity(colors::scheme().primary, 0.12);
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; border: 1px solid %1; padding: 6px; }"
                                       "QMenu::item { color: %2; padding: 8px 18px 8px 10px; border-radius: 8px; }"
                                       "QMenu::item:selected { background: rgba(%3,%4,%5,%6); }"
                                       "QMenu::item:disabled { color: %7; }"
                                       "QMenu::icon { padding-left: 8px; }")
                            .arg(colors::warmBorder().name(), colors::textDark().name())
                            .arg(hover.red())
                            .arg(hover.green())
                            .arg(hover.blue())
                            .arg(hover.alphaF(), 0, 'f', 3)
                            .arg(colors::textFaint().name()));
    return menu;
}

} // namespace ui
