/*
 * Exercises the pen's book library reader and the EBOOK folder fingerprint on pens that PenBuilder
 * builds in temporary folders. Raw list-file bytes go straight to PenLibrary::parseOprFiles. Whole
 * pens go through PenLibrary::read, whose asynchronous task waitForTask blocks on, and whose
 * variant result is checked as loaded, missing or error. ScopedFileFault injects file faults for
 * the length of one read. ebookSignature digests are compared across changes to the folder and to
 * modification times.
 */
#include "device/ebook_signature.h"
#include "device/pen_library.h"
#include "platform/file_system.h"

#include "file_contents.h"
#include "pen_builder.h"
#include "scoped_file_fault.h"
#include "wait_for_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <QtEndian>

#include <cerrno>

using platform::FileStep;
// Lets FileStep values travel through the QTest data columns of the fault-injection test.
Q_DECLARE_METATYPE(platform::FileStep)

class PenLibraryTest : public QObject
{
    Q_OBJECT

private:
    // Blocks until the library task finishes, so every check sees a finished result.
    static PenLibraryResult read(const QString &root) { return waitForTask(PenLibrary::read(root)); }

    // Returns the books of a loaded library; any other result ends the whole run through qFatal
    // rather than failing one check.
    static QList<PenBook> loadedBooks(const QString &root)
    {
        const PenLibraryResult result = read(root);
        const auto *loaded = std::get_if<PenLibraryLoaded>(&result);
        if (!loaded)
            qFatal("the library did not load");
        return loaded->books;
    }

    // Keeps the library's order, so comparing names also checks the sort.
    static QStringList namesOf(const QList<PenBook> &books)
    {
        QStringList names;
        for (const PenBook &book : books)
            names << book.name;
        return names;
    }

private slots:
    // Records are 162 bytes after a 13-byte header, so the cut-off rows are measured in those
    // units: 13 + 162 * 2 + 100 = 437 bytes holds two whole records and 100 bytes of the third,
    // and only the whole records come back.
    void parseOprFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        const QStringList three {"a.bnf", "/EBOOK/b.bnf", "c.bnf"};
        const QByteArray full = PenBuilder::oprFiles(three);
        QTest::addRow("records in order") << full << three;
        QTest::addRow("last record cut off") << full.first(13 + 162 * 2 + 100) << three.first(2);
        // Ending right after two records shows that a count larger than the records present is not
        // an error.
        QTest::addRow("count 3 with only two records") << full.first(13 + 162 * 2) << three.first(2);
        // A count of zero wins over any records that follow it.
        QTest::addRow("count zero with records following") << PenBuilder::oprFiles(three, 0) << QStringList();
        // 4294967295 is the largest 32-bit count; parsing stops where the data ends, neither
        // failing nor reading past it.
        QTest::addRow("huge count with no records") << PenBuilder::oprFiles({}, 4294967295u) << QStringList();
        QTest::addRow("huge count with one record")
            << PenBuilder::oprFiles({"x.bnf"}, 4294967295u) << QStringList {"x.bnf"};
        QTest::addRow("empty pen list") << PenBuilder::emptyOprFiles() << QStringList();
        QTest::addRow("zero bytes") << QByteArray() << QStringList();
        // One byte short of the 13-byte header, so nothing is read.
        QTest::addRow("twelve bytes") << full.first(12) << QStringList();

        QByteArray wrongSignature = full;
        // Only the second signature byte changes, to upper case, so the signature check is
        // case-sensitive.
        wrongSignature[1] = 'H';
        QTest::addRow("wrong signature") << wrongSignature << QStringList();

        // A name starts 12 bytes into a 162-byte record, which leaves 150 bytes, or 75 two-byte
        // units, so 75 characters fill it with no room for a terminator.
        const QString longest(75, QLatin1Char('m'));
        QTest::addRow("name filling the record without a terminator")
            << PenBuilder::oprFiles({longest}) << QStringList {longest};

        // An empty first name is skipped, while the record after it is still read.
        QByteArray emptyFirst = PenBuilder::oprFiles({"", "b.bnf"});
        QTest::addRow("empty name adds nothing") << emptyFirst << QStringList {"b.bnf"};

        // A character outside the basic plane takes two units and must come back as the same pair.
        const QString pair = QString::fromUtf8("😀.bnf");
        QTest::addRow("surrogate pair becomes one character") << PenBuilder::oprFiles({pair}) << QStringList {pair};
        // A high surrogate with no low one after it is kept, not replaced or dropped.
        const QString lone = QString(QChar(0xD83D)) + QStringLiteral("x.bnf");
        QTest::addRow("unpaired surrogate kept as a unit") << PenBuilder::oprFiles({lone}) << QStringList {lone};
        // Leading spaces and repeats survive, so callers cannot rely on the list being unique or
        // trimmed.
        QTest::addRow("duplicates stay, nothing trimmed")
            << PenBuilder::oprFiles({" a.bnf", " a.bnf"}) << QStringList {" a.bnf", " a.bnf"};
    }
    void parseOprFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QCOMPARE(PenLibrary::parseOprFiles(content), expected);
    }

    void recordOffsetsAndByteOrder()
    {
        // One hand-made record: the name starts 12 bytes into the record, after a 13-byte header.
        QByteArray content(13 + 162, '\0');
        // The two signature bytes, then at offset 4 a record count of one.
        content[0] = 'z';
        content[1] = 'h';
        content[4] = 1;
        content[13 + 12] = 'A';
        // Low byte first: 0x1F then 0x01 reads as U+011F, so names are little-endian UTF-16; the
        // zero byte after 'A' makes it U+0041.
        content[13 + 14] = char(0x1F);
        content[13 + 15] = 0x01; // U+011F, ğ
        QCOMPARE(PenLibrary::parseOprFiles(content), QStringList {QString::fromUtf8("Ağ")});
    }

    void listsOnlyBookFilesSortedWithoutCase()
    {
        PenBuilder pen;
        // Extensions match in any case, while a text file and a folder named like a book are left
        // out; the order ignores case, putting a.BNF before alpha.bnf and Zeta.bnf last.
        pen.book("b.bnf", 2, 1000, 3000)
            .book("a.BNF", 1, 1000, 3000)
            .book("Zeta.bnf", 26, 1000, 3000)
            .book("alpha.bnf", 3, 1000, 3000)
            .file("EBOOK/notes.txt", "hello")
            .folder("EBOOK/c.bnf");
        QCOMPARE(namesOf(loadedBooks(pen.root())), (QStringList {"a.BNF", "alpha.bnf", "b.bnf", "Zeta.bnf"}));
    }

    void booksCarryHeaderSizeAndListing()
    {
        PenBuilder pen;
        bookfile::Recipe unsigned_;
        // A signature that is not a book's, so this file is listed but has no book id.
        unsigned_.signature = "not a book at all...";
        // The list names Masal.bnf with a leading /EBOOK/ and in another case, which still counts
        // as listed; the backslash form of MASAL2.BNF does not count, and the bare broken.bnf
        // does.
        pen.book("Masal.bnf", 513, 4000, 6000)
            .book("MASAL2.BNF", 9, 100, 2100)
            .book("broken.bnf", unsigned_)
            .file("EBOOK/tiny.bnf", "zh")
            .listed({"/EBOOK/masal.bnf", "EBOOK\\MASAL2.BNF", "broken.bnf"});

        const QList<PenBook> books = loadedBooks(pen.root());
        QCOMPARE(books.size(), 4);
        // Sorted without case: broken, Masal, MASAL2, tiny.
        const PenBook expected[] = {
            {pen.bookPath("broken.bnf"), "broken.bnf", 2280, std::nullopt, true},
            {pen.bookPath("Masal.bnf"), "Masal.bnf", 6000, 513u, true},
            {pen.bookPath("MASAL2.BNF"), "MASAL2.BNF", 2100, 9u, false},
            {pen.bookPath("tiny.bnf"), "tiny.bnf", 2, std::nullopt, false},
        };
        for (int i = 0; i < books.size(); ++i) {
            // Paths are cleaned before comparing, so differences in separators do not matter.
            QCOMPARE(QDir::cleanPath(books[i].file), QDir::cleanPath(expected[i].file));
            QCOMPARE(books[i].name, expected[i].name);
            QCOMPARE(books[i].size, expected[i].size);
            QCOMPARE(books[i].bookId, expected[i].bookId);
            QCOMPARE(books[i].listed, expected[i].listed);
        }
    }

    // A missing list file and one that fails to parse both leave every book unlisted; neither
    // fails the read.
    void unreadableListMakesEveryBookUnlisted_data()
    {
        QTest::addColumn<bool>("writeList");
        QTest::addColumn<QByteArray>("listContent");
        QTest::addRow("no list file") << false << QByteArray();
        QTest::addRow("garbage list file") << true << QByteArray("\x00\x01garbage", 9);
    }
    void unreadableListMakesEveryBookUnlisted()
    {
        QFETCH(bool, writeList);
        QFETCH(QByteArray, listContent);
        PenBuilder pen;
        pen.book("a.bnf", 1, 100, 2100);
        if (writeList)
            pen.file("LST/oprfiles.lst", listContent);
        const QList<PenBook> books = loadedBooks(pen.root());
        QCOMPARE(books.size(), 1);
        QVERIFY(!books.first().listed);
    }

    void missingPenAndMissingBookFolder()
    {
        // A root that does not exist is a missing pen, not an error.
        QVERIFY(std::holds_alternative<PenLibraryMissing>(read(QStringLiteral("/nonexistent/zuvo-pen"))));

        PenBuilder pen;
        // With the root present but no EBOOK folder, the read reports an error with this message
        // instead.
        QVERIFY(QDir(pen.ebook()).removeRecursively());
        const PenLibraryResult result = read(pen.root());
        QVERIFY(std::holds_alternative<PenLibraryError>(result));
        QCOMPARE(std::get<PenLibraryError>(result).message, QStringLiteral("EBOOK klasörü yok"));
    }

    // Each row fails the nth call of one file step under EBOOK with EIO; with three books, nth 2
    // lands midway through the listing or on the second length.
    void aFileErrorWhileReadingTheBooks_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("pulledOut");
        // What the pen still plugged in shows; a pulled-out pen counts as missing.
        QTest::addColumn<QString>("message");
        QTest::addRow("book folder unreadable") << FileStep::List << 1 << false << "Klasör listelenemedi";
        QTest::addRow("listing breaks midway") << FileStep::ListEntry << 2 << false << "Klasör listelenemedi";
        QTest::addRow("a length unreadable") << FileStep::Length << 2 << false << "Dosya boyutu okunamadı";
        // Pulled-out rows leave the message empty, since only the kind of result is checked for
        // them.
        QTest::addRow("pen pulled out while listing") << FileStep::ListEntry << 2 << true << "";
        QTest::addRow("pen pulled out while reading a book") << FileStep::Length << 2 << true << "";
    }
    void aFileErrorWhileReadingTheBooks()
    {
        QFETCH(FileStep, step);
        QFETCH(int, nth);
        QFETCH(bool, pulledOut);
        QFETCH(QString, message);
        PenBuilder pen;
        pen.book("a.bnf", 1, 100, 2100).book("b.bnf", 2, 100, 2100).book("c.bnf", 3, 100, 2100);
        const QString root = pen.root();
        // Stays empty unless the pen is to be pulled out, so otherwise the fault fires with no
        // extra action.
        std::function<void()> pullOut;
#ifdef Q_OS_WIN
        if (pulledOut)
            QSKIP("Windows keeps a folder that is being listed or read: a pulled-out pen is no removed folder there");
#endif
        if (pulledOut)
            pullOut = [root] { QDir(root).removeRecursively(); };

        const ScopedFileFault fault(
            {.step = step, .osCode = EIO, .under = pen.ebook(), .nth = nth, .beforeFirstFailure = pullOut});
        const PenLibraryResult result = read(root);
        // The same injected error is told apart by whether the root still exists: gone means
        // missing, present means an error carrying the step's message.
        if (pulledOut) {
            QVERIFY(!QDir(root).exists());
            QVERIFY(std::holds_alternative<PenLibraryMissing>(result));
        } else {
            QVERIFY(std::holds_alternative<PenLibraryError>(result));
            QCOMPARE(std::get<PenLibraryError>(result).message, message);
        }
    }

    void aNameThatIsNotTextIsListedAsItIs()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: no name there is bytes that are not text");
#else
        PenBuilder pen;
        pen.book("a.bnf", 1, 100, 2100);
        // The bytes 0xFF and 0xFE are not valid UTF-8, so this name on disk is not text.
        const RawNamedFile odd(pen.ebook(), "b\xff\xfe.bnf", bookfile::bytes(bookfile::wellFormed(12, 1000)));
        const QList<PenBook> books = loadedBooks(pen.root());
        QCOMPARE(books.size(), 2);
        // The second book, since b sorts after a.
        const PenBook &book = books[1];
        // Each bad byte shows as one U+FFFD in both the name and the stem.
        QCOMPARE(book.name, QStringLiteral("b\uFFFD\uFFFD.bnf"));
        QCOMPARE(book.stem(), QStringLiteral("b\uFFFD\uFFFD"));
        QCOMPARE(book.bookId, std::optional<quint32>(12));
        QCOMPARE(book.size, 3000);
        // The real name reaches the file.
        QCOMPARE(book.file, pen.ebook() + '/' + book.fileName());
        // The path is built from fileName(), which keeps the raw bytes, so the file is still found
        // while name serves only for display.
        QVERIFY(platform::fileExists(book.file));
        QVERIFY(book.fileName() != book.name);
#endif
    }

    void emptyBookFolderLoadsEmpty()
    {
        PenBuilder pen;
        // A pen fresh from PenBuilder has an empty EBOOK folder, which loads as an empty list, not
        // as an error.
        QVERIFY(loadedBooks(pen.root()).isEmpty());
    }

    void stem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addRow("mixed case extension") << "Masal.Bnf"
                                              << "Masal";
        QTest::addRow("upper case") << "MASAL.BNF"
                                    << "MASAL";
        // Only a final .bnf is removed.
        QTest::addRow("not the last extension") << "Masal.bnf.txt"
                                                << "Masal.bnf.txt";
        // A name that is only the extension leaves an empty stem.
        QTest::addRow("only the extension") << ".bnf"
                                            << "";
    }
    void stem()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Only name is set, so stem can depend on nothing else.
        PenBook book;
        book.name = name;
        QCOMPARE(book.stem(), expected);
    }

    // The fingerprint follows what the library shows, and nothing else.
    void ebookSignatureFollowsTheFolder()
    {
        // Whether the listing has settled depends on the time it is taken; what it shows does not.
        const auto digest = [](const PenBuilder &pen) -> std::optional<QByteArray> {
            // A missing EBOOK folder yields no signature, which comes out here as nullopt.
            const std::optional<EbookSignature> signature = waitForTask(ebookSignature(pen.root()));
            return signature ? std::optional(signature->digest) : std::nullopt;
        };
        PenBuilder pen;
        pen.book("a.bnf", bookfile::wellFormed(1, 300));
        const std::optional<QByteArray> first = digest(pen);
        QVERIFY(first);
        // Reading twice with no change gives the same digest.
        QCOMPARE(digest(pen), first);

        // Files elsewhere on the pen leave it.
        pen.listed({"a.bnf"});
        // The list file and an MP3 file lie outside EBOOK, so the digest stays the same.
        pen.file("MP3/song.mp3", "tune");
        QCOMPARE(digest(pen), first);

        pen.book("b.bnf", bookfile::wellFormed(2, 300));
        const std::optional<QByteArray> added = digest(pen);
        QVERIFY(added && added != first);

        // A book replaced under its name by one of another length.
        pen.book("b.bnf", bookfile::wellFormed(2, 900));
        const std::optional<QByteArray> replaced = digest(pen);
        QVERIFY(replaced && replaced != added);

        QVERIFY(QFile::remove(pen.bookPath("a.bnf")));
        QVERIFY(QFile::remove(pen.bookPath("b.bnf")));
        // An emptied EBOOK folder still has a digest, and it differs from the one with a book.
        const std::optional<QByteArray> empty = digest(pen);
        QVERIFY(empty && empty != first);

        QVERIFY(QDir(pen.ebook()).removeRecursively());
        // Only when the folder itself is gone is there no signature.
        QCOMPARE(waitForTask(ebookSignature(pen.root())), std::nullopt);
    }

    // FAT keeps modification times in steps of two seconds: a book replaced by
    // one of the same size within them leaves the listing as it was.
    void aListingWithinTwoSecondsOfAChangeIsReadAgain()
    {
        PenBuilder pen;
        pen.book("a.bnf", bookfile::wellFormed(1, 300));
        // The next whole second, as Windows rounds FAT times up: however late the
        // listing comes, this lies within two seconds of it.
        const qint64 second = QDateTime::currentSecsSinceEpoch() + 1;
        setModified(pen.bookPath("a.bnf"), second);
        const std::optional<EbookSignature> before = waitForTask(ebookSignature(pen.root()));
        // A modification time this recent leaves the listing unsettled.
        QVERIFY(before && !before->settled);

        pen.book("a.bnf", bookfile::wellFormed(2, 300));
        // Same size and same time, so nothing in the listing changes.
        setModified(pen.bookPath("a.bnf"), second);
        const std::optional<EbookSignature> after = waitForTask(ebookSignature(pen.root()));
        QVERIFY(after);
        // The digests agree, yet stillShows does not trust the unsettled earlier listing, so the
        // folder has to be read again.
        QCOMPARE(after->digest, before->digest);
        QVERIFY(!stillShows(before, after));

        // Long settled, a listing is taken at its word.
        setModified(pen.bookPath("a.bnf"), second - 60);
        // Sixty seconds back is well past the two-second window, so this listing counts as
        // settled.
        const std::optional<EbookSignature> settled = waitForTask(ebookSignature(pen.root()));
        QVERIFY(settled && settled->settled);
        // A settled listing matched by a fresh read still shows the folder; compared with the
        // unsettled listing it does not.
        QVERIFY(stillShows(settled, waitForTask(ebookSignature(pen.root()))));
        QVERIFY(!stillShows(settled, after));
        // An EBOOK folder that is not there stays so.
        QVERIFY(stillShows(std::nullopt, std::nullopt));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(PenLibraryTest)
#include "tst_pen_library.moc"
