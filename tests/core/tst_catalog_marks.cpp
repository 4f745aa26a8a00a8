/*
 * Tests CatalogMarks, which marks catalog books as already on the connected pen or as having a
 * newer edition on the site. Each case builds a pen folder with PenBuilder and reads it through
 * PenLibrary to get a shelf. It then gives the marks a catalog, the connected pen's root and that
 * shelf, runs the async step, and compares the resulting sets of book ids. Header queries are
 * replaced by lambdas that answer fixed headers and record which books they were asked about, so
 * the cases can check both the marks and which books reach a query. In each case setCatalog comes
 * before setPen.
 */
#include "device/pen_library.h"
#include "install/catalog_marks.h"

#include "book_file.h"
#include "pen_builder.h"
#include "wait_for_task.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// One book file on the pen: its name and the header fields it is written with.
struct PenFile
{
    QString name;
    // In hasNewerEdition a bookId of 0 means the file gets junk bytes instead of a well-formed
    // header.
    quint32 bookId = 0;
    // Together with bookId it identifies an edition: the same book number with dataEnd 5001
    // instead of 5000 counts as another edition.
    quint32 dataEnd = 0;
};

// Which pen the program sees as connected when the marks are made.
enum class Connected { ThisPen, OtherPen, NoPen };

// Wraps a ready hash in the Task type the marks expect a header query to return; nothing is
// awaited before the result.
QCoro::Task<QHash<QString, BnfHeader>> answer(QHash<QString, BnfHeader> headers)
{
    co_return headers;
}

// A header query that answers `headers` and records the books it was asked about.
CatalogMarks::HeaderQuery answering(QHash<QString, BnfHeader> headers, QStringList *asked = nullptr)
{
    // The headers are captured by value, so every call answers the same hash; `asked` grows by one
    // entry per book per call, so a book queried twice would appear twice.
    return [headers, asked](QList<RemoteBook> books) {
        for (const RemoteBook &book : books)
            if (asked)
                asked->append(book.id);
        return answer(headers);
    };
}

RemoteBook catalogBook(const QString &id)
{
    // The id fills both leading fields, and the download address is built from it; the other
    // fields are empty or zero.
    return RemoteBook {id, id, {}, {}, "https://127.0.0.1/" + id + ".bnf", std::nullopt, 0};
}

} // namespace

// Needed so these types can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<PenFile>)
Q_DECLARE_METATYPE(Connected)

class CatalogMarksTest : public QObject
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
        return std::nullopt;
    }

    // The library as the real reader gives it.
    static PenShelf shelfOf(const PenBuilder &pen)
    {
        // std::get throws if the read did not give PenLibraryLoaded, so a failed read stops the
        // test instead of yielding an empty shelf.
        const PenLibraryResult read = waitForTask(PenLibrary::read(pen.root()));
        // The shelf always carries this pen's root. The OtherPen and NoPen rows therefore expect
        // no marks even though the shelf lists the book.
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

        // Two files under the installer's own names, "<id>.bnf".
        const QList<PenFile> installed {{"tuq-106.bnf", 106, 5000}, {"tuq-101.bnf", 101, 3000}};
        // The exact installer name is enough, with no cached download to compare headers against.
        QTest::addRow("the installer's name") << installed << "tuq-106" << 0u << 0u << Connected::ThisPen << true;
        // File names are matched without regard to case.
        QTest::addRow("the name in another case")
            << QList<PenFile> {{"TUQ-106.BNF", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << true;
        // An id with characters unfit for a file name is matched under the marked name shown,
        // which the installer derives from it.
        QTest::addRow("the marked name of an unsafe id") << QList<PenFile> {{"Masal_kitab__1--cfe31eb0.bnf", 7, 300}}
                                                         << "masal kitabı/1" << 0u << 0u << Connected::ThisPen << true;
        // The whole name must match; "tuq-1060" starting with "tuq-106" is not enough.
        QTest::addRow("a longer name with the same start")
            << QList<PenFile> {{"tuq-1060.bnf", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << false;
        // A ".part" file does not count, even when its header equals the cached download's.
        QTest::addRow("an interrupted copy") << QList<PenFile> {{"tuq-106.bnf.part", 106, 5000}} << "tuq-106" << 106u
                                             << 5000u << Connected::ThisPen << false;
        // Any name counts when the file's header equals the cached download's header, here (106,
        // 5000).
        QTest::addRow("a user's own copy of the cached download")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << "tuq-106" << 106u << 5000u << Connected::ThisPen
            << true;
        // Without a cached download there is no header to compare, so a file under a user's name
        // cannot be matched.
        QTest::addRow("a user's own copy without a cached download")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << "tuq-106" << 0u << 0u << Connected::ThisPen << false;
        // Both header fields must match: 5001 against the cached 5000 fails.
        QTest::addRow("the same book number in another edition")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5001}} << "tuq-106" << 106u << 5000u << Connected::ThisPen
            << false;
        // tuq-107 has a cached header but no file on the pen.
        QTest::addRow("other books only") << installed << "tuq-107" << 107u << 800u << Connected::ThisPen << false;
        QTest::addRow("an empty pen") << QList<PenFile> {} << "tuq-106" << 106u << 5000u << Connected::ThisPen << false;
        // With no pen connected, the shelf's book is not marked.
        QTest::addRow("no pen") << installed << "tuq-106" << 106u << 5000u << Connected::NoPen << false;
        // The connected root is the other pen's, so this pen's shelf does not count.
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
        for (const PenFile &file : files)
            pen.book(file.name, bookfile::wellFormed(file.bookId, file.dataEnd));
        const PenBuilder other;
        // The cached download is written under bookId + ".bnf" in a temporary folder, then its
        // header is read back; QVERIFY checks that the written file parses.
        QTemporaryDir cache;
        std::optional<BnfHeader> cached;
        if (cachedBookId != 0) {
            const QString download = cache.filePath(bookId + ".bnf");
            bookfile::write(download, bookfile::wellFormed(cachedBookId, cachedDataEnd));
            cached = waitForTask(BnfHeader::read(download));
            QVERIFY(cached);
        }
        // The hash stays empty without a cached download, so the query answers no headers.
        QHash<QString, BnfHeader> headers;
        if (cached)
            headers.insert(bookId, *cached);

        // Only the first query is given; this test never checks editions.
        CatalogMarks marks(answering(headers), {});
        // tuq-999 is never on the pen, so it shows that only bookId gets marked.
        marks.setCatalog({catalogBook("tuq-999"), catalogBook(bookId)}, true);
        marks.setPen(rootOf(connected, pen, other), shelfOf(pen));
        // The rows that match by header depend on the headers this step fetched, so it is awaited
        // before the sets are read.
        waitForTask(marks.loadCachedHeaders());
        QCOMPARE(marks.booksOnPen(), expected ? QSet<QString> {bookId} : QSet<QString> {});
    }

    // The site serves tuq-106 with the header (106, 6000) now.
    void hasNewerEdition_data()
    {
        QTest::addColumn<QList<PenFile>>("files");
        QTest::addColumn<Connected>("connected");
        QTest::addColumn<bool>("expected");

        // The file's header equals the served header (106, 6000), so there is nothing newer.
        QTest::addRow("the same edition") << QList<PenFile> {{"tuq-106.bnf", 106, 6000}} << Connected::ThisPen << false;
        // The installer's file holds dataEnd 5000 against the served 6000, so a newer edition
        // exists.
        QTest::addRow("an older edition") << QList<PenFile> {{"tuq-106.bnf", 106, 5000}} << Connected::ThisPen << true;
        QTest::addRow("an older edition, named in another case")
            << QList<PenFile> {{"TUQ-106.BNF", 106, 5000}} << Connected::ThisPen << true;
        // Only the file under the installer's name is compared with the site, so a user's copy is
        // not marked.
        QTest::addRow("a user's older copy under another name")
            << QList<PenFile> {{"Uzay kitabım.bnf", 106, 5000}} << Connected::ThisPen << false;
        // The installer's older file decides, and the user's copy is older too, so the book is
        // marked.
        QTest::addRow("the maker's older file beside a user's older copy")
            << QList<PenFile> {{"tuq-106.bnf", 106, 5000}, {"Uzay kitabım.bnf", 106, 4000}} << Connected::ThisPen
            << true;
        // Installing would find the new edition on the pen and write nothing.
        QTest::addRow("the maker's older file beside a user's current copy")
            << QList<PenFile> {{"tuq-106.bnf", 106, 5000}, {"Uzay kitabım.bnf", 106, 6000}} << Connected::ThisPen
            << false;
        // The file under the installer's name belongs to book 107, so it is not taken as an older
        // tuq-106.
        QTest::addRow("another book's number under the maker's name")
            << QList<PenFile> {{"tuq-106.bnf", 107, 5000}} << Connected::ThisPen << false;
        // A file under the installer's name whose header cannot be read yields no mark.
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
            // Junk bytes are written straight under EBOOK/, so a file exists under the installer's
            // name but holds no header.
            if (file.bookId == 0)
                pen.file("EBOOK/" + file.name, QByteArray(3000, 'x'));
            else
                pen.book(file.name, bookfile::wellFormed(file.bookId, file.dataEnd));
        }
        const PenBuilder other;
        // The served header comes from serialising a (106, 6000) file and parsing all its bytes;
        // the dereference relies on that parse succeeding.
        const QByteArray served = bookfile::bytes(bookfile::wellFormed(106, 6000));
        const BnfHeader current = *BnfHeader::parse(served, served.size());
        // Each call builds fresh marks, so the three checks below share no state; fromSite is the
        // flag given to setCatalog.
        const auto newerFor = [&](const QHash<QString, BnfHeader> &site, bool fromSite) {
            CatalogMarks marks({}, answering(site));
            marks.setCatalog({catalogBook("tuq-999"), catalogBook("tuq-106")}, fromSite);
            marks.setPen(rootOf(connected, pen, other), shelfOf(pen));
            waitForTask(marks.checkEditions(true));
            return marks.booksWithNewerEdition();
        };

        QCOMPARE(newerFor({{"tuq-106", current}}, true), expected ? QSet<QString> {"tuq-106"} : QSet<QString> {});
        // Without the site's header, or with a catalog from the cache, nothing is marked.
        QVERIFY(newerFor({}, true).isEmpty());
        QVERIFY(newerFor({{"tuq-106", current}}, false).isEmpty());
    }

    // Only the books whose maker's file the pen holds are asked about, and
    // without `again` only those not asked about since the catalog was set.
    void theSiteIsAskedAboutTheMakersFilesOnly()
    {
        PenBuilder pen;
        pen.book("tuq-101.bnf", bookfile::wellFormed(101, 3000))
            .book("Uzay kitabım.bnf", bookfile::wellFormed(106, 5000))
            .book("TUQ-103.BNF", bookfile::wellFormed(103, 3000));
        QStringList asked;
        CatalogMarks marks({}, answering({}, &asked));
        marks.setCatalog(
            {catalogBook("tuq-101"), catalogBook("tuq-102"), catalogBook("tuq-103"), catalogBook("tuq-106")}, true);
        // With no connected root, nothing is asked even though `again` is true.
        marks.setPen(std::nullopt, shelfOf(pen));
        waitForTask(marks.checkEditions(true));
        QVERIFY(asked.isEmpty());

        marks.setPen(pen.root(), shelfOf(pen));
        waitForTask(marks.checkEditions(false));
        // tuq-102 has no file and tuq-106 only a user's copy, so just 101 and 103 are asked, in
        // catalog order; TUQ-103.BNF matches despite its case.
        QCOMPARE(asked, (QStringList {"tuq-101", "tuq-103"}));
        pen.book("tuq-102.bnf", bookfile::wellFormed(102, 3000));
        marks.setPen(pen.root(), shelfOf(pen));
        // Without `again`, only the newly added tuq-102 is asked; 101 and 103 are not repeated.
        waitForTask(marks.checkEditions(false));
        QCOMPARE(asked, (QStringList {"tuq-101", "tuq-103", "tuq-102"}));
    }

    void nothingIsOnThePenBeforeTheFirstRead()
    {
        PenBuilder pen;
        pen.book("tuq-106.bnf", bookfile::wellFormed(106, 5000));
        CatalogMarks marks(answering({}), {});
        marks.setCatalog({catalogBook("tuq-106")}, true);
        // A null shelf means the pen has not been read yet, so nothing is marked though the file
        // is there.
        marks.setPen(pen.root(), std::nullopt);
        QVERIFY(marks.booksOnPen().isEmpty());
        // Once the shelf arrives, the mark appears with nothing awaited, since the installer's
        // name needs no cached header.
        marks.setPen(pen.root(), shelfOf(pen));
        QCOMPARE(marks.booksOnPen(), QSet<QString> {"tuq-106"});
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
QTEST_GUILESS_MAIN(CatalogMarksTest)
#include "tst_catalog_marks.moc"
