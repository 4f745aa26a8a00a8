/*
 * Checks the Windows drive queries against a fake drive instead of the system. Each row hands
 * platform::win32::driveFacts or freeBytes a path and canned answers through DriveCalls. It then
 * compares the result and the roots the fake was asked about. Both functions read the same disk
 * space answer: driveFacts must report the volume's free space, and freeBytes the caller's share.
 * A path that names no drive letter must reach no call at all.
 */
#include "platform/win32_drive_facts.h"

#include <QTest>

using platform::win32::DiskSpaceAnswer;
using platform::win32::DriveCalls;

// QTest data columns hold these optionals, so each type needs a declared metatype.
Q_DECLARE_METATYPE(std::optional<DriveFacts>)
Q_DECLARE_METATYPE(std::optional<DiskSpaceAnswer>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A drive that answers the system's calls as given and notes every root it was asked about.
struct FakeDrive
{
    // The drive type answer. The rows pair 1 with a letter not in use, 2 with removable drives and
    // 3 with a fixed disk.
    unsigned type = 1;
    // An empty optional stands for a query the system could not answer, as in the empty
    // card-reader slot row. There the facts still come back, with an empty file system name and
    // zero free bytes.
    std::optional<QString> fileSystem;
    std::optional<DiskSpaceAnswer> space;
    // Every root passed to any of the three calls is noted, in order and with duplicates kept, so
    // the tests can check both which root was asked about and how often.
    QStringList asked;

    DriveCalls calls()
    {
        // Each lambda captures this, so the FakeDrive must outlive the returned DriveCalls. In the
        // tests, both live in the same test function.
        DriveCalls calls;
        calls.driveType = [this](const QString &root) {
            asked << root;
            return type;
        };
        calls.fileSystem = [this](const QString &root) {
            asked << root;
            return fileSystem;
        };
        calls.diskSpace = [this](const QString &root) {
            asked << root;
            return space;
        };
        return calls;
    }
};

// The three values differ so that a mix-up shows: the rows expect driveFacts to report the third
// one and freeBytes the first.
const DiskSpaceAnswer penSpace {1000, 8'000'000'000, 1'073'741'824};

} // namespace

class Win32DriveFactsTest : public QObject
{
    Q_OBJECT

private slots:
    void driveFacts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<std::optional<QString>>("fileSystem");
        QTest::addColumn<std::optional<DiskSpaceAnswer>>("space");
        QTest::addColumn<std::optional<DriveFacts>>("expected");
        QTest::addColumn<QString>("root");

        // The free bytes are the volume's, as Win32_LogicalDisk's FreeSpace, not the caller's share.
        QTest::addRow("removable FAT32 pen")
            << "E:\\" << 2u << std::optional<QString>("FAT32") << std::optional(penSpace)
            << std::optional(DriveFacts {true, "FAT32", 1'073'741'824}) << "E:\\";
        // The root is upper-cased and cut from the path before any call, so e:\EBOOK\kitap.bnf is
        // asked about as E:\. The file system name passes through as given.
        QTest::addRow("a path on the drive, lower case")
            << "e:\\EBOOK\\kitap.bnf" << 2u << std::optional<QString>("exFAT") << std::optional(penSpace)
            << std::optional(DriveFacts {true, "exFAT", 1'073'741'824}) << "E:\\";
        QTest::addRow("fixed disk") << "C:\\" << 3u << std::optional<QString>("NTFS") << std::optional(penSpace)
                                    << std::optional(DriveFacts {false, "NTFS", 1'073'741'824}) << "C:\\";
        // A failed name and space query still gives facts. The drive type alone decides removable,
        // the name is empty and the free bytes are zero.
        QTest::addRow("empty card-reader slot")
            << "F:\\" << 2u << std::optional<QString>() << std::optional<DiskSpaceAnswer>()
            << std::optional(DriveFacts {true, QString(), 0}) << "F:\\";
        QTest::addRow("letter not in use")
            << "Q:\\" << 1u << std::optional<QString>() << std::optional<DiskSpaceAnswer>()
            << std::optional(DriveFacts {false, QString(), 0}) << "Q:\\";
        // A path without a drive letter gives no result at all. Because the root column is empty,
        // no call may be made either.
        QTest::addRow("path beginning with a digit")
            << "1:\\" << 2u << std::optional<QString>("FAT32") << std::optional(penSpace) << std::optional<DriveFacts>()
            << QString();
        QTest::addRow("path beginning with a backslash")
            << "\\\\server\\share" << 2u << std::optional<QString>("FAT32") << std::optional(penSpace)
            << std::optional<DriveFacts>() << QString();
        QTest::addRow("empty path") << "" << 2u << std::optional<QString>("FAT32") << std::optional(penSpace)
                                    << std::optional<DriveFacts>() << QString();
    }

    void driveFacts()
    {
        QFETCH(QString, path);
        QFETCH(unsigned, type);
        QFETCH(std::optional<QString>, fileSystem);
        QFETCH(std::optional<DiskSpaceAnswer>, space);
        QFETCH(std::optional<DriveFacts>, expected);
        QFETCH(QString, root);
        // The braces set type, fileSystem, space and an empty asked list, in member order.
        FakeDrive drive {type, fileSystem, space, {}};

        QCOMPARE(platform::win32::driveFacts(path, drive.calls()), expected);
        // The loop accepts any number of calls as long as each names the expected root. The next
        // check then demands at least one call when a root is expected, and none when it is empty.
        for (const QString &asked : std::as_const(drive.asked))
            QCOMPARE(asked, root);
        QCOMPARE(drive.asked.isEmpty(), root.isEmpty());
    }

    void freeBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("currentDirectory");
        QTest::addColumn<std::optional<DiskSpaceAnswer>>("space");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::addColumn<QString>("root");

        // The caller's share, as System.IO.DriveInfo's AvailableFreeSpace.
        QTest::addRow("folder on a drive")
            << "E:\\EBOOK"
            << "C:\\Users\\ayse" << std::optional(penSpace) << std::optional<qint64>(1000) << "E:\\";
        QTest::addRow("forward slashes") << "E:/EBOOK/kitap.bnf"
                                         << "C:\\" << std::optional(penSpace) << std::optional<qint64>(1000) << "E:\\";
        QTest::addRow("lower-case root kept")
            << "c:\\"
            << "D:\\" << std::optional(penSpace) << std::optional<qint64>(1000) << "c:\\";
        // A relative path takes its root from the current directory: D:\Users\ayse gives D:\.
        QTest::addRow("relative path on the current drive")
            << "books\\x.bnf.part"
            << "D:\\Users\\ayse" << std::optional(penSpace) << std::optional<qint64>(1000) << "D:\\";
        // A network share gets no answer and no call, whether it is named directly or reached
        // through a relative path from a share.
        QTest::addRow("network share") << "\\\\server\\share\\books"
                                       << "C:\\" << std::optional(penSpace) << std::optional<qint64>() << QString();
        QTest::addRow("relative path under a network share")
            << "books"
            << "\\\\server\\share" << std::optional(penSpace) << std::optional<qint64>() << QString();
        // A missing space answer gives an empty result rather than zero, yet the root was still
        // asked about.
        QTest::addRow("drive not ready") << "F:\\"
                                         << "C:\\" << std::optional<DiskSpaceAnswer>() << std::optional<qint64>()
                                         << "F:\\";
    }

    void freeBytes()
    {
        QFETCH(QString, path);
        QFETCH(QString, currentDirectory);
        QFETCH(std::optional<DiskSpaceAnswer>, space);
        QFETCH(std::optional<qint64>, expected);
        QFETCH(QString, root);
        FakeDrive drive {2, QStringLiteral("FAT32"), space, {}};

        QCOMPARE(platform::win32::freeBytes(path, currentDirectory, drive.calls()), expected);
        // Here the asked list must match exactly, so freeBytes makes one call for a drive root and
        // none for a share.
        QCOMPARE(drive.asked, root.isEmpty() ? QStringList() : QStringList {root});
    }
};

QTEST_GUILESS_MAIN(Win32DriveFactsTest)
#include "tst_win32_drive_facts.moc"
