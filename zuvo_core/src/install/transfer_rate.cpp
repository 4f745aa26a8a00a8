#include "install/transfer_rate.h"

#include "models/size_text.h"

#include <algorithm>
#include <cmath>

TransferRate::TransferRate(qint64 startMs, qint64 done)
    : m_startMs(startMs)
    , m_samples {{startMs, done}}
{
}

void TransferRate::add(qint64 nowMs, qint64 done)
{
    m_samples.append({nowMs, done});
    while (m_samples.size() > 2 && m_samples[1].ms <= nowMs - windowMs)
        m_samples.removeFirst();
}

std::optional<double> TransferRate::bytesPerSecond(qint64 nowMs) const
{
    if (nowMs - m_startMs < firstShownMs)
        return std::nullopt;
    const Sample &first = m_samples.constFirst();
    const Sample &last = m_samples.constLast();
    if (nowMs - last.ms >= windowMs)
        return 0.0;
    const qint64 span = nowMs - first.ms;
    if (span <= 0)
        return std::nullopt;
    // Up to now rather than to the last report, so that a transfer that stops
    // moving slows down on the screen at once.
    // A download that starts over from its beginning moves back; that is no negative speed.
    return std::max(0.0, double(last.done - first.done) * 1000.0 / double(span));
}

QString rateText(std::optional<double> bytesPerSecond, qint64 done, std::optional<qint64> total)
{
    // A stalled transfer has no rate to show either; and NaN or infinity has no
    // integer to round to.
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond <= 0 || !total)
        return QString();
    QString rate = formatMb(qint64(std::llround(*bytesPerSecond))) + QStringLiteral("/sn");
    const qint64 left = std::max<qint64>(0, *total - done);
    if (*bytesPerSecond < 1 || left == 0)
        return rate;
    const qint64 seconds = qint64(std::ceil(double(left) / *bytesPerSecond));
    const QString time =
        seconds < 60 ? QStringLiteral("%1 sn").arg(seconds) : QStringLiteral("%1 dk").arg((seconds + 59) / 60);
    return rate + QStringLiteral(" • yaklaşık ") + time + QStringLiteral(" kaldı");
}
