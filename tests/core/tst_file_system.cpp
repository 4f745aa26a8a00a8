/*
 * Exercises the platform file layer through Qt Test. It covers FileSystemError's code, path,
 * message and classification; NativeFile's open, read, write and piecewise copy; directory
 * listing; name display; and the off-loop runner. Faults are injected with ScopedFileFault, which
 * the tests expect to fail one kind of step under one path, from its nth call, on every thread,
 * only while the object lives. Real failures come from small TmpfsMount media; when none can be
 * made, the test skips. Each data-driven slot pairs a _data function that adds rows with a body
 * that fetches them by column name, so names and types must match.
 */
#include "platform/file_system.h"
#include "platform/off_loop.h"

#include "file_contents.h"
#include "scoped_file_fault.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace platform;

using Step = std::function<void(const QString &folder)>;
// Step and FileStep must be registered as metatypes so QTest::addColumn and QFETCH can carry them
// as data-table columns.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(platform::FileStep)

namespace {

// Every entry under a folder with the content of each file, to show that nothing changed.
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries and subdirectories are included so a stray file or folder anywhere below
    // shows up as a difference, and keys are relative paths so two snapshots of the same folder
    // compare equal.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(folder).relativeFilePath(path), contentOf(path));
    }
    return tree;
}

// The system's own text for an error code: FormatMessageW's on Windows, strerror's elsewhere.
QString systemText(int code)
{
#ifdef Q_OS_WIN
    // FORMAT_MESSAGE_ALLOCATE_BUFFER has the system allocate the text, which is why the pointer's
    // address is passed cast to LPWSTR and the buffer is released with LocalFree; if the call
    // fails, text stays null and the result is empty.
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   DWORD(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // Trimming drops surrounding whitespace so the text compares equal to what an error reports as
    // its system message.
    const QString message = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    return message;
#else
    return QString::fromLocal8Bit(std::strerror(code));
#endif
}

} // namespace

class FileSystemTest : public QObject
{
    Q_OBJECT

private slots:
    // Opening a file in an empty temporary folder must throw a FileSystemError whose accessors
    // give the OS code, the exact path passed in, a fixed message and non-empty system text, with
    // the path also inside toString.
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
        // The free functions throw the same type: listing and removing a missing path, and asking
        // the length of a folder rather than a file.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, listDirectory(missing));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, removeFile(missing));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, fileLength(dir.path()));
    }

    // Each row says whether a raw code counts as disk full or write protected on this platform;
    // numbers that mean full on the other platform must not count as full here, so classification
    // follows the running system.
    void codesOfThisSystem_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("writeProtected");
#ifdef Q_OS_WIN
        QTest::addRow("ERROR_HANDLE_DISK_FULL") << 39 << true << false;
        QTest::addRow("ERROR_DISK_FULL") << 112 << true << false;
        QTest::addRow("ERROR_WRITE_PROTECT") << 19 << false << true;
        // ENOSPC's number: ERROR_OUT_OF_PAPER here.
        QTest::addRow("28") << 28 << false << false;
        QTest::addRow("access denied") << 5 << false << false;
#else
        QTest::addRow("ENOSPC") << ENOSPC << true << false;
        QTest::addRow("EDQUOT") << EDQUOT << true << false;
        QTest::addRow("EROFS") << EROFS << false << true;
        // Windows' disk-full numbers: ENOTEMPTY and EHOSTDOWN on Linux.
        QTest::addRow("39") << 39 << false << false;
        QTest::addRow("112") << 112 << false << false;
        QTest::addRow("EACCES") << EACCES << false << false;
#endif
        // Code 2 falls in neither class on either platform.
        QTest::addRow("not found") << 2 << false << false;
    }
    void codesOfThisSystem()
    {
        QFETCH(int, code);
        QFETCH(bool, full);
        QFETCH(bool, writeProtected);
        // Only the code matters for classification, so path, message and system text are left
        // empty.
        const FileSystemError error(QString(), QString(), code, QString());
        QCOMPARE(error.isDiskFull(), full);
        QCOMPARE(error.isWriteProtected(), writeProtected);
    }

    // A real 64 KiB tmpfs is used so the write-protection code comes from the system, not from an
    // injected fault.
    void aReadOnlyMediumRefusesWriting()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(64 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        // Checking before makeReadOnly shows refusesWriting answers from the medium's state, not
        // merely from its being a mount.
        QVERIFY(!refusesWriting(medium->path()));
        QVERIFY(medium->makeReadOnly());
        QVERIFY(refusesWriting(medium->path()));
        try {
            // Truncate mode creates the file, so opening is itself a write the read-only medium
            // must refuse.
            NativeFile::open(medium->path() + QStringLiteral("/new"), NativeFile::Mode::Truncate);
            QFAIL("a file was made on a read-only medium");
        } catch (const FileSystemError &error) {
            QVERIFY2(error.isWriteProtected(), qPrintable(error.toString()));
        }
    }

    // Rows map the code a WriteAccess probe yields to the answer: protection and, outside Windows,
    // permission codes count as refusing, while an I/O error does not.
    void refusesWritingAnswersForTheFolder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("refuses");
        QTest::addRow("writable") << 0 << false;
        QTest::addRow("write-protected") << writeProtectedCode << true;
#ifndef Q_OS_WIN
        QTest::addRow("closed to this user") << EACCES << true;
        QTest::addRow("not permitted") << EPERM << true;
#endif
        // A folder that cannot be asked is not taken for a protected one.
        QTest::addRow("cannot be asked") << EIO << false;
    }
    void refusesWritingAnswersForTheFolder()
    {
        QFETCH(int, code);
        QFETCH(bool, refuses);
        QTemporaryDir dir;
        {
            // The fault lives only in this block, so the checks after it see the real, writable
            // temporary folder.
            const ScopedFileFault fault({.step = FileStep::WriteAccess, .osCode = code, .under = dir.path()});
            QCOMPARE(refusesWriting(dir.path()), refuses);
        }
        QVERIFY(!refusesWriting(dir.path()));
        // A path that does not exist is not reported as refusing either.
        QVERIFY(!refusesWriting(dir.filePath(QStringLiteral("gone"))));
    }

    // The 256 KiB write exceeds the 64 KiB medium; the failure may surface at write or at
    // flushToDevice, so both sit in the try and either must be classed as disk full.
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

    void copiesPieceByPieceWithinAndAcrossFileSystems_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addRow("within one file system") << false;
        // A pen is another file system than the download folder: no in-place shortcut there.
        QTest::addRow("onto another file system") << true;
    }
    // copyFrom returns the bytes moved by one call, at most the given 65536, so the loop repeats
    // until a call moves nothing.
    void copiesPieceByPieceWithinAndAcrossFileSystems()
    {
        QFETCH(bool, acrossFileSystems);
        QTemporaryDir dir;
        std::unique_ptr<TmpfsMount> medium;
        if (acrossFileSystems) {
            QString whyNot;
            medium = TmpfsMount::create(1024 * 1024, &whyNot);
            if (!medium)
                QSKIP(qPrintable(whyNot));
        }
        // Without a medium the target sits beside the source in the temporary folder, on the same
        // file system.
        const QString targetPath = (medium ? medium->path() : dir.path()) + QStringLiteral("/copy");
        // Uninitialized skips zero-filling because the loop sets every byte; i * 7 % 251 repeats
        // every 251 bytes, a period that does not divide 65536, so a piece written at the wrong
        // offset would change the content.
        QByteArray content(200000, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 % 251);
        writeFile(dir.filePath(QStringLiteral("source")), content);

        auto source = NativeFile::open(dir.filePath(QStringLiteral("source")), NativeFile::Mode::Read);
        auto target = NativeFile::open(targetPath, NativeFile::Mode::Truncate);
        QList<qint64> pieces;
        // moved starts at -1 only so the loop is entered; the last value appended is the 0 that
        // ends it.
        for (qint64 moved = -1; moved != 0;) {
            moved = target->copyFrom(*source, 65536);
            pieces.append(moved);
        }
        // Closing before reading back ensures the comparison sees everything written through the
        // handle.
        target->close();
        // 200000 = 3 × 65536 + 3392, so three full pieces, the remainder, then 0 for the end of
        // the source.
        QCOMPARE(pieces, (QList<qint64> {65536, 65536, 65536, 3392, 0}));
        QCOMPARE(contentOf(targetPath), content);
    }

    void aCopyTellsAFailedReadFromAFailedWrite_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failingFile");
        QTest::addRow("the source") << FileStep::Read << "Dosya okunamadı"
                                    << "source";
        QTest::addRow("the target") << FileStep::Write << "Dosyaya yazılamadı"
                                    << "target";
    }
    // A fault on the source's read or on the target's write must be reported with that side's
    // message and path, so a caller can tell which file failed.
    void aCopyTellsAFailedReadFromAFailedWrite()
    {
        QFETCH(FileStep, step);
        QFETCH(QString, message);
        QFETCH(QString, failingFile);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("source")), "content");
        auto source = NativeFile::open(dir.filePath(QStringLiteral("source")), NativeFile::Mode::Read);
        auto target = NativeFile::open(dir.filePath(QStringLiteral("target")), NativeFile::Mode::Truncate);
        // under names one file, so only that one of the two open files is faulted.
        const ScopedFileFault fault({.step = step, .osCode = EIO, .under = dir.filePath(failingFile)});
        try {
            target->copyFrom(*source, 65536);
            QFAIL("the copy ran despite its fault");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(error.path(), dir.filePath(failingFile));
            QCOMPARE(error.osCode(), EIO);
        }
        // In both rows the target is expected to hold nothing after the failed copy.
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("target"))), QByteArray());
    }

    // The loop copies 256 KiB onto a 64 KiB medium until it fills; the error must be classed as
    // disk full and attributed to the write side with the target's path.
    void aCopyOntoAFullDiskIsAFailedWrite()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(64 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("source")), QByteArray(256 * 1024, 'x'));
        auto source = NativeFile::open(dir.filePath(QStringLiteral("source")), NativeFile::Mode::Read);
        const QString targetPath = medium->path() + QStringLiteral("/copy");
        auto target = NativeFile::open(targetPath, NativeFile::Mode::Truncate);
        try {
            while (target->copyFrom(*source, 65536) != 0) { }
            QFAIL("copying past a full disk succeeded");
        } catch (const FileSystemError &error) {
            QVERIFY2(error.isDiskFull(), qPrintable(error.toString()));
            QCOMPARE(error.message(), QStringLiteral("Dosyaya yazılamadı"));
            QCOMPARE(error.path(), targetPath);
        }
    }

    // Each row names the step to fault, the code to inject, a call that reaches that step, the
    // expected message, and the failing path relative to the temporary folder, where an empty path
    // means the folder itself.
    void injectedFaultsFailLikeTheSystem_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<Step>("call");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failingPath");

        // file builds the path of the file f that the test body creates before running each row.
        const auto file = [](const QString &folder) { return folder + QStringLiteral("/f"); };
        QTest::addRow("length") << FileStep::Length << EIO << Step([=](const QString &d) { fileLength(file(d)); })
                                << "Dosya boyutu okunamadı"
                                << "f";
        // The same Length step is reached through an open NativeFile as well as by path.
        QTest::addRow("length of an open file")
            << FileStep::Length << EIO
            << Step([=](const QString &d) { NativeFile::open(file(d), NativeFile::Mode::Read)->length(); })
            << "Dosya boyutu okunamadı"
            << "f";
        QTest::addRow("listing") << FileStep::List << EACCES << Step([](const QString &d) { listDirectory(d); })
                                 << "Klasör listelenemedi"
                                 << "";
        // ListEntry faults a single entry while a listing is read; the error still names the
        // folder.
        QTest::addRow("listing an entry")
            << FileStep::ListEntry << EIO << Step([](const QString &d) { listDirectory(d); }) << "Klasör listelenemedi"
            << "";
        QTest::addRow("open") << FileStep::Open << EACCES
                              << Step([=](const QString &d) { NativeFile::open(file(d), NativeFile::Mode::Truncate); })
                              << "Dosya açılamadı"
                              << "f";
        QTest::addRow("read") << FileStep::Read << EIO << Step([=](const QString &d) {
            NativeFile::open(file(d), NativeFile::Mode::Read)->read(4);
        }) << "Dosya okunamadı"
                              << "f";
        QTest::addRow("write") << FileStep::Write << ENOSPC << Step([=](const QString &d) {
            NativeFile::open(file(d), NativeFile::Mode::Append)->write("more");
        }) << "Dosyaya yazılamadı"
                               << "f";
        QTest::addRow("flush") << FileStep::Flush << EIO << Step([=](const QString &d) {
            NativeFile::open(file(d), NativeFile::Mode::Append)->flushToDevice();
        }) << "Dosya diske yazılamadı"
                               << "f";
        QTest::addRow("close") << FileStep::Close << EIO << Step([=](const QString &d) {
            NativeFile::open(file(d), NativeFile::Mode::Read)->close();
        }) << "Dosya kapatılamadı"
                               << "f";
        QTest::addRow("remove") << FileStep::Remove << EBUSY << Step([=](const QString &d) { removeFile(file(d)); })
                                << "Dosya silinemedi"
                                << "f";
        QTest::addRow("rename") << FileStep::Rename << EACCES
                                << Step([=](const QString &d) { renameFile(file(d), d + QStringLiteral("/g")); })
                                << "Dosyanın adı değiştirilemedi"
                                << "f";
        QTest::addRow("create a folder") << FileStep::CreateFolder << EROFS
                                         << Step([](const QString &d) { createFolder(d + QStringLiteral("/new")); })
                                         << "Klasör oluşturulamadı"
                                         << "new";
        // createDirectory also makes missing parents; the expected path new, not new/deeper, means
        // the fault strikes the first folder it creates.
        QTest::addRow("create a folder and its parents")
            << FileStep::CreateFolder << ENOSPC
            << Step([](const QString &d) { createDirectory(d + QStringLiteral("/new/deeper")); })
            << "Klasör oluşturulamadı"
            << "new";
    }
    void injectedFaultsFailLikeTheSystem()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(Step, call);
        QFETCH(QString, message);
        QFETCH(QString, failingPath);
        QTemporaryDir dir;
        // A file and a subfolder give every step something to act on and make the snapshot taken
        // next non-trivial.
        writeFile(dir.filePath(QStringLiteral("f")), "content");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QMap<QString, QByteArray> before = treeOf(dir.path());

        {
            // under is the whole temporary folder, so each row's paths fall within the fault.
            const ScopedFileFault fault({.step = step, .osCode = code, .under = dir.path()});
            try {
                call(dir.path());
                QFAIL("the step ran despite its fault");
            } catch (const FileSystemError &error) {
                QCOMPARE(error.osCode(), code);
                QCOMPARE(error.message(), message);
                // cleanPath is applied to both sides so a trailing separator, as the empty
                // relative path can produce, does not break the comparison.
                QCOMPARE(QDir::cleanPath(error.path()), QDir::cleanPath(dir.filePath(failingPath)));
                // The injected error must carry the same system text a real error with that code
                // would, so it reads like one.
                QCOMPARE(error.osMessage(), systemText(code));
            }
            // One failure means the call stopped at its first faulted step rather than retrying
            // it.
            QCOMPARE(fault.failures(), 1);
        }
        // The fault replaced the call: nothing changed, nothing was written.
        QCOMPARE(treeOf(dir.path()), before);
        // Without the fault the same call succeeds.
        call(dir.path());
    }

    // With nth = 3 under pen, only writes inside pen and its subfolders count: the first two
    // writes count, the write into pen2 does not despite sharing the prefix, so the next write
    // inside is the third and fails.
    void aFaultHitsOnlyItsPathsFromItsNthStepWhileItLives()
    {
        QTemporaryDir dir;
        const QString inside = dir.filePath(QStringLiteral("pen"));
        const QString besideWithSamePrefix = dir.filePath(QStringLiteral("pen2"));
        QVERIFY(QDir().mkpath(inside + QStringLiteral("/EBOOK")));
        QVERIFY(QDir().mkpath(besideWithSamePrefix));
        const auto writeInto = [](const QString &folder) {
            NativeFile::open(folder + QStringLiteral("/x"), NativeFile::Mode::Append)->write("x");
        };
        {
            const ScopedFileFault full({.step = FileStep::Write, .osCode = diskFullCode, .under = inside, .nth = 3});
            writeInto(inside);
            writeInto(inside + QStringLiteral("/EBOOK"));
            writeInto(besideWithSamePrefix);
            try {
                writeInto(inside + QStringLiteral("/EBOOK"));
                QFAIL("the third write inside the folder succeeded");
            } catch (const FileSystemError &error) {
                QVERIFY(error.isDiskFull());
            }
            // A full disk stays full.
            QVERIFY_THROWS_EXCEPTION(FileSystemError, writeInto(inside));
            // Two failures: the third write and the one after it, since from the nth matching step
            // on each matching step fails.
            QCOMPARE(full.failures(), 2);
            // Other kinds of steps run on.
            QCOMPARE(readWholeFile(inside + QStringLiteral("/x")), QByteArray("x"));
        }
        // With the fault gone, writing succeeds again; the file then holds the first x plus this
        // one, showing the faulted writes added nothing.
        writeInto(inside);
        QCOMPARE(readWholeFile(inside + QStringLiteral("/x")), QByteArray("xx"));
    }

    // An Exists fault makes both existence queries answer false instead of throwing; once it is
    // gone they see the real entries again.
    void aFailingQueryAnswersMissing()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("f")), "content");
        {
            const ScopedFileFault gone({.step = FileStep::Exists, .osCode = ENODEV, .under = dir.path()});
            QVERIFY(!directoryExists(dir.path()));
            QVERIFY(!fileExists(dir.filePath(QStringLiteral("f"))));
        }
        QVERIFY(directoryExists(dir.path()));
        QVERIFY(fileExists(dir.filePath(QStringLiteral("f"))));
    }

    // Four threads make 50 fileLength calls each, 200 in all; with nth = 101 the first 100,
    // whichever threads make them, succeed and the other 100 fail, which holds only if the fault's
    // count is shared by every thread.
    void faultsCountStepsOnEveryThread()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f"));
        writeFile(file, "content");
        constexpr int threads = 4;
        constexpr int callsEach = 50;
        const ScopedFileFault fault({.step = FileStep::Length, .osCode = EIO, .under = file, .nth = 101});
        // Atomic because all workers increment it at once.
        std::atomic<int> succeeded {0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Captures by reference; the join below keeps file, succeeded and the constants alive
            // for every worker.
            workers.emplace_back([&] {
                for (int i = 0; i < callsEach; ++i) {
                    try {
                        fileLength(file);
                        ++succeeded;
                    } catch (const FileSystemError &) {
                    }
                }
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE(succeeded.load(), 100);
        QCOMPARE(fault.failures(), threads * callsEach - 100);
    }

    void listingDoesNotFollowLinks()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile file(dir.filePath(QStringLiteral("a.bnf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
#ifdef Q_OS_WIN
        // QFile::link makes a shell shortcut on Windows, a file; a link is a symbolic link.
        const QString target = QDir::toNativeSeparators(dir.filePath(QStringLiteral("sub")));
        const QString link = QDir::toNativeSeparators(dir.filePath(QStringLiteral("link.bnf")));
        if (!CreateSymbolicLinkW(reinterpret_cast<LPCWSTR>(link.utf16()), reinterpret_cast<LPCWSTR>(target.utf16()),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            QSKIP(qPrintable(QStringLiteral("this system makes no symbolic link here: ")
                             + systemText(int(GetLastError()))));
        // Wine's CreateSymbolicLinkW answers success and makes nothing.
        if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(link.utf16())) == INVALID_FILE_ATTRIBUTES)
            QSKIP("this system reported a symbolic link made, but there is none");
#else
        // Makes link.bnf a symbolic link to the folder sub.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("link.bnf"))));
#endif

        // Keyed by name, so the order in which listDirectory returns entries does not matter.
        QMap<QString, EntryType> types;
        for (const DirEntry &entry : listDirectory(dir.path()))
            types.insert(entry.name, entry.type);
        QCOMPARE(types.value(QStringLiteral("a.bnf")), EntryType::File);
        QCOMPARE(types.value(QStringLiteral("sub")), EntryType::Directory);
        // The link to a folder must be reported as a Link, not followed and reported as a
        // Directory.
        QCOMPARE(types.value(QStringLiteral("link.bnf")), EntryType::Link);
        // Exactly the three entries made above are listed and nothing else.
        QCOMPARE(types.size(), 3);
    }

    // Each row pairs the raw bytes of a file name with the text displayName is expected to show,
    // QChar::ReplacementCharacter standing where the bytes do not form valid text.
    void namesThatAreNotTextStayReachable_data()
    {
        QTest::addColumn<QByteArray>("rawName");
        QTest::addColumn<QString>("shown");
        const QString bad(QChar::ReplacementCharacter);
        QTest::addRow("stray bytes") << QByteArray("b\xff\xfe.bnf") << "b" + bad + bad + ".bnf";
        QTest::addRow("Turkish in Latin-5") << QByteArray("\xc7i\xe7"
                                                          "ek.bnf")
                                            << bad + "i" + bad + "ek.bnf";
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf.bnf") << bad + bad + ".bnf";
        QTest::addRow("encoded surrogate") << QByteArray("\xed\xb2\x80.bnf") << bad + bad + bad + ".bnf";
        QTest::addRow("cut short at the end") << QByteArray("kitap\xe2\x82") << "kitap" + bad + bad;
        QTest::addRow("valid text") << QByteArray("\xc3\x87i\xc3\xa7"
                                                  "ek \xf0\x9f\x90\xbb.bnf")
                                    << QString::fromUtf8("Çiçek 🐻.bnf");
        QTest::addRow("a real replacement character") << QByteArray("\xef\xbf\xbd.bnf") << bad + ".bnf";
    }
    void namesThatAreNotTextStayReachable()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: no name there is bytes that are not text");
#else
        QFETCH(QByteArray, rawName);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // RawNamedFile makes a file whose name is the raw bytes, holding the five bytes of kitap.
        const RawNamedFile file(dir.path(), rawName, "kitap");

        const QList<DirEntry> entries = listDirectory(dir.path());
        QCOMPARE(entries.size(), 1);
        const DirEntry entry = entries.first();
        // displayName is only for showing; every call after it uses entry.path so the file is
        // reached by its raw name.
        QCOMPARE(displayName(entry.name), shown);
        QCOMPARE(entry.type, EntryType::File);
        QVERIFY(fileExists(entry.path));
        QCOMPARE(fileLength(entry.path), 5);
        QCOMPARE(readWholeFile(entry.path), QByteArray("kitap"));
        // Renaming through the raw path and back proves the path round-trips into file-system
        // calls; exists(".old") checks the raw name with the suffix added.
        renameFile(entry.path, entry.path + ".old");
        QVERIFY(file.exists(".old"));
        renameFile(entry.path + ".old", entry.path);

        // The file that the shown name would name, where it differs, is another one and stays.
        const bool lossy = shown.toUtf8() != rawName;
        if (lossy)
            writeFile(dir.filePath(shown), "another");
        removeFile(entry.path);
        QVERIFY(!file.exists());
        // Only the look-alike remains when one was made, otherwise the folder is empty.
        QCOMPARE(listDirectory(dir.path()).size(), lossy ? 1 : 0);
        if (lossy)
            QCOMPARE(contentOf(dir.filePath(shown)), QByteArray("another"));
#endif
    }

    void displayNameReplacesStraySurrogates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // high then low form a valid surrogate pair; either one alone, or high with nothing after
        // it, is expected to become the replacement character.
        const QChar high(0xD83D), low(0xDC3B), bad(QChar::ReplacementCharacter);
        QTest::addRow("a pair stays") << QString("a") + high + low << QString("a") + high + low;
        QTest::addRow("a stray high one") << QString("a") + high + "b" << QString("a") + bad + "b";
        QTest::addRow("a stray low one") << QString("a") + low << QString("a") + bad;
        QTest::addRow("a high one at the end") << QString("a") + high << QString("a") + bad;
    }
    void displayNameReplacesStraySurrogates()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(displayName(name), shown);
    }

    // Checks that runOffLoop runs its step on a thread other than the caller's and that
    // waitForTask rethrows the step's exception with its own type.
    void offLoopStepsRunOnAnotherThreadAndKeepTheirErrors()
    {
        QThread *const loopThread = QThread::currentThread();
        const bool elsewhere = waitForTask(runOffLoop([loopThread] { return QThread::currentThread() != loopThread; }));
        QVERIFY(elsewhere);

        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 waitForTask(runOffLoop([] { return fileLength(QStringLiteral("/nonexistent/x")); })));
        // Programming errors are not file-system errors: they must stay what they are.
        try {
            // The lambda only throws, so any return from waitForTask means the exception was
            // swallowed.
            waitForTask(runOffLoop([] { throw std::logic_error("bug"); }));
            QFAIL("the step's exception was lost");
        } catch (const FileSystemError &) {
            QFAIL("a programming error turned into a file-system error");
        } catch (const std::logic_error &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("bug"));
        }
    }
};

// Runs the tests without a GUI application object; the moc include supplies the meta-object code
// the Q_OBJECT class declared in this file needs.
QTEST_GUILESS_MAIN(FileSystemTest)
#include "tst_file_system.moc"
