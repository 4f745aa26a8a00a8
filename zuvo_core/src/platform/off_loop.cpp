#include "off_loop.h"

#include "error_dialogs.h"

#include <QThreadPool>

namespace platform {

QThreadPool *fileThreadPool()
{
    // Never destroyed: a thread stuck on a pulled-out drive must not hold up the program's exit.
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(8);
        return created;
    }();
    return pool;
}

void prepareFileThread()
{
    // A thread's error mode is its own: the start-up's setting must hold on the
    // threads that touch the drives too.
    [[maybe_unused]] thread_local const bool silenced = (silenceDriveErrorDialogs(), true);
}

QCoro::Task<void> awaitOffLoopDone(QFuture<OffLoopOutcome<bool>> running)
{
    const OffLoopOutcome<bool> outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace platform
