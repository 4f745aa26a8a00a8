/*
 * Exercises IoPenOps against pen folder trees that PenBuilder builds on disk. Each slot builds a
 * pen, runs one operation through waitForTask, and then checks both the returned value and what is
 * left in the folders. Deletion and copy failures come back as optional values, and the tests
 * compare their error codes and user-facing texts. Folder creation instead returns a count and
 * lets platform::FileSystemError escape. ScopedFileFault injects an OS error code at a chosen file
 * step, and tmpfs mounts supply read-only and full media; slots that need a mount skip when it
 * cannot be made.
 */
#include "install/error_texts.h"
#include "install/pen_ops.h"
#include "platform/file_system_error.h"

#include "file_contents.h"
#include "pen_builder.h"
#include "scoped_file_fault.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

using platform::FileStep;
// Registering FileStep lets QTest data columns carry it as a fetched value.
Q_DECLARE_METATYPE(platform::FileStep)

namespace {

// Five top-level folder names. createFoldersCountsWhatItMade expects four of them to be new on a
// fresh PenBuilder pen.
const QStringList penFolderNames {"EBOOK", "LST", "MP3", "RECORD", "REMINDER"};
// Discards both the byte count and the optional total, for copies whose progress is not under
// test.
const TransferProgress ignoreProgress = [](qint64, std::optional<qint64>) {};

// Maps a deletion outcome to the text a user would see, through deleteErrorText with the error and
// its detail. Success stays nullopt, so slots can compare messages directly.
std::optional<QString> deletionText(const std::optional<DeleteFailed> &failed)
{
    return failed ? std::optional(deleteErrorText(failed->error, failed->detail)) : std::nullopt;
}

} // namespace

class PenOpsTest : public QObject
{
    Q_OBJECT

private slots:
    void deleteBookMessages()
    {
        PenBuilder pen;
        pen.book("a.bnf", 1, 1000, 3000).file("LST/oprfiles.lst", PenBuilder::oprFiles({"a.bnf"}));
        IoPenOps ops(pen.root());
        // On a pen that exists, a missing book is reported as fileMissing together with its
        // message text, not as a missing pen.
        QCOMPARE(waitForTask(ops.deleteBook("missing.bnf")),
                 std::optional(DeleteFailed {DeleteError::fileMissing, QStringLiteral("Dosya yok")}));
        QCOMPARE(waitForTask(ops.deleteBook("a.bnf")), std::nullopt);
        QVERIFY(!QFile::exists(pen.bookPath("a.bnf")));
        // Deleting a book must leave the listing file in LST untouched.
        QVERIFY(QFile::exists(pen.root() + "/LST/oprfiles.lst"));

        // A root that does not exist gives penMissing, which is a different error from a missing
        // file.
        IoPenOps gone(QStringLiteral("/nonexistent/pen"));
        QCOMPARE(waitForTask(gone.deleteBook("a.bnf")),
                 std::optional(DeleteFailed {DeleteError::penMissing, QStringLiteral("Kalem takılı değil")}));
    }

    void aBookWhoseNameIsNotTextIsListedAndDeleted()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: no name there is bytes that are not text");
#else
        PenBuilder pen;
        // Two files that show alike: one named with stray bytes, one with real replacement characters.
        const RawNamedFile odd(pen.ebook(), "b\xff\xfe.bnf", bookfile::bytes(bookfile::wellFormed(12, 1000)));
        pen.book(QStringLiteral("b\uFFFD\uFFFD.bnf"), 13, 1000, 3000);
        IoPenOps ops(pen.root());
        // Both lookalikes must be listed, and neither may be merged into the other.
        const QList<PenFileInfo> books = waitForTask(ops.listBooks());
        QCOMPARE(books.size(), 2);
        // The two names display the same, so the raw-named file is picked by its header's book id,
        // 12.
        const auto oddBook = std::find_if(books.begin(), books.end(), [](const PenFileInfo &book) {
            return book.header && book.header->bookId == 12;
        });
        QVERIFY(oddBook != books.end());
        QCOMPARE(oddBook->header, (BnfHeader {12, 1000, 3000}));

        // Deleting through the listed fileName must reach the raw-named file and leave the genuine
        // U+FFFD name in place.
        QCOMPARE(waitForTask(ops.deleteBook(oddBook->fileName)), std::nullopt);
        QVERIFY(!odd.exists());
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files), QStringList {QStringLiteral("b\uFFFD\uFFFD.bnf")});
#endif
    }

    void aReadOnlyPenSaysItIsWriteProtected()
    {
        QString whyNot;
        // 1 << 20 gives a 1 MiB tmpfs. When mounting is not possible, the slot skips with the
        // reason that create reported.
        const auto medium = TmpfsMount::create(1 << 20, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        pen.book("a.bnf", 1, 1000, 3000);
        QTemporaryDir downloads;
        const QString source = downloads.filePath("12.bnf");
        bookfile::write(source, bookfile::wellFormed(12, 5000));
        IoPenOps ops(pen.root());
        // The pen is first confirmed writable, so the later true answer can only come from
        // makeReadOnly.
        QVERIFY(!waitForTask(ops.refusesWriting()));
        QVERIFY(medium->makeReadOnly());

        QVERIFY(waitForTask(ops.refusesWriting()));
        QCOMPARE(deletionText(waitForTask(ops.deleteBook("a.bnf"))),
                 std::optional(QStringLiteral("Kalem yazmaya karşı korumalı; kitap silinemez.")));
        // A copy onto the read-only pen fails with writeProtected. The check below confirms that
        // nothing was added beside a.bnf.
        QCOMPARE(waitForTask(ops.copyBook(source, *BnfHeader::readBlocking(source), "12.bnf", ignoreProgress))->error,
                 PenInstallError::writeProtected);
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files), QStringList {"a.bnf"});
    }

    void aFailedDeletionSaysWhy_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString protectedPen = QStringLiteral("Kalem yazmaya karşı korumalı; kitap silinemez.");
        // Each row gives the step at which the fault fires, the OS code it reports, and the
        // message expected from deleteErrorText.
        QTest::addRow("pen write-protected") << FileStep::WriteAccess << writeProtectedCode << protectedPen;
#ifndef Q_OS_WIN
        // An EACCES from the write-access check is reported with the same write-protected text as
        // writeProtectedCode.
        QTest::addRow("pen's root closed to writing") << FileStep::WriteAccess << EACCES << protectedPen;
#endif
        // Linux remounts a damaged FAT volume read-only at any moment.
        QTest::addRow("turned read-only") << FileStep::Remove << writeProtectedCode << protectedPen;
        // One file that will not go, on a pen that takes writing.
        QTest::addRow("file refused") << FileStep::Remove << EBUSY << "Silinemedi (Dosya silinemedi).";
    }
    void aFailedDeletionSaysWhy()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(QString, message);
        PenBuilder pen;
        pen.book("a.bnf", 1, 1000, 3000);
        // The fault applies only to paths under the pen root and lasts while this object lives.
        const ScopedFileFault fault({.step = step, .osCode = code, .under = pen.root()});
        QCOMPARE(deletionText(waitForTask(IoPenOps(pen.root()).deleteBook("a.bnf"))), std::optional(message));
        // Whatever the failure, the book is still on the pen.
        QVERIFY(QFile::exists(pen.bookPath("a.bnf")));
    }

    void copyBookNamesAndMessages()
    {
        QTemporaryDir downloads;
        const QString source = downloads.filePath("12.bnf");
        bookfile::write(source, bookfile::wellFormed(12, 5000));
        const BnfHeader header = *BnfHeader::readBlocking(source);

        PenBuilder pen;
        IoPenOps ops(pen.root());
        // The requested name "12_ab.BNF" is stored as "12_ab.bnf", so the extension is
        // lower-cased.
        QCOMPARE(waitForTask(ops.copyBook(source, header, "12_ab.BNF", ignoreProgress)), std::nullopt);
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files), QStringList {"12_ab.bnf"});

        // The same book again under another name: found, nothing written.
        QCOMPARE(waitForTask(ops.copyBook(source, header, "other.bnf", ignoreProgress)), std::nullopt);
        QCOMPARE(QDir(pen.ebook()).entryList(QDir::Files), QStringList {"12_ab.bnf"});

        // penMissing is returned for a root that does not exist. notOidPen is returned for an
        // existing folder that lacks the pen layout.
        IoPenOps gone(QStringLiteral("/nonexistent/pen"));
        QCOMPARE(waitForTask(gone.copyBook(source, header, "x.bnf", ignoreProgress))->error,
                 PenInstallError::penMissing);
        QTemporaryDir notAPen;
        QCOMPARE(waitForTask(IoPenOps(notAPen.path()).copyBook(source, header, "x.bnf", ignoreProgress))->error,
                 PenInstallError::notOidPen);
    }

    void copyBookOnAFullPen()
    {
        QString whyNot;
        // The mount is 2 MiB and the book is 3 * 1048576 - 2000 = 3143728 bytes. Dividing by
        // 1048576 gives 2.998, which prints as "3.0 MB" in the expected text.
        const auto medium = TmpfsMount::create(2 * 1024 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        PenBuilder pen(medium->path());
        QTemporaryDir downloads;
        const QString source = downloads.filePath("big.bnf");
        bookfile::write(source, bookfile::wellFormed(3, 3 * 1024 * 1024 - 2000));
        const BnfHeader header = *BnfHeader::readBlocking(source);
        QCOMPARE(waitForTask(IoPenOps(pen.root()).copyBook(source, header, "big", ignoreProgress)),
                 std::optional(PenInstallFailed {PenInstallError::diskFull, "3.0 MB gerekli, 2.0 MB boş"}));
    }

    void createFoldersCountsWhatItMade()
    {
        PenBuilder pen;
        IoPenOps ops(pen.root());
        // The second call returns 0, so only folders that were actually made are counted.
        QCOMPARE(waitForTask(ops.createFolders(penFolderNames)), 4);
        QCOMPARE(waitForTask(ops.createFolders(penFolderNames)), 0);
        for (const QString &name : penFolderNames)
            QVERIFY(QFileInfo(pen.root() + '/' + name).isDir());
    }

    void createFoldersLetsErrorsThrough()
    {
        PenBuilder pen;
        // A plain file named MP3 occupies the folder's place, so createFolders throws instead of
        // returning a count.
        pen.file("MP3", "a file standing where a folder should be");
        QVERIFY_THROWS_EXCEPTION(platform::FileSystemError,
                                 waitForTask(IoPenOps(pen.root()).createFolders(penFolderNames)));

        IoPenOps gone(QStringLiteral("/nonexistent/pen"));
        QVERIFY_THROWS_EXCEPTION(platform::FileSystemError, waitForTask(gone.createFolders(penFolderNames)));
    }

    void listBooksWithHeaders()
    {
        PenBuilder pen;
        // "too short" has no readable header. It is still listed, with a nullopt header, and it
        // sorts before b.bnf.
        pen.book("b.bnf", 2, 1000, 3000).file("EBOOK/a.bnf", "too short");
        const QList<PenFileInfo> books = waitForTask(IoPenOps(pen.root()).listBooks());
        QCOMPARE(books.size(), 2);
        QCOMPARE(books[0], (PenFileInfo {"a.bnf", std::nullopt}));
        QCOMPARE(books[1], (PenFileInfo {"b.bnf", BnfHeader {2, 1000, 3000}}));

        QTemporaryDir notAPen;
        // Unlike createFolders, listing a folder that is not a pen returns an empty list instead
        // of throwing.
        QVERIFY(waitForTask(IoPenOps(notAPen.path()).listBooks()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PenOpsTest)
#include "tst_pen_ops.moc"
