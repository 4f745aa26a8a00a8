/*
 * Builds the app's push buttons from one Qt style sheet per kind: text, filled and outlined. Each
 * maker fills its sheet with colors. makeButton then adds the corner radius, font and minimum
 * height from the size's Shape, plus the tinted icon, the pointing cursor and the focus ring
 * radius.
 */
#include "ui/widgets/buttons.h"

#include "ui/theme/colors.h"
#include "ui/theme/typography.h"
#include "ui/widgets/keyboard_focus.h"

namespace ui {

namespace {

QString rgba(const QColor &c)
{
    // Writes alpha as a 0–1 fraction with three decimals, e.g. an alpha of 128 gives 0.502.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

struct Shape
{
    int radius;
    int minimumHeight;
    QFont font;
};

// Large buttons get tighter corners (12) but more height (46) than regular ones (19, 38); radius
// 19 on a 38-pixel button makes its ends fully round.
Shape shapeOf(ButtonSize size)
{
    if (size == ButtonSize::large)
        return {12, 46, uiFont(15, QFont::Bold)};
    return {19, 38, uiFont(14, QFont::DemiBold)};
}

// `sheet` has "%R" where the corners' radius goes.
QPushButton *makeButton(const QString &text, IconKind icon, const QColor &iconColor, QString sheet, ButtonSize size,
                        QWidget *parent)
{
    const Shape shape = shapeOf(size);
    auto *button = new QPushButton(text, parent);
    button->setIcon(tintedIcon(icon, iconColor, colors::textFaint()));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(shape.font);
    button->setMinimumHeight(shape.minimumHeight);
    // %R survives the makers' arg() calls because arg replaces only numbered markers; it is filled
    // here once the size is known.
    button->setStyleSheet(sheet.replace(QStringLiteral("%R"), QString::number(shape.radius)));
    // The focus ring takes the same radius, so it follows the button's corners.
    setFocusRingRadius(button, shape.radius);
    return button;
}

} // namespace

QPushButton *makeTextButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent)
{
    // Hover and press tint the background with 8% and 16% of the text color.
    const QString sheet =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: %Rpx;"
                       " padding: 0 14px 0 10px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(rgba(color), rgba(colors::withOpacity(color, 0.08)), rgba(colors::withOpacity(color, 0.16)),
                 rgba(colors::textFaint()));
    return makeButton(text, icon, color, sheet, ButtonSize::regular, parent);
}

QPushButton *makeFilledButton(const QString &text, IconKind icon, const QColor &fill, ButtonSize size)
{
    const QString sheet =
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: %Rpx;"
                       " padding: 0 20px 0 16px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(rgba(fill), rgba(fill.darker(110)), rgba(fill.darker(125)), rgba(colors::warmBorder()),
                 rgba(colors::textFaint()));
    // Filled buttons always get a white icon and no parent; the caller places them in a layout.
    return makeButton(text, icon, Qt::white, sheet, size, nullptr);
}

QPushButton *makeOutlinedButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent)
{
    // %1 sets both the text and the border color, so the outline matches the text, and disabled
    // dims both alike.
    const QString sheet = QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                         " border-radius: %Rpx; padding: 0 18px 0 14px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:disabled { color: %4; border-color: %4; }")
                              .arg(rgba(color), rgba(colors::withOpacity(color, 0.08)),
                                   rgba(colors::withOpacity(color, 0.16)), rgba(colors::textFaint()));
    return makeButton(text, icon, color, sheet, ButtonSize::regular, parent);
}

} // namespace ui
