/*
 * Runs PenInstaller::install and findOnPen against pens that PenBuilder lays out in temporary
 * folders, on simulated drives or on tmpfs mounts. It checks the result variant, the error and
 * detail text, the progress reports and the pen's files afterwards. Sources are written to
 * m_downloads with the bookfile helpers, and their headers are read as the downloader reads them.
 * ScopedFileFault makes a chosen file step fail with a chosen system code for paths under a
 * folder, optionally only at its nth use, and a CancelToken stops a run from inside a progress
 * callback. Many failure tests snapshot the pen with penTree before installing and require the
 * identical tree afterwards.
 */
#include "install/pen_installer.h"
#include "models/size_text.h"
#include "platform/disk_space.h"
#include "platform/file_system.h"

#include "book_file.h"
#include "file_contents.h"
#include "pen_builder.h"
#include "scoped_file_fault.h"
#include "simulated_drives.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <utility>

using platform::FileStep;
// Registered so FileStep can be a column type in QTest data tables.
Q_DECLARE_METATYPE(platform::FileStep)

namespace {

// Records each (done, total) report in call order; the callback captures this, so the Progress
// must outlive the installation it watches.
struct Progress
{
    QList<std::pair<qint64, std::optional<qint64>>> calls;
    TransferProgress callback()
    {
        return [this](qint64 done, std::optional<qint64> total) { calls.append({done, total}); };
    }
};

QStringList ebookFiles(const QString &root)
{
    // Lists files only, hidden ones included and sorted by name, so a stray .part file shows up
    // while folders do not.
    return QDir(root + QStringLiteral("/EBOOK")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Every entry on the pen with the content of each file.
QMap<QString, QByteArray> penTree(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // Subdirectories brings nested folders and their files into the tree, and Hidden catches
    // hidden leftovers, so any added, removed or changed entry makes two snapshots differ.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(root).relativeFilePath(path), contentOf(path));
    }
    return tree;
}

PenInstallFailed failedWith(const PenInstallResult &result)
{
    // qFatal stops the whole run, because a success where a failure was expected leaves no error
    // to compare.
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        return *failed;
    qFatal("the installation did not fail");
}

} // namespace

class PenInstallerTest : public QObject
{
    Q_OBJECT

private:
    // Every pen here reads as FAT32, as one that was set up does.
    SimulatedDrives m_drives;
    // Sources live here, outside every pen, so they never appear in a pen snapshot.
    QTemporaryDir m_downloads;

    // A source book in the download folder with its header as the downloader gives it.
    std::pair<QString, BnfHeader> source(const QString &name, const bookfile::Recipe &recipe)
    {
        const QString path = m_downloads.filePath(name);
        bookfile::write(path, recipe);
        // The header is read back from the file just written, and the dereference assumes the file
        // is readable.
        return {path, *BnfHeader::readBlocking(path)};
    }

    // A book of `size` bytes that takes no room: its header, and a hole after it.
    std::pair<QString, BnfHeader> sparseSource(qint64 size)
    {
        const QString path = m_downloads.filePath(QStringLiteral("sparse.bnf"));
        // Only the start of the book is written; resize then extends the file to size with a hole.
        // The recipe's length is chosen so that header.size comes out equal to size, which the FAT
        // limit test checks.
        writeFile(path, bookfile::bytes(bookfile::wellFormed(9, quint32(size - 2000)), 0, 280));
        QFile file(path);
        if (!file.resize(size))
            qFatal("cannot make a sparse file of %lld bytes", size);
        return {path, *BnfHeader::readBlocking(path)};
    }

    // Installs the catalog book `bookId` under its name on the pen.
    static PenInstallResult install(
        const QString &bookId, const BnfHeader &header, const QString &root, const QString &sourcePath,
        TransferProgress progress = [](qint64, std::optional<qint64>) {}, std::shared_ptr<CancelToken> cancel = nullptr,
        TransferProgress verifying = nullptr)
    {
        // The name goes through PenInstaller::fileName, so the tests see the same mapping callers
        // get. Progress defaults to a no-op, while verifying defaults to null.
        return waitForTask(PenInstaller::install(PenInstaller::fileName(bookId), header, std::move(progress), root,
                                                 sourcePath, std::move(cancel), std::move(verifying)));
    }

private slots:
    void refusesWithoutAPenOrItsBookFolder()
    {
        const auto [path, header] = source(QStringLiteral("a.bnf"), bookfile::wellFormed(1, 5000));
        // A root that does not exist is penMissing, while an existing folder without EBOOK is
        // notOidPen.
        const PenInstallFailed missing = failedWith(install("1", header, QStringLiteral("/nonexistent/pen"), path));
        QCOMPARE(missing.error, PenInstallError::penMissing);
        QCOMPARE(missing.detail, QStringLiteral("Kalem takılı değil"));

        QTemporaryDir notAPen;
        const PenInstallFailed noBooks = failedWith(install("1", header, notAPen.path(), path));
        QCOMPARE(noBooks.error, PenInstallError::notOidPen);
        QCOMPARE(noBooks.detail, QStringLiteral("EBOOK klasörü yok"));
    }

    void findsTheSameBookUnderAnyName()
    {
        const bookfile::Recipe recipe = bookfile::wellFormed(12, 70000);
        const auto [path, header] = source(QStringLiteral("12.bnf"), recipe);
        PenBuilder pen;
        // The pen holds this book byte for byte under another name, plus a file that differs from
        // it only in its last recipe value; only the identical one may be found.
        pen.book("Book 1.bnf", recipe).book("other length.bnf", 12, 70000, 9000);

        Progress progress;
        QCOMPARE(std::get<PenInstalled>(install("12", header, pen.root(), path, progress.callback())).alreadyOnPen,
                 true);
        // A book found on the pen counts as already there, with no progress report and no file
        // added.
        QVERIFY(progress.calls.isEmpty());
        QCOMPARE(ebookFiles(pen.root()), (QStringList {"Book 1.bnf", "other length.bnf"}));
        const std::optional<QString> found = waitForTask(PenInstaller::findOnPen(pen.ebook(), header));
        QVERIFY(found);
        // Joined with the system's separator under a folder named as Qt names it.
        QCOMPARE(QDir::fromNativeSeparators(*found), pen.bookPath("Book 1.bnf"));
    }

    void findsTheSameBookUnderANameThatIsNotText()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: no name there is bytes that are not text");
#else
        const bookfile::Recipe recipe = bookfile::wellFormed(12, 70000);
        const auto [path, header] = source(QStringLiteral("12.bnf"), recipe);
        PenBuilder pen;
        // The name is made of bytes that are not valid UTF-8. findOnPen must still return a path
        // through which the file reads back whole, and the single directory entry shows that
        // nothing was copied beside it.
        const RawNamedFile odd(pen.ebook(), "b\xff\xfe.bnf", bookfile::bytes(recipe));

        QCOMPARE(std::get<PenInstalled>(install("12", header, pen.root(), path)).alreadyOnPen, true);
        const std::optional<QString> found = waitForTask(PenInstaller::findOnPen(pen.ebook(), header));
        QVERIFY(found);
        QCOMPARE(platform::readWholeFile(*found), bookfile::bytes(recipe));
        QCOMPARE(platform::listDirectory(pen.ebook()).size(), 1);
#endif
    }

    void copiesVerifiesAndReplacesAnOlderFileOfThatName()
    {
        const bookfile::Recipe recipe = bookfile::wellFormed(7, 200000); // a little over three pieces
        const auto [path, header] = source(QStringLiteral("7.bnf"), recipe);
        PenBuilder pen;
        // An older file under the same name with other content must be replaced by the new copy.
        pen.book("7.bnf", 99, 1000, 3000);

        Progress progress;
        Progress verifying;
        QCOMPARE(std::get<PenInstalled>(
                     install("7", header, pen.root(), path, progress.callback(), nullptr, verifying.callback()))
                     .alreadyOnPen,
                 false);
        QCOMPARE(contentOf(pen.bookPath("7.bnf")), contentOf(path));
        QCOMPARE(ebookFiles(pen.root()), QStringList {"7.bnf"});

        // The copy, then its reading back, each from nothing to the whole book, piece by piece.
        const qint64 size = header.size;
        for (const Progress *phase : {&progress, &verifying}) {
            // Both phases report against the header's size, starting at zero and ending at the
            // full size.
            QCOMPARE(phase->calls.first(), std::pair(qint64(0), std::optional(size)));
            QCOMPARE(phase->calls.last(), std::pair(size, std::optional(size)));
            // There is one report at zero, then one per piece, so the count is 1 plus size divided
            // by pieceSize, rounded up; a little over three pieces means four pieces and five
            // reports.
            QCOMPARE(phase->calls.size(), 1 + int((size + PenInstaller::pieceSize - 1) / PenInstaller::pieceSize));
            for (int i = 1; i < phase->calls.size(); ++i)
                QVERIFY(phase->calls[i].first - phase->calls[i - 1].first <= PenInstaller::pieceSize);
        }
    }

    // A stick that keeps another byte than it took passes the header check; only
    // reading the whole copy back finds it.
    void aCopyTheDeviceDamagedIsRemoved_data()
    {
        QTest::addColumn<qint64>("bookBytes");
        QTest::addColumn<bool>("olderFileOfThatName");
        QTest::addRow("one piece") << qint64(3000) << false;
        QTest::addRow("seven pieces, an older book of that name kept") << qint64(400000) << true;
    }
    void aCopyTheDeviceDamagedIsRemoved()
    {
        QFETCH(qint64, bookBytes);
        QFETCH(bool, olderFileOfThatName);
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, bookBytes));
        PenBuilder pen;
        // other.bnf, and on the second row an older 7.bnf, must come through the removal of the
        // damaged copy unchanged.
        pen.book("other.bnf", 5, 1000, 3000).listed({"other.bnf"});
        if (olderFileOfThatName)
            pen.book("7.bnf", 99, 1000, 3000);
        const QMap<QString, QByteArray> before = penTree(pen.root());
#ifdef Q_OS_WIN
        QSKIP("the copy's writer shares its file for reading only: no other handle can damage it on Windows");
#endif

        // The fault changes a byte of the written file at the flush; failures() equal to 1 shows
        // that it fired exactly once.
        const ScopedFileFault damage({.step = FileStep::Flush, .under = pen.ebook(), .damagesMiddleByte = true});
        const PenInstallFailed failed = failedWith(install("7", header, pen.root(), path));
        QCOMPARE(damage.failures(), 1);
        QCOMPARE(failed.error, PenInstallError::copyFailed);
        QCOMPARE(failed.detail, QStringLiteral("Kopyalanan dosya doğrulanamadı"));
        QCOMPARE(penTree(pen.root()), before);
    }

    void stoppingWhileVerifyingLeavesThePenAsItWas()
    {
        const auto [path, header] = source(QStringLiteral("s.bnf"), bookfile::wellFormed(8, 400000));
        PenBuilder pen;
        pen.book("8.bnf", 99, 1000, 3000);
        const QMap<QString, QByteArray> before = penTree(pen.root());
        auto token = std::make_shared<CancelToken>();
        Progress copying;
        Progress verifying;
        // Cancels at the first verification report past zero, by which time the copy has already
        // reached the whole size.
        auto stopMidway = [&](qint64 done, std::optional<qint64> total) {
            verifying.calls.append({done, total});
            if (done > 0)
                token->cancel();
        };
        const PenInstallFailed failed =
            failedWith(install("8", header, pen.root(), path, copying.callback(), token, stopMidway));
        QCOMPARE(failed.error, PenInstallError::cancelled);
        QCOMPARE(failed.detail, QStringLiteral("Durduruldu"));
        QCOMPARE(copying.calls.last().first, header.size);
        // Nothing is reported after the stop.
        QCOMPARE(verifying.calls.size(), 2);
        // The verified copy is discarded and the older 8.bnf keeps its content.
        QCOMPARE(penTree(pen.root()), before);
    }

    void namesStayInsideTheBookFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::addRow("climbing path") << "../../x"
                                       << ".._.._x--9cdf6a50.bnf";
        QTest::addRow("two points") << ".."
                                    << "...bnf";
        QTest::addRow("turkish letters") << QString::fromUtf8("Şirin Öykü") << "_irin__yk_--a3d90ace.bnf";
    }
    void namesStayInsideTheBookFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        const auto [path, header] = source(QStringLiteral("n.bnf"), bookfile::wellFormed(3, 3000));
        PenBuilder pen;
        QVERIFY(std::holds_alternative<PenInstalled>(install(name, header, pen.root(), path)));
        QCOMPARE(ebookFiles(pen.root()), QStringList {fileName});
        // Nothing may appear at the pen's root beside EBOOK.
        QCOMPARE(QDir(pen.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"EBOOK"});
    }

    void aNameTheFileSystemRefusesFailsClearly()
    {
        const auto [path, header] = source(QStringLiteral("long.bnf"), bookfile::wellFormed(3, 3000));
        PenBuilder pen;
        // The file system refuses a 300-character name; the failure is copyFailed with some detail
        // and leaves no file behind.
        const PenInstallFailed failed = failedWith(install(QString(300, QLatin1Char('a')), header, pen.root(), path));
        QCOMPARE(failed.error, PenInstallError::copyFailed);
        QVERIFY(!failed.detail.isEmpty());
        QVERIFY(ebookFiles(pen.root()).isEmpty());
    }

    void aCutShortSourceFailsVerification()
    {
        const bookfile::Recipe recipe = bookfile::wellFormed(5, 100000);
        const auto [path, header] = source(QStringLiteral("5.bnf"), recipe);
        // The source is cut short after its header was read, so the header promises more bytes
        // than the file holds, and the copy must fail its check.
        QVERIFY(QFile::resize(path, 50000));
        PenBuilder pen;
        const PenInstallFailed failed = failedWith(install("5", header, pen.root(), path));
        QCOMPARE(failed.error, PenInstallError::copyFailed);
        QCOMPARE(failed.detail, QStringLiteral("Kopyalanan dosya doğrulanamadı"));
        QVERIFY(ebookFiles(pen.root()).isEmpty());
    }

    void stoppingMidwayLeavesNoPartialFile()
    {
        const auto [path, header] = source(QStringLiteral("s.bnf"), bookfile::wellFormed(8, 400000));
        PenBuilder pen;
        auto token = std::make_shared<CancelToken>();
        Progress progress;
        auto callback = [&](qint64 done, std::optional<qint64> total) {
            progress.calls.append({done, total});
            // Cancels on the third report; exactly three reports in total means none was made
            // after the cancel.
            if (progress.calls.size() == 3)
                token->cancel();
        };
        const PenInstallFailed failed = failedWith(install("8", header, pen.root(), path, callback, token));
        QCOMPARE(failed.error, PenInstallError::cancelled);
        QCOMPARE(failed.detail, QStringLiteral("Durduruldu"));
        QCOMPARE(progress.calls.size(), 3);
        QVERIFY(ebookFiles(pen.root()).isEmpty());
    }

    void aPenPulledOutMidCopyIsRemoved_data()
    {
        QTest::addColumn<bool>("keepMountPoint");
        QTest::addColumn<bool>("failingWrite");
        // Removing the whole root leaves no folder at all to write into.
        QTest::addRow("whole pen gone") << false << false;
        // Unmounted under its mount point: the open file still takes writes, reading it back fails.
        QTest::addRow("empty mount point left") << true << false;
        QTest::addRow("empty mount point left, write fails") << true << true;
    }
    void aPenPulledOutMidCopyIsRemoved()
    {
        QFETCH(bool, keepMountPoint);
        QFETCH(bool, failingWrite);
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a folder with a file open in it: a pulled-out pen is no removed folder there");
#endif
        const auto [path, header] = source(QStringLiteral("r.bnf"), bookfile::wellFormed(9, 400000));
        PenBuilder pen;
        const QString root = pen.root();
        // May run on a file thread: checked by its outcome below.
        const auto pullOut = [root, keepMountPoint] {
            QDir(root).removeRecursively();
            if (keepMountPoint)
                QDir().mkpath(root);
        };
        std::optional<ScopedFileFault> fault;
        TransferProgress callback = [](qint64, std::optional<qint64>) {};
        // With failingWrite, the third write under EBOOK runs pullOut and then fails with EIO.
        // Otherwise the first report past zero runs pullOut once, because std::exchange flips
        // pulled so that later reports do nothing.
        if (failingWrite)
            fault.emplace(FileFault {
                .step = FileStep::Write, .osCode = EIO, .under = pen.ebook(), .nth = 3, .beforeFirstFailure = pullOut});
        else
            callback = [&, pulled = false](qint64 done, std::optional<qint64>) mutable {
                if (done > 0 && !std::exchange(pulled, true))
                    pullOut();
            };
        const PenInstallFailed failed = failedWith(install("9", header, root, path, callback));
        // Either way the result is penRemoved, the mount point exists only when it was kept, and
        // EBOOK with the partial copy is gone.
        QCOMPARE(failed.error, PenInstallError::penRemoved);
        QVERIFY(!failed.detail.isEmpty());
        QCOMPARE(QDir(root).exists(), keepMountPoint);
        QVERIFY(!QDir(pen.ebook()).exists());
    }

    void leftoversOfInterruptedCopiesAreCleared()
    {
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, 3000));
        PenBuilder pen;
        // Only files that end exactly in .bnf.part are removed, here the two other books'
        // leftovers. A folder with that ending, another kind of .part file, a .part.txt file and
        // the user's own files all stay.
        pen.file("EBOOK/tuq-5.bnf.part", QByteArray(5000, 'a'))
            .file("EBOOK/Masal.bnf.part", QByteArray(100, 'b'))
            .book("x.bnf", 5, 1000, 3000)
            .file("EBOOK/notes.txt", "notlar")
            .file("EBOOK/film.mp4.part", "film")
            .file("EBOOK/x.bnf.part.txt", "kopya")
            .folder("EBOOK/d.bnf.part");
        const QByteArray usersBook = contentOf(pen.bookPath("x.bnf"));

        QVERIFY(std::holds_alternative<PenInstalled>(install("7", header, pen.root(), path)));
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList {"7.bnf", "d.bnf.part", "film.mp4.part", "notes.txt", "x.bnf", "x.bnf.part.txt"}));
        QCOMPARE(contentOf(pen.bookPath("x.bnf")), usersBook);
        QCOMPARE(contentOf(pen.bookPath("notes.txt")), QByteArray("notlar"));
    }

    void aRunningCopysTemporaryFileIsNoLeftover()
    {
        const auto [first, firstHeader] = source(QStringLiteral("1.bnf"), bookfile::wellFormed(1, 200000));
        const std::pair<QString, BnfHeader> second = source(QStringLiteral("2.bnf"), bookfile::wellFormed(2, 3000));
        PenBuilder pen;
        // The second installation starts and ends while the first one's copy is under way.
        std::optional<PenInstallResult> secondResult;
        const auto startSecond = [&](qint64, std::optional<qint64>) {
            if (!secondResult) {
                // Inside the first copy's progress report its temporary file exists, and the
                // second installation runs to its end right there.
                QVERIFY(QFile::exists(pen.bookPath("1.bnf.part")));
                secondResult = install("2", second.second, pen.root(), second.first);
            }
        };
        QVERIFY(std::holds_alternative<PenInstalled>(install("1", firstHeader, pen.root(), first, startSecond)));
        QVERIFY(secondResult && std::holds_alternative<PenInstalled>(*secondResult));
        QCOMPARE(contentOf(pen.bookPath("1.bnf")), contentOf(first));
        QCOMPARE(contentOf(pen.bookPath("2.bnf")), contentOf(second.first));
        // Both books end up whole, so the second run's leftover clearing must have spared the
        // first run's .part file while it was still in use.
        QCOMPARE(ebookFiles(pen.root()), (QStringList {"1.bnf", "2.bnf"}));
    }

    // A write-protected pen, or one that Linux remounted read-only after an error.
    void aPenThatTakesNoWritingIsLeftAsItWas_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("detail");
        // The system's own code goes with a failed file step, for support to read.
        QTest::addColumn<bool>("failedStep");
        // The access check before copying fails without a file step, so no system code is kept. A
        // failing open or write also maps to writeProtected, but keeps its code.
        QTest::addRow("asked before copying")
            << FileStep::WriteAccess << writeProtectedCode << 1 << "Yazmaya karşı korumalı" << false;
#ifndef Q_OS_WIN
        QTest::addRow("its root closed to writing")
            << FileStep::WriteAccess << EACCES << 1 << "Yazmaya karşı korumalı" << false;
#endif
        QTest::addRow("read-only at the first write")
            << FileStep::Open << writeProtectedCode << 1 << "Dosya açılamadı" << true;
        QTest::addRow("read-only midway") << FileStep::Write << writeProtectedCode << 3 << "Dosyaya yazılamadı" << true;
    }
    void aPenThatTakesNoWritingIsLeftAsItWas()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(int, nth);
        QFETCH(QString, detail);
        QFETCH(bool, failedStep);
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, 400000)); // seven pieces
        PenBuilder pen;
        pen.book("7.bnf", 99, 1000, 3000);
        const QMap<QString, QByteArray> before = penTree(pen.root());

        // The fault covers the whole root, not only EBOOK, so the access check on the root is
        // caught too.
        const ScopedFileFault fault({.step = step, .osCode = code, .under = pen.root(), .nth = nth});
        const PenInstallFailed failed = failedWith(install("7", header, pen.root(), path));
        QCOMPARE(failed.error, PenInstallError::writeProtected);
        QCOMPARE(failed.detail, detail);
        QCOMPARE(failed.osCode, failedStep ? std::optional(code) : std::nullopt);
        QCOMPARE(penTree(pen.root()), before);
    }

    void aReadOnlyPenIsWriteProtected()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        pen.book("7.bnf", 99, 1000, 3000);
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, 4000));
        QVERIFY(medium->makeReadOnly());
        const QMap<QString, QByteArray> before = penTree(pen.root());

        // A real read-only mount must be recognised as write protection, and the tree must stay
        // unchanged.
        QCOMPARE(failedWith(install("7", header, pen.root(), path)).error, PenInstallError::writeProtected);
        QCOMPARE(penTree(pen.root()), before);
        // A book it holds already is there all the same.
        QCOMPARE(std::get<PenInstalled>(
                     install("99", *BnfHeader::readBlocking(pen.bookPath("7.bnf")), pen.root(), pen.bookPath("7.bnf")))
                     .alreadyOnPen,
                 true);
    }

    // FAT32 holds files up to 4 GiB - 1 byte; the copy of a larger book would
    // fail gigabytes into it. The sources are sparse: only their headers take room.
    void aBookTooLargeForFatIsRefusedBeforeWriting_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // fatFileLimit and anything above it are refused, and one byte below it passes on to the
        // copy.
        QTest::addRow("4 GiB - 1") << PenInstaller::fatFileLimit << true;
        QTest::addRow("4 GiB + 1999, the largest header") << (qint64(1) << 32) + 1999 << true;
        QTest::addRow("4 GiB - 2") << PenInstaller::fatFileLimit - 1 << false;
    }
    void aBookTooLargeForFatIsRefusedBeforeWriting()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        const auto [path, header] = sparseSource(size);
        QCOMPARE(header.size, size);
        // Drive E of the simulated drives reads as FAT32.
        PenBuilder pen(m_drives.drive(u'E'));
        pen.book("other.bnf", 5, 1000, 3000);
        const QMap<QString, QByteArray> before = penTree(pen.root());

        // A book that FAT can hold gets as far as the copy, which fails at once
        // (or before it, on a disk without four free gigabytes).
        const ScopedFileFault stop({.step = FileStep::Open, .osCode = EIO, .under = pen.root()});
        const PenInstallFailed failed = failedWith(install("9", header, pen.root(), path));
        QCOMPARE(failed.error == PenInstallError::tooLargeForPen, refused);
        if (refused)
            QCOMPARE(failed.detail, formatMb(size));
        else
            QVERIFY(failed.error == PenInstallError::diskFull || stop.failures() == 1);
        QCOMPARE(penTree(pen.root()), before);
        m_drives.clear();
    }

    void aFailedCopyLeavesThePenAsItWas_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("nth");
        QTest::addColumn<PenInstallError>("error");
        QTest::addColumn<QString>("detail");
        // Only diskFullCode maps to diskFull, whether at a write or at the flush; any other code
        // is copyFailed, with a detail naming the step that failed.
        QTest::addRow("disk full mid-copy")
            << FileStep::Write << diskFullCode << 3 << PenInstallError::diskFull << "Dosyaya yazılamadı";
        QTest::addRow("temporary file refused")
            << FileStep::Open << EACCES << 1 << PenInstallError::copyFailed << "Dosya açılamadı";
        QTest::addRow("flush fails") << FileStep::Flush << EIO << 1 << PenInstallError::copyFailed
                                     << "Dosya diske yazılamadı";
        // Delayed allocation on a USB stick reports a full disk only at the flush.
        QTest::addRow("disk full at the flush")
            << FileStep::Flush << diskFullCode << 1 << PenInstallError::diskFull << "Dosya diske yazılamadı";
        QTest::addRow("close fails") << FileStep::Close << EIO << 1 << PenInstallError::copyFailed
                                     << "Dosya kapatılamadı";
        QTest::addRow("copy unreadable for verification")
            << FileStep::Read << EIO << 1 << PenInstallError::copyFailed << "Dosya okunamadı";
        // After the header, the whole copy is read back from the pen.
        QTest::addRow("copy cannot be opened to read it back")
            << FileStep::Open << EACCES << 3 << PenInstallError::copyFailed << "Dosya açılamadı";
        QTest::addRow("copy unreadable when read back")
            << FileStep::Read << EIO << 2 << PenInstallError::copyFailed << "Dosya okunamadı";
        QTest::addRow("rename fails") << FileStep::Rename << EACCES << 1 << PenInstallError::copyFailed
                                      << "Dosyanın adı değiştirilemedi";
    }
    void aFailedCopyLeavesThePenAsItWas()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(int, nth);
        QFETCH(PenInstallError, error);
        QFETCH(QString, detail);
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, 400000)); // seven pieces
        PenBuilder pen;
        // Two listed books, one sharing the new book's name, must come through every failure
        // unchanged.
        pen.book("7.bnf", 99, 1000, 3000).book("other.bnf", 5, 1000, 3000).listed({"7.bnf", "other.bnf"});
        const QMap<QString, QByteArray> before = penTree(pen.root());

        const ScopedFileFault fault({.step = step, .osCode = code, .under = pen.ebook(), .nth = nth});
        const PenInstallFailed failed = failedWith(install("7", header, pen.root(), path));
        QCOMPARE(failed.error, error);
        QCOMPARE(failed.detail, detail);
        // No temporary file, and the older book of that name is still whole.
        QCOMPARE(penTree(pen.root()), before);
    }

    // The copy is compared with the source read anew: a source that cannot be
    // read then fails the copy as any unreadable file does.
    void aSourceUnreadableWhenComparedFailsTheCopy_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("comparisonBegun");
        QTest::addRow("cannot be opened again") << FileStep::Open << 2 << "Dosya açılamadı" << false;
        // The copy reads the source's seven pieces and its end.
        QTest::addRow("unreadable after the copy") << FileStep::Read << 9 << "Dosya okunamadı" << true;
    }
    void aSourceUnreadableWhenComparedFailsTheCopy()
    {
        QFETCH(FileStep, step);
        QFETCH(int, nth);
        QFETCH(QString, detail);
        QFETCH(bool, comparisonBegun);
        const auto [path, header] = source(QStringLiteral("7.bnf"), bookfile::wellFormed(7, 400000)); // seven pieces
        PenBuilder pen;
        pen.book("7.bnf", 99, 1000, 3000);
        const QMap<QString, QByteArray> before = penTree(pen.root());

        // Here the fault targets the source file itself: its second open belongs to the
        // comparison, and so does its ninth read.
        const ScopedFileFault fault({.step = step, .osCode = EIO, .under = path, .nth = nth});
        Progress copying;
        Progress verifying;
        const PenInstallFailed failed =
            failedWith(install("7", header, pen.root(), path, copying.callback(), nullptr, verifying.callback()));
        QCOMPARE(copying.calls.last().first, header.size);
        // Nothing of the failed comparison is reported beyond its start.
        decltype(verifying.calls) reported;
        // A comparison that began shows only its zero report; one that could not open the source
        // shows none.
        if (comparisonBegun)
            reported.append({0, header.size});
        QCOMPARE(verifying.calls, reported);
        QCOMPARE(failed.error, PenInstallError::copyFailed);
        QCOMPARE(failed.detail, detail);
        QCOMPARE(penTree(pen.root()), before);
    }

    void spaceCheckKeepsAMegabyteInReserve()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(10 * 1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        const auto [path, header] =
            source(QStringLiteral("big.bnf"), bookfile::wellFormed(4, 9961472 - 2000)); // 9.5 MiB
        // 9.5 MiB plus the one-megabyte reserve exceeds the 10 MiB the mount has free, so the
        // check refuses before writing, and the detail names both sizes.
        const PenInstallFailed failed = failedWith(install("4", header, pen.root(), path));
        QCOMPARE(failed.error, PenInstallError::diskFull);
        QCOMPARE(failed.detail, QStringLiteral("9.5 MB gerekli, 10 MB boş"));
        QVERIFY(ebookFiles(pen.root()).isEmpty());
    }

    // Some drivers report a volume's size as 0, and its free space with it.
    void aPenThatReportsNoSizeHasUnknownSpace()
    {
        QString whyNot;
        // A tmpfs of size 0 has no limit, and reports 0 blocks of which 0 are free.
        const auto medium = TmpfsMount::create(0, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        // A reported size of 0 becomes no value rather than zero bytes free, and then the space
        // check must not block the copy.
        QCOMPARE(waitForTask(DiskSpace::totalBytes(pen.root())), std::nullopt);
        QCOMPARE(waitForTask(DiskSpace::freeBytes(pen.root())), std::nullopt);
        const auto [path, header] = source(QStringLiteral("4.bnf"), bookfile::wellFormed(4, 90000));
        QCOMPARE(std::get<PenInstalled>(install("4", header, pen.root(), path)).alreadyOnPen, false);
        QCOMPARE(contentOf(pen.bookPath("4.bnf")), contentOf(path));
    }

    void leftoversMakeRoomOnANearlyFullPen_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addRow("this book's, reused") << "8.bnf.part";
        QTest::addRow("another book's, removed") << "tuq-3.bnf.part";
    }
    void leftoversMakeRoomOnANearlyFullPen()
    {
        QFETCH(QString, leftover);
        QString whyNot;
        const auto medium = TmpfsMount::create(4 * 1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        // A killed copy left 2.5 MiB, so the 2.5 MiB book and the reserve fit only in its room.
        const bookfile::Recipe recipe = bookfile::wellFormed(8, 2621440 - 2000);
        pen.file("EBOOK/" + leftover, bookfile::bytes(recipe).left(2621440));
        const auto [path, header] = source(QStringLiteral("8.bnf"), recipe);

        const PenInstallResult result = install("8", header, pen.root(), path);
        // On failure the detail is printed, to show why the install did not succeed.
        QVERIFY2(std::holds_alternative<PenInstalled>(result),
                 qPrintable(std::holds_alternative<PenInstallFailed>(result) ? failedWith(result).detail : ""));
        // Only 8.bnf remains, so neither kind of leftover survives the installation.
        QCOMPARE(ebookFiles(pen.root()), QStringList {"8.bnf"});
        QCOMPARE(contentOf(pen.bookPath("8.bnf")), contentOf(path));
    }

    void aPenThatFillsUpDuringTheCopyIsFull()
    {
        QString whyNot;
        const auto medium = TmpfsMount::create(2 * 1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        // The header promises a small book, so the space check passes, but the
        // file itself is larger than the pen.
        const auto [small, header] = source(QStringLiteral("small.bnf"), bookfile::wellFormed(6, 10000));
        const auto [large, unused] = source(QStringLiteral("large.bnf"), bookfile::wellFormed(6, 3 * 1024 * 1024));
        Q_UNUSED(small)
        Q_UNUSED(unused)
        const PenInstallFailed failed = failedWith(install("6", header, pen.root(), large));
        // Running out of room during the writes themselves must read as diskFull, not as a generic
        // copy failure, and must leave no file behind.
        QCOMPARE(failed.error, PenInstallError::diskFull);
        QVERIFY(!failed.detail.isEmpty());
        QVERIFY(ebookFiles(pen.root()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PenInstallerTest)
#include "tst_pen_installer.moc"
