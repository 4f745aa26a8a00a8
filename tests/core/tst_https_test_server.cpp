/*
 * Checks the HTTPS test fixture against Qt's own network client rather than trusting it. All tests
 * share one server and set routes on it. Each test then fetches through get, which waits on a
 * local event loop and returns the error, status, body and Content-Range. The cases cover byte
 * ranges and conditional headers, cut and paced bodies, a slow handshake, request recording on the
 * secure and plain URLs, and a client that does not trust the fixture.
 */
#include "https_test_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Server = HttpsTestServer;

// The fixture's range handling is what resume tests rely on, so it is checked here
// against Qt's own client rather than trusted.
class HttpsTestServerTest : public QObject
{
    Q_OBJECT

    struct Reply
    {
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };

    // Shared by every test function, so its recorded requests pile up across them; the recording
    // test clears them first, and the handshake test compares against the count it found.
    Server m_server;

    // Each call gets its own manager. With trust, the fixture's CA certificates are added to the
    // default TLS configuration so the handshake can succeed; with trust false they are left out.
    Reply get(const QUrl &url, const Server::Headers &headers = {}, bool trust = true)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        if (trust) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(m_server.caCertificates());
            request.setSslConfiguration(tls);
        }
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // A reply that is already finished has emitted finished before the connect, so running the
        // loop then would never return.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // A missing Content-Range header reads as an empty array, which is what the data rows give
        // as QByteArray().
        return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("content-range")};
    }

private slots:
    // Every later test needs a listening server; errorString says why binding failed.
    void initTestCase() { QVERIFY2(m_server.isListening(), qPrintable(m_server.errorString())); }

    void fileRanges_data()
    {
        QTest::addColumn<Server::Headers>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");

        QTest::addRow("no range") << Server::Headers {} << 200 << QByteArray("0123456789") << QByteArray();
        QTest::addRow("open range") << Server::Headers {{"Range", "bytes=7-"}} << 206 << QByteArray("789")
                                    << QByteArray("bytes 7-9/10");
        QTest::addRow("closed range") << Server::Headers {{"Range", "bytes=2-4"}} << 206 << QByteArray("234")
                                      << QByteArray("bytes 2-4/10");
        QTest::addRow("end past the file")
            << Server::Headers {{"Range", "bytes=8-99"}} << 206 << QByteArray("89") << QByteArray("bytes 8-9/10");
        QTest::addRow("suffix") << Server::Headers {{"Range", "bytes=-3"}} << 206 << QByteArray("789")
                                << QByteArray("bytes 7-9/10");
        QTest::addRow("start at the end")
            << Server::Headers {{"Range", "bytes=10-"}} << 416 << QByteArray() << QByteArray("bytes */10");
        QTest::addRow("several ranges") << Server::Headers {{"Range", "bytes=0-1,4-5"}} << 200
                                        << QByteArray("0123456789") << QByteArray();
        QTest::addRow("malformed") << Server::Headers {{"Range", "bytes=x-"}} << 200 << QByteArray("0123456789")
                                   << QByteArray();
        // The range is kept only if If-Range matches: the strong tag "v1" or the route's own date
        // does, while the tag "v0" gets the whole body.
        QTest::addRow("if-range strong tag") << Server::Headers {{"Range", "bytes=7-"}, {"If-Range", "\"v1\""}} << 206
                                             << QByteArray("789") << QByteArray("bytes 7-9/10");
        QTest::addRow("if-range other tag") << Server::Headers {{"Range", "bytes=7-"}, {"If-Range", "\"v0\""}} << 200
                                            << QByteArray("0123456789") << QByteArray();
        QTest::addRow("if-range date") << Server::Headers {{"Range", "bytes=7-"},
                                                           {"If-Range", "Wed, 01 May 2024 10:00:00 GMT"}}
                                       << 206 << QByteArray("789") << QByteArray("bytes 7-9/10");
        // A matching If-None-Match gives 304 with no body. In the next row a tag that does not
        // match still lets the Range apply.
        QTest::addRow("if-none-match same tag")
            << Server::Headers {{"If-None-Match", "\"v1\""}} << 304 << QByteArray() << QByteArray();
        QTest::addRow("if-none-match other tag, before the range")
            << Server::Headers {{"If-None-Match", "\"v0\""}, {"Range", "bytes=7-"}} << 206 << QByteArray("789")
            << QByteArray("bytes 7-9/10");
        QTest::addRow("if-modified-since same date")
            << Server::Headers {{"If-Modified-Since", "Wed, 01 May 2024 10:00:00 GMT"}} << 304 << QByteArray()
            << QByteArray();
        QTest::addRow("if-modified-since other date")
            << Server::Headers {{"If-Modified-Since", "Tue, 30 Apr 2024 10:00:00 GMT"}} << 200
            << QByteArray("0123456789") << QByteArray();
    }
    void fileRanges()
    {
        QFETCH(Server::Headers, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);

        // The folder lives until the function returns, so the disk route can still read the file
        // during both fetches.
        QTemporaryDir folder;
        const QString onDisk = folder.filePath("book.bnf");
        QFile file(onDisk);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
        file.close();
        // Both routes give the same ten bytes, tag and date, one from memory and one from a file,
        // so every row is checked on each source.
        m_server.route("/memory",
                       Server::Response::fromFile({"0123456789", {}, "\"v1\"", "Wed, 01 May 2024 10:00:00 GMT"}));
        m_server.route("/disk", Server::Response::fromFile({{}, onDisk, "\"v1\"", "Wed, 01 May 2024 10:00:00 GMT"}));

        for (const char *path : {"/memory", "/disk"}) {
            const Reply reply = get(m_server.url(path), headers);
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.body, body);
            QCOMPARE(reply.contentRange, contentRange);
        }
    }

    void weakTagNeverMatchesIfRange()
    {
        // Even identical, a weak tag fails If-Range, so all ten bytes come back with 200.
        m_server.route("/weak", Server::Response::fromFile({"0123456789", {}, "W/\"v1\"", {}}));
        const Reply reply = get(m_server.url("/weak"), {{"Range", "bytes=7-"}, {"If-Range", "W/\"v1\""}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.size(), 10);
    }

    void cutConnectionDeliversOnlyThePrefix()
    {
        Server::Response response = Server::Response::text(200, QByteArray(100000, 'x'));
        // The server closes after 70000 of the 100000 bytes. The client sees RemoteHostClosedError
        // and may keep fewer bytes than were sent, hence the upper bound only.
        response.cutAfterBodyBytes = 70000;
        m_server.route("/cut", response);
        const Reply reply = get(m_server.url("/cut"));
        QCOMPARE(reply.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(reply.body.size() <= 70000);
    }

    void pacing_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<int>("minimumMs");
        QTest::addColumn<bool>("complete");

        const Server::Response base = Server::Response::text(200, "0123456789");
        Server::Response beforeHead = base;
        beforeHead.stallBeforeHead = 300ms;
        Server::Response inBody = base;
        inBody.stallAtBodyByte = 4;
        inBody.stallInBody = 300ms;
        // Ten bytes in pieces of two make five pieces with four gaps of 75 ms between them, at
        // least 300 ms in all.
        Server::Response paced = base;
        paced.pieceSize = 2;
        paced.pieceDelay = 75ms;
        Server::Response dropped = base;
        // The connection closes before any head is sent, so no time is required, the body is empty
        // and the error is RemoteHostClosedError.
        dropped.dropBeforeHead = true;
        QTest::addRow("stall before the head") << beforeHead << 300 << true;
        QTest::addRow("stall in the body") << inBody << 300 << true;
        QTest::addRow("paced pieces") << paced << 300 << true;
        QTest::addRow("dropped") << dropped << 0 << false;
    }
    void pacing()
    {
        QFETCH(Server::Response, response);
        QFETCH(int, minimumMs);
        QFETCH(bool, complete);
        m_server.route("/paced", response);
        QElapsedTimer clock;
        clock.start();
        const Reply reply = get(m_server.url("/paced"));
        // The elapsed milliseconds are printed when the check fails.
        QVERIFY2(clock.elapsed() >= minimumMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(reply.body, complete ? QByteArray("0123456789") : QByteArray());
        QCOMPARE(reply.error, complete ? QNetworkReply::NoError : QNetworkReply::RemoteHostClosedError);
    }

    void handshakeDelay()
    {
        m_server.route("/json", Server::Response::text(200, "[]"));
        m_server.setHandshakeDelay(300ms);
        QElapsedTimer clock;
        clock.start();
        const Reply reply = get(m_server.url("/json"));
        // The delay is reset before the checks, so a failing check, which returns early, does not
        // slow later tests.
        m_server.setHandshakeDelay(0ms);
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(reply.body, QByteArray("[]"));
    }

    void recordsRequestsAndKeepsPlainApart()
    {
        m_server.clearRequests();
        m_server.route("/json", Server::Response::text(200, "[]"));
        QCOMPARE(get(m_server.url("/json?x=1"), {{"Accept", "application/json"}}).body, QByteArray("[]"));
        QCOMPARE(get(m_server.plainUrl("/json")).status, 200);
        // An unrouted path answers 404 and is still recorded, which makes three requests.
        QCOMPARE(get(m_server.url("/elsewhere")).status, 404);
        QCOMPARE(m_server.requests().size(), 3);
        const Server::Request &first = m_server.requests().first();
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.target, QByteArray("/json?x=1"));
        QCOMPARE(first.path(), QByteArray("/json"));
        // The header was sent as Accept and is asked for as ACCEPT, so the lookup ignores case.
        QCOMPARE(first.header("ACCEPT"), QByteArray("application/json"));
        // Requests through url() are marked secure; the second one, through plainUrl(), is not.
        QVERIFY(first.secure);
        QVERIFY(!m_server.requests().at(1).secure);
    }

    void untrustedClientFailsTheHandshake()
    {
        m_server.route("/json", Server::Response::text(200, "[]"));
        const int before = m_server.requests().size();
        // A handshake that fails leaves no request record, so the count stays as it was.
        QCOMPARE(get(m_server.url("/json"), {}, false).error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(m_server.requests().size(), before);
    }
};

// The test needs no GUI application; the moc include is required because the Q_OBJECT class is
// defined in this file.
QTEST_GUILESS_MAIN(HttpsTestServerTest)
#include "tst_https_test_server.moc"
