#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>

namespace platform {

// Awaits a signal or the end of a time limit, whichever comes first, and yields
// true when the signal came:
//
//     if (!co_await SignalOrTimeout(&end, &ProcessEnd::ended, limit)) ...
//
// With `enough`, an emission after which it does not hold is passed over. The
// first of the two cuts the other off at once, so a signal and the limit in the
// same pass of the event loop resume the waiter once. The waiter resumes from the
// event loop, never inside the emitter's call (the resumed code may destroy the
// emitter), and not at all once its frame is gone.
class SignalOrTimeout
{
public:
    template <typename Sender, typename Signal>
    SignalOrTimeout(const Sender *sender, Signal signal, std::chrono::milliseconds limit,
                    std::function<bool()> enough = {})
        : m_enough(std::move(enough))
    {
        m_signal = QObject::connect(sender, signal, &m_context, [this] {
            if (!m_enough || m_enough())
                finish(true);
        });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { finish(false); });
        m_timer.start(limit);
    }

    SignalOrTimeout(const SignalOrTimeout &) = delete;
    SignalOrTimeout &operator=(const SignalOrTimeout &) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { m_waiting = waiting; }
    bool await_resume() const { return m_signalled; }

private:
    void finish(bool signalled)
    {
        if (m_done)
            return;
        m_done = true;
        QObject::disconnect(m_signal);
        m_timer.stop();
        m_signalled = signalled;
        // Dropped with m_context if the waiting frame is destroyed first.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                if (m_waiting)
                    m_waiting.resume();
            },
            Qt::QueuedConnection);
    }

    QObject m_context;
    QTimer m_timer;
    QMetaObject::Connection m_signal;
    std::function<bool()> m_enough;
    std::coroutine_handle<> m_waiting;
    bool m_done = false;
    bool m_signalled = false;
};

} // namespace platform
