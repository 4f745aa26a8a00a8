#pragma once

#include "drive_facts.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The two questions about a drive that the file layer cannot answer. Both run
// off the event loop (or in a child process) and answer none rather than fail.
namespace platform {

// Removable, file system and free bytes of the drive whose root is `root`.
QCoro::Task<std::optional<DriveFacts>> queryDriveFacts(QString root);
// The bytes available on the drive holding `path` (absolute or relative).
QCoro::Task<std::optional<qint64>> queryFreeBytes(QString path);
// The size in bytes of the drive holding `path`, from the same system calls.
QCoro::Task<std::optional<qint64>> queryTotalBytes(QString path);

} // namespace platform
