/*
 * Builds the program's light theme: a scheme of tones taken from the seed colour's hue at fixed
 * saturations and lightnesses, the Qt palette that maps the scheme onto widget roles, and one
 * shared scheme built on first use.
 */
#include "ui/theme/colors.h"

namespace ui::colors {

QColor withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    // The colour's own alpha is replaced, not multiplied, so a half-transparent colour at opacity
    // 1 becomes opaque.
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

namespace {

QColor tone(const QColor &seed, double saturation, double lightness)
{
    // Only the seed's hue survives; its saturation and lightness are replaced, so seeds of one hue
    // give the same tones.
    return QColor::fromHslF(seed.hslHueF(), static_cast<float>(saturation), static_cast<float>(lightness));
}

} // namespace

SeedScheme schemeFromSeed(QColor seed)
{
    SeedScheme s;
    s.primary = tone(seed, 0.62, 0.47);
    s.onPrimary = Qt::white;
    s.primaryDeep = tone(seed, 0.58, 0.33);
    // Lightness 0.975 gives a near-white tint of the hue for the window background.
    s.background = tone(seed, 0.70, 0.975);
    s.surface = Qt::white;
    s.outline = tone(seed, 0.35, 0.86);
    s.text = textDark();
    s.textSecondary = textGrey();
    return s;
}

QPalette paletteFromScheme(const SeedScheme &scheme)
{
    QPalette p;
    p.setColor(QPalette::Window, scheme.background);
    p.setColor(QPalette::WindowText, scheme.text);
    p.setColor(QPalette::Base, scheme.surface);
    // Taken from the fixed warm surface rather than from the scheme.
    p.setColor(QPalette::AlternateBase, warmSurface());
    p.setColor(QPalette::Text, scheme.text);
    p.setColor(QPalette::PlaceholderText, scheme.textSecondary);
    p.setColor(QPalette::Button, scheme.surface);
    p.setColor(QPalette::ButtonText, scheme.primary);
    p.setColor(QPalette::Highlight, scheme.primary);
    p.setColor(QPalette::HighlightedText, scheme.onPrimary);
    // Tooltips invert the scheme: the text colour becomes their fill, with white text.
    p.setColor(QPalette::ToolTipBase, scheme.text);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, scheme.primary);
    p.setColor(QPalette::Mid, scheme.outline);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, textFaint());
    p.setColor(QPalette::Disabled, QPalette::Text, textFaint());
    p.setColor(QPalette::Disabled, QPalette::WindowText, textFaint());
    return p;
}

const SeedScheme &scheme()
{
    // A function-local static, built once on the first call; later calls return the same object.
    static const SeedScheme instance = schemeFromSeed(QColor::fromRgba(seed));
    return instance;
}

} // namespace ui::colors
