#pragma once

#include <QColor>
#include <QPalette>

// The program's colours: the ones that mark a state, and the scheme that
// everything else takes from the one seed colour.
namespace ui::colors {

inline constexpr QRgb seed = 0xFFFF8A65;

inline QColor orange()
{
    return QColor(0xFF, 0x8A, 0x65);
}
inline QColor green()
{
    return QColor(0x2E, 0xCC, 0x71);
}
inline QColor red()
{
    return QColor(0xE7, 0x4C, 0x3C);
}
inline QColor blue()
{
    return QColor(0x4A, 0x90, 0xE2);
}
// A newer edition waits for the pen: apart from the pen's green and the warnings' orange.
inline QColor update()
{
    return blue();
}
inline QColor warmSurface()
{
    return QColor(0xFF, 0xF6, 0xF2);
}
inline QColor warmBorder()
{
    return QColor(0xE9, 0xD8, 0xD0);
}
inline QColor noticeFill()
{
    return QColor(0xFF, 0xF3, 0xCD);
}
inline QColor noticeBorder()
{
    return QColor(0xFF, 0xE0, 0x8A);
}
inline QColor textDark()
{
    return QColor(0x2B, 0x23, 0x20);
}
inline QColor textGrey()
{
    return QColor(0x7A, 0x6F, 0x6B);
}
inline QColor textFaint()
{
    return QColor(0xA8, 0x9E, 0x9A);
}
// The neutral grey of an information or a secondary line.
inline QColor neutralGrey()
{
    return QColor(0x7A, 0x7A, 0x7A);
}
// Done in part: some of the work could not be done.
inline QColor partlyDone()
{
    return QColor(0xE6, 0x7E, 0x22);
}
// The text of a transfer's message and of a book's facts.
inline QColor messageText()
{
    return QColor(0x2B, 0x2B, 0x2B);
}
inline QColor errorFill()
{
    return QColor(0xFD, 0xEC, 0xEA);
}
inline QColor errorBorder()
{
    return QColor(0xF5, 0xC6, 0xC0);
}
// The icon and the text on a notice strip's yellow.
inline QColor noticeIcon()
{
    return QColor(0x8A, 0x6D, 0x1F);
}
inline QColor noticeText()
{
    return QColor(0x5C, 0x45, 0x10);
}
// The offline line of the help section, a shade deeper than a notice.
inline QColor offlineIcon()
{
    return QColor(0x9A, 0x6B, 0x00);
}
inline QColor offlineText()
{
    return QColor(0x6B, 0x4E, 0x00);
}
// The snack bar's near-black, slightly see-through.
inline QColor snackFill()
{
    return QColor(0x32, 0x2B, 0x28, 0xF0);
}
// A link drawn as text, and under the pointer.
inline QColor link()
{
    return QColor(0xE8, 0x67, 0x3F);
}
inline QColor linkHover()
{
    return QColor(0xC9, 0x50, 0x2C);
}
// A thin line between parts of a panel.
inline QColor divider()
{
    return QColor(0xF1, 0xE4, 0xDE);
}

// `color` with its alpha replaced by `opacity` (0 to 1).
QColor withOpacity(const QColor &color, double opacity);

// A light scheme derived from one seed: tones of the seed's hue for the
// accents, near-white warm tones for the surfaces.
struct SeedScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryDeep;
    QColor background;
    QColor surface;
    QColor outline;
    QColor text;
    QColor textSecondary;
};
SeedScheme schemeFromSeed(QColor seed);
QPalette paletteFromScheme(const SeedScheme &scheme);

// The scheme of this program (from `seed`).
const SeedScheme &scheme();

} // namespace ui::colors
