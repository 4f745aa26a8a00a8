#pragma once

#include <QColor>
#include <QFont>

class QLabel;

namespace ui {

// The program's font at a size in logical pixels, so that sizes match the
// layout's pixel measures on every screen.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Sets a label's font and text colour without a style sheet.
void styleLabel(QLabel *label, int pixelSize, QFont::Weight weight, const QColor &color);

// The large bold title of a section.
inline constexpr int titlePixelSize = 24;

} // namespace ui
