/*
 * Answers volume_facts.h's questions on POSIX from statvfs, the /proc mount table and sysfs.
 * volumeFacts combines them: statvfs of the path gives the space and the block count, the mount
 * entry holding the path gives the device and type, sysfs tells whether that device is removable,
 * and for FUSE mounts the device's first sector is handed on to name the file system.
 */
#include "volume_facts.h"

#include "file_system.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace platform {

namespace {

std::optional<struct statvfs> volumeStats(const QString &path)
{
    // Zero-initialised; any statvfs failure, such as a missing path or no access, gives nullopt.
    struct statvfs stats
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &stats) != 0)
        return std::nullopt;
    return stats;
}

qint64 availableOf(const struct statvfs &stats)
{
    // f_bavail counts blocks free to unprivileged users in f_frsize units; 1,000,000 blocks of
    // 4096 give 4,096,000,000 bytes. Both values are widened to qint64 before multiplying.
    return qint64(stats.f_bavail) * qint64(stats.f_frsize);
}

// The statistics of the volume holding `path`, asked of the nearest folder that
// exists: a download's or a book's file is often not made yet.
std::optional<struct statvfs> nearestVolumeStats(const QString &path)
{
    // Walks upward: for a missing "/media/pen/books/new.bnf" it asks "/media/pen/books", then
    // "/media/pen", and so on. It gives nullopt once "/" itself fails.
    QString folder = QFileInfo(path).absoluteFilePath();
    for (;;) {
        if (const auto stats = volumeStats(folder))
            return stats;
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (folder == QLatin1String("/") || slash < 0)
            return std::nullopt;
        // A slash at index 0 means the parent is the root: "/media" → "/".
        folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
    }
}

// The first sector of a volume's device: empty when it cannot be read, as a
// user's device mostly cannot without rights.
QByteArray bootSectorOf(const QString &device)
{
    QFile file(device);
    // read(512) can return fewer bytes on a short device.
    return file.open(QIODevice::ReadOnly) ? file.read(512) : QByteArray();
}

} // namespace

QList<MountEntry> readMountTable()
{
    try {
        return parseMountTable(readWholeFile(QStringLiteral("/proc/self/mounts")));
    } catch (const FileSystemError &) {
        // A FileSystemError here is not caught, so it reaches the caller.
        return parseMountTable(readWholeFile(QStringLiteral("/proc/mounts")));
    }
}

bool isRemovableBlockDevice(const QString &device, const QString &sysfsRoot)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolves links such as /dev/disk/by-label/PEN to the real node; if that fails, the given
    // path's last segment is used.
    const QString node = QFileInfo(device).canonicalFilePath();
    const QString resolved = node.isEmpty() ? device : node;
    const QString name = resolved.mid(resolved.lastIndexOf(QLatin1Char('/')) + 1);
    // /sys/class/block/<name> links into the device tree; its canonical path is the device's own
    // folder there.
    QString block = QFileInfo(sysfsRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (name.isEmpty() || block.isEmpty())
        return false;
    // A partition's folder sits inside its disk's, so dropping the last segment (…/sdb/sdb1 →
    // …/sdb) reaches the disk that has the removable flag.
    if (QFileInfo::exists(block + QStringLiteral("/partition")))
        block.truncate(block.lastIndexOf(QLatin1Char('/')));
    QFile flag(block + QStringLiteral("/removable"));
    // Only a flag reading exactly "1" counts; an unreadable flag gives false.
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

std::optional<qint64> availableBytes(const QString &path)
{
    const auto stats = nearestVolumeStats(path);
    return stats ? std::optional(availableOf(*stats)) : std::nullopt;
}

std::optional<qint64> totalBytes(const QString &path)
{
    const auto stats = nearestVolumeStats(path);
    return stats ? std::optional(qint64(stats->f_blocks) * qint64(stats->f_frsize)) : std::nullopt;
}

std::optional<DriveFacts> volumeFacts(const QString &path)
{
    // statvfs of the path itself, not the nearest folder, so a path that does not exist gives
    // nullopt.
    const auto stats = volumeStats(path);
    if (!stats)
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    std::optional<MountEntry> mount;
    try {
        // The canonical path lets a path reached through a symlink be matched against real mount
        // points; an unreadable mount table gives nullopt.
        mount = mountHolding(readMountTable(), canonical.isEmpty() ? path : canonical);
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
    if (!mount)
        return std::nullopt;
    return DriveFacts {
        isRemovableBlockDevice(mount->device),
        fileSystemName(mount->type, stats->f_blocks,
                       isFuseMount(mount->type) ? bootSectorOf(mount->device) : QByteArray()),
        availableOf(*stats),
    };
}

std::optional<DriveFacts> simulatedDriveFacts(const QString &root)
{
    const auto stats = volumeStats(root);
    if (!stats)
        return std::nullopt;
    // Fixed as removable FAT32; only the free space comes from the folder's volume.
    return DriveFacts {true, QStringLiteral("FAT32"), availableOf(*stats)};
}

} // namespace platform
