/*
 * Builds fonts from the application-wide default font, changing only pixel size and weight, and
 * gives a label such a font plus one text colour through its palette.
 */
#include "ui/theme/typography.h"

#include <QApplication>
#include <QLabel>

namespace ui {

QFont uiFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void styleLabel(QLabel *label, int pixelSize, QFont::Weight weight, const QColor &color)
{
    label->setFont(uiFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace ui
