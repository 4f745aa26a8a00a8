/*
 * Runs the demo site and the simulated drives through the program's own clients. Catalogue, FAQ,
 * manual, downloads, editions and resumed transfers go over HTTPS to a local DemoSite, which is
 * trusted through a throwaway certificate. The drive layouts go through DeviceDetector and
 * PenLibrary. initTestCase must make the identity first, because every site the helpers start uses
 * it. Each test starts its own site, so a published edition is seen only by the test that made it.
 */
#include "byte_range.h"
#include "demo_books.h"
#include "demo_drives.h"
#include "demo_site.h"

#include "catalog/book_api.h"
#include "catalog/faq_api.h"
#include "device/device_detector.h"
#include "device/pen_library.h"
#include "install/book_downloader.h"
#include "install/edition_check.h"
#include "platform/disk_space.h"
#include "platform/https_get.h"

#include "book_file.h"
#include "file_contents.h"
#include "simulated_drives.h"
#include "wait_for_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

// The demo site and drives, checked with the program's own services: what they
// serve and lay out must be what the program expects of the maker's site and pen.
class DemoSiteTest : public QObject
{
    Q_OBJECT

private:
    // Made before any scan: the drives setting is read once per process.
    SimulatedDrives m_drives;
    // Holds the identity's key files. It lives as long as the test object, so the files remain
    // while any site runs.
    QTemporaryDir m_keys;
    // Empty until initTestCase. startSite dereferences it, which is only reached after
    // initTestCase succeeded, since a skip there skips every test.
    std::optional<demo::SiteIdentity> m_identity;

    // Each call makes and starts a separate site, so several can run at once, as
    // servesTheCatalogWithCovers does with two.
    std::unique_ptr<demo::DemoSite> startSite(demo::DemoSite::Options options = {})
    {
        auto site = std::make_unique<demo::DemoSite>(*m_identity, options);
        // A site that cannot listen ends the whole run, since every later check would fail on the
        // connection anyway.
        if (!site->listen())
            qFatal("the demo site cannot listen: %s", qPrintable(site->errorString()));
        return site;
    }

    // The demo certificate is the only trusted certificate, and it is passed to every client
    // below.
    QList<QSslCertificate> trust() const { return {m_identity->certificate}; }

    QUrl url(const demo::DemoSite &site, const QByteArray &path) const
    {
        return QUrl(QStringLiteral("https://") + site.host() + QString::fromUtf8(path));
    }

    QList<RemoteBook> fetchCatalog(const demo::DemoSite &site)
    {
        const BookApiClient client(url(site, demo::SiteContent::booksPath()), platform::HttpsLimits::each(10s),
                                   trust());
        // A failed fetch gives an empty list, so the size checks fail instead of crashing.
        const BookListResult result = waitForTask(client.fetchBooks());
        const auto *loaded = std::get_if<BookListLoaded>(&result);
        return loaded ? loaded->books : QList<RemoteBook>();
    }

    platform::HttpsResponse get(const demo::DemoSite &site, const QByteArray &path, platform::HttpHeaders headers = {})
    {
        const platform::HttpsOutcome outcome = waitForTask(platform::httpsGet(
            url(site, path), std::move(headers), platform::HttpsLimits::each(10s), BookApiClient::bodyLimit, trust()));
        // Only transport failures are fatal. HTTP error statuses such as 404 come back as a
        // response for the caller to check.
        if (const auto *failure = std::get_if<platform::HttpsFailure>(&outcome))
            qFatal("GET %s failed: %s", path.constData(), qPrintable(failure->text));
        return std::get<platform::HttpsResponse>(outcome);
    }

    // Sends an empty-bodied POST and returns its HTTP status. toInt gives 0 when the reply has no
    // status attribute.
    int post(const demo::DemoSite &site, const QByteArray &path)
    {
        waitForTask(platform::loadTlsTrust(trust()));
        QNetworkAccessManager manager;
        QNetworkRequest request(url(site, path));
        request.setSslConfiguration(platform::tlsConfiguration(trust()));
        // The unique_ptr owns the reply and deletes it on return, after the status has been read.
        const std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Ten seconds matches the HTTPS limit the other helpers pass.
        if (!finished.wait(10000))
            qFatal("POST %s got no answer", path.constData());
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    BookDownloader downloader(const QString &cacheDir) const
    {
        // Each call gives a fresh downloader over the given cache folder, with the default
        // free-space requirement and a 10-second limit.
        return BookDownloader(cacheDir, BookDownloader::defaultFreeBytes(), 10s, trust());
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure here skips the whole test case with the reason as its message, as any skip in
        // initTestCase does.
        m_identity = demo::makeThrowawayIdentity(m_keys.path(), &error);
        if (!m_identity)
            QSKIP(qPrintable(error));
    }

    void answersByteRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("ifRange");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("contentRange");

        // Every row answers a 1000-byte body tagged "v1". Here bytes=600- gives first 600 and size
        // 1000-600=400, shown as 600-999.
        QTest::addRow("open end") << QByteArray("bytes=600-") << QByteArray() << 206 << 600LL << 400LL
                                  << QByteArray("bytes 600-999/1000");
        // An end past the body is cut to byte 999: first 10, size 999-10+1=990.
        QTest::addRow("closed, cut at the end")
            << QByteArray("bytes=10-5000") << QByteArray() << 206 << 10LL << 990LL << QByteArray("bytes 10-999/1000");
        // A suffix asks for the last 100 bytes, so the first byte is 1000-100=900.
        QTest::addRow("suffix") << QByteArray("bytes=-100") << QByteArray() << 206 << 900LL << 100LL
                                << QByteArray("bytes 900-999/1000");
        // An If-Range with the same strong tag, or the same date, keeps the partial answer.
        QTest::addRow("same strong tag") << QByteArray("bytes=600-") << QByteArray("\"v1\"") << 206 << 600LL << 400LL
                                         << QByteArray("bytes 600-999/1000");
        QTest::addRow("same date") << QByteArray("bytes=600-") << QByteArray("Fri, 01 Mar 2024 09:00:00 GMT") << 206
                                   << 600LL << 400LL << QByteArray("bytes 600-999/1000");
        // A different tag, or the weak form of the same one, drops the range and sends the whole
        // body with 200.
        QTest::addRow("changed tag") << QByteArray("bytes=600-") << QByteArray("\"v0\"") << 200 << 0LL << 1000LL
                                     << QByteArray();
        QTest::addRow("weak form of the tag")
            << QByteArray("bytes=600-") << QByteArray("W/\"v1\"") << 200 << 0LL << 1000LL << QByteArray();
        QTest::addRow("past the end") << QByteArray("bytes=1000-") << QByteArray() << 416 << 0LL << 0LL
                                      << QByteArray("bytes */1000");
        // Several ranges, a malformed range and another unit are all ignored, and each gives the
        // whole body.
        QTest::addRow("several ranges") << QByteArray("bytes=0-9,20-29") << QByteArray() << 200 << 0LL << 1000LL
                                        << QByteArray();
        QTest::addRow("malformed") << QByteArray("bytes=abc") << QByteArray() << 200 << 0LL << 1000LL << QByteArray();
        QTest::addRow("other unit") << QByteArray("items=1-2") << QByteArray() << 200 << 0LL << 1000LL << QByteArray();
    }

    void answersByteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, ifRange);
        // The tag and date passed here are what the ifRange column is compared against.
        const ByteRangeAnswer answer = answerByteRange(range, ifRange, 1000, "\"v1\"", "Fri, 01 Mar 2024 09:00:00 GMT");
        QTEST(answer.status, "status");
        QTEST(answer.first, "first");
        QTEST(answer.size, "size");
        QTEST(answer.contentRange, "contentRange");
    }

    void servesTheCatalogWithCovers()
    {
        const auto site = startSite();
        const QList<RemoteBook> books = fetchCatalog(*site);
        QCOMPARE(books.size(), demo::catalog().size());
        QVERIFY(books.size() >= 12);

        int withoutFile = 0;
        for (const RemoteBook &book : books) {
            const demo::Book &source = demo::book(book.id);
            QCOMPARE(book.title, source.title);
            QVERIFY(!book.age.isEmpty() && !book.language.isEmpty());
            QCOMPARE(book.sizeMb, source.sizeMb());
            // Counted so that exactly one catalogue book can be shown to come without a file URL.
            withoutFile += book.bnfUrl.isEmpty() ? 1 : 0;
            QVERIFY(book.coverUrl);
            // The cover is fetched by its URL's path only, through this site and its trust.
            const platform::HttpsResponse cover = get(*site, QUrl(*book.coverUrl).path().toUtf8());
            QCOMPARE(cover.status, 200);
            const QImage picture = QImage::fromData(cover.body, "PNG");
            QCOMPARE(picture.size(), QSize(400, 460));
        }
        QCOMPARE(withoutFile, 1);

        // A site without faulty books lists two fewer. Each remaining book has a file URL and is a
        // real book file in the demo data.
        const auto good = startSite({.withFaulty = false});
        const QList<RemoteBook> goodBooks = fetchCatalog(*good);
        QCOMPARE(goodBooks.size(), books.size() - 2);
        for (const RemoteBook &book : goodBooks)
            QVERIFY2(!book.bnfUrl.isEmpty() && demo::book(book.id).file == demo::Book::File::Book, qPrintable(book.id));
    }

    void servesTheFaqAndTheManual()
    {
        const auto site = startSite();
        QTemporaryDir cache;
        const FaqSource faq(url(*site, demo::SiteContent::faqPath()), cache.filePath(QStringLiteral("faq.json")),
                            platform::HttpsLimits::each(10s), trust());
        const FaqResult result = waitForTask(faq.load());
        QVERIFY(std::holds_alternative<FaqLoaded>(result));
        QVERIFY(std::get<FaqLoaded>(result).items.size() >= 3);

        const platform::HttpsResponse manual = get(*site, demo::SiteContent::manualPath());
        QCOMPARE(manual.status, 200);
        QVERIFY(manual.body.startsWith("%PDF-"));
        QVERIFY(manual.body.trimmed().endsWith("%%EOF"));

        // Unknown paths and the book path of tuq-111 answer 404, which get() passes through as a
        // response.
        QCOMPARE(get(*site, "/wp-json/zuvo/v1/none").status, 404);
        QCOMPARE(get(*site, demo::SiteContent::bookPath(QStringLiteral("tuq-111"))).status, 404);
    }

    // Every served book is the one the demo pen holds, and the program's
    // downloader takes the good ones and refuses the one that is not a book.
    void downloadsBooks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isBook");
        // The first two rows must download and match the demo bytes exactly, whether or not the
        // pen holds the book. tuq-112 must be refused as invalidFile.
        QTest::addRow("on the demo pen") << QStringLiteral("tuq-103") << true;
        QTest::addRow("not on the pen") << QStringLiteral("tuq-107") << true;
        QTest::addRow("not a book") << QStringLiteral("tuq-112") << false;
    }

    void downloadsBooks()
    {
        QFETCH(QString, id);
        QFETCH(bool, isBook);
        const auto site = startSite();
        QTemporaryDir cache;
        const QList<RemoteBook> books = fetchCatalog(*site);
        const auto book =
            std::find_if(books.begin(), books.end(), [&](const RemoteBook &entry) { return entry.id == id; });
        QVERIFY(book != books.end());

        BookDownloader fetcher = downloader(cache.path());
        // The progress callback is ignored here; throttlesBookFiles and resumesDownloads check it.
        const DownloadResult result = waitForTask(fetcher.download(*book, [](qint64, std::optional<qint64>) {}));
        if (!isBook) {
            QVERIFY(std::holds_alternative<DownloadFailed>(result));
            QCOMPARE(std::get<DownloadFailed>(result).error, DownloadError::invalidFile);
            return;
        }
        QVERIFY(std::holds_alternative<DownloadDone>(result));
        const DownloadDone done = std::get<DownloadDone>(result);
        // The header's bookId must be the demo book's number, and the file on disk must equal the
        // bytes its recipe builds.
        QCOMPARE(done.header.bookId, demo::book(id).number);
        QCOMPARE(contentOf(done.file), bookfile::bytes(demo::book(id).recipe()));
    }

    // The demo's own request makes the site serve a book's next edition, which
    // the program's edition check and download then see.
    void publishesANewEdition()
    {
        const auto site = startSite();
        QTemporaryDir data;
        // The check keeps its cache in a fresh temporary folder, so it starts without stored
        // headers.
        const EditionCheck check(data.filePath("editions_cache.json"), 10s, trust());
        const QList<RemoteBook> before = fetchCatalog(*site);
        // Dereferences find_if's result, so the id must be present in the list.
        const auto bookOf = [](const QList<RemoteBook> &books, const QString &id) {
            return *std::find_if(books.begin(), books.end(), [&id](const RemoteBook &book) { return book.id == id; });
        };
        // Builds a book's bytes and parses its header over their full length.
        const auto headerOf = [](const demo::Book &book) {
            const QByteArray bytes = bookfile::bytes(book.recipe());
            return *BnfHeader::parse(bytes, bytes.size());
        };
        demo::Book edition = demo::book("tuq-103");
        // Before the POST, the edition check reports the header of the demo book as it stands.
        QCOMPARE(waitForTask(check.currentHeaders({bookOf(before, "tuq-103")})).value("tuq-103"), headerOf(edition));

        // The POST makes the site serve the next edition. Raising the local copy's edition by one
        // gives the header and bytes the site should now serve, and the next line proves these
        // differ from the old ones.
        QCOMPARE(post(*site, demo::SiteContent::newEditionPath() + "tuq-103"), 200);
        ++edition.edition;
        QVERIFY(headerOf(edition) != headerOf(demo::book("tuq-103")));
        const QList<RemoteBook> after = fetchCatalog(*site);
        // The freshly fetched catalogue and the downloaded file must both show the raised edition.
        QCOMPARE(waitForTask(check.currentHeaders({bookOf(after, "tuq-103")})).value("tuq-103"), headerOf(edition));
        QTemporaryDir cache;
        BookDownloader fetcher = downloader(cache.path());
        const DownloadResult result =
            waitForTask(fetcher.download(bookOf(after, "tuq-103"), [](qint64, std::optional<qint64>) {}));
        QVERIFY(std::holds_alternative<DownloadDone>(result));
        QCOMPARE(contentOf(std::get<DownloadDone>(result).file), bookfile::bytes(edition.recipe()));

        // Unknown ids and tuq-111 cannot get a new edition, and both answer 404.
        QCOMPARE(post(*site, demo::SiteContent::newEditionPath() + "tuq-999"), 404);
        QCOMPARE(post(*site, demo::SiteContent::newEditionPath() + "tuq-111"), 404);
        // Every other book is served as before.
        QCOMPARE(get(*site, demo::SiteContent::bookPath("tuq-104")).body,
                 bookfile::bytes(demo::book("tuq-104").recipe()));
    }

    // The validator the site sends lets an interrupted download go on where it
    // stopped; a stale one brings the whole file again.
    void resumesDownloads_data()
    {
        QTest::addColumn<bool>("sameValidator");
        QTest::addColumn<qint64>("firstProgress");
        // 700000 is the length of the leftover part file. With the right validator the progress
        // starts there; otherwise the download restarts at 0.
        QTest::addRow("same file") << true << 700000LL;
        QTest::addRow("file changed") << false << 0LL;
    }

    void resumesDownloads()
    {
        QFETCH(bool, sameValidator);
        QFETCH(qint64, firstProgress);
        const auto site = startSite();
        QTemporaryDir cache;
        const QList<RemoteBook> books = fetchCatalog(*site);
        const auto book =
            std::find_if(books.begin(), books.end(), [](const RemoteBook &entry) { return entry.id == "tuq-107"; });
        QVERIFY(book != books.end());
        const demo::Book &source = demo::book(book->id);
        const QByteArray whole = bookfile::bytes(source.recipe());

        // What an earlier run left: the first bytes and the side file with the validator.
        writeFile(cache.filePath(QStringLiteral("tuq-107.bnf.part")), whole.left(700000));
        // source.etag() is the validator the site sends, so it keeps the part valid; "stale"
        // stands for any other tag.
        const QByteArray validator = sameValidator ? source.etag() : QByteArray("\"stale\"");
        // The side file names the URL and the validator in compact JSON, beside the part file with
        // the same id.
        writeFile(cache.filePath(QStringLiteral("tuq-107.part.json")),
                  QJsonDocument(QJsonObject {{QStringLiteral("url"), book->bnfUrl},
                                             {QStringLiteral("validator"), QString::fromLatin1(validator)}})
                      .toJson(QJsonDocument::Compact));

        QList<qint64> progress;
        BookDownloader fetcher = downloader(cache.path());
        const DownloadResult result =
            waitForTask(fetcher.download(*book, [&](qint64 done, std::optional<qint64>) { progress.append(done); }));
        QVERIFY(std::holds_alternative<DownloadDone>(result));
        // value(0, -1) gives -1 when no progress was reported at all, so that case fails too.
        QCOMPARE(progress.value(0, -1), firstProgress);
        // Either way, the finished file equals the whole book.
        QCOMPARE(contentOf(std::get<DownloadDone>(result).file), whole);
    }

    void throttlesBookFiles()
    {
        const auto site = startSite({.bytesPerSecond = 4 * 1024 * 1024});
        QTemporaryDir cache;
        const QList<RemoteBook> books = fetchCatalog(*site);
        const auto book =
            std::find_if(books.begin(), books.end(), [](const RemoteBook &entry) { return entry.id == "tuq-103"; });
        QVERIFY(book != books.end());

        QList<qint64> done;
        QElapsedTimer clock;
        clock.start();
        BookDownloader fetcher = downloader(cache.path());
        const DownloadResult result =
            waitForTask(fetcher.download(*book, [&](qint64 bytes, std::optional<qint64>) { done.append(bytes); }));
        QVERIFY(std::holds_alternative<DownloadDone>(result));
        // 1.6 MiB at 4 MiB/s take 0.4 s at least, however fast the machine.
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        // Progress follows the body in pieces of at most 1 MiB, so the bar moves several
        // times; how many depends on the machine's speed.
        QVERIFY2(done.size() >= 3, qPrintable(QString::number(done.size())));
        // Progress never goes back, starts at 0 and ends at the size given in the file's header.
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QCOMPARE(done.first(), qint64(0));
        QCOMPARE(done.last(), std::get<DownloadDone>(result).header.size);
    }

    void laysOutAStockedPen()
    {
        // clear() empties the drives folder, so the layout starts from nothing.
        m_drives.clear();
        demo::layOutDrives(m_drives.folder(), demo::PenState::Stocked);
        // Exactly one pen must be found, at the demo pen's root. Canonical paths are compared so
        // that different spellings of the same folder still match.
        const QList<DetectedZuvoDevice> pens = waitForTask(DeviceDetector::scanDrives());
        QCOMPARE(pens.size(), 1);
        QCOMPARE(QDir(pens.first().root).canonicalPath(), QDir(demo::penRoot(m_drives.folder())).canonicalPath());
        // A stocked pen needs no setup.
        QVERIFY(!pens.first().needsSetup());

        const PenLibraryResult library = waitForTask(PenLibrary::read(pens.first().root));
        QVERIFY(std::holds_alternative<PenLibraryLoaded>(library));
        const QList<PenBook> books = std::get<PenLibraryLoaded>(library).books;
        QStringList names;
        QStringList listed;
        QStringList sameNumber;
        // Every book must carry a bookId. names collects all books, listed those marked listed,
        // and sameNumber those sharing tuq-104's number.
        for (const PenBook &book : books) {
            names.append(book.name);
            if (book.listed)
                listed.append(book.name);
            QVERIFY2(book.bookId, qPrintable(book.name));
            if (*book.bookId == demo::book(QStringLiteral("tuq-104")).number)
                sameNumber.append(book.name);
        }
        // Both sides are sorted, so the comparison ignores the order in which the library returns
        // books.
        names.sort();
        QStringList expected = demo::stockedPenBooks();
        expected.sort();
        QCOMPARE(names, expected);
        // Some books are listed, but not all of them.
        QVERIFY(!listed.isEmpty() && listed.size() < books.size());
        sameNumber.sort();
        QStringList duplicates = demo::duplicatePenBooks();
        duplicates.sort();
        // The books with tuq-104's number must be exactly the demo's duplicates.
        QCOMPARE(sameNumber, duplicates);

        // Laying out again over the existing layout, without clear, throws std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, demo::layOutDrives(m_drives.folder(), demo::PenState::Stocked));
    }

    void laysOutAFreshPen()
    {
        m_drives.clear();
        demo::layOutDrives(m_drives.folder(), demo::PenState::Fresh);
        // An unknown free space does not skip the test; only a known amount below
        // DeviceDetector::setupFreeBytes does.
        const std::optional<qint64> free = waitForTask(DiskSpace::freeBytes(m_drives.folder()));
        if (free && *free < DeviceDetector::setupFreeBytes)
            QSKIP("less than 1 GiB free here: a fresh pen needs that much to be recognised");
        const QList<DetectedZuvoDevice> pens = waitForTask(DeviceDetector::scanDrives());
        QCOMPARE(pens.size(), 1);
        // A fresh pen is found, but it needs setup.
        QVERIFY(pens.first().needsSetup());
    }
};

QTEST_MAIN(DemoSiteTest)
#include "tst_demo_site.moc"
