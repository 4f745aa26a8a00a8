/*
 * Measures how long the event loop goes without running a precise repeating timer, and how much
 * resident memory grows while some work runs. start resets the kernel's peak counter, records the
 * idle resident size and starts both the clock and the timer. Each tick compares the time since
 * the previous tick with the longest gap so far. stop takes one last tick and then reads the peak,
 * so it is measured against the idle figure that start took.
 */
#include "loop_probe.h"

#include <QFile>

LoopProbe::LoopProbe(std::chrono::milliseconds period)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &LoopProbe::tick);
}

void LoopProbe::start()
{
    // Writing 5 to clear_refs restarts the peak (VmHWM) from the present resident size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    m_idleBytes = processMemoryBytes("VmRSS");
    m_longestNs = 0;
    m_longestEndNs = 0;
    m_clock.start();
    m_lastNs = 0;
    m_timer.start();
}

void LoopProbe::stop()
{
    m_timer.stop();
    // This final tick counts the stretch from the last timer tick up to stop as a gap too.
    tick();
    m_peakBytes = processMemoryBytes("VmHWM");
}

qint64 LoopProbe::peakGrowthBytes() const
{
    if (m_idleBytes < 0 || m_peakBytes < 0)
        return -1;
    // Clamped so that a peak read below the idle figure gives 0, never a negative growth.
    return std::max<qint64>(0, m_peakBytes - m_idleBytes);
}

void LoopProbe::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    if (now - m_lastNs > m_longestNs) {
        m_longestNs = now - m_lastNs;
        m_longestEndNs = now;
    }
    m_lastNs = now;
}

qint64 processMemoryBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        // "VmRSS:	   12345 kB"
        bool ok = false;
        // Takes the first word after the colon, in KiB: "12345 kB" gives 12345, returned as
        // 12641280 bytes.
        const qint64 kib = line.mid(prefix.size()).trimmed().split(' ').first().toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}
