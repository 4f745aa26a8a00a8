/*
 * Checks the drive scan, drive facts, disk space, install and delete code against a real removable
 * drive letter whose root comes from the environment. initTestCase skips the whole class when no
 * drive is named, and otherwise requires simulated drives to be off and the letter to report as
 * removable. init empties the drive before every slot and cleanupTestCase empties it at the end,
 * so each slot starts on a blank drive. Books are written by download, installed through
 * PenInstaller and compared byte for byte. ScopedFileFault injects Windows error codes into
 * installs, and a handle opened without sharing blocks a real deletion.
 */
#include "device/device_detector.h"
#include "install/pen_installer.h"
#include "install/pen_ops.h"
#include "platform/disk_space.h"
#include "platform/drive_list.h"
#include "platform/drive_queries.h"

#include "book_file.h"
#include "pen_builder.h"
#include "scoped_file_fault.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using platform::FileStep;

Q_DECLARE_METATYPE(platform::FileStep)
Q_DECLARE_METATYPE(PenInstallError)

// A real removable drive, reached through the system's drive letters as a parent's
// pen is: scripts/test-windows.sh maps a folder as E: of type removable in its Wine
// prefix and names it in ZUVO_TEST_REMOVABLE_DRIVE. The drive's contents are the
// test's; the simulated drives stay off.
class RemovableDriveTest : public QObject
{
    Q_OBJECT

    QString m_root;

    // "EBOOK" is appended directly, so m_root is expected to end with a separator, for example
    // "E:\\" giving "E:\\EBOOK".
    QString ebook() const { return m_root + QStringLiteral("EBOOK"); }

    // Removes every entry at the root, hidden ones included. Failures to remove are not checked.
    void emptyDrive()
    {
        const QDir root(m_root);
        for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // A downloaded book on C:, another volume than the pen's.
    struct Download
    {
        // Held through a pointer, so download can return the struct by value while the folder
        // stays alive. The folder and its book are removed when the Download is destroyed.
        std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
        QString path;
        BnfHeader header;
    };
    static Download download(quint32 bookId, qint64 length)
    {
        Download made;
        made.path = made.folder->filePath(QStringLiteral("%1.bnf").arg(bookId));
        bookfile::write(made.path, bookfile::wellFormed(bookId, length));
        // The header is read back from the file just written. The dereference relies on wellFormed
        // producing a readable header.
        made.header = *BnfHeader::readBlocking(made.path);
        return made;
    }

private slots:
    void initTestCase()
    {
        m_root = qEnvironmentVariable("ZUVO_TEST_REMOVABLE_DRIVE");
        if (m_root.isEmpty())
            QSKIP(
                "no removable test drive: scripts/test-windows.sh maps one and names it in ZUVO_TEST_REMOVABLE_DRIVE");
        // Simulated drives would replace the real drive letters, so they must be off.
        QVERIFY2(!platform::simulatedDrivesDir(), "the simulated drives would hide the drive letters");
        // GetDriveTypeW takes the root path as a wide string, which here is the UTF-16 data of
        // m_root.
        QCOMPARE(GetDriveTypeW(reinterpret_cast<LPCWSTR>(m_root.utf16())), UINT(DRIVE_REMOVABLE));
    }

    void init() { emptyDrive(); }
    void cleanupTestCase()
    {
        if (!m_root.isEmpty())
            emptyDrive();
    }

    void theScanFindsThePenAmongTheDriveLetters()
    {
        PenBuilder(m_root).book("a.bnf", 7, 1000, 3000).listed({"a.bnf"});

        const QList<platform::DriveRoot> drives = waitForTask(platform::currentDrives());
        // The drive list must pair the root's first character, its letter, with the root itself.
        QVERIFY(drives.contains(platform::DriveRoot {m_root.front(), m_root}));
        const QList<DetectedZuvoDevice> pens = waitForTask(DeviceDetector::scanDrives());
        // The drive was emptied before PenBuilder filled it, so exactly one pen, this one, is
        // expected across all letters.
        QCOMPARE(pens.size(), 1);
        QCOMPARE(pens.first().root, m_root);
    }

    void anEmptyRemovableDriveIsAskedOfItsFacts()
    {
        const std::optional<DriveFacts> facts = waitForTask(platform::queryDriveFacts(m_root));
        QVERIFY(facts);
        QVERIFY(facts->removable);
        QVERIFY2(!facts->fileSystem.isEmpty(), "the volume names no file system");
        QVERIFY(facts->freeBytes > 0);
        // A fixed drive is no pen's: C: answers as not removable.
        const std::optional<DriveFacts> system = waitForTask(platform::queryDriveFacts(QStringLiteral("C:\\")));
        QVERIFY(system);
        QVERIFY(!system->removable);
    }

    void freeSpaceAndSizeOfThePen()
    {
        PenBuilder pen(m_root);
        const std::optional<qint64> free = waitForTask(DiskSpace::freeBytes(ebook()));
        const std::optional<qint64> total = waitForTask(DiskSpace::totalBytes(ebook()));
        QVERIFY(free);
        QVERIFY(total);
        QVERIFY(*free > 0);
        // Free space can never exceed the volume's total size.
        QVERIFY(*total >= *free);
        // A book's temporary file, not made yet, counts on its drive.
        QVERIFY(waitForTask(DiskSpace::freeBytes(ebook() + QStringLiteral("\\12.bnf.part"))));
    }

    void aBookIsInstalledAndDeleted()
    {
        PenBuilder pen(m_root);
        const Download book = download(12, 200'000);
        const QString name = PenInstaller::fileName(QStringLiteral("Kitap 12"));

        const PenInstallResult result =
            waitForTask(PenInstaller::install(name, book.header, nullptr, m_root, book.path));
        QVERIFY(std::holds_alternative<PenInstalled>(result));
        const QString installed = ebook() + QLatin1Char('\\') + name;
        QVERIFY(QFile::exists(installed));
        QCOMPARE(QDir(ebook()).entryList(QDir::Files), QStringList {name});
        QFile copy(installed);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile original(book.path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Comparing the full contents confirms that the copy across volumes is exact.
        QVERIFY(copy.readAll() == original.readAll());
        // The handle is closed before deletion, because an open handle can block the delete, as
        // aBookOpenElsewhereIsNotDeleted shows.
        copy.close();

        QCOMPARE(waitForTask(IoPenOps(m_root).deleteBook(name)), std::nullopt);
        QVERIFY(QDir(ebook()).entryList(QDir::Files).isEmpty());
    }

    void aNewerCopyReplacesTheBookInPlace()
    {
        // The rename over an existing name: the same book, longer, under the same name.
        PenBuilder pen(m_root);
        const QString name = PenInstaller::fileName(QStringLiteral("Kitap 12"));
        // The existing file has a different book id (99) and a smaller length, so the size check
        // below shows the new file replaced it.
        pen.book(name, 99, 1000, 3000);
        const Download book = download(12, 100'000);
        const PenInstallResult result =
            waitForTask(PenInstaller::install(name, book.header, nullptr, m_root, book.path));
        QVERIFY(std::holds_alternative<PenInstalled>(result));
        QCOMPARE(QFileInfo(ebook() + QLatin1Char('\\') + name).size(), QFileInfo(book.path).size());
        QCOMPARE(QDir(ebook()).entryList(QDir::Files), QStringList {name});
    }

    void windowsErrorCodesOfAnInstall_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<PenInstallError>("expected");
        // Each row gives the step that fails, the Windows code it reports, and the install error
        // it must map to.
        QTest::addRow("ERROR_HANDLE_DISK_FULL on a write") << FileStep::Write << 39 << PenInstallError::diskFull;
        QTest::addRow("ERROR_DISK_FULL on a write") << FileStep::Write << 112 << PenInstallError::diskFull;
        QTest::addRow("ERROR_DISK_FULL on the flush") << FileStep::Flush << 112 << PenInstallError::diskFull;
        QTest::addRow("ERROR_WRITE_PROTECT on opening") << FileStep::Open << 19 << PenInstallError::writeProtected;
    }

    void windowsErrorCodesOfAnInstall()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(PenInstallError, expected);
        PenBuilder pen(m_root);
        const Download book = download(12, 200'000);
        {
            // The fault covers paths under EBOOK and ends with this block, before the folder is
            // inspected.
            const ScopedFileFault fault({.step = step, .osCode = code, .under = ebook()});
            const PenInstallResult result = waitForTask(PenInstaller::install(
                PenInstaller::fileName(QStringLiteral("Kitap 12")), book.header, nullptr, m_root, book.path));
            QVERIFY(std::holds_alternative<PenInstallFailed>(result));
            QCOMPARE(std::get<PenInstallFailed>(result).error, expected);
        }
        // Nothing half-written is left on the pen.
        QVERIFY(QDir(ebook()).entryList(QDir::Files).isEmpty());
    }

    void aBookOpenElsewhereIsNotDeleted()
    {
        // Another program (a player, an antivirus scan) holds the book without sharing
        // it: the system refuses with ERROR_SHARING_VIOLATION, for real.
        PenBuilder pen(m_root);
        pen.book("a.bnf", 7, 1000, 3000);
        const QString path = QDir::toNativeSeparators(pen.bookPath("a.bnf"));
        // A share mode of 0 opens the file exclusively, so any other open or delete of it is
        // refused.
        const HANDLE held = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        const std::optional<DeleteFailed> failed = waitForTask(IoPenOps(m_root).deleteBook(QStringLiteral("a.bnf")));
        // The handle is closed right after the attempt, so the retry at the end of the slot
        // succeeds.
        CloseHandle(held);
        QVERIFY(failed);
        QCOMPARE(failed->error, DeleteError::fileSystem);
        // osCode carries the raw Windows code alongside the general fileSystem error.
        QCOMPARE(failed->osCode, std::optional<int>(ERROR_SHARING_VIOLATION));
        QVERIFY(QFile::exists(pen.bookPath("a.bnf")));
        QCOMPARE(waitForTask(IoPenOps(m_root).deleteBook(QStringLiteral("a.bnf"))), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(RemovableDriveTest)
#include "tst_removable_drive_windows.moc"
