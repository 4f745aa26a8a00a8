#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Watches the event loop from inside while some work runs on it: a 10 ms timer
// notes the longest gap between two of its ticks, and the process's peak
// resident memory is measured against what it held just before.
class LoopProbe : public QObject
{
public:
    explicit LoopProbe(std::chrono::milliseconds period = std::chrono::milliseconds(10));

    // Takes the idle figure, restarts the peak and starts the timer.
    void start();
    void stop();

    // The longest time between two ticks (or from start to the first, or the last to stop).
    double longestGapMs() const { return m_longestNs / 1e6; }
    // When that gap ended, from the start: tells a stall at the start from one in the stream.
    double longestGapEndMs() const { return m_longestEndNs / 1e6; }
    qint64 idleResidentBytes() const { return m_idleBytes; }
    // Peak resident memory while watching, over the idle figure; -1 when the system cannot tell.
    qint64 peakGrowthBytes() const;

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestEndNs = 0;
    qint64 m_idleBytes = -1;
    qint64 m_peakBytes = -1;
};

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it is not there.
qint64 processMemoryBytes(const char *field);
