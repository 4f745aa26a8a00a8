#pragma once

#include "drive_facts.h"
#include "process_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The Windows drive queries: short PowerShell commands whose texts and output
// rules are fixed. Portable, so that they are built and tested on every system;
// only Windows runs them for real.
namespace platform::powershell {

inline const QString program = QStringLiteral("powershell");
inline constexpr std::chrono::seconds timeLimit {10};

// "-NoProfile", "-NonInteractive", "-Command" and the command text.
QStringList arguments(const QString &command);

// Type, file system and free space of the logical disk `letter` (upper case),
// printed as "type|file system|free bytes".
QString driveFactsCommand(QChar letter);
// The available free space of the drive whose root is `root` ("E:\").
QString freeSpaceCommand(const QString &root);

// None unless the query exited with 0 and printed exactly three "|"-separated parts.
std::optional<DriveFacts> parseDriveFacts(const ProcessFinished &finished);
// None unless the query exited with 0 and printed a whole number.
std::optional<qint64> parseFreeSpace(const ProcessFinished &finished);

// A path made absolute against `currentDirectory`, with backslashes only.
QString absolutePath(const QString &path, const QString &currentDirectory);

// The facts of the drive that `path` starts with; none without a drive letter
// or when the query fails, whatever the reason.
QCoro::Task<std::optional<DriveFacts>> driveFacts(QString path, std::shared_ptr<ProcessRunner> runner);
// The free bytes of `path`'s drive; none for paths without a drive letter
// (network shares) or when the query fails.
QCoro::Task<std::optional<qint64>> freeBytes(QString path, QString currentDirectory,
                                             std::shared_ptr<ProcessRunner> runner);

} // namespace platform::powershell
