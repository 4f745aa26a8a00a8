#include "ui/theme/shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace ui {

namespace {

// One pass of a running-sum box filter along rows (horizontal) or columns.
void boxBlurAlpha(QImage &image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i)
            source[static_cast<size_t>(i)] = horizontal ? image.constScanLine(line)[i] : image.constScanLine(i)[line];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += source[static_cast<size_t>(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i) {
            const uchar value = static_cast<uchar>(sum / window);
            if (horizontal)
                image.scanLine(line)[i] = value;
            else
                image.scanLine(i)[line] = value;
            sum += source[static_cast<size_t>(std::min(i + radius + 1, length - 1))];
            sum -= source[static_cast<size_t>(std::max(i - radius, 0))];
        }
    }
}

QImage blurredBox(QSize box, qreal radius, int blur)
{
    QImage image(box + QSize(2 * blur, 2 * blur), QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), QSizeF(box)), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    // Three box passes approach a Gaussian of about the blur radius.
    const int pass = std::max(1, blur / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlurAlpha(image, pass, true);
        boxBlurAlpha(image, pass, false);
    }
    return image;
}

} // namespace

void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, int blur, QPointF offset)
{
    if (box.isEmpty())
        return;
    static QCache<QString, QPixmap> cache(64);
    const QSize size = box.size().toSize();
    const QString key = QStringLiteral("%1x%2:%3:%4:%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16);
    QPixmap *shadow = cache.object(key);
    if (!shadow) {
        const QImage mask = blurredBox(size, radius, blur);
        // The colour's alpha scales the blurred coverage.
        QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter p(&tinted);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
        p.end();
        shadow = new QPixmap(QPixmap::fromImage(tinted));
        cache.insert(key, shadow);
    }
    painter.drawPixmap(box.topLeft() + offset - QPointF(blur, blur), *shadow);
}

} // namespace ui
