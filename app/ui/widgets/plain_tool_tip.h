#pragma once

#include <QString>

namespace ui {

// Text from the site or the pen as a tooltip that shows it as it is: Qt takes
// anything that looks like markup in a tooltip for rich text, which would draw
// it and load the pictures and links it names. Long text is cut to
// toolTipMaximumLength characters and "…".
inline constexpr qsizetype toolTipMaximumLength = 300;
QString plainToolTip(const QString &text);

} // namespace ui
