#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

class QThreadPool;

namespace platform {

// Threads reserved for blocking file steps, apart from Qt's global pool, so that
// one stalled drive cannot starve every other operation.
QThreadPool *fileThreadPool();

// Readies the calling file thread for blocking steps, once per thread: every step
// run on the file threads calls it first.
void prepareFileThread();

template <typename T>
struct OffLoopOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<T> awaitOffLoop(QFuture<OffLoopOutcome<T>> running)
{
    OffLoopOutcome<T> outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<void> awaitOffLoopDone(QFuture<OffLoopOutcome<bool>> running);

// Runs a blocking step on a file thread and resumes the awaiting coroutine on its
// own event loop with the step's value or its exception. The step must capture
// only values: nothing mutable is shared with the loop while it runs.
// Deliberately not a coroutine itself: GCC 12 destroys a temporary argument of a
// coroutine twice, and the step is nearly always a temporary lambda.
template <typename Step>
auto runOffLoop(Step step) -> QCoro::Task<std::invoke_result_t<Step &>>
{
    using T = std::invoke_result_t<Step &>;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    QFuture<OffLoopOutcome<Stored>> running = QtConcurrent::run(fileThreadPool(), [step = std::move(step)]() mutable {
        prepareFileThread();
        OffLoopOutcome<Stored> outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                step();
                outcome.value.emplace(true);
            } else {
                outcome.value.emplace(step());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    if constexpr (std::is_void_v<T>)
        return awaitOffLoopDone(std::move(running));
    else
        return awaitOffLoop(std::move(running));
}

} // namespace platform
