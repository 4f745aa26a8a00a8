#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

struct ProcessFinished
{
    int exitCode = 0;
    QByteArray standardOutput;
};

// Runs a program (found on the search path, never through a shell) with the
// inherited environment and waits for it on the event loop. Tests replace it to
// see what would run and to script the answers.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // None when the program cannot start, crashes, or is still running at the
    // limit; then it is killed, so that a hung query does not outlive its caller.
    virtual QCoro::Task<std::optional<ProcessFinished>> run(QString program, QStringList arguments,
                                                            std::chrono::milliseconds limit) = 0;
};

// The real runner, on QProcess.
class QProcessRunner : public ProcessRunner
{
public:
    QCoro::Task<std::optional<ProcessFinished>> run(QString program, QStringList arguments,
                                                    std::chrono::milliseconds limit) override;
};

// The system's runner; tests hand the queries a runner of their own instead.
std::shared_ptr<ProcessRunner> processRunner();

} // namespace platform
