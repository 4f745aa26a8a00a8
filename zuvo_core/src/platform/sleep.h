#pragma once

#include <QCoroTask>

#include <chrono>

#ifdef Q_OS_WIN
#include <QCoroSignal>
#include <QTimer>
#else
#include <QCoroTimer>
#endif

namespace platform {

// Resumes on the event loop once `period` has passed.
inline QCoro::Task<> sleepFor(std::chrono::milliseconds period)
{
#ifdef Q_OS_WIN
    // QCoro's own sleepFor lives in its compiled library; the Windows build made
    // here has QCoro's headers only, and awaiting a signal needs nothing more.
    // (Elsewhere QCoro's own is used: awaiting QTimer's private signal binds a
    // reference to the null private tag, which the sanitizers refuse.)
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(period);
    co_await qCoro(&timer, &QTimer::timeout);
#else
    co_await QCoro::sleepFor(period);
#endif
}

} // namespace platform
