/*
 * Maps each icon kind to a Material SVG among the compiled-in resources, draws it at a requested
 * size and device pixel ratio, and tints it by painting a colour through the icon's alpha.
 * `iconPixmap` is the usual way in: it builds the resource name, draws it with `svgPixmap`, tints
 * the result and keeps it in a process-wide cache, and `tintedIcon` builds on it for button
 * states. `svgPixmap` registers the resources before loading, so it works even as the first
 * drawing call. Builds without Qt Svg read a PNG drawn from each SVG instead, under the same name
 * with ".png" appended.
 */
#include "ui/theme/icons.h"

#include "ui/theme/resources.h"

#include <QHash>
#include <QPainter>
#ifdef ZUVO_ICONS_FROM_PNG
#include <QImage>
#else
#include <QSvgRenderer>
#endif
#include <unordered_map>

namespace ui {

QString iconResource(IconKind kind)
{
    // A kind that the switch does not list falls back to the help icon.
    const char *name = "help";
    switch (kind) {
    case IconKind::CloudDownload: name = "cloud_download"; break;
    case IconKind::MenuBook: name = "menu_book"; break;
    case IconKind::SettingsInputComponent: name = "settings_input_component"; break;
    case IconKind::Help: name = "help"; break;
    case IconKind::ChevronRight: name = "chevron_right"; break;
    case IconKind::Search: name = "search"; break;
    case IconKind::Refresh: name = "refresh"; break;
    case IconKind::SearchOff: name = "search_off"; break;
    case IconKind::WifiOff: name = "wifi_off"; break;
    case IconKind::Error: name = "error_outline"; break;
    case IconKind::CloudOff: name = "cloud_off"; break;
    case IconKind::ChildCare: name = "child_care"; break;
    case IconKind::Verified: name = "verified"; break;
    case IconKind::Build: name = "build"; break;
    case IconKind::UsbOff: name = "usb_off"; break;
    case IconKind::LibraryBooks: name = "library_books"; break;
    case IconKind::Edit: name = "edit"; break;
    case IconKind::Delete: name = "delete_outline"; break;
    case IconKind::Add: name = "add"; break;
    case IconKind::RestartAlt: name = "restart_alt"; break;
    case IconKind::CheckCircle: name = "check_circle"; break;
    case IconKind::Info: name = "info"; break;
    case IconKind::Upload: name = "upload"; break;
    case IconKind::Close: name = "close"; break;
    case IconKind::Description: name = "description"; break;
    case IconKind::Mail: name = "mail"; break;
    case IconKind::ExpandMore: name = "expand_more"; break;
    case IconKind::Eject: name = "eject"; break;
    case IconKind::MoreVert: name = "more_vert"; break;
    case IconKind::ContentCopy: name = "content_copy"; break;
    case IconKind::Upgrade: name = "upgrade"; break;
    }
    // For example, IconKind::Error gives ":/icons/material/error_outline.svg".
    return QStringLiteral(":/icons/material/%1.svg").arg(QLatin1String(name));
}

QPixmap svgPixmap(const QString &resource, QSize size, qreal devicePixelRatio)
{
    ensureResources();
    // The image is sized in device pixels: a 24-pixel icon at ratio 1.5 becomes 36 by 36.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's contents are uninitialised, so the fill is needed for the areas the picture
    // leaves empty.
    image.fill(Qt::transparent);
    QPainter painter(&image);
#ifdef ZUVO_ICONS_FROM_PNG
    // A build without Qt Svg has each SVG drawn into a large PNG at build time, scaled
    // down here as the renderer would fill the image with the whole picture.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image.rect(), QImage(resource + QStringLiteral(".png")));
#else
    QSvgRenderer renderer(resource);
    // With no target rectangle the renderer fills the whole paint device, so the picture is scaled
    // to the image.
    renderer.render(&painter);
#endif
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // The pixmap then reports its logical size, so it draws at `size` on a high-density screen.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap iconPixmap(IconKind kind, const QColor &color, int size, qreal devicePixelRatio)
{
    struct Key
    {
        IconKind kind;
        QRgb rgba;
        int size;
        // The ratio is stored as a whole percentage so the key compares exactly; ratios that round
        // to the same percent share an entry.
        int dprPercent;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const noexcept
        {
            return qHashMulti(0, static_cast<int>(k.kind), k.rgba, k.size, k.dprPercent);
        }
    };
    // Holds one pixmap per distinct key for the rest of the run; nothing removes entries.
    static std::unordered_map<Key, QPixmap, KeyHash> cache;

    const Key key {kind, color.rgba(), size, qRound(devicePixelRatio * 100)};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;

    QPixmap pixmap = svgPixmap(iconResource(kind), QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colour, so the fill takes the icon's shape,
    // scaled further by the colour's own alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in logical pixels; the painter scales it by the pixmap's device pixel ratio
    // to cover the whole image.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size, size)), color);
    painter.end();
    cache.emplace(key, pixmap);
    return pixmap;
}

QIcon tintedIcon(IconKind kind, const QColor &color, const QColor &disabledColor)
{
    QIcon icon;
    // Several common sizes let QIcon pick a sharp pixmap instead of scaling one; all are drawn at
    // ratio 1, and Active takes the normal tint, so hovering does not change it.
    for (int size : {16, 18, 20, 24, 32}) {
        icon.addPixmap(iconPixmap(kind, color, size), QIcon::Normal);
        icon.addPixmap(iconPixmap(kind, color, size), QIcon::Active);
        icon.addPixmap(iconPixmap(kind, disabledColor, size), QIcon::Disabled);
    }
    return icon;
}

} // namespace ui
