/*
 * Turns the text of a mount table into entries and answers questions about them, with no state
 * kept between calls. parseMountTable yields the entries, with escapes decoded, that mountHolding
 * searches for the mount with the longest path holding a given path. fileSystemName maps a mount
 * type to a file system name. For FUSE mounts it asks fileSystemOfBootSector first and falls back
 * on the driver name.
 */
#include "mount_table.h"

#include <QFile>

namespace platform {

namespace {

// Only a backslash followed by three octal digits is decoded, so a shorter run stays literal. For
// "a\040b", (0<<6)|(4<<3)|0 gives 32, a blank, and "a b" results. The i += 3 plus the loop's step
// passes all four characters.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

// Whether `path` is `mountPath` or lies below it.
bool holds(const QString &mountPath, const QString &path)
{
    // The general rule below would demand a "//" prefix, so the root is taken to hold every
    // absolute path.
    if (mountPath == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The appended slash keeps "/mnt/usb" from holding "/mnt/usb2".
    return path == mountPath || path.startsWith(mountPath + QLatin1Char('/'));
}

} // namespace

QList<MountEntry> parseMountTable(QByteArrayView table)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : QByteArray(table.data(), table.size()).split('\n')) {
        // Blanks inside a field are escaped, so blanks only ever separate fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Blank and truncated lines have fewer than three fields and are skipped.
        if (fields.size() < 3)
            continue;
        entries.append({QFile::decodeName(unescaped(fields[0])), QFile::decodeName(unescaped(fields[1])),
                        QFile::decodeName(unescaped(fields[2]))});
    }
    return entries;
}

bool isUserVolume(const QString &mountPath)
{
    for (const QLatin1String parent :
         {QLatin1String("/media/"), QLatin1String("/run/media/"), QLatin1String("/mnt/")}) {
        // The size test leaves out the bare "/media/" itself, and the bare "/mnt" is accepted only
        // below.
        if (mountPath.startsWith(parent) && mountPath.size() > parent.size())
            return true;
    }
    return mountPath == QLatin1String("/mnt");
}

std::optional<MountEntry> mountHolding(const QList<MountEntry> &entries, const QString &path)
{
    QString wanted = path;
    // "/mnt/usb/" must match the entry "/mnt/usb", while "/" keeps its only slash.
    while (wanted.size() > 1 && wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    std::optional<MountEntry> best;
    for (const MountEntry &entry : entries) {
        // With >=, a later entry with the same mount path replaces the earlier one.
        if (holds(entry.mountPath, wanted) && (!best || entry.mountPath.size() >= best->mountPath.size()))
            best = entry;
    }
    return best;
}

bool isFuseMount(const QString &mountType)
{
    const QString type = mountType.toLower();
    return type == QLatin1String("fuse") || type == QLatin1String("fuseblk") || type.startsWith(QLatin1String("fuse."));
}

QString fileSystemOfBootSector(QByteArrayView sector)
{
    constexpr qsizetype sectorLength = 512;
    // Bytes 510 and 511 must carry the 0x55 0xAA signature, or the sector names nothing.
    if (sector.size() < sectorLength || sector.at(510) != '\x55' || sector.at(511) != '\xAA')
        return {};
    const QByteArrayView oemName = sector.sliced(3, 8);
    if (oemName == "NTFS    ")
        return QStringLiteral("NTFS");
    if (oemName == "EXFAT   ")
        return QStringLiteral("exFAT");
    // The type labels of the FAT32 and of the older boot sector layouts.
    if (sector.sliced(82, 8) == "FAT32   ")
        return QStringLiteral("FAT32");
    if (sector.sliced(54, 5) == "FAT12" || sector.sliced(54, 5) == "FAT16")
        return QStringLiteral("FAT");
    return {};
}

QString fileSystemName(const QString &mountType, quint64 clusterCount, QByteArrayView bootSector)
{
    if (isFuseMount(mountType)) {
        if (QString named = fileSystemOfBootSector(bootSector); !named.isEmpty())
            return named;
        // "fuse.ntfs-3g" gives "ntfs-3g", while "fuse" or "fuseblk" give an empty driver and so an
        // empty name.
        const QString driver = mountType.toLower().section(QLatin1Char('.'), 1);
        if (driver == QLatin1String("fusefat"))
            return fileSystemName(QStringLiteral("vfat"), clusterCount);
        if (driver.startsWith(QLatin1String("exfat")))
            return QStringLiteral("exFAT");
        if (driver.startsWith(QLatin1String("ntfs")))
            return QStringLiteral("NTFS");
        return {};
    }
    const QString type = mountType.toLower();
    if (type == QLatin1String("vfat") || type == QLatin1String("msdos") || type == QLatin1String("fat"))
        return clusterCount >= 65525 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    if (type == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    if (type == QLatin1String("ntfs") || type == QLatin1String("ntfs3"))
        return QStringLiteral("NTFS");
    return mountType;
}

} // namespace platform
