/*
 * Paints a 400 by 460 cover for a catalog book and encodes it as PNG bytes. paintCover runs three
 * painters on one antialiased QPainter in a fixed order, each drawing over the last: the
 * background (gradient, bubbles, two hills), then the open book, then the title and the age badge.
 * Every shape and colour comes from the book's from and to colours, its number and its texts.
 * Repeated calls for one book therefore paint the same picture.
 */
#include "cover_art.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace demo {

namespace {

// Views crop covers to their own shapes (from 3:4 to wider than square), so the
// title and the age stay inside the middle of the picture.
constexpr int width = 400;
constexpr int height = 460;

void paintBackground(QPainter &painter, const Book &book)
{
    // The gradient runs from the top-left corner toward a point 120 pixels across the bottom, so
    // it slants slightly, with the lightened to colour at the top.
    QLinearGradient sky(0, 0, width * 0.3, height);
    sky.setColorAt(0, book.to.lighter(115));
    sky.setColorAt(1, book.from);
    painter.fillRect(QRect(0, 0, width, height), sky);

    // Soft bubbles, placed by the book's number so that a cover never changes.
    QRandomGenerator random(book.number);
    painter.setPen(Qt::NoPen);
    // The order and number of bounded() calls are part of every cover: adding or reordering one
    // changes every book's bubbles.
    for (int i = 0; i < 9; ++i) {
        QColor bubble = Qt::white;
        // Alpha is 25 to 59, the radius 12 to 59, and the centre lies within the top 290 rows
        // (height / 2 + 60), so the bubbles float above the hills.
        bubble.setAlpha(25 + random.bounded(35));
        painter.setBrush(bubble);
        const int radius = 12 + random.bounded(48);
        painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height / 2 + 60)), radius, radius);
    }

    // Two hills: first a translucent far one whose top goes from y 330 to 300, then a darker,
    // opaque near one in front from 380 to 365, both closed along the bottom corners.
    QPainterPath far;
    far.moveTo(0, 330);
    far.cubicTo(100, 285, 220, 370, width, 300);
    far.lineTo(width, height);
    far.lineTo(0, height);
    QColor farColour = book.from.darker(120);
    farColour.setAlpha(150);
    painter.fillPath(far, farColour);

    QPainterPath near;
    near.moveTo(0, 380);
    near.cubicTo(130, 345, 250, 420, width, 365);
    near.lineTo(width, height);
    near.lineTo(0, height);
    painter.fillPath(near, book.from.darker(160));
}

void paintOpenBook(QPainter &painter, const Book &book)
{
    // Both pages are mirrored about the spine at (200, 322) and reach 120 pixels out and up to 102
    // up, so the book's top is near y 220, just below the title box that ends at 212.
    const QPointF spine(width / 2.0, 322);
    QPainterPath left;
    left.moveTo(spine);
    left.cubicTo(spine + QPointF(-40, -22), spine + QPointF(-90, -20), spine + QPointF(-120, -4));
    left.lineTo(spine + QPointF(-120, -84));
    left.cubicTo(spine + QPointF(-90, -100), spine + QPointF(-40, -102), spine + QPointF(0, -80));
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(spine);
    right.cubicTo(spine + QPointF(40, -22), spine + QPointF(90, -20), spine + QPointF(120, -4));
    right.lineTo(spine + QPointF(120, -84));
    right.cubicTo(spine + QPointF(90, -100), spine + QPointF(40, -102), spine + QPointF(0, -80));
    right.closeSubpath();

    painter.setPen(QPen(book.from.darker(180), 3));
    painter.setBrush(QColor(0xfffdf5));
    painter.drawPath(left);
    painter.setBrush(QColor(0xf4efe2));
    painter.drawPath(right);

    // A few lines of "text" on the pages.
    painter.setPen(QPen(book.to.darker(140), 3, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 3; ++line) {
        // The lines sit at offsets -64, -48 and -32, each rising 6 pixels toward the spine.
        const qreal y = -64 + line * 16;
        painter.drawLine(spine + QPointF(-100, y + 4), spine + QPointF(-22, y - 2));
        painter.drawLine(spine + QPointF(22, y - 2), spine + QPointF(100, y + 4));
    }
}

void paintTexts(QPainter &painter, const Book &book)
{
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(38);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    const QRect titleBox(40, 62, width - 80, 150);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // The title is drawn twice: a translucent black copy shifted 2 right and 3 down as a shadow,
    // then white on top.
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawText(titleBox.translated(2, 3), flags, book.title);
    painter.setPen(Qt::white);
    painter.drawText(titleBox, flags, book.title);

    QFont badgeFont(QStringLiteral("DejaVu Sans"));
    badgeFont.setPixelSize(20);
    badgeFont.setBold(true);
    painter.setFont(badgeFont);
    const QString age = book.age + QStringLiteral(" yaş");
    // The badge font is set first, so fontMetrics measures the right face; the width is the text
    // plus 14 pixels each side, and a radius of 18 on a 36-high box gives round ends.
    const QRect badge(40, 364, painter.fontMetrics().horizontalAdvance(age) + 28, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(badge, 18, 18);
    painter.setPen(book.from.darker(150));
    painter.drawText(badge, Qt::AlignCenter, age);
}

} // namespace

QImage paintCover(const Book &book)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(painter, book);
    paintOpenBook(painter, book);
    paintTexts(painter, book);
    // Ends painting before the image is returned, so no painter is still working on it.
    painter.end();
    return image;
}

QByteArray coverPng(const Book &book)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // save writes the encoded file into png through the buffer.
    paintCover(book).save(&buffer, "PNG");
    return png;
}

} // namespace demo
