#include "platform/disk_space.h"

#include "platform/drive_queries.h"
#include "platform/off_loop.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

QCoro::Task<std::optional<qint64>> DiskSpace::freeBytes(QString path)
{
    try {
        // A volume that reports no size at all (some drivers do) reports no
        // real free space either: its 0 would refuse every book.
        if (co_await platform::queryTotalBytes(path) == 0)
            co_return std::nullopt;
        co_return co_await platform::queryFreeBytes(path);
    } catch (const std::exception &) {
        // Callers skip their space checks when the free space is unknown.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> DiskSpace::totalBytes(QString path)
{
    try {
        const std::optional<qint64> total = co_await platform::queryTotalBytes(path);
        co_return total == 0 ? std::nullopt : total;
    } catch (const std::exception &) {
        // The capacity is only shown; unknown shows nothing.
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DiskSpace::sameVolume(QString first, QString second)
{
    co_return co_await platform::runOffLoop([first, second] {
        const auto volumeOf = [](QString path) {
            while (!QFileInfo::exists(path) && QFileInfo(path).dir().path() != path)
                path = QFileInfo(path).dir().path();
            return QStorageInfo(path);
        };
        const QStorageInfo a = volumeOf(first);
        const QStorageInfo b = volumeOf(second);
        return a.isValid() && b.isValid() && a.device() == b.device() && a.rootPath() == b.rootPath();
    });
}
