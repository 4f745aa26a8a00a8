#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>

#include <chrono>

namespace platform {

// Resumes on the event loop once `period` has passed. QCoro's own sleepFor and its
// awaitable network replies live in its compiled library; the Windows build made
// here has QCoro's headers only, and awaiting a signal needs nothing more.
inline QCoro::Task<> sleepFor(std::chrono::milliseconds period)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(period);
    co_await qCoro(&timer, &QTimer::timeout);
}

} // namespace platform
