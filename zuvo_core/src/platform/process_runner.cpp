#include "process_runner.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QProcess>

namespace platform {

namespace {

std::shared_ptr<ProcessRunner> &installedRunner()
{
    static std::shared_ptr<ProcessRunner> runner;
    return runner;
}

} // namespace

QCoro::Task<std::optional<ProcessFinished>> QProcessRunner::run(QString program, QStringList arguments,
                                                               std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing waits for input that never comes, and an unread error stream cannot fill up.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);

    const QDeadlineTimer deadline(limit);
    // A failed start and an exit both end in NotRunning; only a timeout leaves it running.
    while (process.state() != QProcess::NotRunning) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (!co_await qCoro(&process, &QProcess::stateChanged, std::max(remaining, std::chrono::milliseconds(0)))
            && process.state() != QProcess::NotRunning)
            break;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Reap it here: the destructor would otherwise block the event loop waiting for it.
        co_await qCoro(&process, &QProcess::finished, std::chrono::seconds(5));
        co_return std::nullopt;
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return ProcessFinished {process.exitCode(), process.readAllStandardOutput()};
}

std::shared_ptr<ProcessRunner> processRunner()
{
    std::shared_ptr<ProcessRunner> &runner = installedRunner();
    if (!runner)
        runner = std::make_shared<QProcessRunner>();
    return runner;
}

void setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    installedRunner() = std::move(runner);
}

} // namespace platform
