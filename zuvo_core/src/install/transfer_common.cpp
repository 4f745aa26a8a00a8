/*
 * Shared helpers for transfers: path joining, megabyte text, file-name cleaning and quiet
 * deletion.
 */
#include "transfer_common.h"

#include "platform/file_system.h"
#include "platform/off_loop.h"

QString joinPath(const QString &base, const QString &name)
{
    return joinPath(base, name, platform::nativeSeparator());
}

QString joinPath(const QString &base, const QString &name, QChar separator)
{
    // No second separator is added after a trailing one. An empty base still gets one, so "" and
    // "EBOOK" give "/EBOOK" with '/'.
    if (!base.isEmpty() && (base.back() == separator || base.back() == QLatin1Char('/')))
        return base + name;
    return base + separator + name;
}

QString formatMb(qint64 bytes)
{
    // Integer arithmetic on the exact quotient: a double would misplace halves
    // such as 0.25 MB (x * 10 is not always exact) and lose precision past 2^53.
    constexpr quint64 mebibyte = 1 << 20;
    const bool negative = bytes < 0;
    // Negated in unsigned arithmetic, so even the most negative qint64 gets a magnitude without
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    quint64 whole = magnitude / mebibyte;
    const quint64 remainder = magnitude % mebibyte;
    const QString sign = negative ? QStringLiteral("-") : QString();

    // From 10 MB up, the value rounds half up to whole megabytes, e.g. 10.5 MB gives "11 MB".
    // Negative values always keep one decimal.
    if (!negative && whole >= 10) {
        whole += 2 * remainder >= mebibyte ? 1 : 0;
        return QStringLiteral("%1 MB").arg(whole);
    }
    // Tenths round half up and carry, e.g. about 0.96 MB gives 10 tenths, which becomes "1.0 MB".
    quint64 tenths = remainder * 10 / mebibyte;
    if (2 * (remainder * 10 % mebibyte) >= mebibyte)
        ++tenths;
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return QStringLiteral("%1%2.%3 MB").arg(sign).arg(whole).arg(tenths);
}

QString safeFileName(const QString &raw)
{
    QString name = raw.trimmed();
    // Every UTF-16 unit outside ASCII letters, digits, '.', '_' and '-' becomes '_', so "ş"
    // becomes a single '_'.
    for (QChar &unit : name) {
        const char16_t c = unit.unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
        if (!kept)
            unit = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("kitap") : name;
}

QCoro::Task<void> deleteQuietly(QString path)
{
    try {
        if (co_await platform::runOffLoop([path] { return platform::fileExists(path); }))
            co_await platform::runOffLoop([path] { platform::removeFile(path); });
    } catch (const platform::FileSystemError &) {
        // Clean-up of a file that is gone, locked or never made: nothing to report.
    }
}
