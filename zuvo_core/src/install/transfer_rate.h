#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The speed of one transfer over its last few seconds, from its progress reports,
// so that the figure shown neither jumps with every piece nor lags far behind.
class TransferRate
{
public:
    static constexpr qint64 windowMs = 3000;
    // Before this, too little has moved for a rate worth showing.
    static constexpr qint64 firstShownMs = 1000;

    // A transfer that began at `startMs` (on a steady clock) with `done` bytes
    // already there, as a resumed download has.
    explicit TransferRate(qint64 startMs, qint64 done = 0);

    // Bytes done so far at `nowMs`.
    void add(qint64 nowMs, qint64 done);
    // Bytes per second over the last windowMs up to `nowMs`, so a stalled
    // transfer falls towards 0; none in the first second.
    std::optional<double> bytesPerSecond(qint64 nowMs) const;

private:
    struct Sample
    {
        qint64 ms;
        qint64 done;
    };
    qint64 m_startMs;
    // The samples of the window, led by the last one before it.
    QList<Sample> m_samples;
};

// "2.4 MB/sn • yaklaşık 12 sn kaldı": the rate, and the time left while bytes
// are left and moving. Empty when the total is unknown or the rate is not a
// finite positive number (unknown, stalled, or out of any measure).
QString rateText(std::optional<double> bytesPerSecond, qint64 done, std::optional<qint64> total);
