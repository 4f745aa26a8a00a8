#pragma once

#include "ui/theme/icons.h"

#include <QColor>
#include <QPushButton>

// The three button looks of the page: text, filled and outlined.
namespace ui {

// A page's pill-shaped button, or a dialog's main action: taller, in a larger
// font, with less rounded corners.
enum class ButtonSize { regular, large };

QPushButton *makeTextButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent = nullptr);
QPushButton *makeFilledButton(const QString &text, IconKind icon, const QColor &fill,
                              ButtonSize size = ButtonSize::regular);
QPushButton *makeOutlinedButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent = nullptr);

} // namespace ui
