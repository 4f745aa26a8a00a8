/*
 * Tests BookApiClient against a local HTTPS test server that every test shares; each test routes
 * "/books" again before fetching. parse and entryFields cover turning bodies and entries into
 * books, together with what gets printed to standard output. The remaining tests cover how
 * statuses, timeouts, size limits, redirects, certificates and refused connections turn into
 * result descriptions, and how much the server sees of each exchange.
 */
#include "catalog/book_api.h"

#include "catalog_text.h"
#include "https_test_server.h"
#include "stdout_capture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using platform::HttpsLimits;
using Server = HttpsTestServer;

namespace {

// One valid book, reused as a good body and as the seed for oversized bodies.
const QByteArray oneBook = json("[{'id':'b1','title':'Masal'}]");

// Far more than any exchange here needs on a loaded machine, and still short of the
// 15-second defaults.
constexpr std::chrono::milliseconds ampleLimit = 10s;

// A result's kind and message, and each book as the cache writes it.
QString everything(const BookListResult &result)
{
    // describe gives the kind and count or message; a loaded result also gets one toJson line per
    // book, so book fields are compared too.
    QString text = describe(result);
    if (const auto *loaded = std::get_if<BookListLoaded>(&result)) {
        for (const RemoteBook &book : loaded->books)
            text += QLatin1Char('\n') + QString::fromUtf8(book.toJson());
    }
    return text;
}

// The one-book list grown to `size` bytes with blanks, which JSON ignores.
QByteArray oneBookOfSize(qint64 size)
{
    // Keeps oneBook's own '[' as the first byte: for size 100 the result is 1 + (100 - n) + (n -
    // 1) = 100 bytes, where n is oneBook's size.
    return '[' + QByteArray(size - oneBook.size(), ' ') + oneBook.mid(1);
}

} // namespace

class BookApiTest : public QObject
{
    Q_OBJECT

    Server m_server;

    // A new client per call. Untrusted calls pass an empty certificate list, so the server's
    // certificate cannot be verified. waitFor blocks until the coroutine ends.
    BookListResult fetch(const QString &path, HttpsLimits limits = HttpsLimits::each(std::chrono::seconds(5)),
                         bool trusted = true)
    {
        const BookApiClient client(m_server.url(path), limits,
                                   trusted ? m_server.caCertificates() : QList<QSslCertificate>());
        return QCoro::waitFor(client.fetchBooks());
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.isListening(), qPrintable(m_server.errorString())); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Exactly what the parse prints to standard output, empty when it prints nothing.
        QTest::addColumn<QString>("diagnostics");

        // A book with its id, its title and its size; every other field empty.
        const auto book = [](const QString &id, const QString &title, double sizeMb = 0) {
            // Empty strings for age, language and file URL, no cover, and size 0 unless given.
            return RemoteBook {id, title, "", "", "", std::nullopt, sizeMb};
        };
        // A loaded result as everything() writes it.
        const auto loaded = [](const QList<RemoteBook> &books) {
            QString text = QStringLiteral("loaded %1").arg(books.size());
            for (const RemoteBook &each : books)
                text += QLatin1Char('\n') + QString::fromUtf8(each.toJson());
            return text;
        };
        const QByteArray masal = json("{'id':'b1','title':'Masal'}");

        QTest::addRow("empty array") << QByteArray("[]") << "empty"
                                     << "";
        QTest::addRow("object") << json("{'id':'b1'}") << "format: Liste bekleniyordu, nesne geldi"
                                << "";
        QTest::addRow("string") << json("'kitaplar'") << "format: Liste bekleniyordu, metin geldi"
                                << "";
        QTest::addRow("number") << QByteArray(" 12 ") << "format: Liste bekleniyordu, sayı geldi"
                                << "";
        QTest::addRow("truth value") << QByteArray("true") << "format: Liste bekleniyordu, doğruluk değeri geldi"
                                     << "";
        QTest::addRow("null") << QByteArray("null") << "format: Liste bekleniyordu, null geldi"
                              << "";
        // Invalid entries are dropped with one printed count, and the rest still load.
        QTest::addRow("one valid of three")
            << json("[{'id':'b1','title':'Masal'},{'id':7,'title':'Sayı'},'metin']") << loaded({book("b1", "Masal")})
            << "BookApiClient: 2 kayıt geçersiz, atlandı\n";
        // When no entry is valid the result is a format error, yet the count is still printed.
        QTest::addRow("none valid") << json("[{'id':'a'},{'id':'b'}]") << "format: 2 kaydın hiçbiri geçerli değil"
                                    << "BookApiClient: 2 kayıt geçersiz, atlandı\n";
        QTest::addRow("every wrong type")
            << json("[null,true,1,'x',[],{'id':1,'title':'t'},{'id':'a','title':null},{'id':'  ','title':'t'},"
                    "{'id':'a','title':{}}]")
            << "format: 9 kaydın hiçbiri geçerli değil"
            << "BookApiClient: 9 kayıt geçersiz, atlandı\n";
        QTest::addRow("entries that are not books")
            << json("[1,'x',null,true,[],{},{'id':'b1'},") + masal + ']' << loaded({book("b1", "Masal")})
            << "BookApiClient: 7 kayıt geçersiz, atlandı\n";
        // Entries are not deduplicated by id.
        QTest::addRow("duplicates kept") << json("[{'id':'b','title':'x'},{'id':'b','title':'x'}]")
                                         << loaded({book("b", "x"), book("b", "x")}) << "";
        // The title is trimmed; the size is kept as a double.
        QTest::addRow("every field, Turkish letters")
            << json("[{'id':'kitap-1','title':' Çiftlik Şarkıları 1 ','age':'3-6','language':'TR','bnf_url':'https://"
                    "e.example/1.bnf','cover_url':'https://e.example/1.jpg','size_mb':5.75}]")
            << loaded({RemoteBook {"kitap-1", "Çiftlik Şarkıları 1", "3-6", "TR", "https://e.example/1.bnf",
                                   QStringLiteral("https://e.example/1.jpg"), 5.75}})
            << "";
        QTest::addRow("blanks everywhere")
            << QByteArray(" \n[ \t{ \"id\" : \"b1\" ,\r\"title\":\"M\" } ]\n ") << loaded({book("b1", "M")}) << "";
        QTest::addRow("keys no book has, nested")
            << json("[{'id':'b1','extra':{'x':[1,2.5,{'y':null,'z':'\\u00e7'}],'k':true},'title':'t','none':false}]")
            << loaded({book("b1", "t")}) << "";
        // An array inside the list counts as one invalid entry, however deep; see 100000 deep in
        // the rejected rows.
        QTest::addRow("lists nested forty deep")
            << '[' + QByteArray(40, '[') + QByteArray(40, ']') + ',' + masal + ']' << loaded({book("b1", "Masal")})
            << "BookApiClient: 1 kayıt geçersiz, atlandı\n";
        // Of a key given twice, the last value counts, whatever it holds.
        QTest::addRow("a key twice") << json("[{'id':'a','title':'t','id':'b'},{'id':'c','title':'t','id':1}]")
                                     << loaded({book("b", "t")}) << "BookApiClient: 1 kayıt geçersiz, atlandı\n";
        QTest::addRow("an escaped key") << json("[{'\\u0069d':'a','title':'t'}]") << loaded({book("a", "t")}) << "";

        QTest::addRow("escapes in a text")
            << QByteArray("[{\"id\":\"b1\",\"title\":\"\\\"M\\\\a\\/s\\b\\f\\n\\r\\t\\u00e7\\u00C7al\"}]")
            << loaded({book("b1", QStringLiteral("\"M\\a/s\b\f\n\r\tçÇal"))}) << "";
        QTest::addRow("a zero character escaped")
            << json("[{'id':'b1','title':'M\\u0000asal'}]")
            << loaded({book("b1", QStringLiteral("M") + QChar(0) + "asal")}) << "";
        // U+FFFE written as raw UTF-8 is kept as it is.
        QTest::addRow("a character Unicode never assigns")
            << QByteArray("[{\"id\":\"b1\",\"title\":\"M\xEF\xBF\xBE\"}]")
            << loaded({book("b1", QStringLiteral("M") + QChar(0xFFFE))}) << "";
        // Qt's reader is lenient here: a raw control character stays in the text, and
        // an unknown escape gives the character after its backslash.
        QTest::addRow("a raw line break in a text") << QByteArray("[{\"id\":\"b1\",\"title\":\"M\nasal\"}]")
                                                    << loaded({book("b1", QStringLiteral("M\nasal"))}) << "";
        QTest::addRow("an unknown escape")
            << json("[{'id':'b1','title':'\\x41'}]") << loaded({book("b1", "x41")}) << "";
        QTest::addRow("a surrogate pair escaped")
            << json("[{'id':'b1','title':'\\ud83d\\ude00'}]") << loaded({book("b1", QStringLiteral("😀"))}) << "";
        // JSON's escapes allow a surrogate without its partner, which the title keeps.
        QTest::addRow("a lone surrogate escaped")
            << json("[{'id':'b1','title':'\\ud83d'}]") << loaded({book("b1", QString(QChar(0xD83D)))}) << "";

        // Number sizes become doubles, rounded where needed: 9007199254740993 lands on
        // 9007199254740992.0. A text size is trimmed and read, and "1,5" does not read, which
        // gives 0.
        QTest::addRow("sizes as numbers and texts")
            << json("[{'id':'a','title':'t','size_mb':1E2},{'id':'b','title':'t','size_mb':-3.5e-1},"
                    "{'id':'c','title':'t','size_mb':12345678901234567890},{'id':'d','title':'t','size_mb':0.1},"
                    "{'id':'e','title':'t','size_mb':' 2.5 '},{'id':'f','title':'t','size_mb':'1,5'},"
                    "{'id':'g','title':'t','size_mb':0},{'id':'h','title':'t','size_mb':9007199254740993}]")
            << loaded({book("a", "t", 100), book("b", "t", -0.35), book("c", "t", 12345678901234567890.0),
                       book("d", "t", 0.1), book("e", "t", 2.5), book("f", "t"), book("g", "t"),
                       book("h", "t", 9007199254740992.0)})
            << "";
        // An integer reads as an integer, so without its sign; a fraction keeps it.
        QTest::addRow("minus zero") << json("[{'id':'a','title':'t','size_mb':-0}]") << loaded({book("a", "t", 0.0)})
                                    << "";
        QTest::addRow("minus zero with a fraction")
            << json("[{'id':'a','title':'t','size_mb':-0.0}]") << loaded({book("a", "t", -0.0)}) << "";
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QString, diagnostics);
        // Captures standard output during the parse only.
        StdoutCapture output;
        QCOMPARE(everything(BookApiClient::parse(body)), expected);
        QCOMPARE(output.text(), diagnostics);
    }

    void parseRejectsWhatIsNotJson_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addRow("empty body") << "";
        QTest::addRow("cut short") << "[{\"id\":";
        QTest::addRow("two values") << "[] []";
        QTest::addRow("scalars side by side") << "1, 2";
        QTest::addRow("html") << "<html>hata</html>";
        // Nesting this deep is refused as a whole, unlike the 40-deep row that loads.
        QTest::addRow("nested very deep") << QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
        QTest::addRow("a comma before the end") << QString::fromUtf8(json("[{'id':'b1','title':'Masal'},]"));
        QTest::addRow("a leading zero") << QString::fromUtf8(json("[{'id':'a','title':'t','size_mb':05}]"));
        QTest::addRow("a number beyond a double")
            << QString::fromUtf8(json("[{'id':'a','title':'t','size_mb':1e400}]"));
        QTest::addRow("a number below a double")
            << QString::fromUtf8(json("[{'id':'a','title':'t','size_mb':1e-400}]"));
    }
    void parseRejectsWhatIsNotJson()
    {
        QFETCH(QString, body);
        StdoutCapture output;
        const BookListResult result = BookApiClient::parse(body.toUtf8());
        const auto *error = std::get_if<BookListFormatError>(&result);
        QVERIFY(error);
        QVERIFY(!error->message.isEmpty());
        // Each rejected body prints exactly one line, holding the same message as the error.
        QCOMPARE(output.text(),
                 QStringLiteral("BookApiClient: JSON ayrıştırılamadı: ") + error->message + QLatin1Char('\n'));
    }

    void entryFields_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("age");
        QTest::addColumn<std::optional<QString>>("cover");
        QTest::addColumn<double>("sizeMb");

        const auto entry = [](const QByteArray &extra) {
            // The id ' b1 ' is trimmed to "b1" in every row.
            return json("{'id':' b1 ','title':'  Masal ',") + extra + '}';
        };
        QTest::addRow("trimmed texts, number size")
            << entry(json("'age':' 3-5 ','cover_url':' https://c/x.png ','size_mb':12")) << "Masal"
            << "3-5" << std::optional<QString>("https://c/x.png") << 12.0;
        QTest::addRow("size as text") << entry(json("'size_mb':' 12.5 '")) << "Masal"
                                      << "" << std::optional<QString>() << 12.5;
        QTest::addRow("size with exponent") << entry(json("'size_mb':'-2e1'")) << "Masal"
                                            << "" << std::optional<QString>() << -20.0;
        QTest::addRow("comma decimal") << entry(json("'size_mb':'1,5'")) << "Masal"
                                       << "" << std::optional<QString>() << 0.0;
        // A size that does not read, or a value of another type, falls back to 0 rather than
        // rejecting the entry.
        QTest::addRow("unreadable size") << entry(json("'size_mb':'abc'")) << "Masal"
                                         << "" << std::optional<QString>() << 0.0;
        QTest::addRow("size true") << entry(json("'size_mb':true")) << "Masal"
                                   << "" << std::optional<QString>() << 0.0;
        QTest::addRow("size null") << entry(json("'size_mb':null")) << "Masal"
                                   << "" << std::optional<QString>() << 0.0;
        // The text "inf" does not give an infinite size but 0.
        QTest::addRow("size infinite") << entry(json("'size_mb':'inf'")) << "Masal"
                                       << "" << std::optional<QString>() << 0.0;
        // A blank cover becomes no cover; a numeric age becomes an empty age.
        QTest::addRow("blank cover, numeric age") << entry(json("'cover_url':'   ','age':5")) << "Masal"
                                                  << "" << std::optional<QString>() << 0.0;
    }
    void entryFields()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, title);
        QFETCH(QString, age);
        QFETCH(std::optional<QString>, cover);
        QFETCH(double, sizeMb);
        const std::optional<RemoteBook> book = RemoteBook::tryParse(QJsonDocument::fromJson(entry).object());
        QVERIFY(book);
        QCOMPARE(book->id, QStringLiteral("b1"));
        QCOMPARE(book->title, title);
        QCOMPARE(book->age, age);
        QCOMPARE(book->coverUrl, cover);
        QCOMPARE(book->sizeMb, sizeMb);
    }

    void toJsonKeepsKeyOrderAndRoundTrips()
    {
        const RemoteBook plain {"b1", "Masal", "3-5", "Türkçe", "https://x/b1.bnf", std::nullopt, 12.5};
        // No cover is written as an empty cover_url, and keys come out in this fixed order.
        const QByteArray expected = json("{'id':'b1','title':'Masal','age':'3-5','language':'Türkçe','bnf_url':'https:/"
                                         "/x/b1.bnf','cover_url':'','size_mb':12.5}");
        QCOMPARE(plain.toJson(), expected);

        const RemoteBook awkward {"ç\"\\/\n\t\x01😀", "LED’deki", "", "", "", QStringLiteral("https://c/ğ.png"), 0.1};
        const RemoteBook large {"big", "Büyük", "", "", "", std::nullopt, 1e21};
        // Surrogates without their partners (JSON's escapes allow them) have no UTF-8 form.
        const RemoteBook lone {"lone", QString(QChar(0xD83D)) + "x" + QChar(0xDE00), "", "", "", std::nullopt, 0};
        QVERIFY(lone.toJson().contains("\"title\":\"\\ud83dx\\ude00\""));
        // toJson and tryParse must invert each other for every case, escapes and 1e21 included.
        for (const RemoteBook &book : {plain, awkward, large, lone}) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(book.toJson(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(RemoteBook::tryParse(document.object()), std::optional(book));
        }
    }

    void statusesAndBodies_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<QString>("expected");

        QTest::addRow("200 empty") << Server::Response::text(200, "[]") << "empty";
        QTest::addRow("200 one book") << Server::Response::text(200, oneBook) << "loaded 1";
        QTest::addRow("200 object") << Server::Response::text(200, "{}") << "format: Liste bekleniyordu, nesne geldi";
        // The body is checked as UTF-8 before JSON, and the message gives the 0-based offset of
        // the first bad byte: in [ " o k 0xFF it is 4.
        QTest::addRow("200 not utf-8") << Server::Response::text(200, "[\"ok\xff\"]")
                                       << "format: Geçersiz UTF-8 verisi (bayt 4)";
        QTest::addRow("200 utf-8 cut at the end")
            << Server::Response::text(200, "[\"\xc3") << "format: Geçersiz UTF-8 verisi (bayt 2)";
        QTest::addRow("200 overlong utf-8")
            << Server::Response::text(200, "\xc0\xaf") << "format: Geçersiz UTF-8 verisi (bayt 0)";
        QTest::addRow("200 encoded surrogate")
            << Server::Response::text(200, "\xed\xa0\x80") << "format: Geçersiz UTF-8 verisi (bayt 0)";
        // Any status other than 200 wins over the body, even a good list; a 204 fails as well.
        QTest::addRow("404 with a good list") << Server::Response::text(404, oneBook) << "network: HTTP 404";
        QTest::addRow("503 empty body") << Server::Response::text(503, "") << "network: HTTP 503";
        QTest::addRow("500 not utf-8") << Server::Response::text(500, "\xff") << "network: HTTP 500";
        QTest::addRow("400") << Server::Response::text(400, "[]") << "network: HTTP 400";
        QTest::addRow("401") << Server::Response::text(401, "[]") << "network: HTTP 401";
        QTest::addRow("204") << Server::Response::text(204, "") << "network: HTTP 204";
    }
    void statusesAndBodies()
    {
        QFETCH(Server::Response, response);
        QFETCH(QString, expected);
        m_server.route("/books", response);
        StdoutCapture output;
        QCOMPARE(describe(fetch("/books")), expected);
        // Network and format failures from a fetch print nothing.
        QCOMPARE(output.text(), QString());
    }

    void sendsOneGetWithTheJsonAcceptHeader()
    {
        m_server.route("/books", Server::Response::text(200, oneBook));
        m_server.clearRequests();
        const int connections = m_server.connectionCount();
        QCOMPARE(describe(fetch("/books")), QStringLiteral("loaded 1"));
        QCOMPARE(describe(fetch("/books")), QStringLiteral("loaded 1"));
        // Both fetches reach the server, each on its own new connection, so no connection is
        // reused.
        QCOMPARE(m_server.requests().size(), 2);
        const Server::Request &request = m_server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/books"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("accept-encoding"), QByteArray("identity"));
        QCOMPARE(m_server.connectionCount() - connections, 2);
    }

    void failures_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<int>("handshakeDelayMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("expected");

        const Server::Response body = Server::Response::text(200, oneBook);
        Server::Response headStall = body;
        headStall.stallBeforeHead = Server::indefinitely;
        Server::Response bodyStall = body;
        bodyStall.stallAtBodyByte = 5;
        bodyStall.stallInBody = Server::indefinitely;
        // No gap reaches the limit, but the whole body takes longer than it.
        Server::Response trickle = body;
        // One byte every 40 ms: a 29-byte body takes over a second, well past the 400 ms limit,
        // while no single gap reaches it.
        trickle.pieceSize = 1;
        trickle.pieceDelay = 40ms;
        // No gap reaches the limit, but the whole head takes longer than it.
        Server::Response trickledHead = body;
        trickledHead.headPieceSize = 2;
        trickledHead.headPieceDelay = 40ms;
        Server::Response cut = body;
        cut.cutAfterBodyBytes = 5;
        Server::Response dropped = body;
        dropped.dropBeforeHead = true;

        // Short limits where a limit is what ends the exchange; elsewhere limits that a
        // loaded machine cannot reach (six handshakes for a redirect loop take a while).
        const int time = 400;
        // ampleLimit as an int in milliseconds, 10000.
        const int ample = int(std::chrono::milliseconds(ampleLimit).count());
        QTest::addRow("no head in time") << headStall << 0 << time << "network: Zaman aşımı";
        QTest::addRow("body stalls") << bodyStall << 0 << time << "network: Zaman aşımı";
        QTest::addRow("body trickles past its limit") << trickle << 0 << time << "network: Zaman aşımı";
        QTest::addRow("head trickles past its limit") << trickledHead << 0 << time << "network: Zaman aşımı";
        // The handshake delay is set on the server, so the limit has to end the TLS handshake
        // itself.
        QTest::addRow("no handshake in time")
            << body << int(Server::indefinitely.count()) << time << "network: Zaman aşımı";
        QTest::addRow("cut in the body") << cut << 0 << ample << "network: Connection closed";
        QTest::addRow("closed without an answer") << dropped << 0 << ample << "network: Connection closed";
        QTest::addRow("redirect loop") << Server::Response::redirect("/books") << 0 << ample
                                       << "network: Too many redirects";
        // Compressed though not asked to be: whether it would unpack to a bomb or to
        // half a list, it is never parsed.
        Server::Response compressed = Server::Response::text(200, "\x1f\x8b\x08 not a whole gzip stream");
        // Sent without being asked for; the client fails instead of unpacking it.
        compressed.headers.emplaceBack("Content-Encoding", "gzip");
        QTest::addRow("compressed body") << compressed << 0 << ample << "network: Sunucunun yanıtı çözülemedi (gzip).";
        Server::Response compressedError = compressed;
        compressedError.status = 500;
        // With a 500 the status is reported before the encoding is looked at.
        QTest::addRow("compressed error page") << compressedError << 0 << ample << "network: HTTP 500";
    }
    void failures()
    {
        QFETCH(Server::Response, response);
        QFETCH(int, handshakeDelayMs);
        QFETCH(int, limitMs);
        QFETCH(QString, expected);
        m_server.route("/books", response);
        m_server.setHandshakeDelay(std::chrono::milliseconds(handshakeDelayMs));
        QElapsedTimer clock;
        clock.start();
        const QString result = describe(fetch("/books", HttpsLimits::each(std::chrono::milliseconds(limitMs))));
        // Reset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the delay set for later tests.
        m_server.setHandshakeDelay(0ms);
        QCOMPARE(result, expected);
        // The given limits are the ones in force: no exchange waits for the ample limit
        // (nor for the 15-second defaults), and a trickling body is not kept alive by
        // each piece it sends.
        QVERIFY2(clock.elapsed() < ampleLimit.count(), qPrintable(QString::number(clock.elapsed())));
        // Forced close: nothing is left open on the server's side.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 60000);
    }

    void bodiesPastTheLimit_data()
    {
        QTest::addColumn<Server::Response>("response");
        QTest::addColumn<QString>("expected");

        const QString tooLarge = QStringLiteral("format: Sunucunun yanıtı çok büyük (16 MB sınırı aşıldı).");
        Server::Response endless = Server::Response::text(200, QByteArray(64 * 1024, ' '));
        endless.endless = true;
        // The body is exactly bodyLimit + 1 bytes and, without a declared length, is only found
        // too large while reading.
        Server::Response overUnsized = Server::Response::text(200, oneBookOfSize(BookApiClient::bodyLimit + 1));
        overUnsized.declareLength = false;
        Server::Response atLimitUnsized = Server::Response::text(200, oneBookOfSize(BookApiClient::bodyLimit));
        atLimitUnsized.declareLength = false;
        Server::Response endlessError = endless;
        endlessError.status = 500;

        QTest::addRow("endless") << endless << tooLarge;
        QTest::addRow("one byte over, declared")
            << Server::Response::text(200, oneBookOfSize(BookApiClient::bodyLimit + 1)) << tooLarge;
        QTest::addRow("one byte over, not declared") << overUnsized << tooLarge;
        // Exactly bodyLimit bytes is accepted, declared or not.
        QTest::addRow("at the limit, declared")
            << Server::Response::text(200, oneBookOfSize(BookApiClient::bodyLimit)) << "loaded 1";
        QTest::addRow("at the limit, not declared") << atLimitUnsized << "loaded 1";
        // The status decides first, as for any other body.
        QTest::addRow("endless error page") << endlessError << "network: HTTP 500";
    }
    void bodiesPastTheLimit()
    {
        QFETCH(Server::Response, response);
        QFETCH(QString, expected);
        m_server.route("/books", response);
        // A 20 s limit makes size the only thing that can end these exchanges.
        QCOMPARE(describe(fetch("/books", HttpsLimits::each(20s))), expected);
        // Reading stopped by closing the connection: an endless body would keep it open.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 60000);
    }

    void eachWaitHasItsOwnLimit()
    {
        // Two seconds before the head and two of body: each within 3 s, with a second to
        // spare for a loaded machine, and together a second past it.
        Server::Response response = Server::Response::text(200, oneBook);
        response.stallBeforeHead = 2s;
        // The body stall starts at byte 5, so the head and some body bytes come first.
        response.stallAtBodyByte = 5;
        response.stallInBody = 2s;
        m_server.route("/books", response);
        QCOMPARE(describe(fetch("/books", HttpsLimits::each(3s))), QStringLiteral("loaded 1"));
    }

    void refusedConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // The port was just free and is now closed, so the connection is refused; no certificate
        // is needed because no handshake happens.
        closed.close();
        const BookApiClient client(QUrl(QStringLiteral("https://127.0.0.1:%1/books").arg(port)), HttpsLimits::each(2s),
                                   {});
        QCOMPARE(describe(QCoro::waitFor(client.fetchBooks())), QStringLiteral("network: Connection refused"));
    }

    void neverLeavesHttps()
    {
        // A redirect from HTTPS to a plain http URL on the test server.
        m_server.route("/books", Server::Response::redirect(m_server.plainUrl("/plain").toEncoded()));
        m_server.route("/plain", Server::Response::text(200, oneBook));
        m_server.clearRequests();
        QCOMPARE(describe(fetch("/books")), QStringLiteral("network: Insecure redirect"));
        // Only the first request reaches the server; the plain URL is never fetched.
        QCOMPARE(m_server.requests().size(), 1);
    }

    void untrustedCertificateIsAnOtherError()
    {
        m_server.route("/books", Server::Response::text(200, oneBook));
        m_server.clearRequests();
        const QString result = describe(fetch("/books", HttpsLimits::each(5s), false));
        QVERIFY2(result.startsWith(QStringLiteral("network: SSL handshake failed")), qPrintable(result));
        // The handshake fails before any HTTP request is sent.
        QVERIFY(m_server.requests().isEmpty());
    }

    void fiftyThousandEntries()
    {
        QByteArray body = "[";
        for (int i = 0; i < 50000; ++i)
            body += (i ? "," : "")
                + RemoteBook {QString::number(i), "Kitap", "3-5", "Türkçe", "https://x/b.bnf", std::nullopt, 1.5}
                      .toJson();
        body += ']';
        m_server.route("/books", Server::Response::text(200, body));
        const BookListResult result = fetch("/books");
        QCOMPARE(describe(result), QStringLiteral("loaded 50000"));
        // The last id shows the entries keep their order.
        QCOMPARE(std::get<BookListLoaded>(result).books.last().id, QStringLiteral("49999"));
    }
};

QTEST_GUILESS_MAIN(BookApiTest)
#include "tst_book_api.moc"
