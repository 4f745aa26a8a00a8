#pragma once

#include "ui/theme/icons.h"

#include <QColor>
#include <QPushButton>

// The three button looks of the page: text, filled and outlined.
namespace ui {

QPushButton *makeTextButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent = nullptr);
QPushButton *makeFilledButton(const QString &text, IconKind icon, const QColor &fill, QWidget *parent = nullptr);
QPushButton *makeOutlinedButton(const QString &text, IconKind icon, const QColor &color, QWidget *parent = nullptr);

} // namespace ui
