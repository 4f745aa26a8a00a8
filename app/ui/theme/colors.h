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
