#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// How much room the drive holding a path has left for this user, and how big it is.
class DiskSpace
{
public:
    DiskSpace() = delete;

    // The available bytes on the drive of `path` (a file or folder, absolute or
    // relative, existing or not); none when the system cannot tell, or tells a
    // size of 0 for the drive. Not cached.
    static QCoro::Task<std::optional<qint64>> freeBytes(QString path);
    // The size in bytes of that drive, asked of the same system as its free
    // bytes; none when the system cannot tell, or tells 0.
    static QCoro::Task<std::optional<qint64>> totalBytes(QString path);
    // Whether two folders lie on one volume; a folder not made yet counts by
    // its nearest existing parent, and a volume that cannot be told counts as
    // another one. Run off the event loop: a removable drive may stall.
    static QCoro::Task<bool> sameVolume(QString first, QString second);
};
