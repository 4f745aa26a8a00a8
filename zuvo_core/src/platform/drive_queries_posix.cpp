/*
 * Answers the drive questions on POSIX by running each blocking query through runOffLoop, so the
 * event loop is not held by a stalling volume. Drive facts come from simulatedDriveFacts while
 * ZUVO_DRIVES_DIR is set.
 */
#include "drive_queries.h"

#include "drive_list.h"
#include "off_loop.h"
#include "volume_facts.h"

namespace platform {

QCoro::Task<std::optional<DriveFacts>> queryDriveFacts(QString root)
{
    if (simulatedDrivesDir())
        co_return co_await runOffLoop([root] { return simulatedDriveFacts(root); });
    co_return co_await runOffLoop([root] { return volumeFacts(root); });
}

QCoro::Task<std::optional<qint64>> queryFreeBytes(QString path)
{
    co_return co_await runOffLoop([path] { return availableBytes(path); });
}

QCoro::Task<std::optional<qint64>> queryTotalBytes(QString path)
{
    co_return co_await runOffLoop([path] { return totalBytes(path); });
}

} // namespace platform
