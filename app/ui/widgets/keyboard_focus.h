#pragma once

#include <QRectF>

class QApplication;
class QPainter;
class QWidget;

// Working the program by keyboard: Enter and Return press the focused button
// (Space already does), and a ring that follows the focused control's rounded
// shape shows where the keyboard is, from the first navigation key until the
// next mouse press.
namespace ui {

// Installs both on the application, over the style it has (whose own focus
// rectangles the ring replaces); once per application object.
void installKeyboardSupport(QApplication &app);

// The corner radius of `widget`'s own shape, which its focus ring follows a
// little outside. `noFocusRing` for a widget that shows its focus itself (the
// item views draw it on their current cell) or is no control.
void setFocusRingRadius(QWidget *widget, qreal radius);
inline constexpr qreal noFocusRing = -1;

// Whether focus is shown in the window of `widget` now: after keyboard
// navigation, until the next mouse press.
bool keyboardFocusShown(const QWidget *widget);

// The ring around the rounded rectangle `shape` (corner `radius`), up to 4
// pixels outside it: a dark line with a white one inside it, so that it shows
// on white as on coloured ground.
void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius);

} // namespace ui
