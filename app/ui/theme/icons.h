#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The Material icons the program draws, tinted to any colour.
namespace ui {

enum class IconKind {
    CloudDownload,
    MenuBook,
    SettingsInputComponent,
    Help,
    ChevronRight,
    Search,
    Refresh,
    SearchOff,
    WifiOff,
    Error,
    CloudOff,
    ChildCare,
    Verified,
    Build,
    UsbOff,
    LibraryBooks,
    Edit,
    Delete,
    Add,
    RestartAlt,
    CheckCircle,
    Info,
    Upload,
    Close,
    Description,
    Mail,
    ExpandMore,
    Eject,
    MoreVert,
    ContentCopy,
    Upgrade,
};

QString iconResource(IconKind kind);

// The icon at `size` logical pixels in `color`, cached per kind, colour, size
// and device pixel ratio.
QPixmap iconPixmap(IconKind kind, const QColor &color, int size, qreal devicePixelRatio = 1.0);
// For buttons: one tint for the normal and one for the disabled state.
QIcon tintedIcon(IconKind kind, const QColor &color, const QColor &disabledColor);

// An SVG from the program's assets drawn at `size` (device pixel ratio applied).
QPixmap svgPixmap(const QString &resource, QSize size, qreal devicePixelRatio = 1.0);

} // namespace ui
