// The volumes of this computer as POSIX systems tell them: the mount table, sysfs
// and statvfs. Built on POSIX systems only, as the code it tests is.
#include "file_contents.h"
#include "platform/disk_space.h"
#include "platform/drive_list.h"
#include "platform/volume_facts.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using platform::DriveRoot;

namespace {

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

class VolumesTest : public QObject
{
    Q_OBJECT

private slots:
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
        // The size stays what the volume was made with, whatever it holds.
        QCOMPARE(QCoro::waitFor(DiskSpace::totalBytes(path + "/cache/books/x.bnf.part")),
                 std::optional<qint64>(2 << 20));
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
        // Unlike the free space, the size does not move while others write.
        const std::optional<qint64> total = QCoro::waitFor(DiskSpace::totalBytes(folder.path() + "/gone/book.bnf"));
        QCOMPARE(total, std::optional<qint64>(volume.bytesTotal()));
        QVERIFY(*total >= facts->freeBytes);
    }
};

QTEST_GUILESS_MAIN(VolumesTest)
#include "tst_volumes_posix.moc"
