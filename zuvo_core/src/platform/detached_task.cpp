#include "platform/detached_task.h"

#include "platform/diagnostics.h"

#include <exception>

namespace platform {

namespace {

QCoro::Task<> logFault(QCoro::Task<> task, QString component)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        diagnostic(component, QStringLiteral("beklenmeyen hata: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        diagnostic(component, QStringLiteral("beklenmeyen hata"));
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString component)
{
    // Never throws, so nothing is lost with the task it returns.
    logFault(std::move(task), std::move(component));
}

} // namespace platform
