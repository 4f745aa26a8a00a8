#include "models/size_text.h"

QString formatMb(qint64 bytes)
{
    // Integer arithmetic on the exact quotient: a double would misplace halves
    // such as 0.25 MB (x * 10 is not always exact) and lose precision past 2^53.
    constexpr quint64 mebibyte = 1 << 20;
    const bool negative = bytes < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    quint64 whole = magnitude / mebibyte;
    const quint64 remainder = magnitude % mebibyte;
    const QString sign = negative ? QStringLiteral("-") : QString();

    if (!negative && whole >= 10) {
        whole += 2 * remainder >= mebibyte ? 1 : 0;
        return QStringLiteral("%1 MB").arg(whole);
    }
    quint64 tenths = remainder * 10 / mebibyte;
    if (2 * (remainder * 10 % mebibyte) >= mebibyte)
        ++tenths;
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return QStringLiteral("%1%2.%3 MB").arg(sign).arg(whole).arg(tenths);
}
