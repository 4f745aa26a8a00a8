/*
 * Tests FaqSource, which fetches a list of question and answer items over HTTPS, keeps the last
 * good list in a cache file, and falls back to that cache or to a built-in list. Each test gets a
 * fresh cache path in a folder named after the test function. It routes /faq on one shared test
 * server to a scripted response and loads synchronously through load(). The results, summed up by
 * describe(), are of three kinds: loaded with a count, offline from the cache or the built-in
 * list, and an error. The tests pin which server behaviour gives which kind, and whether the cache
 * file changes.
 */
#include "catalog/faq_api.h"

#include "catalog_text.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Server = HttpsTestServer;

namespace {

// A valid two-item list written as the cache before most tests. Rows where loading fails expect it
// to stay unchanged, byte for byte.
const QByteArray goodCache =
    json("[{'question':'Önbellek sorusu','answer':'Önbellek yanıtı'},{'question':'S2','answer':'C2'}]");

// Returns an empty array when the file cannot be opened, so a missing cache compares equal to an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts from a good 200 answer and spoils it so the request fails before a usable body arrives.
// The connection is dropped or stalled before the headers, the answer redirects back to /faq, or
// the body comes in gzip, which was not asked for. Any other word returns the good answer
// unchanged.
Server::Response unreachable(const QString &how)
{
    Server::Response response = Server::Response::text(200, goodCache);
    if (how == "dropped")
        response.dropBeforeHead = true;
    else if (how == "stalled")
        response.stallBeforeHead = Server::indefinitely;
    else if (how == "redirect loop")
        response = Server::Response::redirect("/faq");
    else if (how == "compressed")
        response.headers.emplaceBack("Content-Encoding", "gzip");
    return response;
}

} // namespace

class FaqSourceTest : public QObject
{
    Q_OBJECT

    Server m_server;
    QTemporaryDir m_folder;
    // Cache path for the current test; init sets it again before each test and each data row.
    QString m_cache;

    // Limits a loaded machine cannot reach; a row about a time-out passes a short one.
    FaqResult load(bool trusted = true, std::chrono::milliseconds limit = 10s) const
    {
        // An empty certificate list leaves the server's certificate untrusted, as the row
        // expecting a failed SSL handshake needs.
        const FaqSource source(m_server.url("/faq"), m_cache, platform::HttpsLimits::each(limit),
                               trusted ? m_server.caCertificates() : QList<QSslCertificate>());
        return QCoro::waitFor(source.load());
    }

private slots:
    void initTestCase()
    {
        // LOCALAPPDATA is pointed at the temporary folder before any test, so the default cache
        // location can be checked to fall inside it.
        QVERIFY2(m_server.isListening(), qPrintable(m_server.errorString()));
        qputenv("LOCALAPPDATA", QFile::encodeName(m_folder.path()));
        QCOMPARE(QDir::fromNativeSeparators(FaqSource::defaultCacheFile()),
                 m_folder.path() + "/ZUVORazuzor/faq_cache.json");
    }

    void init()
    {
        // init also runs before every data row, so each row starts without a cache folder.
        const QString folder = m_folder.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir(folder).removeRecursively();
        m_cache = folder + "/ZUVORazuzor/faq_cache.json";
    }

    // The three built-in items must keep their exact characters, including U+2019 and Turkish
    // letters. Each item must also round-trip unchanged through toJson and tryParse.
    void builtInListKeepsItsCharacters()
    {
        const QList<FaqItem> items = FaqSource::builtInItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].question, QStringLiteral("Kalem açılmıyor"));
        QCOMPARE(items[1].question, QStringLiteral("Ses duyulmuyor"));
        QCOMPARE(items[2].question, QStringLiteral("Kalem yanıt vermiyor"));
        QVERIFY(items[0].answer.contains(QStringLiteral("LED") + QChar(0x2019) + QStringLiteral("deki kırmızı")));
        QVERIFY(items[1].answer.startsWith(QStringLiteral("Kalem üzerindeki + tuşuna")));
        QVERIFY(items[2].answer.contains(QStringLiteral("ekranından \"Fabrika ayarlarına dön\"ü çalıştırın.")));
        for (const FaqItem &item : items)
            QCOMPARE(FaqItem::tryParse(QJsonDocument::fromJson("[" + item.toJson() + "]").array().first()),
                     std::optional(item));
    }

    void online_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("cacheAfter");

        // Surrounding spaces and tabs are trimmed, unknown keys are dropped, and an item whose
        // question is not a string is skipped. The cache is rewritten with only the kept items.
        QTest::addRow("usable, trimmed and cached")
            << Server::Response::text(
                   200,
                   json("[{'question':'  Soru 1 ','answer':'\\tYanıt 1 ','extra':1},{'question':2,'answer':'x'},"
                        "{'question':'Soru 2','answer':'Yanıt 2'}]"))
            << true << "loaded 2"
            << json("[{'question':'Soru 1','answer':'Yanıt 1'},{'question':'Soru 2','answer':'Yanıt 2'}]");
        // A body with no usable item, an unreadable body, or an HTTP error status gives an error
        // result and leaves the cache as it was. An untrusted certificate is an error too, not an
        // offline fall-back.
        QTest::addRow("blank question only") << Server::Response::text(200, json("[{'question':'   ','answer':'x'}]"))
                                             << true << "error: Yanıt okunamadı" << goodCache;
        QTest::addRow("object") << Server::Response::text(200, json("{'question':'a','answer':'b'}")) << true
                                << "error: Yanıt okunamadı" << goodCache;
        QTest::addRow("not json") << Server::Response::text(200, "<html>") << true << "error: Yanıt okunamadı"
                                  << goodCache;
        // The offset counts from zero: after "[" and the quote, the 0xff byte is at 2.
        QTest::addRow("not utf-8") << Server::Response::text(200, "[\"\xff\"]") << true
                                   << "error: Geçersiz UTF-8 verisi (bayt 2)" << goodCache;
        QTest::addRow("500 with a good cache")
            << Server::Response::text(500, goodCache) << true << "error: HTTP 500" << goodCache;
        QTest::addRow("404") << Server::Response::text(404, "") << true << "error: HTTP 404" << goodCache;
        QTest::addRow("untrusted certificate")
            << Server::Response::text(200, goodCache) << false << "error: SSL handshake failed" << goodCache;
    }
    void online()
    {
        QFETCH(Server::Response, response);
        QFETCH(bool, trusted);
        QFETCH(QString, expected);
        QFETCH(QByteArray, cacheAfter);
        // The cache starts full, so every row can check whether it was kept or replaced.
        writeFile(m_cache, goodCache);
        m_server.route("/faq", response);
        const QString result = describe(load(trusted));
        QVERIFY2(result.startsWith(expected), qPrintable(result));
        QCOMPARE(readFile(m_cache), cacheAfter);
        // No .tmp file next to the cache may remain, whatever the outcome.
        QVERIFY(!QFile::exists(m_cache + ".tmp"));
    }

    void bodiesPastTheLimit_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("cacheAfter");

        const QByteArray item = json("[{'question':'S','answer':'C'}]");
        // Pads the one-item list with spaces after its "[" to exactly size bytes: 1 for "[", size
        // minus the item's length in spaces, and the item's length less 1 for the rest.
        const auto ofSize = [&](qint64 size) { return '[' + QByteArray(size - item.size(), ' ') + item.mid(1); };
        const QString tooLarge = QStringLiteral("error: Sunucunun yanıtı çok büyük (4 MB sınırı aşıldı).");
        Server::Response endless = Server::Response::text(200, QByteArray(64 * 1024, ' '));
        // A body with no end, which only the size limit can cut off.
        endless.endless = true;
        Server::Response overUnsized = Server::Response::text(200, ofSize(FaqSource::bodyLimit + 1));
        // Sent without a declared length, so the limit must be caught while reading rather than
        // from the headers.
        overUnsized.declareLength = false;

        QTest::addRow("endless") << endless << tooLarge << goodCache;
        QTest::addRow("one byte over, declared")
            << Server::Response::text(200, ofSize(FaqSource::bodyLimit + 1)) << tooLarge << goodCache;
        QTest::addRow("one byte over, not declared") << overUnsized << tooLarge << goodCache;
        // A body of exactly bodyLimit bytes is accepted, and the cache then holds the item in the
        // same compact form as item.
        QTest::addRow("at the limit") << Server::Response::text(200, ofSize(FaqSource::bodyLimit)) << "loaded 1"
                                      << item;
    }
    void bodiesPastTheLimit()
    {
        QFETCH(Server::Response, response);
        QFETCH(QString, expected);
        QFETCH(QByteArray, cacheAfter);
        writeFile(m_cache, goodCache);
        m_server.route("/faq", response);
        QCOMPARE(describe(load()), expected);
        QCOMPARE(readFile(m_cache), cacheAfter);
        // Reading stopped by closing the connection: an endless body would keep it open.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 60000);
    }

    void offline_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<QByteArray>>("cache");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("diagnostic");

        // Failures before a usable answer give offline results: the cache's items when the cache
        // parses, and otherwise the three built-in ones. Only a cache that is not UTF-8 prints a
        // line to stdout; invalid JSON and blank items fall back without a diagnostic.
        QTest::addRow("dropped, no cache") << "dropped" << std::optional<QByteArray>() << "offline built-in 3"
                                           << "";
        QTest::addRow("dropped, cache") << "dropped" << std::optional(goodCache) << "offline cache 2"
                                        << "";
        QTest::addRow("time-out, cache") << "stalled" << std::optional(goodCache) << "offline cache 2"
                                         << "";
        QTest::addRow("redirect loop, cache") << "redirect loop" << std::optional(goodCache) << "offline cache 2"
                                              << "";
        // A body in a coding not asked for is as good as none.
        QTest::addRow("compressed, cache") << "compressed" << std::optional(goodCache) << "offline cache 2"
                                           << "";
        QTest::addRow("cache of invalid json") << "dropped" << std::optional(QByteArray("[{")) << "offline built-in 3"
                                               << "";
        QTest::addRow("cache of blank items")
            << "dropped" << std::optional(json("[{'question':' ','answer':'x'}]")) << "offline built-in 3"
            << "";
        QTest::addRow("cache not utf-8") << "dropped" << std::optional(QByteArray("[\xc3]")) << "offline built-in 3"
                                         << "FaqSource: önbellek okunamadı: Geçersiz UTF-8 verisi (bayt 1)\n";
    }
    void offline()
    {
        QFETCH(QString, how);
        QFETCH(std::optional<QByteArray>, cache);
        QFETCH(QString, expected);
        QFETCH(QString, diagnostic);
        // Rows without a cache write no file, and readFile's empty result then confirms that
        // loading created none.
        if (cache)
            writeFile(m_cache, *cache);
        m_server.route("/faq", unreachable(how));
        StdoutCapture output;
        // The stalled row needs a short limit to time out; the other rows keep the long one.
        QCOMPARE(describe(load(true, how == "stalled" ? 400ms : 10s)), expected);
        QCOMPARE(output.text(), diagnostic);
        QCOMPARE(readFile(m_cache), cache.value_or(QByteArray()));
    }

    void neverLeavesHttps()
    {
        // A redirect to plain http is a failed redirect: the offline list, and no plain request.
        m_server.route("/faq", Server::Response::redirect(m_server.plainUrl("/plain").toEncoded()));
        m_server.clearRequests();
        QCOMPARE(describe(load()), QStringLiteral("offline built-in 3"));
        // The server saw one request, the HTTPS one; the plain-http target was never asked for.
        QCOMPARE(m_server.requests().size(), 1);
    }

    // A successful load writes the cache that a later failed load serves, with the same items.
    void onlineListServesOfflineLater()
    {
        m_server.route("/faq", unreachable("dropped"));
        QCOMPARE(describe(load()), QStringLiteral("offline built-in 3"));
        m_server.route("/faq", Server::Response::text(200, json("[{'question':'S','answer':'C'}]")));
        const FaqResult online = load();
        QCOMPARE(describe(online), QStringLiteral("loaded 1"));
        m_server.route("/faq", unreachable("dropped"));
        const FaqResult offline = load();
        QCOMPARE(describe(offline), QStringLiteral("offline cache 1"));
        QCOMPARE(std::get<FaqOffline>(offline).items, std::get<FaqLoaded>(online).items);
    }

    void unwritableCacheStillLoads()
    {
        // A file placed where the cache folder should be makes writing the cache fail.
        writeFile(QFileInfo(m_cache).path(), "not a folder");
        m_server.route("/faq", Server::Response::text(200, goodCache));
        StdoutCapture output;
        // The fresh list is still returned, and the failed write is reported on stdout.
        QCOMPARE(describe(load()), QStringLiteral("loaded 2"));
        const QString lines = output.text();
        QVERIFY2(lines.startsWith(QStringLiteral("FaqSource: önbellek yazılamadı: ")), qPrintable(lines));
    }
};

QTEST_GUILESS_MAIN(FaqSourceTest)
#include "tst_faq_source.moc"
