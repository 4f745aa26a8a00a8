/*
 * Runs EditionCheck against a local HTTPS server to show how it learns the header of each remote
 * book. It sends a Range request for the first 280 bytes and stores the header, with its ETag or
 * Last-Modified validator, in a JSON cache file. Later checks send the stored validator, keep the
 * cached header on a 304 and replace it when new bytes arrive. init gives each test function a
 * fresh server and an empty temporary folder, so every test starts with no cache. Other tests
 * bound the total time per book and the number of requests open at once, and decide which cache
 * entries are read back.
 */
#include "install/edition_check.h"

#include "book_file.h"
#include "https_test_server.h"
#include "wait_for_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Response = HttpsTestServer::Response;
// Response travels through QTest data columns, so it has to be a registered metatype.
Q_DECLARE_METATYPE(HttpsTestServer::Response)

namespace {

const QByteArray bookPath = "/book.bnf";

} // namespace

class EditionCheckTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<HttpsTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Both books carry id 106 but are built with different second arguments, so their headers
    // differ. That tells which edition a check returned.
    const QByteArray m_first = bookfile::bytes(bookfile::wellFormed(106, 6000));
    const QByteArray m_second = bookfile::bytes(bookfile::wellFormed(106, 9000));

    // The cache sits in a subfolder that does not exist in the fresh temporary folder until the
    // check writes there.
    QString cacheFile() const { return m_folder->filePath("ZUVORazuzor/editions_cache.json"); }

    EditionCheck check(std::chrono::milliseconds timeout = 10s) const
    {
        // The server's CA certificates are passed in so that the TLS connection to the local
        // server can be verified.
        return EditionCheck(cacheFile(), timeout, m_server->caCertificates());
    }

    RemoteBook book(const QString &id = "tuq-106", const QByteArray &path = bookPath) const
    {
        return {id, "Uzay Yolculuğu", {}, {}, m_server->url(path).toString(), std::nullopt, 0};
    }

    // Dereferences the parse result without checking it, so it is used only on the two well-formed
    // books.
    static BnfHeader headerOf(const QByteArray &file) { return *BnfHeader::parse(file, file.size()); }

    EditionCheck::Entries cached() const
    {
        QFile file(cacheFile());
        // A cache file that was never written reads as no entries.
        return file.open(QIODevice::ReadOnly) ? EditionCheck::parseCache(file.readAll()) : EditionCheck::Entries();
    }

private slots:
    void init()
    {
        // init runs before every test function, so each one starts with new routes and no recorded
        // requests.
        m_server = std::make_unique<HttpsTestServer>();
        QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // Only the header is asked for, and whatever way the server answers, the
    // length comes from the file's total, not from the part that was sent.
    void readsTheHeaderOfTheFileServedNow_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("found");

        QTest::addRow("a range") << Response::fromFile({.content = m_first, .etag = "\"v1\""}) << true;
        // The whole book comes, but stalls after a few pieces: only its start may be read.
        Response whole = Response::text(200, m_first, "application/octet-stream");
        // The server sends 1024 bytes and then nothing more. The header is still found, because
        // only its first 280 bytes are needed and this 200 answer declares the length.
        whole.stallAtBodyByte = 1024;
        whole.stallInBody = HttpsTestServer::indefinitely;
        QTest::addRow("a server that ignores the range") << whole << true;
        Response noLength = Response::text(200, m_first, "application/octet-stream");
        // Without a declared length a 200 gives no total, so no header is reported.
        noLength.declareLength = false;
        QTest::addRow("a whole file of unknown length") << noLength << false;
        // A part that starts at byte 10 is not the header, even though the total is right.
        QTest::addRow("a part from another byte")
            << Response {.status = 206,
                         .headers = {{"Content-Range", "bytes 10-289/" + QByteArray::number(m_first.size())}},
                         .body = m_first.first(280)}
            << false;
        // An asterisk as the total leaves the length unknown.
        QTest::addRow("a part without the total")
            << Response {.status = 206, .headers = {{"Content-Range", "bytes 0-279/*"}}, .body = m_first.first(280)}
            << false;
        QTest::addRow("not a book") << Response::fromFile({.content = QByteArray(4000, 'x')}) << false;
        // 200 bytes are fewer than the 280 a header needs.
        QTest::addRow("a file shorter than a header") << Response::fromFile({.content = m_first.first(200)}) << false;
        QTest::addRow("not found") << Response::text(404, "yok", "text/plain") << false;
    }
    void readsTheHeaderOfTheFileServedNow()
    {
        QFETCH(Response, response);
        QFETCH(bool, found);
        m_server->route(bookPath, response);

        // Five seconds keep the stalled row from holding the test for long.
        const QHash<QString, BnfHeader> headers = waitForTask(check(5s).currentHeaders({book()}));

        QCOMPARE(headers.contains("tuq-106"), found);
        if (found)
            QCOMPARE(headers.value("tuq-106"), headerOf(m_first));
        // Exactly one request is made per book, and it asks only for bytes 0 to 279.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().header("range"), QByteArray("bytes=0-279"));
        // A header is cached only when it was found.
        QCOMPARE(cached().contains("tuq-106"), found);
    }

    // Asked again, the server's 304 keeps the cached header; a changed file
    // brings its new header and validator.
    void revalidatesWithTheStoredValidator_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("sent");

        // With both validators stored, the ETag is the one sent.
        QTest::addRow("an ETag") << QByteArray("\"v1\"") << QByteArray("Fri, 01 Mar 2024 09:00:00 GMT")
                                 << QByteArray("if-none-match") << QByteArray("\"v1\"");
        // A weak ETag is sent back exactly as received, prefix included.
        QTest::addRow("a weak ETag") << QByteArray("W/\"v1\"") << QByteArray() << QByteArray("if-none-match")
                                     << QByteArray("W/\"v1\"");
        // Without an ETag, the stored date goes out as If-Modified-Since.
        QTest::addRow("a date only") << QByteArray() << QByteArray("Fri, 01 Mar 2024 09:00:00 GMT")
                                     << QByteArray("if-modified-since") << QByteArray("Fri, 01 Mar 2024 09:00:00 GMT");
    }
    void revalidatesWithTheStoredValidator()
    {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, sent);
        // The first check fills the cache with the header of m_first and with these validators.
        m_server->route(bookPath, Response::fromFile({.content = m_first, .etag = etag, .lastModified = lastModified}));
        QCOMPARE(waitForTask(check().currentHeaders({book()})).value("tuq-106"), headerOf(m_first));

        // Other bytes behind the same validators: only a 304 keeps the cached header.
        m_server->route(bookPath,
                        Response::fromFile({.content = m_second, .etag = etag, .lastModified = lastModified}));
        m_server->clearRequests();
        // The server now holds m_second under the old validators, so the header of m_first can
        // only come from the cache.
        QCOMPARE(waitForTask(check().currentHeaders({book()})).value("tuq-106"), headerOf(m_first));
        QCOMPARE(m_server->requests().size(), 1);
        // The request carries the stored validator under the expected header name.
        QCOMPARE(m_server->requests().first().header(header), sent);

        // A new edition on the site.
        const QByteArray newTag = etag.isEmpty() ? QByteArray() : QByteArray("\"v2\"");
        const QByteArray newDate = lastModified.isEmpty() ? QByteArray() : QByteArray("Sat, 02 Mar 2024 09:00:00 GMT");
        m_server->route(bookPath, Response::fromFile({.content = m_second, .etag = newTag, .lastModified = newDate}));
        QCOMPARE(waitForTask(check().currentHeaders({book()})).value("tuq-106"), headerOf(m_second));
        const EditionCheck::Entry entry = cached().value("tuq-106");
        QCOMPARE(entry.header, headerOf(m_second));
        // The stored ETag is the new one, or none at all for the date-only row.
        QCOMPARE(entry.etag.value_or(QByteArray()), newTag);

        m_server->clearRequests();
        QCOMPARE(waitForTask(check().currentHeaders({book()})).value("tuq-106"), headerOf(m_second));
        // The next request carries the new validator: the new ETag when there is one, otherwise
        // the new date.
        QCOMPARE(m_server->requests().first().header(header), etag.isEmpty() ? newDate : newTag);
    }

    // A 304 to a request that named no validator tells nothing.
    void aValidatorOfAnotherAddressIsNotSent()
    {
        m_server->route(bookPath, Response::fromFile({.content = m_first, .etag = "\"v1\""}));
        QVERIFY(!waitForTask(check().currentHeaders({book()})).isEmpty());
        // This address answers 304 to any request.
        m_server->route("/moved.bnf", Response::text(304, QByteArray(), QByteArray()));

        m_server->clearRequests();
        // Same id but a new URL: the validators stored for the old URL are not sent, so the 304
        // confirms nothing and no header comes back.
        const QHash<QString, BnfHeader> headers = waitForTask(check().currentHeaders({book("tuq-106", "/moved.bnf")}));
        QVERIFY(headers.isEmpty());
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!m_server->requests().first().hasHeader("if-none-match"));
    }

    // Offline the site tells nothing today: no header, whatever the cache
    // holds, and the cache keeps its validators for the next time.
    void offlineTellsNothing()
    {
        m_server->route(bookPath, Response::fromFile({.content = m_first, .etag = "\"v1\""}));
        const RemoteBook onSite = book();
        // One checker serves both calls, so the second call reads the same cache file the first
        // one wrote.
        const EditionCheck checker = check(3s);
        QVERIFY(!waitForTask(checker.currentHeaders({onSite})).isEmpty());
        const EditionCheck::Entries before = cached();

        // Destroying the server makes the second check fail to connect.
        m_server.reset();
        QVERIFY(waitForTask(checker.currentHeaders({onSite})).isEmpty());
        // The failed check leaves the cache exactly as it was.
        QCOMPARE(cached(), before);
    }

    // A server that drips its answer, each drop well within the limit, is given
    // the limit once for the whole book, and tells nothing.
    void aDrippingServerHasTheLimitOnceForTheBook_data()
    {
        QTest::addColumn<Response>("response");
        // 280 header bytes in pieces of 8, one every 300 ms, take 35 × 300 ms = 10.5 s. That is
        // far past the 2 s limit, although no single pause comes near it.
        Response body = Response::fromFile({.content = m_first});
        body.pieceSize = 8;
        body.pieceDelay = 300ms;
        QTest::addRow("body") << body;
        Response head = Response::fromFile({.content = m_first});
        // The response head is sent four bytes at a time instead, so the slowness comes before any
        // body arrives.
        head.headPieceSize = 4;
        head.headPieceDelay = 300ms;
        QTest::addRow("head") << head;
    }
    void aDrippingServerHasTheLimitOnceForTheBook()
    {
        QFETCH(Response, response);
        m_server->route(bookPath, response);
        // A limit applied to each read would never fire here; only a deadline for the whole book
        // ends these answers.
        QVERIFY(waitForTask(check(2s).currentHeaders({book()})).isEmpty());
    }

    // Every book is asked about, never more than four at once.
    void asksAtMostFourAtOnce()
    {
        // Shared by every handler, so the highest count of open connections seen outlives each
        // single handler.
        auto atOnce = std::make_shared<int>(0);
        QList<RemoteBook> books;
        for (int i = 0; i < 9; ++i) {
            const QByteArray path = "/book" + QByteArray::number(i) + ".bnf";
            const QByteArray file = bookfile::bytes(bookfile::wellFormed(quint32(200 + i), 3000));
            m_server->handle(path, [server = m_server.get(), atOnce, file](const HttpsTestServer::Request &) {
                *atOnce = std::max(*atOnce, server->openConnections());
                Response response = Response::fromFile({.content = file});
                // Held open a while, so that the others pile up if they may.
                response.stallBeforeHead = 100ms;
                return response;
            });
            books.append(book("tuq-" + QString::number(200 + i), path));
        }
        // A book with no file address gets no request and no header, which is why nine are
        // expected, not ten.
        books.append(RemoteBook {"tuq-300", "Dosyasız", {}, {}, QString(), std::nullopt, 0});

        const QHash<QString, BnfHeader> headers = waitForTask(check().currentHeaders(books));

        QCOMPARE(headers.size(), 9);
        // Headers are keyed by book id and each one is parsed from its own file, so tuq-204
        // carries book number 204.
        QCOMPARE(headers.value("tuq-204").bookId, 204u);
        QCOMPARE(m_server->requests().size(), 9);
        QVERIFY2(*atOnce <= EditionCheck::parallelRequests, qPrintable(QString::number(*atOnce)));
    }

    void readsOnlyWellFormedCacheEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("ids");

        // A complete entry with a string ETag and a null lastModified, which is still read as well
        // formed.
        const QByteArray good = R"("a":{"url":"https://h/a.bnf","bookId":7,"dataEnd":900,"size":2900,"etag":"\"x\"",)"
                                R"("lastModified":null})";
        QTest::addRow("a good entry") << "{\"books\":{" + good + "}}" << QStringList {"a"};
        QTest::addRow("not JSON") << QByteArray("{\"books\":") << QStringList();
        // 279 is one byte short of a header, so the entry is dropped.
        QTest::addRow("a size below a header")
            << QByteArray(R"({"books":{"b":{"url":"u","bookId":7,"dataEnd":9,"size":279}}})") << QStringList();
        // 4294967296 is 2^32, one past the largest 32-bit book number.
        QTest::addRow("a book number past 32 bits")
            << QByteArray(R"({"books":{"b":{"url":"u","bookId":4294967296,"dataEnd":9,"size":2900}}})")
            << QStringList();
        // A fractional number is not taken as a book number.
        QTest::addRow("a fraction") << QByteArray(R"({"books":{"b":{"url":"u","bookId":7.5,"dataEnd":9,"size":2900}}})")
                                    << QStringList();
        QTest::addRow("no address") << QByteArray(R"({"books":{"b":{"bookId":7,"dataEnd":9,"size":2900}}})")
                                    << QStringList();
        // A bad entry is dropped on its own, and the good entry beside it still loads.
        QTest::addRow("a bad entry beside a good one")
            << "{\"books\":{" + good + R"(,"b":{"url":5,"bookId":7,"dataEnd":9,"size":2900}}})" << QStringList {"a"};
    }
    void readsOnlyWellFormedCacheEntries()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, ids);

        const EditionCheck::Entries entries = EditionCheck::parseCache(json);
        QStringList keys = entries.keys();
        keys.sort();
        QCOMPARE(keys, ids);
        // Writing the parsed entries out and reading them back must give equal entries, so
        // cacheJson keeps every field that parseCache reads.
        QCOMPARE(EditionCheck::parseCache(EditionCheck::cacheJson(entries)), entries);
    }
};

QTEST_GUILESS_MAIN(EditionCheckTest)
#include "tst_edition_check.moc"
