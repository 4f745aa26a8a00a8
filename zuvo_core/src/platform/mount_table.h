#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The rules for reading the POSIX mount table ("/proc/self/mounts"); portable,
// so that they are tested with written tables.
namespace platform {

struct MountEntry
{
    QString device;
    QString mountPath;
    QString type;

    friend bool operator==(const MountEntry &, const MountEntry &) = default;
};

// One entry per well-formed line, in table order, with the octal escapes of
// blanks and backslashes ("\040") decoded.
QList<MountEntry> parseMountTable(QByteArrayView table);

// A volume a user plugs in or mounts by hand: under /media, /run/media or /mnt.
bool isUserVolume(const QString &mountPath);

// The entry whose mount path holds `path` most closely; later entries hide
// earlier ones at the same mount path, as the system does.
std::optional<MountEntry> mountHolding(const QList<MountEntry> &entries, const QString &path);

// The name Windows would report for the file system: "FAT32" or "FAT" for a FAT
// volume, told apart by its cluster count as Windows does; "exFAT"; "NTFS";
// other types as the mount table names them. A FUSE mount ("fuseblk",
// "fuse.<driver>") names its driver at best, so its volume's boot sector tells,
// then a driver known to serve one file system; empty when neither can tell.
QString fileSystemName(const QString &mountType, quint64 clusterCount, QByteArrayView bootSector = {});
// Whether the mount table's type is a FUSE mount's.
bool isFuseMount(const QString &mountType);
// The file system a volume's first sector names: "FAT32", "FAT", "exFAT",
// "NTFS"; empty for anything else.
QString fileSystemOfBootSector(QByteArrayView sector);

} // namespace platform
