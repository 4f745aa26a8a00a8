#include "platform/file_system.h"
#include "platform/off_loop.h"

#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <stdexcept>

using namespace platform;

class FileSystemTest : public QObject
{
    Q_OBJECT

private slots:
    void errorsCarryTheSystemsCode()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.bnf"));
        try {
            NativeFile::open(missing, NativeFile::Mode::Read);
            QFAIL("opening a missing file succeeded");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.osCode(), ENOENT);
            QCOMPARE(error.path(), missing);
            QCOMPARE(error.message(), QStringLiteral("Dosya açılamadı"));
            QVERIFY(!error.osMessage().isEmpty());
            QVERIFY(error.toString().contains(missing));
        }
        QVERIFY_THROWS_EXCEPTION(FileSystemError, listDirectory(missing));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, removeFile(missing));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, fileLength(dir.path()));
    }

    void diskFullCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("full");
        QTest::addRow("ENOSPC") << 28 << true;
        QTest::addRow("ERROR_HANDLE_DISK_FULL") << 39 << true;
        QTest::addRow("ERROR_DISK_FULL") << 112 << true;
        QTest::addRow("not found") << 2 << false;
        QTest::addRow("access denied") << 5 << false;
    }
    void diskFullCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, full);
        QCOMPARE(FileSystemError(QString(), QString(), code, QString()).isDiskFull(), full);
    }

    void aRealFullDiskIsReportedAsFull()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(64 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        auto file = NativeFile::open(medium->path() + QStringLiteral("/big"), NativeFile::Mode::Truncate);
        try {
            file->write(QByteArray(256 * 1024, 'x'));
            file->flushToDevice();
            QFAIL("writing past a full disk succeeded");
        } catch (const FileSystemError &error) {
            QVERIFY2(error.isDiskFull(), qPrintable(error.toString()));
        }
    }

    void listingDoesNotFollowLinks()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile file(dir.filePath(QStringLiteral("a.bnf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("link.bnf"))));

        QMap<QString, EntryType> types;
        for (const DirEntry &entry : listDirectory(dir.path()))
            types.insert(entry.name, entry.type);
        QCOMPARE(types.value(QStringLiteral("a.bnf")), EntryType::File);
        QCOMPARE(types.value(QStringLiteral("sub")), EntryType::Directory);
        QCOMPARE(types.value(QStringLiteral("link.bnf")), EntryType::Link);
        QCOMPARE(types.size(), 3);
    }

    void offLoopStepsRunOnAnotherThreadAndKeepTheirErrors()
    {
        QThread *const loopThread = QThread::currentThread();
        const bool elsewhere = waitForTask(runOffLoop([loopThread] { return QThread::currentThread() != loopThread; }));
        QVERIFY(elsewhere);

        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 waitForTask(runOffLoop([] { return fileLength(QStringLiteral("/nonexistent/x")); })));
        // Programming errors are not file-system errors: they must stay what they are.
        try {
            waitForTask(runOffLoop([] { throw std::logic_error("bug"); }));
            QFAIL("the step's exception was lost");
        } catch (const FileSystemError &) {
            QFAIL("a programming error turned into a file-system error");
        } catch (const std::logic_error &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("bug"));
        }
    }
};

QTEST_GUILESS_MAIN(FileSystemTest)
#include "tst_file_system.moc"
