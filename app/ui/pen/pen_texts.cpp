/*
 * Builds the Turkish texts of the pen views: fixed banner and note strings, the update-all label,
 * a book's facts line, and sizes in gigabytes of 2^30 bytes rounded to one decimal.
 */
#include "ui/pen/pen_texts.h"

#include "models/size_text.h"
#include "ui/catalog/catalog_texts.h"

#include <QStringList>

namespace ui::texts {

QString setupBanner()
{
    return QStringLiteral("⚠️ Kalem kurulum gerektiriyor — kalemde kitap ya da liste dosyası yok. \"Fabrika "
                          "Ayarlarına Dön\" ile "
                          "kurulumu tamamla.");
}

QString setupFinishingNote()
{
    return QStringLiteral("Kurulum tamamlandı. Kalemi bilgisayardan çıkarıp açtığında kitap listesini kendisi "
                          "hazırlayacak.");
}

QString updateAllLabel(int count)
{
    return QStringLiteral("Tümünü Güncelle (%1)").arg(count);
}

// The book id is appended only when present. The parts are joined with the catalog's fact
// separator, e.g. name, size, "No: 12".
QString penBookFacts(const QString &fileName, qint64 sizeBytes, std::optional<quint32> bookId)
{
    QStringList parts {fileName, formatMb(sizeBytes)};
    if (bookId)
        parts << QStringLiteral("No: ") + QString::number(*bookId);
    return parts.join(factSeparator());
}

QString gbText(qint64 freeBytes)
{
    // Integer arithmetic on the exact quotient, so that a value exactly half-way
    // between two tenths (0.25 GB) rounds away from zero as the number reads.
    constexpr quint64 gibibyte = quint64(1) << 30;
    const bool negative = freeBytes < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative qint64 negates
    // without overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(freeBytes) : quint64(freeBytes);
    quint64 whole = magnitude / gibibyte;
    const quint64 remainder = magnitude % gibibyte;
    // Worked example: 1.25 GiB gives whole 1 and tenths 2, with a leftover of half a gibibyte.
    // Doubled, that equals gibibyte, so tenths becomes 3 and the result is "1.3 GB".
    quint64 tenths = remainder * 10 / gibibyte;
    if (2 * (remainder * 10 % gibibyte) >= gibibyte)
        ++tenths;
    // Rounding can carry into the whole part, e.g. 1.96 GiB gives 19 tenths rounded up to 20, so
    // whole becomes 2 and the result is "2.0 GB".
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    // The minus is dropped when the value rounds to nothing, so a tiny negative size reads "0.0
    // GB" rather than "-0.0 GB".
    const bool zero = whole == 0 && tenths == 0;
    return QStringLiteral("%1%2.%3 GB").arg(negative && !zero ? QStringLiteral("-") : QString()).arg(whole).arg(tenths);
}

QString capacitySize(qint64 bytes)
{
    constexpr qint64 gibibyte = qint64(1) << 30;
    // Sizes under one gibibyte are given in megabytes; larger ones go through gbText.
    return bytes < gibibyte ? formatMb(bytes) : gbText(bytes);
}

QString freeSpaceText(std::optional<qint64> freeBytes)
{
    // An unknown free size reads "bilinmiyor".
    return freeBytes ? gbText(*freeBytes) : QStringLiteral("bilinmiyor");
}

QString infoLine(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value;
}

} // namespace ui::texts
