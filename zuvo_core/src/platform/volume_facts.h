#pragma once

#include "drive_facts.h"
#include "mount_table.h"

#include <QList>
#include <QString>

#include <optional>

// What POSIX systems tell about a mounted volume, from the mount table, sysfs
// and statvfs. Blocking calls: event-loop code runs them through runOffLoop.
// Built on POSIX systems only.
namespace platform {

// "/proc/self/mounts" (or "/proc/mounts"); a FileSystemError when neither reads.
QList<MountEntry> readMountTable();

// Whether the block device (a "/dev/..." path, possibly a link such as
// /dev/disk/by-label/PEN) says its medium is removable; a partition answers for
// its disk. False for anything that is not a block device.
bool isRemovableBlockDevice(const QString &device, const QString &sysfsRoot = QStringLiteral("/sys"));

// The bytes available to this user on the volume holding `path`, asked of the
// nearest folder that exists; none when even that cannot be asked.
std::optional<qint64> availableBytes(const QString &path);
// The size in bytes of the volume holding `path`, asked the same way.
std::optional<qint64> totalBytes(const QString &path);

// Removable, the file-system name and the available bytes of the volume whose
// root (or any folder) is `path`; none when the system cannot tell.
std::optional<DriveFacts> volumeFacts(const QString &path);

// A simulated drive is removable FAT32 with the real free space of its folder.
std::optional<DriveFacts> simulatedDriveFacts(const QString &root);

} // namespace platform
