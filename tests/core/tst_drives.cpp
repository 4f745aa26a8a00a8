#include "device/disk_space.h"
#include "file_contents.h"
#include "platform/drive_list.h"
#include "platform/mount_table.h"
#include "platform/volume_facts.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using platform::DriveRoot;
using platform::MountEntry;

Q_DECLARE_METATYPE(std::optional<MountEntry>)

namespace {

QString lettersOf(const QList<DriveRoot> &drives)
{
    QString letters;
    for (const DriveRoot &drive : drives)
        letters += drive.letter;
    return letters;
}

// A small tmpfs of a known size, mounted for one test (root only).
class TmpfsMount
{
public:
    explicit TmpfsMount(const QString &path)
        : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=2m") == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

class DrivesTest : public QObject
{
    Q_OBJECT

private slots:
    void windowsAndSimulatedRoots()
    {
        const QList<DriveRoot> windows = platform::windowsDriveRoots();
        QCOMPARE(lettersOf(windows), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(windows.first().root, QStringLiteral("A:\\"));
        QCOMPARE(windows.last().root, QStringLiteral("Z:\\"));

        const QList<DriveRoot> posix = platform::simulatedDriveRoots("/tmp/drives", QLatin1Char('/'));
        QCOMPARE(lettersOf(posix), lettersOf(windows));
        QCOMPARE(posix[4], (DriveRoot {QLatin1Char('E'), "/tmp/drives/E/"}));
        QCOMPARE(platform::simulatedDriveRoots("C:\\sim\\", QLatin1Char('\\'))[6],
                 (DriveRoot {QLatin1Char('G'), "C:\\sim\\G\\"}));
    }

    void lettersStayWithTheirVolumes()
    {
        platform::DriveLetters letters;
        QCOMPARE(letters.assign({"/media/a/PEN", "/media/a/USB"}),
                 (QList<DriveRoot> {{QLatin1Char('D'), "/media/a/PEN/"}, {QLatin1Char('E'), "/media/a/USB/"}}));
        // The pen is pulled out: the stick keeps E.
        QCOMPARE(letters.assign({"/media/a/USB"}), (QList<DriveRoot> {{QLatin1Char('E'), "/media/a/USB/"}}));
        // A new volume takes the free D, whatever the table's order.
        const QList<DriveRoot> expected {{QLatin1Char('D'), "/media/a/NEW/"}, {QLatin1Char('E'), "/media/a/USB/"}};
        QCOMPARE(letters.assign({"/media/a/USB", "/media/a/NEW"}), expected);
        QCOMPARE(letters.assign({"/media/a/NEW", "/media/a/USB"}), expected);
    }

    void lettersRunOutAfterTwentySix()
    {
        QStringList paths;
        for (int i = 0; i < 27; ++i)
            paths << QStringLiteral("/mnt/v%1").arg(i);
        platform::DriveLetters letters;
        const QList<DriveRoot> drives = letters.assign(paths);
        QCOMPARE(lettersOf(drives), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(drives[3].root, QStringLiteral("/mnt/v0/"));
        QCOMPARE(drives[0].root, QStringLiteral("/mnt/v23/"));
    }

    void mountedVolumesOfThisComputer()
    {
        if (platform::simulatedDrivesDir())
            QSKIP("ZUVO_DRIVES_DIR is set");
        const QList<DriveRoot> first = QCoro::waitFor(platform::currentDrives());
        for (const DriveRoot &drive : first) {
            QVERIFY(drive.root.endsWith('/'));
            QVERIFY2(platform::isUserVolume(drive.root.chopped(1)), qPrintable(drive.root));
        }
        QVERIFY(std::is_sorted(first.begin(), first.end(),
                               [](const DriveRoot &a, const DriveRoot &b) { return a.letter < b.letter; }));
        QCOMPARE(QCoro::waitFor(platform::currentDrives()), first);
    }

    void parsesTheMountTable()
    {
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
        QTest::addRow("udisks") << "/media/ayse/PEN" << true;
        QTest::addRow("run media") << "/run/media/ayse/PEN" << true;
        QTest::addRow("mnt itself") << "/mnt" << true;
        QTest::addRow("below mnt") << "/mnt/usb" << true;
        QTest::addRow("media itself") << "/media" << false;
        QTest::addRow("system root") << "/" << false;
        QTest::addRow("home") << "/home" << false;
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
        QTest::addRow("the mount path with a slash") << "/media/a/PEN/" << std::optional(remounted);
        QTest::addRow("a folder below it") << "/media/a/PEN/EBOOK" << std::optional(remounted);
        QTest::addRow("a look-alike name") << "/media/a/PEN2" << std::optional(root);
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
        QTest::addRow("FAT32 at its smallest") << "vfat" << quint64(65525) << "FAT32";
        QTest::addRow("FAT16 at its largest") << "vfat" << quint64(65524) << "FAT";
        QTest::addRow("msdos driver") << "msdos" << quint64(1000000) << "FAT32";
        QTest::addRow("exFAT") << "exfat" << quint64(1000000) << "exFAT";
        QTest::addRow("NTFS, new driver") << "ntfs3" << quint64(1000000) << "NTFS";
        QTest::addRow("others as named") << "ext4" << quint64(1000000) << "ext4";
    }
    void fileSystemNames()
    {
        QFETCH(QString, type);
        QFETCH(quint64, clusters);
        QFETCH(QString, name);
        QCOMPARE(platform::fileSystemName(type, clusters), name);
    }

    void removableFromSysfs_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("removable");
        QTest::addRow("partition of a removable disk") << "/dev/sdb1" << true;
        QTest::addRow("removable disk itself") << "/dev/sdb" << true;
        QTest::addRow("partition of a fixed disk") << "/dev/sda1" << false;
        QTest::addRow("unknown device") << "/dev/sdq" << false;
        QTest::addRow("not a device") << "tmpfs" << false;
    }
    void removableFromSysfs()
    {
        QFETCH(QString, device);
        QFETCH(bool, removable);
        // The shape of sysfs: class/block links to the disks and partitions under devices/.
        QTemporaryDir sys;
        const QString disks = sys.path() + "/devices/pci0/usb1/block";
        writeFile(disks + "/sdb/removable", "1\n");
        writeFile(disks + "/sdb/sdb1/partition", "1\n");
        writeFile(disks + "/sda/removable", "0\n");
        writeFile(disks + "/sda/sda1/partition", "1\n");
        QDir().mkpath(sys.path() + "/class/block");
        for (const char *name : {"sdb", "sdb/sdb1", "sda", "sda/sda1"})
            QVERIFY(QFile::link(disks + "/" + name, sys.path() + "/class/block/" + QString(name).section('/', -1)));
        QCOMPARE(platform::isRemovableBlockDevice(device, sys.path()), removable);
    }

    void factsOfARealVolume()
    {
        QTemporaryDir folder;
        // A blank in the mount path comes back escaped from the mount table.
        const QString path = folder.path() + "/my pen";
        const TmpfsMount tmpfs(path);
        if (!tmpfs.mounted())
            QSKIP("mounting a tmpfs needs root");
        QCOMPARE(platform::volumeFacts(path + "/"), (DriveFacts {false, "tmpfs", 2 << 20}));

        writeFile(path + "/book.bnf", QByteArray(1 << 20, 'x'));
        QCOMPARE(platform::volumeFacts(path)->freeBytes, qint64(1 << 20));
        // The free space of a path not made yet is its volume's.
        QCOMPARE(QCoro::waitFor(DiskSpace::freeBytes(path + "/cache/books/x.bnf.part")),
                 std::optional<qint64>(1 << 20));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(path));
        const std::optional<qint64> relative = QCoro::waitFor(DiskSpace::freeBytes("cache"));
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(relative, std::optional<qint64>(1 << 20));
    }

    void factsOfTheTemporaryFolder()
    {
        QTemporaryDir folder;
        const std::optional<DriveFacts> facts = platform::volumeFacts(folder.path());
        QVERIFY(facts);
        const QStorageInfo volume(folder.path());
        QCOMPARE(facts->fileSystem, QString::fromUtf8(volume.fileSystemType()));
        // Others write to the same disk meanwhile: equal within 64 MiB.
        QVERIFY(qAbs(facts->freeBytes - volume.bytesAvailable()) < (64 << 20));
        QCOMPARE(platform::simulatedDriveFacts(folder.path())->fileSystem, QStringLiteral("FAT32"));
        QVERIFY(platform::simulatedDriveFacts(folder.path())->removable);
        QVERIFY(!platform::simulatedDriveFacts(folder.path() + "/gone"));
        QVERIFY(!platform::volumeFacts(folder.path() + "/gone"));
    }
};

QTEST_GUILESS_MAIN(DrivesTest)
#include "tst_drives.moc"
