/*
 * Checks the pure helpers behind the drive list. They build fixed A–Z roots for Windows and for a
 * folder of simulated drives, map a simulated root back to a Windows-style name, and give Linux
 * mount paths stable drive letters. They also parse an escaped mount table, pick which mounts
 * count as user volumes and which mount holds a path, and name a file system from its mount type,
 * cluster count and first sector. Each helper gets literal input, so no real drive is needed.
 * DriveLetters is the only stateful piece: its assign calls must run on one object in sequence,
 * since letters carry over between calls.
 */
#include "platform/drive_list.h"
#include "platform/mount_table.h"

#include <QTest>

using platform::DriveRoot;
using platform::MountEntry;

// These optional types serve as QTest data columns, which requires them to be registered
// metatypes.
Q_DECLARE_METATYPE(std::optional<MountEntry>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A volume's first sector with the signature at its end and `label` at `offset`.
QByteArray bootSector(qsizetype offset, QByteArrayView label)
{
    // Starts from 512 zero bytes so that only the label and the signature are set. Replacing with
    // a label of equal length keeps the size at 512.
    QByteArray sector(512, '\0');
    sector.replace(offset, label.size(), label.toByteArray());
    // The last two bytes hold the signature that fileSystemName checks before trusting any label.
    sector[510] = '\x55';
    sector[511] = '\xAA';
    return sector;
}

QString lettersOf(const QList<DriveRoot> &drives)
{
    QString letters;
    for (const DriveRoot &drive : drives)
        letters += drive.letter;
    return letters;
}

} // namespace

class DrivesTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsAndSimulatedRoots()
    {
        const QList<DriveRoot> windows = platform::windowsDriveRoots();
        // Every letter appears, A first and Z last, and each root is the letter, a colon and a
        // backslash.
        QCOMPARE(lettersOf(windows), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(windows.first().root, QStringLiteral("A:\\"));
        QCOMPARE(windows.last().root, QStringLiteral("Z:\\"));

        // A missing trailing separator is added, so "/tmp/drives" yields "/tmp/drives/E/" at index
        // 4 (A is 0, E is 4).
        const QList<DriveRoot> posix = platform::simulatedDriveRoots("/tmp/drives", QLatin1Char('/'));
        QCOMPARE(lettersOf(posix), lettersOf(windows));
        QCOMPARE(posix[4], (DriveRoot {QLatin1Char('E'), "/tmp/drives/E/"}));
        // A folder that already ends in its separator gets no second one; index 6 is G.
        QCOMPARE(platform::simulatedDriveRoots("C:\\sim\\", QLatin1Char('\\'))[6],
                 (DriveRoot {QLatin1Char('G'), "C:\\sim\\G\\"}));
    }

    // A parent sees a simulated pen as Windows shows a pen; real roots stay as they are.
    void shownRoot_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<std::optional<QString>>("simulated");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("shown");
        const std::optional<QString> none;
        const std::optional<QString> drives(QStringLiteral("/tmp/zuvo-demo/drives"));
        // A root that is exactly the simulated folder, one letter and the separator is shown as
        // that letter's Windows root.
        QTest::addRow("a simulated drive") << "/tmp/zuvo-demo/drives/E/" << drives << QChar(u'/') << "E:\\";
        // The simulated folder may be given with or without its trailing separator.
        QTest::addRow("the folder given with its separator")
            << "/tmp/zuvo-demo/drives/A/" << std::optional<QString>("/tmp/zuvo-demo/drives/") << QChar(u'/') << "A:\\";
        QTest::addRow("a simulated drive on Windows")
            << "C:\\sim\\G\\" << std::optional<QString>("C:\\sim") << QChar(u'\\') << "G:\\";
        // Only the letter folder itself is renamed; anything deeper keeps its real path.
        QTest::addRow("a folder inside a simulated drive")
            << "/tmp/zuvo-demo/drives/E/EBOOK/" << drives << QChar(u'/') << "/tmp/zuvo-demo/drives/E/EBOOK/";
        // Two letters do not name a drive, so the path stays as it is.
        QTest::addRow("a sub-folder not named by a letter")
            << "/tmp/zuvo-demo/drives/EE/" << drives << QChar(u'/') << "/tmp/zuvo-demo/drives/EE/";
        QTest::addRow("a Linux volume") << "/media/ayse/PEN/" << none << QChar(u'/') << "/media/ayse/PEN/";
        QTest::addRow("a Linux volume beside simulated drives")
            << "/media/ayse/PEN/" << drives << QChar(u'/') << "/media/ayse/PEN/";
        QTest::addRow("a Windows drive") << "E:\\" << none << QChar(u'\\') << "E:\\";
    }
    void shownRoot()
    {
        QFETCH(QString, root);
        QFETCH(std::optional<QString>, simulated);
        QFETCH(QChar, separator);
        QFETCH(QString, shown);
        QCOMPARE(platform::shownRoot(root, simulated, separator), shown);
    }

    void lettersStayWithTheirVolumes()
    {
        // The first two paths get D and E in input order, and every root gains a trailing slash.
        platform::DriveLetters letters;
        QCOMPARE(letters.assign({"/media/a/PEN", "/media/a/USB"}),
                 (QList<DriveRoot> {{QLatin1Char('D'), "/media/a/PEN/"}, {QLatin1Char('E'), "/media/a/USB/"}}));
        // The pen is pulled out: the stick keeps E.
        QCOMPARE(letters.assign({"/media/a/USB"}), (QList<DriveRoot> {{QLatin1Char('E'), "/media/a/USB/"}}));
        // A new volume takes the free D, whatever the table's order.
        const QList<DriveRoot> expected {{QLatin1Char('D'), "/media/a/NEW/"}, {QLatin1Char('E'), "/media/a/USB/"}};
        // E stays with USB because it was seen before, and NEW takes D, the lowest free letter,
        // wherever it stands in the input.
        QCOMPARE(letters.assign({"/media/a/USB", "/media/a/NEW"}), expected);
        // The result is ordered by letter, not by input order, so both calls return the same list.
        QCOMPARE(letters.assign({"/media/a/NEW", "/media/a/USB"}), expected);
    }

    void lettersRunOutAfterTwentySix()
    {
        QStringList paths;
        // Makes 27 paths, one more than there are letters.
        for (int i = 0; i < 27; ++i)
            paths << QStringLiteral("/mnt/v%1").arg(i);
        platform::DriveLetters letters;
        const QList<DriveRoot> drives = letters.assign(paths);
        // v0 to v22 take D to Z, then assignment wraps round to A, B and C for v23 to v25, and v26
        // gets none. The list is sorted by letter, so A (v23) comes first and D (v0) is fourth.
        QCOMPARE(lettersOf(drives), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(drives[3].root, QStringLiteral("/mnt/v0/"));
        QCOMPARE(drives[0].root, QStringLiteral("/mnt/v23/"));
    }

    void parsesTheMountTable()
    {
        // Escapes are octal: \040 is a blank and \134 a backslash. The empty line and the line
        // with too few fields are dropped. The last line is read without a trailing newline, and
        // only device, mount path and type are kept.
        const QByteArray table = "/dev/sdb1 /media/ayse/MY\\040PEN vfat rw,nosuid 0 0\n"
                                 "\n"
                                 "broken-line\n"
                                 "/dev/sdc1 /mnt/back\\134slash exfat rw 0 0\n"
                                 "tmpfs /run tmpfs rw 0 0";
        QCOMPARE(platform::parseMountTable(table),
                 (QList<MountEntry> {
                     {"/dev/sdb1", "/media/ayse/MY PEN", "vfat"},
                     {"/dev/sdc1", "/mnt/back\\slash", "exfat"},
                     {"tmpfs", "/run", "tmpfs"},
                 }));
    }

    void userVolumes_data()
    {
        QTest::addColumn<QString>("mountPath");
        QTest::addColumn<bool>("isUserVolume");
        // Mounts below /media and below /run/media count as user volumes, as do /mnt itself and
        // anything below it.
        QTest::addRow("udisks") << "/media/ayse/PEN" << true;
        QTest::addRow("run media") << "/run/media/ayse/PEN" << true;
        QTest::addRow("mnt itself") << "/mnt" << true;
        QTest::addRow("below mnt") << "/mnt/usb" << true;
        // /media itself only holds user mounts and is not one.
        QTest::addRow("media itself") << "/media" << false;
        QTest::addRow("system root") << "/" << false;
        QTest::addRow("home") << "/home" << false;
        // Matching goes by whole path components, so a name that merely begins with /media is not
        // under it.
        QTest::addRow("look-alike") << "/mediafiles/x" << false;
    }
    void userVolumes()
    {
        QFETCH(QString, mountPath);
        QFETCH(bool, isUserVolume);
        QCOMPARE(platform::isUserVolume(mountPath), isUserVolume);
    }

    void mountHolding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<MountEntry>>("expected");
        const MountEntry root {"/dev/vda", "/", "ext4"};
        const MountEntry pen {"/dev/sdb1", "/media/a/PEN", "vfat"};
        const MountEntry remounted {"/dev/sdc1", "/media/a/PEN", "exfat"};
        // Two entries share /media/a/PEN, and the later one wins. The trailing slash on the asked
        // path does not prevent the match.
        QTest::addRow("the mount path with a slash") << "/media/a/PEN/" << std::optional(remounted);
        // The deepest mount path that contains the path as a whole component wins over /.
        QTest::addRow("a folder below it") << "/media/a/PEN/EBOOK" << std::optional(remounted);
        // PEN2 is not below PEN, so only / holds it.
        QTest::addRow("a look-alike name") << "/media/a/PEN2" << std::optional(root);
        // A relative path is held by no mount.
        QTest::addRow("relative path") << "media" << std::optional<MountEntry>();
    }
    void mountHolding()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<MountEntry>, expected);
        const QList<MountEntry> table {
            {"/dev/vda", "/", "ext4"}, {"/dev/sdb1", "/media/a/PEN", "vfat"}, {"/dev/sdc1", "/media/a/PEN", "exfat"}};
        QCOMPARE(platform::mountHolding(table, path), expected);
    }

    void fileSystemNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<quint64>("clusters");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sector");
        // For vfat the cluster count decides: 65525 or more is FAT32, and 65524 or fewer is plain
        // FAT.
        QTest::addRow("FAT32 at its smallest") << "vfat" << quint64(65525) << "FAT32" << QByteArray();
        QTest::addRow("FAT16 at its largest") << "vfat" << quint64(65524) << "FAT" << QByteArray();
        // msdos mounts follow the same cluster rule.
        QTest::addRow("msdos driver") << "msdos" << quint64(1000000) << "FAT32" << QByteArray();
        QTest::addRow("exFAT") << "exfat" << quint64(1000000) << "exFAT" << QByteArray();
        // ntfs3 is named NTFS, and any type not singled out is returned as it stands.
        QTest::addRow("NTFS, new driver") << "ntfs3" << quint64(1000000) << "NTFS" << QByteArray();
        QTest::addRow("others as named") << "ext4" << quint64(1000000) << "ext4" << QByteArray();
        // A FUSE mount is told by its volume first, then by a driver that serves one file system.
        QTest::addRow("fuse, FAT32 volume") << "fuseblk" << quint64(1000000) << "FAT32" << bootSector(82, "FAT32   ");
        // The FAT16 label sits at offset 54.
        QTest::addRow("fuse, FAT16 volume") << "fuseblk" << quint64(1000) << "FAT" << bootSector(54, "FAT16   ");
        // exFAT and NTFS both keep their name at offset 3.
        QTest::addRow("fuse, exFAT volume") << "fuseblk" << quint64(1000000) << "exFAT" << bootSector(3, "EXFAT   ");
        QTest::addRow("fuse, NTFS volume") << "fuse.ntfs-3g" << quint64(1000000) << "NTFS" << bootSector(3, "NTFS    ");
        // With no sector read, a FUSE driver that serves one file system still names that file
        // system.
        QTest::addRow("fuse FAT driver, unread volume")
            << "fuse.fusefat" << quint64(1000000) << "FAT32" << QByteArray();
        QTest::addRow("fuse exFAT driver, unread volume")
            << "fuse.exfat" << quint64(1000000) << "exFAT" << QByteArray();
        // fuseblk can serve any file system, so without a readable sector the name is empty.
        QTest::addRow("fuse, unread volume") << "fuseblk" << quint64(1000000) << "" << QByteArray();
        // Cutting the sector to 510 bytes drops the signature, so even a correct label is not
        // trusted.
        QTest::addRow("fuse, a sector without its signature")
            << "fuseblk" << quint64(1000000) << "" << bootSector(82, "FAT32   ").left(510);
    }
    void fileSystemNames()
    {
        QFETCH(QString, type);
        QFETCH(quint64, clusters);
        QFETCH(QString, name);
        QFETCH(QByteArray, sector);
        QCOMPARE(platform::fileSystemName(type, clusters, sector), name);
    }
};

QTEST_GUILESS_MAIN(DrivesTest)
#include "tst_drives.moc"
