#include "process_runner.h"

#include "signal_or_timeout.h"

#include <QProcess>

namespace platform {

namespace {

// One signal for "the process is over": it exited, crashed or never started.
// (QProcess::stateChanged would do, but its private argument trips QCoro.)
class ProcessEnd : public QObject
{
    Q_OBJECT

public:
    explicit ProcessEnd(QProcess *process)
    {
        connect(process, &QProcess::finished, this, &ProcessEnd::ended);
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                emit ended();
        });
    }

signals:
    void ended();
};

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
    ProcessEnd end(&process);
    process.start(QIODevice::ReadOnly);

    // A program that is not found fails inside start(), before anything could be awaited.
    if (process.state() != QProcess::NotRunning && !co_await SignalOrTimeout(&end, &ProcessEnd::ended, limit)) {
        process.kill();
        // Reap it here: the destructor would otherwise block the event loop waiting for it.
        if (process.state() != QProcess::NotRunning)
            co_await SignalOrTimeout(&end, &ProcessEnd::ended, std::chrono::seconds(5));
        co_return std::nullopt;
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return ProcessFinished {process.exitCode(), process.readAllStandardOutput()};
}

std::shared_ptr<ProcessRunner> processRunner()
{
    static const auto runner = std::make_shared<QProcessRunner>();
    return runner;
}

} // namespace platform

#include "process_runner.moc"
