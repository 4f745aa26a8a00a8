/*
 * Tests how the book catalog loads its list and uses its cache file, against a local HTTPS server.
 * Each test routes "/books" either to a reply or to a connection dropped before any head. It then
 * loads a snapshot through a new BookCatalog pointed at a per-test cache path and compares
 * describe() of the snapshot with an expected string. The offline cases check which cache contents
 * are served, which fall back to the network error, and which also print one diagnostic line. The
 * online cases check that only a usable reply rewrites the cache, in an exact JSON form, and that
 * no temporary file is left behind. init() must run before each test, because it sets m_cache and
 * clears that test's folder.
 */
#include "catalog/book_catalog.h"

#include "catalog_text.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Server = HttpsTestServer;

namespace {

// Three valid entries that differ in their optional fields and carry non-ASCII titles. A save
// followed by a reload must therefore keep the UTF-8 text and each optional field, and describe()
// of an online load reports "loaded 3".
const QByteArray threeBooks =
    json("[{'id':'b1','title':'Bir','size_mb':'1.5'},{'id':'b2','title':'İki','cover_url':'https://c/2.png'},"
         "{'id':'b3','title':'Üç','bnf_url':'https://x/3.bnf'}]");

// Returns an empty array when the file cannot be opened. A missing cache therefore compares equal
// to cache.value_or(QByteArray()) in offlineFallbacks when the data row has no cache.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A reply that closes the connection before sending a head. The tests expect a load with no usable
// cache to report it as "network: Connection closed".
Server::Response offline()
{
    Server::Response response;
    response.dropBeforeHead = true;
    return response;
}

} // namespace

class BookCatalogTest : public QObject
{
    Q_OBJECT

    Server m_server;
    // One temporary root for the whole run. LOCALAPPDATA points at it, and each test function
    // works in a subfolder named after itself.
    QTemporaryDir m_folder;
    // Set by init() before each test and data row; catalog() hands it to every BookCatalog it
    // builds.
    QString m_cache;

    // Builds a new catalog on each call, with a 5-second limit per HTTPS step and the test
    // server's CA certificates. Two loads in one test therefore share only the files on disk, not
    // any state in memory.
    BookCatalog catalog() const
    {
        return BookCatalog(BookApiClient(m_server.url("/books"), platform::HttpsLimits::each(std::chrono::seconds(5)),
                                         m_server.caCertificates()),
                           m_cache);
    }
    // Blocks on the load coroutine with QCoro::waitFor, so each test sees the finished snapshot
    // and every file write the load made.
    CatalogSnapshot load() const { return QCoro::waitFor(catalog().load()); }

private slots:
    void initTestCase()
    {
        // A server that failed to listen stops the run here with its own error text, rather than
        // every test failing later on a connection.
        QVERIFY2(m_server.isListening(), qPrintable(m_server.errorString()));
        // Before anything reads the settings: they are read once.
        qputenv("LOCALAPPDATA", QFile::encodeName(m_folder.path()));
        // Joined with the system's separator (a backslash on Windows) under LOCALAPPDATA.
        QCOMPARE(QDir::fromNativeSeparators(BookCatalog::defaultCacheFile()),
                 m_folder.path() + "/ZUVORazuzor/books_cache.json");
    }

    // Runs before every test and every data row. Rows of one function share a folder name, so
    // removing the folder first gives each row a cache that does not exist yet; nothing is created
    // here.
    void init()
    {
        const QString folder = m_folder.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QDir(folder).removeRecursively();
        m_cache = folder + "/ZUVORazuzor/books_cache.json";
    }

    // Columns are the cache bytes to write (an empty optional writes no file), the expected
    // describe() text, and the prefix of the single diagnostic line (empty means no output). A
    // readable cache with a book list is served as "cache", with its time normalised to UTC when
    // it reads as one. A wrong shape falls back silently to the network error. Bytes that do not
    // parse fall back and print one line.
    void offlineFallbacks_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("cache");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("diagnostic");

        const QString fresh = QStringLiteral("network: Connection closed | fresh");
        QTest::addRow("no cache file") << std::optional<QByteArray>() << fresh << "";
        QTest::addRow("saved list") << std::optional(
            json("{'savedAt':'2024-05-01T10:20:30.123Z','books':[{'id':'a','title':'A'},{'id':'b','title':'B'}]}"))
                                    << "loaded 2 | cache | 2024-05-01T10:20:30.123Z"
                                    << "";
        QTest::addRow("microseconds") << std::optional(
            json("{'savedAt':'2024-05-01T10:20:30.123456Z','books':[{'id':'a','title':'A'}]}"))
                                      << "loaded 1 | cache | 2024-05-01T10:20:30.123456Z"
                                      << "";
        // 13:20:30 at +03:00 is 10:20:30 UTC, printed with three zero fractional digits because
        // the source gave none.
        QTest::addRow("offset") << std::optional(
            json("{'savedAt':'2024-05-01T13:20:30+03:00','books':[{'id':'a','title':'A'}]}"))
                                << "loaded 1 | cache | 2024-05-01T10:20:30.000Z"
                                << "";
        // The second entry has no title. It is dropped without any output line, which leaves one
        // book.
        QTest::addRow("one invalid entry dropped quietly")
            << std::optional(json("{'savedAt':'2024-05-01T10:20:30.123Z','books':[{'id':'a','title':'A'},{'id':'b'}]}"))
            << "loaded 1 | cache | 2024-05-01T10:20:30.123Z"
            << "";
        QTest::addRow("empty list") << std::optional(json("{'savedAt':'2024-05-01T10:20:30.123Z','books':[]}"))
                                    << "empty | cache | 2024-05-01T10:20:30.123Z"
                                    << "";
        // A time that is missing, a number, unreadable text, or outside the date range leaves the
        // list served but drops the time from describe().
        QTest::addRow("no time") << std::optional(json("{'books':[{'id':'a','title':'A'}]}")) << "loaded 1 | cache"
                                 << "";
        QTest::addRow("time as number") << std::optional(
            json("{'savedAt':1714558830,'books':[{'id':'a','title':'A'}]}"))
                                        << "loaded 1 | cache"
                                        << "";
        QTest::addRow("unreadable time") << std::optional(json("{'savedAt':'dün','books':[{'id':'a','title':'A'}]}"))
                                         << "loaded 1 | cache"
                                         << "";
        QTest::addRow("year beyond the time range")
            << std::optional(json("{'savedAt':'300000-01-01','books':[{'id':'a','title':'A'}]}")) << "loaded 1 | cache"
            << "";
        // Valid JSON of the wrong shape is not reported: the load falls back to the network error
        // with no output.
        QTest::addRow("array at the top") << std::optional(QByteArray("[]")) << fresh << "";
        QTest::addRow("books not a list") << std::optional(json("{'books':{}}")) << fresh << "";
        QTest::addRow("invalid json") << std::optional(QByteArray("{\"books\":[")) << fresh
                                      << "BookCatalog: önbellek okunamadı: ";
        // Counting from zero, the byte 0xff sits at offset 17 of this file, which the expected
        // line reports.
        QTest::addRow("not utf-8") << std::optional(QByteArray("{\"books\":[],\"x\":\"\xff\"}")) << fresh
                                   << "BookCatalog: önbellek okunamadı: Geçersiz UTF-8 verisi (bayt 17)";
        // An empty file counts as unparsable, not as absent, so it prints the diagnostic line that
        // a missing file does not.
        QTest::addRow("empty file") << std::optional(QByteArray()) << fresh << "BookCatalog: önbellek okunamadı: ";
    }
    void offlineFallbacks()
    {
        QFETCH(std::optional<QByteArray>, cache);
        QFETCH(QString, expected);
        QFETCH(QString, diagnostic);
        // The file is written only for rows that have a cache, so the "no cache file" row starts
        // with nothing on disk.
        if (cache)
            writeFile(m_cache, *cache);
        m_server.route("/books", offline());

        StdoutCapture output;
        const CatalogSnapshot snapshot = load();
        const QString lines = output.text();
        QCOMPARE(describe(snapshot), expected);
        if (diagnostic.isEmpty())
            QCOMPARE(lines, QString());
        else
            QVERIFY2(lines.startsWith(diagnostic) && lines.count('\n') == 1, qPrintable(lines));
        // Only a successful fetch writes the cache.
        QCOMPARE(readFile(m_cache), cache.value_or(QByteArray()));
    }

    // A successful fetch must write the cache in one exact byte form, and an offline load must
    // then return the same books and time.
    void savesEachFetchAndServesItOffline()
    {
        m_server.route("/books", Server::Response::text(200, threeBooks));
        // before and after bracket the load, so the saved time must lie between them.
        const Instant before = currentInstant();
        const CatalogSnapshot online = load();
        const Instant after = currentInstant();
        QCOMPARE(describe(online), QStringLiteral("loaded 3 | fresh"));

        const QByteArray file = readFile(m_cache);
        // The file must be one line with savedAt first, then books, and no spaces. savedAt is UTC
        // with either 3 or 6 fractional digits; group 1 captures the time and group 3 the array
        // contents.
        const QRegularExpression format(QStringLiteral("^\\{\"savedAt\":\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\."
                                                       "\\d{3}(\\d{3})?Z)\",\"books\":\\[(.*)\\]\\}$"));
        const QRegularExpressionMatch match = format.match(QString::fromUtf8(file));
        QVERIFY2(match.hasMatch(), file.constData());
        const std::optional<Instant> savedAt = parseIso8601(match.captured(1));
        QVERIFY(savedAt && *savedAt >= before && *savedAt <= after);
        QByteArray books;
        // Rebuilds the expected array by joining each fetched book's toJson() with commas. The
        // file must hold the entries exactly as toJson() writes them, in the reply's order.
        for (const RemoteBook &book : std::get<BookListLoaded>(online.result).books)
            books += (books.isEmpty() ? "" : ",") + book.toJson();
        QCOMPARE(match.captured(3).toUtf8(), books);
        // The save goes through the cache path plus ".tmp"; that file must be gone once the load
        // has returned.
        QVERIFY(!QFile::exists(m_cache + ".tmp"));

        // With the server dropping connections, the second load must come from the file just
        // checked, with the same time and books.
        m_server.route("/books", offline());
        const CatalogSnapshot cached = load();
        QVERIFY(cached.fromCache);
        QCOMPARE(cached.savedAt, savedAt);
        QCOMPARE(std::get<BookListLoaded>(cached.result).books, std::get<BookListLoaded>(online.result).books);
    }

    // An empty list from the server is a successful fetch. It must replace a one-book cache with
    // an empty books array, and that empty list must then be served offline with a time.
    void emptyCatalogEmptiesTheCache()
    {
        writeFile(m_cache, json("{'savedAt':'2024-05-01T10:20:30.123Z','books':[{'id':'a','title':'A'}]}"));
        m_server.route("/books", Server::Response::text(200, "[]"));
        QCOMPARE(describe(load()), QStringLiteral("empty | fresh"));
        QVERIFY(readFile(m_cache).endsWith(",\"books\":[]}"));
        m_server.route("/books", offline());
        QVERIFY(describe(load()).startsWith(QStringLiteral("empty | cache | ")));
    }

    // Each reply here is rejected with a "format:" error while still reporting "fresh". The cache
    // file must then stay byte for byte as it was.
    void unusableReplyLeavesTheCacheAlone_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<QString>("expected");
        QTest::addRow("object") << Server::Response::text(200, "{}")
                                << "format: Liste bekleniyordu, nesne geldi | fresh";
        QTest::addRow("no valid entry") << Server::Response::text(200, json("[{'id':'a'}]"))
                                        << "format: 1 kaydın hiçbiri geçerli değil | fresh";
        QTest::addRow("not utf-8") << Server::Response::text(200, "[\"\xff\"]")
                                   << "format: Geçersiz UTF-8 verisi (bayt 2) | fresh";

        const QString tooLarge = QStringLiteral("format: Sunucunun yanıtı çok büyük (16 MB sınırı aşıldı). | fresh");
        // The body opens a list and does not close it, and endless is set on the response. The
        // expected size-limit error means the read must be stopped by the limit.
        Server::Response endless = Server::Response::text(200, threeBooks.chopped(1) + ',');
        endless.endless = true;
        QTest::addRow("endless body") << endless << tooLarge;
        // The size is 1 + (bodyLimit - n + 1) + (n - 1) = bodyLimit + 1 for n = threeBooks.size(),
        // so the body is exactly one byte over. The padding is whitespace, so nothing but the size
        // can make it fail.
        const QByteArray overLimit =
            '[' + QByteArray(BookApiClient::bodyLimit - threeBooks.size() + 1, ' ') + threeBooks.mid(1);
        Server::Response unsized = Server::Response::text(200, overLimit);
        // With no Content-Length declared, the client can find the excess only by counting the
        // body bytes as they come.
        unsized.declareLength = false;
        QTest::addRow("one byte over the limit") << unsized << tooLarge;
    }
    void unusableReplyLeavesTheCacheAlone()
    {
        QFETCH(Server::Response, response);
        QFETCH(QString, expected);
        // Odd but valid bytes, so that a rewrite in the same form would still show.
        const QByteArray cache =
            "{ \"books\" : [ {\"title\":\"A\",\"id\":\"a\"} ] ,\"savedAt\":\"2024-05-01T10:20:30.123Z\"}\n";
        writeFile(m_cache, cache);
        m_server.route("/books", response);
        QCOMPARE(describe(load()), expected);
        QCOMPARE(readFile(m_cache), cache);
    }

    // Two saves are started before either is awaited, so they run at the same time. The first
    // writes 20000 entries, which keeps it busy the longest. Five rounds repeat the race.
    void overlappingSavesLeaveTheLastWholeList()
    {
        // A reload during a factory reset saves twice at once through the same temporary file.
        QList<RemoteBook> many;
        for (int i = 0; i < 20000; ++i)
            many.append({QString::number(i), "Kitap", "", "", "", std::nullopt, 1});
        const QList<RemoteBook> one {{"last", "Son", "", "", "", std::nullopt, 1}};
        const BookCatalog books = catalog();
        for (int round = 0; round < 5; ++round) {
            StdoutCapture output;
            QCoro::Task<void> first = books.save(many);
            QCoro::Task<void> second = books.save(one);
            QCoro::waitFor(first);
            QCoro::waitFor(second);
            // After both saves, the cache must hold the second, one-entry list. Neither save may
            // print anything.
            const std::optional<CachedCatalog> cached = QCoro::waitFor(books.readCache());
            QCOMPARE(output.text(), QString());
            QVERIFY(cached);
            QCOMPARE(cached->books, one);
        }
    }

    // Each row makes the save meet a different obstacle on disk, and the fresh list must be
    // returned in every case.
    void failedSaveStillGivesTheFreshList_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addRow("folder is a file") << "folder";
        QTest::addRow("disk full") << "full";
        QTest::addRow("stale temporary file") << "stale";
    }
    // "folder" puts a file where the cache folder should be. "full" links the temporary file to
    // /dev/full. "stale" leaves a 100000-byte temporary file that the save must replace without
    // printing anything.
    void failedSaveStillGivesTheFreshList()
    {
        QFETCH(QString, obstacle);
        const QByteArray old = json("{'savedAt':'2024-05-01T10:20:30.123Z','books':[{'id':'a','title':'A'}]}");
        QString expectedLine;
        if (obstacle == "folder") {
            // QFileInfo(m_cache).path() is the cache's parent folder. Writing a file there makes
            // it impossible to create the folder.
            writeFile(QFileInfo(m_cache).path(), "not a folder");
            expectedLine = "BookCatalog: önbellek yazılamadı: ";
        } else if (obstacle == "full") {
            if (!QFile::exists("/dev/full"))
                QSKIP("this system has no /dev/full to stand for a full disk");
            writeFile(m_cache, old);
            // The temporary file leads to a device that is always full: a real ENOSPC.
            QVERIFY(QFile::link("/dev/full", m_cache + ".tmp"));
            expectedLine = "BookCatalog: önbellek yazılamadı: Dosyaya yazılamadı, path = '" + m_cache + ".tmp'";
        } else {
            writeFile(m_cache + ".tmp", QByteArray(100000, 'x'));
        }

        m_server.route("/books", Server::Response::text(200, threeBooks));
        StdoutCapture output;
        const CatalogSnapshot snapshot = load();
        const QString lines = output.text();
        // A failed save does not change what the load returns: the network list, marked "fresh".
        QCOMPARE(describe(snapshot), QStringLiteral("loaded 3 | fresh"));
        if (expectedLine.isEmpty()) {
            QCOMPARE(lines, QString());
            QVERIFY(readFile(m_cache).contains("\"id\":\"b3\""));
            QVERIFY(!QFile::exists(m_cache + ".tmp"));
        } else {
            QVERIFY2(lines.startsWith(expectedLine), qPrintable(lines));
        }
        // The diagnostic must carry the errno, and the old cache must be left untouched, because
        // the write never reached it.
        if (obstacle == "full") {
            QVERIFY2(lines.contains(QStringLiteral("errno = 28")), qPrintable(lines));
            QCOMPARE(readFile(m_cache), old);
        }
    }
};

QTEST_GUILESS_MAIN(BookCatalogTest)
#include "tst_book_catalog.moc"
