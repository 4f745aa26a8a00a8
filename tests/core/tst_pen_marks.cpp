/*
 * Tests PenMarks, which decides whether a catalog book is on the connected pen, whether the pen
 * holds an older edition of it, and which catalog books the pen holds under the maker's file name.
 * Each case builds a pen of book files with chosen header fields and reads it with the real
 * PenLibrary reader into a PenShelf. That shelf is paired with the root the program sees, which
 * may be this pen, another pen or none. The single-book calls and their catalog-wide counterparts
 * are checked against the same expectation, with an unrelated catalog entry that must never be
 * marked.
 */
#include "device/ebook_signature.h"
#include "device/pen_library.h"
#include "install/pen_marks.h"

#include "book_file.h"
#include "file_contents.h"
#include "pen_builder.h"
#include "wait_for_task.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One book file on the pen: its name and the header fields it is written with.
struct PenFile
{
    QString name;
    // In hasNewerEdition rows, an id of 0 means a plain file with no book header.
    quint32 bookId = 0;
    // Together with the id, this tells editions apart: rows differing only here count as different
    // editions.
    quint32 dataEnd = 0;
};

// Which pen the program sees as connected when the marks are made.
enum class Connected { ThisPen, OtherPen, NoPen };

} // namespace

// Lets these types serve as QTest data columns.
Q_DECLARE_METATYPE(QList<PenFile>)
Q_DECLARE_METATYPE(Connected)

class PenMarksTest : public QObject
{
    Q_OBJECT

private:
    // The root of the pen the page has: the pen read, another one, or none.
    static std::optional<QString> rootOf(Connected connected, const PenBuilder &pen, const PenBuilder &other)
    {
        if (connected == Connected::ThisPen)
            return pen.root();
        if (connected == Connected::OtherPen)
            return other.root();
        // NoPen gives no root, so the marks have no pen to match against.
        return std::nullopt;
    }

    // The library as the real reader gives it.
    static PenShelf shelfOf(const PenBuilder &pen)
    {
        // std::get throws unless the pen loaded, so this helper suits only pens that read cleanly.
        const PenLibraryResult read = waitForTask(PenLibrary::read(pen.root()));
        // The shelf keeps the root it was read from; the OtherPen rows show that a different
        // connected root marks nothing.
        return {pen.root(), std::get<PenLibraryLoaded>(read).books};
    }

private slots:
    void isOnPen_data()
    {
        QTest::addColumn<QList<PenFile>>("files");
        QTest::addColumn<QString>("bookId");
        // The cached download's header fields; no cached download when bookId is 0.
        QTest::addColumn<quint32>("cachedBookId");
        QTest::addColumn<quint32>("cachedDataEnd");
        QTest::addColumn<Connected>("connected");
        QTest::addColumn<bool>("expected");

        // Installer names are the book id plus .bnf; two books let the other-books row show that a
        // near id is not enough.
        const QList<PenFile> installed {{"tuq-106.bnf", 106, 5000}, {"tuq-101.bnf", 101, 3000}};
        QTest::addRow("the installer's name") << installed << "tuq-106" << 0u << 0u << Connected::ThisPen << true;
        QTest::addRow("the name in another case")
            << QList<PenFile> {{"TUQ-106.BNF", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << true;
        // An id that cannot stand as a file name as it is gets matched by the name derived for it,
        // not by its own text.
        QTest::addRow("the marked name of an unsafe id") << QList<PenFile> {{"Masal_kitab__1--cfe31eb0.bnf", 7, 300}}
                                                         << "masal kitabı/1" << 0u << 0u << Connected::ThisPen << true;
        // The name must match whole, not by its start.
        QTest::addRow("a longer name with the same start")
            << QList<PenFile> {{"tuq-1060.bnf", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << false;
        // A .part name is not a book file, so even a header equal to the cached download leaves it
        // unmarked.
        QTest::addRow("an interrupted copy") << QList<PenFile> {{"tuq-106.bnf.part", 106, 5000}} << "tuq-106" << 106u
                                             << 5000u << Connected::ThisPen << false;
        // Under any name, a file whose id and data end equal the cached download's counts as the
        // book.
        QTest::addRow("a user's own copy of the cached download")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << "tuq-106" << 106u << 5000u << Connected::ThisPen
            << true;
        // Without a cached download there is nothing to match a foreign name against.
        QTest::addRow("a user's own copy without a cached download")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << false;
        // The data end differs by one, so this is another edition and nothing is marked.
        QTest::addRow("the same book number in another edition")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5001}} << "tuq-106" << 106u << 5000u << Connected::ThisPen
            << false;
        QTest::addRow("other books only") << installed << "tuq-107" << 107u << 800u << Connected::ThisPen << false;
        QTest::addRow("an empty pen") << QList<PenFile> {} << "tuq-106" << 106u << 5000u << Connected::ThisPen << false;
        QTest::addRow("no pen") << installed << "tuq-106" << 106u << 5000u << Connected::NoPen << false;
        // The shelf was read from this pen but another is connected; the roots differ, so nothing
        // is marked.
        QTest::addRow("two pens, the other one connected first")
            << installed << "tuq-106" << 106u << 5000u << Connected::OtherPen << false;
    }

    void isOnPen()
    {
        QFETCH(QList<PenFile>, files);
        QFETCH(QString, bookId);
        QFETCH(quint32, cachedBookId);
        QFETCH(quint32, cachedDataEnd);
        QFETCH(Connected, connected);
        QFETCH(bool, expected);

        PenBuilder pen;
        // Each file gets a well-formed header carrying its id and data end.
        for (const PenFile &file : files)
            pen.book(file.name, bookfile::wellFormed(file.bookId, file.dataEnd));
        const PenBuilder other;
        QTemporaryDir cache;
        std::optional<BnfHeader> cached;
        // The download is cached as the id plus .bnf in a temporary folder, and its header is read
        // back as the program would hold it.
        if (cachedBookId != 0) {
            const QString download = cache.filePath(bookId + ".bnf");
            bookfile::write(download, bookfile::wellFormed(cachedBookId, cachedDataEnd));
            cached = waitForTask(BnfHeader::read(download));
            QVERIFY(cached);
        }
        const std::optional<PenShelf> shelf = shelfOf(pen);
        const std::optional<QString> root = rootOf(connected, pen, other);

        // isOnPen and booksOnPen must agree: the unrelated entry is never marked, and the book
        // only when expected.
        QCOMPARE(PenMarks::isOnPen(bookId, root, shelf, cached), expected);
        // booksOnPen takes cached headers keyed by book id; a missing key means no cached
        // download.
        QHash<QString, BnfHeader> headers;
        if (cached)
            headers.insert(bookId, *cached);
        const RemoteBook book {bookId, "Kitap", {}, {}, "https://127.0.0.1/b.bnf", std::nullopt, 0};
        const RemoteBook unrelated {"tuq-999", "Başka", {}, {}, "https://127.0.0.1/c.bnf", std::nullopt, 0};
        const QSet<QString> marked = PenMarks::booksOnPen({unrelated, book}, root, shelf, headers);
        QCOMPARE(marked, expected ? QSet<QString> {bookId} : QSet<QString> {});
    }

    // The site serves tuq-106 with the header (106, 6000) now.
    void hasNewerEdition_data()
    {
        // Only a file under the maker's name, in any case, with the same id and another data end
        // marks a newer edition; a user's copy never does, and a current copy anywhere on the pen
        // blocks the mark.
        QTest::addColumn<QList<PenFile>>("files");
        QTest::addColumn<Connected>("connected");
        QTest::addColumn<bool>("expected");

        QTest::addRow("the same edition") << QList<PenFile> {{"tuq-106.bnf", 106, 6000}} << Connected::ThisPen << false;
        QTest::addRow("an older edition") << QList<PenFile> {{"tuq-106.bnf", 106, 5000}} << Connected::ThisPen << true;
        QTest::addRow("an older edition, named in another case")
            << QList<PenFile> {{"TUQ-106.BNF", 106, 5000}} << Connected::ThisPen << true;
        QTest::addRow("a user's older copy under another name")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << Connected::ThisPen << false;
        QTest::addRow("the maker's older file beside a user's older copy")
            << QList<PenFile> {{"tuq-106.bnf", 106, 5000}, {"Uzay kitabım.bnf", 106, 4000}} << Connected::ThisPen
            << true;
        // Installing would find the new edition on the pen and write nothing.
        QTest::addRow("the maker's older file beside a user's current copy")
            << QList<PenFile> {{"tuq-106.bnf", 106, 5000}, {"Uzay kitabım.bnf", 106, 6000}} << Connected::ThisPen
            << false;
        QTest::addRow("another book's number under the maker's name")
            << QList<PenFile> {{"tuq-106.bnf", 107, 5000}} << Connected::ThisPen << false;
        QTest::addRow("no header under the maker's name")
            << QList<PenFile> {{"tuq-106.bnf", 0, 0}} << Connected::ThisPen << false;
        QTest::addRow("no pen") << QList<PenFile> {{"tuq-106.bnf", 106, 5000}} << Connected::NoPen << false;
        QTest::addRow("another pen connected")
            << QList<PenFile> {{"tuq-106.bnf", 106, 5000}} << Connected::OtherPen << false;
    }

    void hasNewerEdition()
    {
        QFETCH(QList<PenFile>, files);
        QFETCH(Connected, connected);
        QFETCH(bool, expected);

        PenBuilder pen;
        for (const PenFile &file : files) {
            // Id 0 writes 3000 bytes of filler under EBOOK, a file that has no book header.
            if (file.bookId == 0)
                pen.file("EBOOK/" + file.name, QByteArray(3000, 'x'));
            else
                pen.book(file.name, bookfile::wellFormed(file.bookId, file.dataEnd));
        }
        const PenBuilder other;
        const std::optional<PenShelf> shelf = shelfOf(pen);
        const std::optional<QString> root = rootOf(connected, pen, other);
        const QByteArray served = bookfile::bytes(bookfile::wellFormed(106, 6000));
        // The header the site serves, parsed from the builder's own bytes: id 106, data end 6000.
        const BnfHeader current = *BnfHeader::parse(served, served.size());

        QCOMPARE(PenMarks::hasNewerEdition("tuq-106", root, shelf, current), expected);
        const RemoteBook book {"tuq-106", "Uzay", {}, {}, "https://127.0.0.1/b.bnf", std::nullopt, 0};
        const RemoteBook unrelated {"tuq-999", "Başka", {}, {}, "https://127.0.0.1/c.bnf", std::nullopt, 0};
        // The catalog call marks the same set, given the site's headers keyed by id.
        QCOMPARE(PenMarks::booksWithNewerEdition({unrelated, book}, root, shelf, {{"tuq-106", current}}),
                 expected ? QSet<QString> {"tuq-106"} : QSet<QString> {});
        // Without the site's header nothing is marked.
        QVERIFY(PenMarks::booksWithNewerEdition({unrelated, book}, root, shelf, {}).isEmpty());
    }

    // Only the books whose maker's file the pen holds are asked about.
    void heldByNameIsTheMakersFile()
    {
        // tuq-106 is present only under a user's name, and tuq-103 only in upper case.
        PenBuilder pen;
        pen.book("tuq-101.bnf", bookfile::wellFormed(101, 3000))
            .book("Uzay kitabım.bnf", bookfile::wellFormed(106, 5000))
            .book("TUQ-103.BNF", bookfile::wellFormed(103, 3000));
        const auto book = [](const QString &id) {
            return RemoteBook {id, id, {}, {}, "https://127.0.0.1/" + id + ".bnf", std::nullopt, 0};
        };
        const QList<RemoteBook> catalog {book("tuq-101"), book("tuq-102"), book("tuq-103"), book("tuq-106")};
        const std::optional<PenShelf> shelf = shelfOf(pen);

        // Returns the catalog entries, in catalog order, whose id plus .bnf the pen holds in any
        // case: tuq-101 and tuq-103, while tuq-102 is absent and tuq-106 is held under another
        // name.
        QCOMPARE(PenMarks::heldByName(catalog, pen.root(), shelf), (QList<RemoteBook> {catalog[0], catalog[2]}));
        // With no pen connected, no entries are held.
        QVERIFY(PenMarks::heldByName(catalog, std::nullopt, shelf).isEmpty());
    }

    void isOnPenBeforeTheFirstRead()
    {
        PenBuilder pen;
        pen.book("tuq-106.bnf", bookfile::wellFormed(106, 5000));
        // With no shelf read yet, the book is not marked even though its file is on the pen.
        QVERIFY(!PenMarks::isOnPen("tuq-106", pen.root(), std::nullopt, std::nullopt));
    }

    // The fingerprint follows what the library shows, and nothing else.
    void ebookSignatureFollowsTheFolder()
    {
        // Whether the listing has settled depends on the time it is taken; what it shows does not.
        const auto digest = [](const PenBuilder &pen) -> std::optional<QByteArray> {
            // No EBOOK folder means no signature, mapped here to nullopt.
            const std::optional<EbookSignature> signature = waitForTask(ebookSignature(pen.root()));
            return signature ? std::optional(signature->digest) : std::nullopt;
        };
        PenBuilder pen;
        pen.book("a.bnf", bookfile::wellFormed(1, 300));
        const std::optional<QByteArray> first = digest(pen);
        QVERIFY(first);
        // An unchanged folder reads to the same digest.
        QCOMPARE(digest(pen), first);

        // Files elsewhere on the pen leave it.
        pen.listed({"a.bnf"});
        // Content outside EBOOK, the list file included, leaves the digest alone.
        pen.file("MP3/song.mp3", "tune");
        QCOMPARE(digest(pen), first);

        pen.book("b.bnf", bookfile::wellFormed(2, 300));
        const std::optional<QByteArray> added = digest(pen);
        QVERIFY(added && added != first);

        // A book replaced under its name by one of another length.
        pen.book("b.bnf", bookfile::wellFormed(2, 900));
        // Same name but a new length, so the digest changes.
        const std::optional<QByteArray> replaced = digest(pen);
        QVERIFY(replaced && replaced != added);

        QVERIFY(QFile::remove(pen.bookPath("a.bnf")));
        QVERIFY(QFile::remove(pen.bookPath("b.bnf")));
        const std::optional<QByteArray> empty = digest(pen);
        // An emptied folder still yields a digest, and it differs from the first one.
        QVERIFY(empty && empty != first);

        QVERIFY(QDir(pen.ebook()).removeRecursively());
        // A removed folder yields no signature at all.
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
        // A time one second ahead keeps the listing inside the two-second window, so it stays
        // unsettled.
        setModified(pen.bookPath("a.bnf"), second);
        const std::optional<EbookSignature> before = waitForTask(ebookSignature(pen.root()));
        QVERIFY(before && !before->settled);

        pen.book("a.bnf", bookfile::wellFormed(2, 300));
        setModified(pen.bookPath("a.bnf"), second);
        // After an equal-size replacement at the same time the digest is unchanged, but the
        // unsettled listing is not trusted to still show the folder.
        const std::optional<EbookSignature> after = waitForTask(ebookSignature(pen.root()));
        QVERIFY(after);
        QCOMPARE(after->digest, before->digest);
        QVERIFY(!stillShows(before, after));

        // Long settled, a listing is taken at its word.
        setModified(pen.bookPath("a.bnf"), second - 60);
        // A time a minute back makes the listing settled.
        const std::optional<EbookSignature> settled = waitForTask(ebookSignature(pen.root()));
        QVERIFY(settled && settled->settled);
        // A settled listing matches a fresh read of the same folder, but not the unsettled listing
        // taken earlier.
        QVERIFY(stillShows(settled, waitForTask(ebookSignature(pen.root()))));
        QVERIFY(!stillShows(settled, after));
        // An EBOOK folder that is not there stays so.
        QVERIFY(stillShows(std::nullopt, std::nullopt));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(PenMarksTest)
#include "tst_pen_marks.moc"
