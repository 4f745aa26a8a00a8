#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace ui {

// The value a dialog closes with, awaited by the operation that opened it. It
// is given once; the waiting coroutine resumes from the event loop, never
// inside the call that gives it (which may be the dialog's own destructor).
template <typename T>
class DialogAnswer
{
public:
    void give(T value)
    {
        if (m_value)
            return;
        m_value.emplace(std::move(value));
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    bool given() const { return m_value.has_value(); }

    struct Awaiter
    {
        std::shared_ptr<DialogAnswer> answer;
        bool await_ready() const noexcept { return answer->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiting) { answer->m_waiting = waiting; }
        T await_resume() const { return *answer->m_value; }
    };

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiting;
};

template <typename T>
typename DialogAnswer<T>::Awaiter operator co_await(std::shared_ptr<DialogAnswer<T>> answer)
{
    return {std::move(answer)};
}

} // namespace ui
