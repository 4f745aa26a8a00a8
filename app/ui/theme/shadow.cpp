#include "ui/theme/shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <vector>

namespace ui {

namespace {

// One pass of a running-sum box filter along rows (horizontal) or columns. The
// pixels are reached through one pointer: QImage's per-line accessors check for
// a shared copy on every call, which made a dialog's first shadow cost a frame.
void boxBlurAlpha(QImage &image, int radius, bool horizontal)
{
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int lines = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    const qsizetype lineStep = horizontal ? stride : 1;
    const qsizetype pixelStep = horizontal ? 1 : stride;
    const int window = 2 * radius + 1;
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        uchar *const first = bits + line * lineStep;
        for (int i = 0; i < length; ++i)
            source[static_cast<size_t>(i)] = first[i * pixelStep];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += source[static_cast<size_t>(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i) {
            first[i * pixelStep] = static_cast<uchar>(sum / window);
            sum += source[static_cast<size_t>(std::min(i + radius + 1, length - 1))];
            sum -= source[static_cast<size_t>(std::max(i - radius, 0))];
        }
    }
}

} // namespace

QImage blurredRoundedBox(QSize box, qreal radius, int blur)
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

QImage softShadowMask(QSize box, qreal radius, int blur)
{
    // The blur reaches `blur` pixels either way, so beyond a rounded corner and
    // twice that the shadow's profile no longer changes along a straight side:
    // a small box is blurred and its middle line stretched to the size asked.
    const int margin = qCeil(radius) + 2 * blur;
    const int smallSide = 2 * (qCeil(radius) + blur) + 1;
    const QSize small(std::min(box.width(), smallSide), std::min(box.height(), smallSide));
    if (small == box)
        return blurredRoundedBox(box, radius, blur);
    const QImage patch = blurredRoundedBox(small, radius, blur);
    QImage mask(box + QSize(2 * blur, 2 * blur), QImage::Format_Alpha8);
    // The nine pieces cover the whole mask. Along a side the small box already has, nothing is stretched.
    const int marginX = small.width() < box.width() ? margin : 0;
    const int marginY = small.height() < box.height() ? margin : 0;
    const auto cuts = [](int length, int margin) {
        return std::array {std::pair {0, margin}, std::pair {margin, length - 2 * margin},
                           std::pair {length - margin, margin}};
    };
    const auto sourceX = cuts(patch.width(), marginX), sourceY = cuts(patch.height(), marginY);
    const auto targetX = cuts(mask.width(), marginX), targetY = cuts(mask.height(), marginY);
    QPainter painter(&mask);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            const QRect target(targetX[column].first, targetY[row].first, targetX[column].second, targetY[row].second);
            const QRect source(sourceX[column].first, sourceY[row].first, sourceX[column].second, sourceY[row].second);
            if (!target.isEmpty() && !source.isEmpty())
                painter.drawImage(target, patch, source);
        }
    }
    return mask;
}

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
        const QImage mask = softShadowMask(size, radius, blur);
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
