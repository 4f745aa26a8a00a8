#include "platform/disk_space.h"

#include "platform/drive_queries.h"

QCoro::Task<std::optional<qint64>> DiskSpace::freeBytes(QString path)
{
    try {
        co_return co_await platform::queryFreeBytes(path);
    } catch (const std::exception &) {
        // Callers skip their space checks when the free space is unknown.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> DiskSpace::totalBytes(QString path)
{
    try {
        co_return co_await platform::queryTotalBytes(path);
    } catch (const std::exception &) {
        // The capacity is only shown; unknown shows nothing.
    }
    co_return std::nullopt;
}
