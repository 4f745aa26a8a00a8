/*
 * Tests BookDownloader against a local HTTPS server whose replies can be cut, stalled, chunked,
 * redirected or trickled. Each test checks the DownloadResult a download gives and which files
 * remain in the "books" folder. A finished download leaves "<id>.bnf" and its side file
 * "<id>.json". An unfinished one leaves "<id>.bnf.part" and "<id>.part.json" for a later resume.
 * init() gives each test a fresh server and a fresh temporary cache, downloader() builds a new
 * downloader for each call, and waitForTask runs each coroutine to its end. Progress records every
 * progress callback, while FileStepCrash and ScopedFileFault hook the platform's file steps to
 * stop or fail them. The server's request log is read afterwards to check the Range, If-Range and
 * conditional headers.
 */
#include "install/book_downloader.h"
#include "platform/paths.h"

#include "book_file.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "scoped_file_fault.h"
#include "stdout_capture.h"
#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>

using namespace std::chrono_literals;
using platform::FileStep;
using Response = HttpsTestServer::Response;
using File = HttpsTestServer::File;
// These types are used as QTest data columns or compared with QCOMPARE, so each must be known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(HttpsTestServer::Response)
Q_DECLARE_METATYPE(HttpsTestServer::File)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<BookDownloader::ContentRange>)
Q_DECLARE_METATYPE(platform::FileStep)

namespace {

// Records each progress call as a (bytes done, total) pair, in order. onCall lets a test react at
// a chosen byte count, for example to cancel.
struct Progress
{
    QList<std::pair<qint64, std::optional<qint64>>> calls;
    std::function<void(qint64, std::optional<qint64>)> onCall;
    // The returned callback captures this, so the Progress must outlive the download. download()
    // keeps its fallback on the stack for the whole waitForTask call.
    TransferProgress callback()
    {
        return [this](qint64 done, std::optional<qint64> total) {
            calls.append({done, total});
            if (onCall)
                onCall(done, total);
        };
    }
};

// Counts the file steps inside a folder and, when `crashAt` is positive, stops the
// operation right before the step of that number by throwing Crash, as a process
// killed at that moment would stop: nothing after it touches the disk.
class FileStepCrash
{
public:
    // An empty type, thrown only so that QVERIFY_THROWS_EXCEPTION can tell this stop apart from
    // any other exception.
    struct Crash
    {
    };

    // The counter is shared with the hook's lambda, so steps() reads the same count the hook
    // raises. It is pre-incremented from 0, so a crashAt of 0 never matches and only counts. Steps
    // on paths outside folder are not counted.
    FileStepCrash(QString folder, int crashAt)
        : m_steps(std::make_shared<std::atomic<int>>(0))
    {
        platform::setFileFaultHook([folder, crashAt, steps = m_steps](FileStep, const QString &path) {
            if (path.startsWith(folder) && ++*steps == crashAt)
                throw Crash {};
            return 0;
        });
    }
    // Clears the global hook, so downloads after the scope run without it. Copying is deleted
    // because a second owner would clear the hook a second time.
    ~FileStepCrash() { platform::setFileFaultHook({}); }
    FileStepCrash(const FileStepCrash &) = delete;
    FileStepCrash &operator=(const FileStepCrash &) = delete;

    int steps() const { return *m_steps; }

private:
    std::shared_ptr<std::atomic<int>> m_steps;
};

// qFatal ends the run when the result is not a failure, so callers can read error and detail
// without checking first.
DownloadFailed failedWith(const DownloadResult &result)
{
    if (const auto *failed = std::get_if<DownloadFailed>(&result))
        return *failed;
    qFatal("the download did not fail");
}

} // namespace

class BookDownloaderTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init() for each test, so request logs, routes and cache files do not carry from
    // one test to the next.
    std::unique_ptr<HttpsTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_cache;
    // The free space the downloader is told about. It is empty by default, reset in init(), and
    // set by the tests that exercise the space check.
    std::optional<qint64> m_free;
    // The tests expect this book's header to be {42, 500000, 502000} and its whole size to be
    // 502000 bytes, as the progress totals show.
    const QByteArray m_book = bookfile::bytes(bookfile::wellFormed(42, 500000));

    BookDownloader downloader(std::chrono::milliseconds timeout = 5s) const
    {
        // The lambda captures a copy of m_free taken now, and ignores its folder argument.
        const std::optional<qint64> free = m_free;
        return BookDownloader(
            m_cache->filePath("books"), [free](QString) -> QCoro::Task<std::optional<qint64>> { co_return free; },
            timeout, m_server->caCertificates());
    }

    // Points at a path on this test server. The default id "42" is why the cache files are named
    // "42.*".
    RemoteBook book(const QString &path = "/book.bnf", const QString &id = "42") const
    {
        RemoteBook remote;
        remote.id = id;
        remote.title = "Kitap";
        remote.bnfUrl = m_server->url(path).toString();
        return remote;
    }

    DownloadResult download(const RemoteBook &remote, Progress *progress = nullptr,
                            std::shared_ptr<CancelToken> cancel = nullptr, std::chrono::milliseconds timeout = 5s) const
    {
        // Stands in when the caller passes no Progress. It lives until waitForTask returns, which
        // the callback's captured pointer needs.
        Progress ignored;
        return waitForTask(downloader(timeout).download(remote, (progress ? progress : &ignored)->callback(), cancel));
    }

    // As the downloader names its files, with the system's separator.
    QString cached(const QString &name) const { return joinPath(m_cache->filePath("books"), name); }

    // What an interrupted download of the book's first 1000 bytes leaves, with the validator "v".
    void leavePart() const
    {
        QDir().mkpath(cached(""));
        writeFile(cached("42.bnf.part"), m_book.left(1000));
        // The validator is stored as a JSON string holding the quoted ETag, "v". That matches the
        // ETag the whole file carries in the tests that call this.
        writeFile(cached("42.part.json"),
                  QByteArray("{\"url\":\"" + book().bnfUrl.toUtf8() + "\",\"validator\":\"\\\"v\\\"\"}"));
    }

private slots:
    void init()
    {
        m_server = std::make_unique<HttpsTestServer>();
        QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
        m_cache = std::make_unique<QTemporaryDir>();
        m_free.reset();
    }

    void refusesAddressesThatAreNotHttps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("empty") << "";
        QTest::addRow("ftp") << "ftp://example.com/a.bnf";
        QTest::addRow("plain http") << "http://example.com/a.bnf";
        QTest::addRow("no host") << "https:///a.bnf";
        QTest::addRow("not an address") << "https://exa mple.com/a b";
    }
    // A refused address fails before anything else: no request reaches the server and the cache
    // folder is not created.
    void refusesAddressesThatAreNotHttps()
    {
        QFETCH(QString, address);
        RemoteBook remote = book();
        remote.bnfUrl = address;
        const DownloadFailed failed = failedWith(download(remote));
        QCOMPARE(failed.error, DownloadError::noUrl);
        QCOMPARE(failed.detail, QStringLiteral("Geçerli adres yok"));
        QVERIFY(!QDir(cached("")).exists());
        QVERIFY(m_server->requests().isEmpty());
    }

    void downloadsVerifiesAndReusesWhileTheAddressStays()
    {
        // The first download starts with no part and no side file, so it must be one request
        // without Range.
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        Progress progress;
        const DownloadResult result = download(book(), &progress);
        const auto &done = std::get<DownloadDone>(result);
        QCOMPARE(done.file, cached("42.bnf"));
        QCOMPARE(done.header, (BnfHeader {42, 500000, 502000}));
        QCOMPARE(contentOf(done.file), m_book);
        // The side file records the catalog's address, the ETag as validator, the size, the book
        // id and lengthConfirmed, in this exact order and form.
        QCOMPARE(
            contentOf(cached("42.json")),
            QByteArray("{\"url\":\"" + book().bnfUrl.toUtf8()
                       + "\",\"validator\":\"\\\"v1\\\"\",\"size\":502000,\"bookId\":42,\"lengthConfirmed\":true}"));
        QVERIFY(!QFile::exists(cached("42.bnf.part")));
        QVERIFY(!QFile::exists(cached("42.part.json")));
        // The total is known from the first call, so progress runs from (0, 502000) to (502000,
        // 502000).
        QCOMPARE(progress.calls.first(), std::pair(qint64(0), std::optional(qint64(502000))));
        QCOMPARE(progress.calls.last(), std::pair(qint64(502000), std::optional(qint64(502000))));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!m_server->requests().first().hasHeader("range"));

        // A side file without "size" still names the same address: reused, no traffic, no progress.
        writeFile(cached("42.json"), QByteArray("{\"url\":\"" + book().bnfUrl.toUtf8() + "\"}"));
        Progress again;
        QCOMPARE(std::get<DownloadDone>(download(book(), &again)).header, done.header);
        QVERIFY(again.calls.isEmpty());
        QCOMPARE(m_server->requests().size(), 1);

        // The catalog moved the file: the old download is dropped and fetched anew.
        m_server->route("/moved.bnf", Response::fromFile({.content = m_book}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book("/moved.bnf"))));
        // The new address has no side file of its own, so it takes a second request and no
        // conditional check.
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().last().path(), QByteArray("/moved.bnf"));
        QVERIFY(contentOf(cached("42.json")).contains("moved.bnf"));
    }

    // The headers of a catalog's cached books: only finished downloads that still
    // belong to the book's address; none at all before the first download.
    void cachedHeadersOfACatalog()
    {
        // Books 42 and "a/b" are downloaded below. Book 7 gets a file whose side file names
        // another address. The "a/b" id cannot be a file name as it stands.
        const QList<RemoteBook> catalog {book(), book("/other.bnf", "7"), book("/unsafe.bnf", "a/b")};
        // Before any download the folder does not exist, and the result must be empty rather than
        // a failure.
        QVERIFY(waitForTask(downloader().cachedHeaders(catalog)).isEmpty());

        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));
        m_server->route("/unsafe.bnf", Response::fromFile({.content = m_book}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book("/unsafe.bnf", "a/b"))));
        // Book 7's file is there, but the catalog has moved it since.
        writeFile(cached("7.bnf"), m_book);
        writeFile(cached("7.json"), QByteArray("{\"url\":\"" + book("/old.bnf").bnfUrl.toUtf8() + "\"}"));

        const QHash<QString, BnfHeader> headers = waitForTask(downloader().cachedHeaders(catalog));
        // Only two keys: book 7 is left out because its side file's address differs from the
        // catalog's. The "a/b" book is keyed by its id, not by its file name.
        QCOMPARE(headers.keys().size(), 2);
        QCOMPARE(headers.value("42"), (BnfHeader {42, 500000, 502000}));
        QCOMPARE(headers.value("a/b"), (BnfHeader {42, 500000, 502000}));
    }

    // A finished download is checked with the validator it was stored with, and the
    // server's "not modified" reuses it without a body; one stored without any is
    // used without asking.
    void aCachedFileIsCheckedBeforeUse_data()
    {
        // Columns are the file's validators, the conditional header expected on the second
        // download, and its value. A weak ETag is not used, so that row falls back to
        // If-Modified-Since. With no validator, the second download sends no request at all.
        QTest::addColumn<File>("file");
        QTest::addColumn<QByteArray>("condition");
        QTest::addColumn<QByteArray>("validator");
        const QByteArray date = "Mon, 01 Jan 2024 10:00:00 GMT";
        QTest::addRow("etag") << File {.content = m_book, .etag = "\"v1\"", .lastModified = date}
                              << QByteArray("if-none-match") << QByteArray("\"v1\"");
        QTest::addRow("last-modified") << File {.content = m_book, .lastModified = date}
                                       << QByteArray("if-modified-since") << date;
        QTest::addRow("weak etag and last-modified")
            << File {.content = m_book, .etag = "W/\"v1\"", .lastModified = date} << QByteArray("if-modified-since")
            << date;
        QTest::addRow("no validator") << File {.content = m_book} << QByteArray() << QByteArray();
    }
    void aCachedFileIsCheckedBeforeUse()
    {
        QFETCH(File, file);
        QFETCH(QByteArray, condition);
        QFETCH(QByteArray, validator);
        m_server->route("/book.bnf", Response::fromFile(file));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        // The first download has nothing cached, so it must carry no conditional header.
        QVERIFY(!m_server->requests().first().hasHeader("if-none-match"));
        QVERIFY(!m_server->requests().first().hasHeader("if-modified-since"));

        Progress progress;
        const DownloadResult again = download(book(), &progress);
        QCOMPARE(std::get<DownloadDone>(again).header, (BnfHeader {42, 500000, 502000}));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        // A reuse moves no body, so it reports no progress and leaves no part.
        QVERIFY(progress.calls.isEmpty());
        QVERIFY(!QFile::exists(cached("42.bnf.part")));
        if (condition.isEmpty()) {
            QCOMPARE(m_server->requests().size(), 1);
            return;
        }
        QCOMPARE(m_server->requests().size(), 2);
        const HttpsTestServer::Request &check = m_server->requests().last();
        QCOMPARE(check.header(condition), validator);
        // A check of a finished file asks for the whole resource, not a Range.
        QVERIFY(!check.hasHeader("range"));
    }

    // Asking for a cached file's header never goes to the server.
    void theCachedFileIsToldWithoutAsking()
    {
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        // Both queries read only the cache, so the request count stays at 1.
        QCOMPARE(waitForTask(downloader().cached(book()))->file, cached("42.bnf"));
        QCOMPARE(waitForTask(downloader().cachedHeaders({book()})).value("42"), (BnfHeader {42, 500000, 502000}));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void aNewerFileReplacesTheCachedOne()
    {
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));

        const QByteArray changed = bookfile::bytes(bookfile::wellFormed(43, 400000));
        m_server->route("/book.bnf", Response::fromFile({.content = changed, .etag = "\"v2\""}));
        Progress progress;
        // The stored "v1" no longer matches, so the whole new file comes back. Its 402000-byte
        // size replaces the old one in both the header and the progress totals.
        QCOMPARE(std::get<DownloadDone>(download(book(), &progress)).header, (BnfHeader {43, 400000, 402000}));
        QCOMPARE(contentOf(cached("42.bnf")), changed);
        QVERIFY(contentOf(cached("42.json")).contains("\"validator\":\"\\\"v2\\\"\""));
        QCOMPARE(progress.calls.first(), std::pair(qint64(0), std::optional(qint64(402000))));
        QCOMPARE(progress.calls.last(), std::pair(qint64(402000), std::optional(qint64(402000))));
        QVERIFY(!QFile::exists(cached("42.bnf.part")));
        QVERIFY(!QFile::exists(cached("42.part.json")));

        // The new file is the one checked from now on.
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        // The third download revalidates with the new ETag, so the side file was rewritten with
        // "v2".
        QCOMPARE(m_server->requests().last().header("if-none-match"), QByteArray("\"v2\""));
        QCOMPARE(m_server->requests().size(), 3);
    }

    // A newer file that cannot be had (cut, not a book, refused) leaves the cached
    // one in use, with a line for support; the next download takes the newer one up.
    void aFailedReplacementKeepsTheCachedFile_data()
    {
        // resumes says whether the failed attempt leaves a part to continue from. Only the cut
        // body does. A file that is not a book and an error reply leave none.
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("resumes");
        const QByteArray changed = bookfile::bytes(bookfile::wellFormed(43, 400000));
        Response cut = Response::fromFile({.content = changed, .etag = "\"v2\""});
        // 150000 bytes of the new file arrive before the cut. The last check of the test expects a
        // resume from exactly that offset.
        cut.cutAfterBodyBytes = 150000;
        QTest::addRow("cut") << cut << "network" << true;
        QTest::addRow("not a book") << Response::fromFile({.content = QByteArray(5000, 'x'), .etag = "\"v2\""})
                                    << "invalidFile" << false;
        QTest::addRow("server error") << Response::text(500, "nope") << "http" << false;
    }
    void aFailedReplacementKeepsTheCachedFile()
    {
        QFETCH(Response, response);
        QFETCH(QString, kind);
        QFETCH(bool, resumes);
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));

        m_server->route("/book.bnf", response);
        StdoutCapture output;
        const DownloadResult kept = download(book());
        // Only lines carrying this phrase count: the test expects exactly one, naming book 42 and
        // the kind of failure.
        const QStringList lines = output.lines().filter("önbellekteki dosya kullanılıyor");
        QCOMPARE(std::get<DownloadDone>(kept).header, (BnfHeader {42, 500000, 502000}));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("BookDownloader: 42 ") && lines.first().contains(kind),
                 qPrintable(lines.first()));
        QCOMPARE(QFile::exists(cached("42.bnf.part")), resumes);

        const QByteArray changed = bookfile::bytes(bookfile::wellFormed(43, 400000));
        m_server->route("/book.bnf", Response::fromFile({.content = changed, .etag = "\"v2\""}));
        QCOMPARE(std::get<DownloadDone>(download(book())).header.bookId, 43u);
        QCOMPARE(contentOf(cached("42.bnf")), changed);
        const HttpsTestServer::Request &last = m_server->requests().last();
        // The finished file is still the "v1" one, so the next download checks with "v1". When a
        // part was kept, it also resumes it with Range from byte 150000.
        QCOMPARE(last.header("if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(last.header("range"), resumes ? QByteArray("bytes=150000-") : QByteArray());
    }

    // A stop while a newer file comes is the user's: told as a stop, the cached file kept.
    void stoppingAReplacementKeepsTheCachedFile()
    {
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        Response stalled =
            Response::fromFile({.content = bookfile::bytes(bookfile::wellFormed(43, 400000)), .etag = "\"v2\""});
        stalled.stallAtBodyByte = 100000;
        stalled.stallInBody = HttpsTestServer::indefinitely;
        m_server->route("/book.bnf", stalled);
        // The token is shared with the download. Cancelling it from the event loop ends the
        // stalled transfer.
        auto token = std::make_shared<CancelToken>();
        Progress progress;
        progress.onCall = [&](qint64 done, std::optional<qint64>) {
            if (done == 100000)
                QTimer::singleShot(0, [&] { token->cancel(); });
        };
        // The 60-second limit is far above how long the stall lasts before the cancel, so the
        // result must come from the cancel, not from a timeout.
        QCOMPARE(failedWith(download(book(), &progress, token, 60s)).error, DownloadError::cancelled);
        QCOMPARE(waitForTask(downloader().cached(book()))->header.bookId, 42u);
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
    }

    // Without the server, a cached file is used as it is, with a line for support.
    void offlineTheCachedFileIsUsed()
    {
        // A second server used only here. Destroying it leaves its address with nothing listening,
        // while m_server stays up for the rest of the test.
        auto site = std::make_unique<HttpsTestServer>();
        site->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v1\""}));
        RemoteBook remote = book();
        remote.bnfUrl = site->url("/book.bnf").toString();
        QVERIFY(std::holds_alternative<DownloadDone>(download(remote)));
        site.reset();

        StdoutCapture output;
        QCOMPARE(std::get<DownloadDone>(download(remote)).file, cached("42.bnf"));
        // The support line must name the failure as unreachable.
        QCOMPARE(output.lines().filter("önbellekteki dosya kullanılıyor (unreachable: ").size(), 1);
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
    }

    void progressFollowsASlowBody()
    {
        // Pieces are gathered only briefly: what has come before a pause is reported
        // during the pause, not held back for the next piece. The pauses are long next
        // to the gathering, so that a loaded machine cannot merge two pieces.
        Response slow =
            Response::fromFile({.content = bookfile::bytes(bookfile::wellFormed(7, 280)), .etag = "\"v1\""});
        // 2280 bytes in 760-byte pieces makes three pieces, 700 ms apart. The expected calls are 0
        // before any body, then 760, 1520 and 2280 as each piece lands.
        slow.pieceSize = 760;
        slow.pieceDelay = 700ms;
        m_server->route("/slow.bnf", slow);
        Progress progress;
        QVERIFY(std::holds_alternative<DownloadDone>(download(book("/slow.bnf"), &progress)));
        const QList<std::pair<qint64, std::optional<qint64>>> expected {
            {0, 2280}, {760, 2280}, {1520, 2280}, {2280, 2280}};
        QCOMPARE(progress.calls, expected);
    }

    // The validator column is what If-Range must carry on the resume. A weak ETag is not used, so
    // Last-Modified takes its place.
    void resumesWhereItStopped_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<QByteArray>("validator");
        QTest::addRow("strong etag") << QByteArray("\"abc 1\"") << QByteArray("Mon, 01 Jan 2024 10:00:00 GMT")
                                     << QByteArray("\"abc 1\"");
        QTest::addRow("weak etag falls back to last-modified")
            << QByteArray("W/\"abc\"") << QByteArray("Mon, 01 Jan 2024 10:00:00 GMT")
            << QByteArray("Mon, 01 Jan 2024 10:00:00 GMT");
    }
    void resumesWhereItStopped()
    {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(QByteArray, validator);
        const File file {.content = m_book, .etag = etag, .lastModified = lastModified};
        Response cut = Response::fromFile(file);
        // 502000 * 4 / 10 = 200800 bytes arrive before the cut, and the part must hold exactly
        // that many.
        cut.cutAfterBodyBytes = m_book.size() * 4 / 10;
        m_server->route("/book.bnf", cut);

        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, DownloadError::network);
        const qint64 kept = QFileInfo(cached("42.bnf.part")).size();
        QCOMPARE(kept, m_book.size() * 4 / 10);
        // The detail reports the 200800 of 502000 bytes in megabytes with one decimal.
        QCOMPARE(failed.detail, QStringLiteral("Eksik indirme (0.2 MB / 0.5 MB)"));
        QVERIFY(QFile::exists(cached("42.part.json")));

        m_server->route("/book.bnf", Response::fromFile(file));
        Progress progress;
        QVERIFY(std::holds_alternative<DownloadDone>(download(book(), &progress)));
        const HttpsTestServer::Request &resumed = m_server->requests().last();
        // The resume asks for the bytes from the part's size on, under the stored validator, and
        // the progress starts at the part's size rather than 0.
        QCOMPARE(resumed.header("range"), "bytes=" + QByteArray::number(kept) + "-");
        QCOMPARE(resumed.header("if-range"), validator);
        QCOMPARE(progress.calls.first().first, kept);
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
    }

    // The part was made under ETag "old", but the server now has a different file. The If-Range
    // mismatch must bring the whole new file, with progress restarting at 0.
    void aChangedFileIsFetchedWhole()
    {
        Response cut = Response::fromFile({.content = m_book, .etag = "\"old\""});
        cut.cutAfterBodyBytes = 200000;
        m_server->route("/book.bnf", cut);
        QCOMPARE(failedWith(download(book())).error, DownloadError::network);

        const QByteArray changed = bookfile::bytes(bookfile::wellFormed(43, 400000));
        m_server->route("/book.bnf", Response::fromFile({.content = changed, .etag = "\"new\""}));
        Progress progress;
        const DownloadResult result = download(book(), &progress);
        QCOMPARE(std::get<DownloadDone>(result).header.bookId, 43u);
        QCOMPARE(m_server->requests().last().header("if-range"), QByteArray("\"old\""));
        QCOMPARE(progress.calls.first().first, 0);
        QCOMPARE(contentOf(cached("42.bnf")), changed);
    }

    void aCrashOnTheWayToAChangedFileNeverStitchesIt()
    {
        // An interrupted download of the old file waits for a resume; the server now has a new one.
        const auto leaveOldPart = [this] {
            QVERIFY(QDir(cached("")).removeRecursively());
            writeFile(cached("42.bnf.part"), m_book.left(200000));
            writeFile(cached("42.part.json"),
                      QByteArray("{\"url\":\"" + book().bnfUrl.toUtf8() + "\",\"validator\":\"\\\"old\\\"\"}"));
        };
        const QByteArray changed = bookfile::bytes(bookfile::wellFormed(43, 400000));
        m_server->route("/book.bnf", Response::fromFile({.content = changed, .etag = "\"new\""}));

        leaveOldPart();
        int steps = 0;
        {
            // crashAt 0 never throws, so this run only counts the file steps of a normal download.
            // The block ends the hook before the loop.
            const FileStepCrash counting(m_cache->path(), 0);
            QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
            steps = counting.steps();
        }
        // A sanity check that the counting run went through a real number of file steps before the
        // crash loop relies on the count.
        QVERIFY(steps > 10);

        // The process dies before each file step in turn; whatever it left, the next
        // download must end with the new file, never with the old beginning.
        for (int k = 1; k <= steps; ++k) {
            leaveOldPart();
            {
                // Stops the download right before file step k. The scope removes the hook, so the
                // next download runs undisturbed from whatever step k left behind.
                const FileStepCrash crash(m_cache->path(), k);
                QVERIFY_THROWS_EXCEPTION(FileStepCrash::Crash, download(book()));
            }
            const DownloadResult result = download(book());
            QVERIFY2(std::holds_alternative<DownloadDone>(result), qPrintable(QString::number(k)));
            QVERIFY2(contentOf(cached("42.bnf")) == changed, qPrintable(QString::number(k)));
        }
    }

    void withoutValidatorAStoppedDownloadStartsAgain()
    {
        Response cut = Response::fromFile({.content = m_book});
        cut.cutAfterBodyBytes = 100000;
        m_server->route("/book.bnf", cut);
        QCOMPARE(failedWith(download(book())).error, DownloadError::network);
        // Without any validator, the part's side file stores null, and the next download cannot
        // resume safely.
        QCOMPARE(contentOf(cached("42.part.json")),
                 QByteArray("{\"url\":\"" + book().bnfUrl.toUtf8() + "\",\"validator\":null}"));

        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        // A null validator makes the next download start again from byte 0, without Range.
        QVERIFY(!m_server->requests().last().hasHeader("range"));
    }

    void rangeNotSatisfiableRestartsOnce()
    {
        leavePart();
        int calls = 0;
        // The first request, a resume of leavePart()'s 1000 bytes, gets 416. Every later request
        // gets the whole file.
        m_server->handle("/book.bnf", [&](const HttpsTestServer::Request &) {
            return ++calls == 1 ? Response::text(416, "") : Response::fromFile({.content = m_book});
        });
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        QCOMPARE(calls, 2);
        // After a 416 the downloader asks again without Range, and the second answer completes the
        // book.
        QVERIFY(!m_server->requests().last().hasHeader("range"));

        m_server->route("/always416.bnf", Response::text(416, ""));
        // Book 7 has no part, so its request carries no Range. A 416 there is just an HTTP error
        // carrying its status.
        const DownloadFailed failed = failedWith(download(book("/always416.bnf", "7")));
        QCOMPARE(failed.error, DownloadError::http);
        QCOMPARE(failed.detail, QStringLiteral("HTTP 416"));
    }

    // The resumed part must be the one asked for, bytes 1000 on: anything else is
    // thrown away with the part before it, and the book fetched from its start.
    void aWrongPartStartsTheBookAgain_data()
    {
        // Rows give the Content-Range sent, where the sent body starts in the book, an extra
        // Content-Length ("none" turns off the declared length), and whether the download must
        // restart. Only the row whose part starts at byte 1000 with a consistent length resumes.
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("bodyFrom");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::addColumn<bool>("restarts");
        const QByteArray end = QByteArray::number(m_book.size() - 1);
        const QByteArray size = QByteArray::number(m_book.size());
        // A broken proxy or cache sends the file's start; appended, it passed the header and the length.
        QTest::addRow("from the file's start") << "bytes 0-" + end + '/' + size << qint64(0) << QByteArray() << true;
        QTest::addRow("from past the offset")
            << "bytes 2000-" + end + '/' + size << qint64(2000) << QByteArray() << true;
        QTest::addRow("malformed") << "bytes 1000-" + end << qint64(1000) << QByteArray() << true;
        // A total of "-5" is not a valid size, so the part cannot be matched against the book.
        QTest::addRow("negative total") << QByteArray("bytes 1000-" + end + "/-5") << qint64(1000) << QByteArray()
                                        << true;
        QTest::addRow("declared length disagrees")
            << "bytes 1000-" + end + '/' + size << qint64(1000) << QByteArray("50") << true;
        QTest::addRow("body runs past its part")
            << QByteArray("bytes 1000-1999/*") << qint64(1000) << QByteArray("none") << true;
        QTest::addRow("at the offset") << "bytes 1000-" + end + '/' + size << qint64(1000) << QByteArray() << false;
    }
    void aWrongPartStartsTheBookAgain()
    {
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, bodyFrom);
        QFETCH(QByteArray, contentLength);
        QFETCH(bool, restarts);
        leavePart();
        Response part = Response::text(206, m_book.mid(bodyFrom), "application/octet-stream");
        part.headers.emplaceBack("Content-Range", contentRange);
        if (contentLength == "none")
            part.declareLength = false;
        else if (!contentLength.isEmpty())
            part.headers.emplaceBack("Content-Length", contentLength);
        const Response whole = Response::fromFile({.content = m_book, .etag = "\"v\""});
        // Requests with Range get the part under test, others the whole file. A restart therefore
        // shows up as a second request without Range.
        m_server->handle("/book.bnf", [part, whole](const HttpsTestServer::Request &request) {
            return request.hasHeader("range") ? part : whole;
        });

        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        const QList<HttpsTestServer::Request> &requests = m_server->requests();
        QCOMPARE(requests.size(), restarts ? 2 : 1);
        QCOMPARE(requests.first().header("range"), QByteArray("bytes=1000-"));
        QCOMPARE(requests.last().hasHeader("range"), !restarts);
    }

    // A part that cannot be thrown away is asked for again; a second wrong answer ends the download.
    void aSecondWrongPartFails()
    {
        leavePart();
        Response fromStart = Response::text(206, m_book, "application/octet-stream");
        fromStart.headers.emplaceBack("Content-Range",
                                      "bytes 0-" + QByteArray::number(m_book.size() - 1) + '/'
                                          + QByteArray::number(m_book.size()));
        m_server->route("/book.bnf", fromStart);
        // Every Remove under the cache folder now fails with EBUSY, so a wrong part cannot be
        // thrown away.
        const ScopedFileFault stuck({.step = FileStep::Remove, .osCode = EBUSY, .under = cached("")});

        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, DownloadError::network);
        QCOMPARE(failed.detail, QStringLiteral("Sunucu yanlış bir bölüm gönderdi"));
        // Two requests, both resuming from byte 1000. The second wrong part ends the download,
        // leaving the 1000-byte part as it was and no book.
        QCOMPARE(m_server->requests().size(), 2);
        for (const HttpsTestServer::Request &request : m_server->requests())
            QCOMPARE(request.header("range"), QByteArray("bytes=1000-"));
        QCOMPARE(contentOf(cached("42.bnf.part")), m_book.left(1000));
        QVERIFY(!QFile::exists(cached("42.bnf")));
    }

    void statusesThatGiveNoBook_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<DownloadError>("error");
        QTest::addColumn<QString>("detail");
        // 404 and 410 both mean notFound. Other statuses, 500 here, mean http with the status in
        // the detail.
        QTest::addRow("404") << 404 << DownloadError::notFound << "HTTP 404";
        QTest::addRow("410") << 410 << DownloadError::notFound << "HTTP 410";
        QTest::addRow("500") << 500 << DownloadError::http << "HTTP 500";
        // A 206 to a request that asked for no range is treated like a wrong part.
        QTest::addRow("206 without a range asked")
            << 206 << DownloadError::network << "Sunucu yanlış bir bölüm gönderdi";
    }
    void statusesThatGiveNoBook()
    {
        QFETCH(int, status);
        QFETCH(DownloadError, error);
        QFETCH(QString, detail);
        m_server->route("/book.bnf", Response::text(status, "nope"));
        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, error);
        QCOMPARE(failed.detail, detail);
        QVERIFY(!QFile::exists(cached("42.bnf")));
    }

    // Each status is tried through one hop. 308 is tried through five, the most the tests accept;
    // redirectsThatAreRefused fails at six.
    void redirectsAreFollowedWithTheRange_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hops");
        QTest::addRow("301") << 301 << 1;
        QTest::addRow("302") << 302 << 1;
        QTest::addRow("303") << 303 << 1;
        QTest::addRow("307") << 307 << 1;
        QTest::addRow("308 five times") << 308 << 5;
    }
    void redirectsAreFollowedWithTheRange()
    {
        QFETCH(int, status);
        QFETCH(int, hops);
        // The catalog's address leads through `hops` redirects, absolute and relative, to the file.
        for (int hop = 0; hop < hops; ++hop) {
            // Hops lead /hop0 to /hop1 and on; the last one leads to /files/book.bnf.
            const QByteArray next = hop + 1 < hops ? "/hop" + QByteArray::number(hop + 1) : "/files/book.bnf";
            m_server->route("/hop" + QByteArray::number(hop),
                            Response::redirect(hop % 2 ? next : m_server->url(next).toEncoded(), status));
        }
        const File file {.content = m_book, .etag = "\"v1\""};
        Response cut = Response::fromFile(file);
        cut.cutAfterBodyBytes = 300000;
        m_server->route("/files/book.bnf", cut);
        // The file is cut at 300000 bytes, which leaves a part for the resume that follows.
        QCOMPARE(failedWith(download(book("/hop0"))).error, DownloadError::network);
        // The part's side file keeps the catalog's address, /hop0, not where the redirects ended.
        QCOMPARE(contentOf(cached("42.part.json")),
                 QByteArray("{\"url\":\"" + book("/hop0").bnfUrl.toUtf8() + "\",\"validator\":\"\\\"v1\\\"\"}"));

        m_server->route("/files/book.bnf", Response::fromFile(file));
        // Clears the log, so the checks below count only the resumed chain.
        m_server->clearRequests();
        QVERIFY(std::holds_alternative<DownloadDone>(download(book("/hop0"))));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        QVERIFY(contentOf(cached("42.json")).startsWith("{\"url\":\"" + book("/hop0").bnfUrl.toUtf8() + "\""));
        const QList<HttpsTestServer::Request> &requests = m_server->requests();
        // One request per hop plus the final one. Each one, a 303 included, must stay a GET
        // carrying the same Range and If-Range.
        QCOMPARE(requests.size(), hops + 1);
        for (const HttpsTestServer::Request &request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("range"), QByteArray("bytes=300000-"));
            QCOMPARE(request.header("if-range"), QByteArray("\"v1\""));
        }
        QCOMPARE(requests.last().path(), QByteArray("/files/book.bnf"));
    }

    void redirectsThatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("start");
        // Six hops is one past the five accepted. The other rows leave HTTPS or loop between two
        // addresses.
        QTest::addRow("six in a row") << QByteArray("/hop0");
        QTest::addRow("to plain http") << QByteArray("/toPlain");
        QTest::addRow("a loop") << QByteArray("/loopA");
    }
    void redirectsThatAreRefused()
    {
        QFETCH(QByteArray, start);
        for (int hop = 0; hop < 6; ++hop)
            m_server->route("/hop" + QByteArray::number(hop),
                            Response::redirect(hop + 1 < 6 ? "/hop" + QByteArray::number(hop + 1) : "/book.bnf"));
        m_server->route("/toPlain", Response::redirect(m_server->plainUrl("/book.bnf").toEncoded(), 307));
        m_server->route("/loopA", Response::redirect("/loopB", 301));
        m_server->route("/loopB", Response::redirect("/loopA", 301));
        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));

        const DownloadFailed failed = failedWith(download(book(start)));
        QCOMPARE(failed.error, DownloadError::unreachable);
        QVERIFY(!failed.detail.isEmpty());
        // Every request that went out must be over TLS, and none may reach the file. The
        // downloader must give up by its sixth request.
        for (const HttpsTestServer::Request &request : m_server->requests()) {
            QVERIFY(request.secure);
            QVERIFY(request.path() != "/book.bnf");
        }
        QVERIFY(m_server->requests().size() <= 6);
        QVERIFY(!QFile::exists(cached("42.bnf")));
    }

    void parseContentRange_data()
    {
        using Range = BookDownloader::ContentRange;
        // A value is split into start, end and total. An empty optional means the header is absent
        // or malformed. A total the type cannot hold, or one above largestStatedLength, parses as
        // unknown rather than failing.
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<std::optional<Range>>("range");
        const std::optional<Range> none;
        QTest::addRow("absent") << std::optional<QByteArray>() << none;
        QTest::addRow("complete") << std::optional<QByteArray>("bytes 100-199/200")
                                  << std::optional(Range {100, 199, 200});
        QTest::addRow("blanks around the total")
            << std::optional<QByteArray>("bytes 0-1/ 300 ") << std::optional(Range {0, 1, 300});
        QTest::addRow("unit in capitals")
            << std::optional<QByteArray>("Bytes 0-1/300") << std::optional(Range {0, 1, 300});
        // "*" means the server does not say the total, so the range is kept with no total.
        QTest::addRow("unknown total") << std::optional<QByteArray>("bytes 100-199/*")
                                       << std::optional(Range {100, 199, std::nullopt});
        QTest::addRow("leading zeros") << std::optional<QByteArray>("bytes 0-99/000200")
                                       << std::optional(Range {0, 99, 200});
        QTest::addRow("largest total taken") << std::optional<QByteArray>("bytes 0-99/4611686018427387904")
                                             << std::optional(Range {0, 99, BookDownloader::largestStatedLength});
        // Totals no file has are as good as not stated.
        QTest::addRow("one past the largest total") << std::optional<QByteArray>("bytes 0-99/4611686018427387905")
                                                    << std::optional(Range {0, 99, std::nullopt});
        QTest::addRow("total near 2^63") << std::optional<QByteArray>("bytes 0-99/9223372036854775807")
                                         << std::optional(Range {0, 99, std::nullopt});
        QTest::addRow("total past 2^63") << std::optional<QByteArray>("bytes 0-99/9223372036854775808")
                                         << std::optional(Range {0, 99, std::nullopt});
        QTest::addRow("garbage") << std::optional<QByteArray>("garbage") << none;
        QTest::addRow("another unit") << std::optional<QByteArray>("items 0-99/200") << none;
        QTest::addRow("no total") << std::optional<QByteArray>("bytes 0-99/") << none;
        QTest::addRow("no slash") << std::optional<QByteArray>("bytes 0-99") << none;
        QTest::addRow("no part, as a 416 says") << std::optional<QByteArray>("bytes */200") << none;
        QTest::addRow("no end") << std::optional<QByteArray>("bytes 100-/200") << none;
        QTest::addRow("backwards") << std::optional<QByteArray>("bytes 199-100/200") << none;
        // The end must be below the total: bytes 100-200 would need 201 bytes in a 200-byte file.
        QTest::addRow("end at the total") << std::optional<QByteArray>("bytes 100-200/200") << none;
        QTest::addRow("minus sign") << std::optional<QByteArray>("bytes 0-99/-5") << none;
        QTest::addRow("plus sign") << std::optional<QByteArray>("bytes 0-99/+5") << none;
        QTest::addRow("negative start") << std::optional<QByteArray>("bytes -1-99/200") << none;
        QTest::addRow("blank inside") << std::optional<QByteArray>("bytes 0-99/2 00") << none;
        QTest::addRow("hexadecimal") << std::optional<QByteArray>("bytes 0-99/0x10") << none;
        // An end past the largest stated length fails the whole range, unlike a total that large,
        // which only becomes unknown.
        QTest::addRow("end past the largest") << std::optional<QByteArray>("bytes 0-4611686018427387905/*") << none;
    }
    void parseContentRange()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(std::optional<BookDownloader::ContentRange>, range);
        QCOMPARE(BookDownloader::parseContentRange(value), range);
    }

    void absurdStatedLengthsCountAsNotStated_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rangeTotal");
        QTest::addColumn<QByteArray>("contentLength");
        // knownTotal says whether progress reports the book's size as its total, and complete
        // whether the download finishes. Only the 206 row with an unusable range total and no
        // absurd Content-Length completes.
        QTest::addColumn<bool>("knownTotal");
        // A body that closes short of the length its server declared is cut, however absurd that length.
        QTest::addColumn<bool>("complete");
        // A resumed body without a usable Content-Range total falls back to its declared length.
        QTest::addRow("206, total near 2^63")
            << 206 << QByteArray("9223372036854775807") << QByteArray() << true << true;
        QTest::addRow("206, declared length near 2^63")
            << 206 << QByteArray("*") << QByteArray("9223372036854775807") << false << false;
        QTest::addRow("200, declared length near 2^63")
            << 200 << QByteArray() << QByteArray("9223372036854775807") << false << false;
    }
    void absurdStatedLengthsCountAsNotStated()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, rangeTotal);
        QFETCH(QByteArray, contentLength);
        QFETCH(bool, knownTotal);
        QFETCH(bool, complete);
        leavePart();
        Response answer = Response::text(status, status == 206 ? m_book.mid(1000) : m_book, "application/octet-stream");
        // The part asked for is bytes 1000 to the end, so the body is m_book.mid(1000) under a
        // Content-Range with the row's total.
        if (status == 206)
            answer.headers.emplaceBack("Content-Range",
                                       "bytes 1000-" + QByteArray::number(m_book.size() - 1) + '/' + rangeTotal);
        if (!contentLength.isEmpty())
            answer.headers.emplaceBack("Content-Length", contentLength);
        m_server->route("/book.bnf", answer);
        // 1 GiB free, so a space check cannot be what ends the download.
        m_free = 1024 * 1024 * 1024;

        Progress progress;
        const DownloadResult result = download(book(), &progress);
        QCOMPARE(std::holds_alternative<DownloadDone>(result), complete);
        // A download that does not complete keeps every byte it received in the part, 1000 old
        // ones plus the 501000 new ones, so the part holds the whole book without being accepted.
        QCOMPARE(contentOf(cached(complete ? "42.bnf" : "42.bnf.part")), m_book);
        const std::optional<qint64> total = knownTotal ? std::optional<qint64>(m_book.size()) : std::nullopt;
        // Every progress call must report the same total: the book's size, or none when the stated
        // length was absurd.
        for (const auto &[done, reported] : progress.calls)
            QCOMPARE(reported, total);
    }

    void aFileThatIsNotABookIsDropped()
    {
        // 5000 bytes of 'x' do not form a book. The file is dropped, and the cache folder must
        // hold no file at all, hidden ones included.
        m_server->route("/book.bnf", Response::fromFile({.content = QByteArray(5000, 'x'), .etag = "\"x\""}));
        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, DownloadError::invalidFile);
        QCOMPARE(failed.detail, QStringLiteral("Dosya ZUVO kitabı biçiminde değil"));
        QCOMPARE(QDir(cached("")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Where the server said where the body ends, and it ended there, an odd book is the server's to answer for.
    void aBookBreakingTheSizeRuleIsAcceptedAtItsStatedEnd_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addRow("declared length") << false;
        QTest::addRow("chunked") << true;
    }
    void aBookBreakingTheSizeRuleIsAcceptedAtItsStatedEnd()
    {
        QFETCH(bool, chunked);
        bookfile::Recipe odd = bookfile::wellFormed(9, 1000);
        // Sets the stated length to 5000 against the 1000 the recipe built, so the header {9,
        // 1000, 5000} breaks the size rule. It is still accepted, because the transport ended
        // exactly where it said it would.
        odd.length = 5000;
        Response response = Response::fromFile({.content = bookfile::bytes(odd)});
        response.chunked = chunked;
        response.pieceSize = 1024;
        m_server->route("/book.bnf", response);
        QCOMPARE(std::get<DownloadDone>(download(book())).header, (BnfHeader {9, 1000, 5000}));
    }

    // A body is whole only when the transport says so: one cut inside a chunk,
    // or one without a length that stops short of what its header promises, is
    // kept as a part and resumed, never taken for the book.
    void aCutBodyIsKeptToBeResumed_data()
    {
        // Each row stops at 200000 bytes without the transport saying the body is complete. The
        // bytes received must become a part, resumed on the next download.
        QTest::addColumn<Response>("response");
        Response chunked = Response::fromFile({.content = m_book, .etag = "\"v\""});
        chunked.chunked = true;
        // Inside the fourth chunk of 64 KiB.
        chunked.cutAfterBodyBytes = 200000;
        QTest::addRow("chunked, cut inside a chunk") << chunked;
        Response unsized = Response::fromFile({.content = m_book, .etag = "\"v\""});
        unsized.declareLength = false;
        unsized.cutAfterBodyBytes = 200000;
        QTest::addRow("no length, short of its header") << unsized;
    }
    void aCutBodyIsKeptToBeResumed()
    {
        QFETCH(Response, response);
        m_server->route("/book.bnf", response);
        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, DownloadError::network);
        QCOMPARE(failed.detail, QStringLiteral("İndirme yarıda kesildi"));
        QVERIFY(!QFile::exists(cached("42.bnf")));
        // The part holds exactly the 200000 bytes that came. The resume below must ask for the
        // bytes from 200000 on.
        QCOMPARE(contentOf(cached("42.bnf.part")), m_book.left(200000));

        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v\""}));
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        QCOMPARE(m_server->requests().last().header("range"), QByteArray("bytes=200000-"));
    }

    // A cut file that an earlier version stored with its validator is fetched
    // anew, not kept by the server's "unchanged".
    void aStoredCutFileIsNotRevalidatedIntoUse()
    {
        QDir().mkpath(cached(""));
        writeFile(cached("42.bnf"), m_book.left(200000));
        // The side file has a validator and size but no "lengthConfirmed". This is the form that
        // must not be revalidated into use.
        writeFile(cached("42.json"),
                  "{\"url\":\"" + book().bnfUrl.toUtf8()
                      + "\",\"validator\":\"\\\"v\\\"\",\"size\":200000,\"bookId\":42}");
        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v\""}));
        QCOMPARE(std::get<DownloadDone>(download(book())).header.size, m_book.size());
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
        // The file is fetched without If-None-Match, so an unchanged reply cannot keep the
        // 200000-byte file.
        QVERIFY(!m_server->requests().last().hasHeader("if-none-match"));
    }

    void aBodyWithoutLengthIsTakenAsItComes()
    {
        Response unsized = Response::fromFile({.content = m_book});
        unsized.declareLength = false;
        m_server->route("/book.bnf", unsized);
        Progress progress;
        QVERIFY(std::holds_alternative<DownloadDone>(download(book(), &progress)));
        // With no Content-Length, each progress call has no total, the last included, and the book
        // is taken as complete when the body ends.
        QCOMPARE(progress.calls.last(), std::pair(qint64(m_book.size()), std::optional<qint64>()));
    }

    void spaceCheckClosesTheConnectionAtOnce()
    {
        const QByteArray big = bookfile::bytes(bookfile::wellFormed(5, 30 * 1024 * 1024 - 2000));
        Response slow = Response::fromFile({.content = big});
        slow.pieceDelay = 50ms;
        m_server->route("/book.bnf", slow);
        // 60 MiB free. The expected detail states a need of 80 MB, so the check must refuse before
        // reading the body.
        m_free = 60 * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        const DownloadFailed failed = failedWith(download(book()));
        QCOMPARE(failed.error, DownloadError::diskFull);
        QCOMPARE(failed.detail, QStringLiteral("80 MB gerekli, 60 MB boş"));
        // Reading the 480 pieces would take 24 seconds.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void timeLimits_data()
    {
        // Each row stalls at a different stage. A stall before or during the head is unreachable,
        // while one inside the body is a network failure. Both report the same timeout detail.
        QTest::addColumn<Response>("response");
        QTest::addColumn<DownloadError>("error");
        Response beforeHead = Response::fromFile({.content = m_book});
        beforeHead.stallBeforeHead = HttpsTestServer::indefinitely;
        QTest::addRow("no answer") << beforeHead << DownloadError::unreachable;
        Response inBody = Response::fromFile({.content = m_book});
        inBody.stallAtBodyByte = 100000;
        inBody.stallInBody = HttpsTestServer::indefinitely;
        QTest::addRow("stalled body") << inBody << DownloadError::network;
        // Each line comes well within the limit, which a limit per line would have let
        // run on; the whole head, about 200 bytes, takes three times the limit.
        Response trickledHead = Response::fromFile({.content = m_book});
        // Five extra headers make a head of about 200 bytes. In 8-byte pieces every 250 ms, that
        // is about 25 pieces over roughly 6 seconds, three times the 2-second limit.
        for (int i = 0; i < 5; ++i)
            trickledHead.headers.emplaceBack("X-Note-" + QByteArray::number(i), QByteArray(12, 'a'));
        trickledHead.headPieceSize = 8;
        trickledHead.headPieceDelay = 250ms;
        QTest::addRow("head a few bytes at a time") << trickledHead << DownloadError::unreachable;
    }
    void timeLimits()
    {
        QFETCH(Response, response);
        QFETCH(DownloadError, error);
        m_server->route("/book.bnf", response);
        // Long enough for the head to come on a loaded machine, so that only the stall runs out.
        const DownloadFailed failed = failedWith(download(book(), nullptr, nullptr, 2s));
        QCOMPARE(failed.error, error);
        QCOMPARE(failed.detail, QStringLiteral("Zaman aşımı"));
    }

    void aClosedPortIsUnreachable()
    {
        // Binds a free local port and closes it again, so the download's connection is refused
        // rather than left waiting.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        RemoteBook remote = book();
        remote.bnfUrl = QStringLiteral("https://127.0.0.1:%1/book.bnf").arg(port);
        const DownloadFailed failed = failedWith(download(remote));
        QCOMPARE(failed.error, DownloadError::unreachable);
        QVERIFY(!failed.detail.isEmpty());
    }

    void stoppingKeepsThePartForLater()
    {
        Response stalled = Response::fromFile({.content = m_book, .etag = "\"v\""});
        stalled.stallAtBodyByte = 200000;
        stalled.stallInBody = HttpsTestServer::indefinitely;
        m_server->route("/book.bnf", stalled);
        auto token = std::make_shared<CancelToken>();
        // The stop is pressed once the bytes before the stall are in, as a user would.
        QElapsedTimer sinceStop;
        Progress progress;
        progress.onCall = [&](qint64 done, std::optional<qint64>) {
            if (done == 200000)
                QTimer::singleShot(0, [&] {
                    sinceStop.start();
                    token->cancel();
                });
        };
        const DownloadFailed failed = failedWith(download(book(), &progress, token, 60s));
        QCOMPARE(failed.error, DownloadError::cancelled);
        QCOMPARE(failed.detail, QStringLiteral("Durduruldu"));
        // Without the forced close the download would wait for its 60-second limit.
        QVERIFY2(sinceStop.isValid() && sinceStop.elapsed() < 30000, "the stop did not close the connection at once");
        // The 200000 bytes received before the stop stay in the part for the next download.
        QCOMPARE(QFileInfo(cached("42.bnf.part")).size(), 200000);

        m_server->route("/book.bnf", Response::fromFile({.content = m_book, .etag = "\"v\""}));
        const auto finished = std::make_shared<CancelToken>();
        // This download completes normally. Its token is cancelled afterwards, when the connection
        // is already gone.
        QVERIFY(std::holds_alternative<DownloadDone>(download(book(), nullptr, finished)));
        // A stop after the end must not reach the connection, which is gone
        // (the sanitized run sees any touch of it).
        finished->cancel();
        // The second download resumes from the stopped part, so it asks only for the bytes from
        // 200000 on.
        QCOMPARE(m_server->requests().last().header("range"), QByteArray("bytes=200000-"));
        QCOMPARE(contentOf(cached("42.bnf")), m_book);
    }

    void aFullCacheDiskIsReported()
    {
        QString whyNot;
        // A 256 KiB tmpfs is smaller than the 502000-byte book. The test is skipped where such a
        // mount cannot be made.
        const auto medium = TmpfsMount::create(256 * 1024, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));
        // The free-space function reports nothing, so the downloader has no number to refuse on
        // beforehand; the failure must come from the writes themselves.
        BookDownloader onSmallDisk(
            medium->path() + "/books", [](QString) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
            5s, m_server->caCertificates());
        const DownloadResult result = waitForTask(onSmallDisk.download(book(), [](qint64, std::optional<qint64>) {}));
        const DownloadFailed failed = failedWith(result);
        QCOMPARE(failed.error, DownloadError::diskFull);
        QVERIFY(!failed.detail.isEmpty());
    }

    void aFailedCacheStepKeepsThePartForLater_data()
    {
        // A row names the file step that fails, the OS error code, which occurrence of that step
        // under the part fails, the expected error and detail, and whether the part is left short
        // of the whole book.
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("nth");
        QTest::addColumn<DownloadError>("error");
        QTest::addColumn<QString>("detail");
        // Whether the part holds only the start of the book afterwards.
        QTest::addColumn<bool>("cutShort");
        // The second write fails, so the part holds only what the first write stored.
        QTest::addRow("disk full mid-download")
            << FileStep::Write << diskFullCode << 2 << DownloadError::diskFull << "Dosyaya yazılamadı" << true;
        // The first flush only makes the emptied part durable; the second is the finished body's.
        QTest::addRow("flush fails") << FileStep::Flush << EIO << 2 << DownloadError::fileSystem
                                     << "Dosya diske yazılamadı" << false;
        // The first rename fails after the whole body was written and flushed, so the part holds
        // the complete book.
        QTest::addRow("rename fails") << FileStep::Rename << EACCES << 1 << DownloadError::fileSystem
                                      << "Dosyanın adı değiştirilemedi" << false;
    }
    void aFailedCacheStepKeepsThePartForLater()
    {
        QFETCH(FileStep, step);
        QFETCH(int, code);
        QFETCH(int, nth);
        QFETCH(DownloadError, error);
        QFETCH(QString, detail);
        QFETCH(bool, cutShort);
        // Over twice the network's read buffer, so the body reaches the disk in three writes at least.
        const QByteArray large = bookfile::bytes(bookfile::wellFormed(42, 2500000));
        m_server->route("/book.bnf", Response::fromFile({.content = large, .etag = "\"v1\""}));
        {
            // The fault applies only to the part file and ends with this block, so the retry below
            // runs against a working disk.
            const ScopedFileFault fault({.step = step, .osCode = code, .under = cached("42.bnf.part"), .nth = nth});
            const DownloadFailed failed = failedWith(download(book()));
            QCOMPARE(failed.error, error);
            QCOMPARE(failed.detail, detail);
        }
        QVERIFY(!QFile::exists(cached("42.bnf")));
        QVERIFY(!QFile::exists(cached("42.json")));
        QVERIFY(QFile::exists(cached("42.part.json")));
        const qint64 kept = QFileInfo(cached("42.bnf.part")).size();
        QVERIFY(kept > 0);
        // A positive size shows that what reached the disk was kept. Whether it is short of the
        // whole book must match the row.
        QCOMPARE(kept < large.size(), cutShort);

        // The next download takes up what reached the disk and ends with the whole book.
        QVERIFY(std::holds_alternative<DownloadDone>(download(book())));
        // The retry is request 1, right after the failed one. It resumes from the kept size, even
        // when that is the whole book.
        QCOMPARE(m_server->requests().at(1).header("range"), "bytes=" + QByteArray::number(kept) + "-");
        QCOMPARE(contentOf(cached("42.bnf")), large);
        QVERIFY(!QFile::exists(cached("42.bnf.part")));
    }

    void identifiersBecomeSafeNamesInsideTheCache_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fileName");
        // A changed id becomes a name with separators and non-ASCII letters replaced by '_' and a
        // hash suffix after "--". ".." needs no change: with ".bnf" it becomes "...bnf" without a
        // suffix.
        QTest::addRow("climbing") << "../../x"
                                  << ".._.._x--9cdf6a50.bnf";
        QTest::addRow("two points") << ".."
                                    << "...bnf";
        QTest::addRow("turkish") << QString::fromUtf8("Çiçek") << "_i_ek--7cb923b3.bnf";
    }
    void identifiersBecomeSafeNamesInsideTheCache()
    {
        QFETCH(QString, id);
        QFETCH(QString, fileName);
        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));
        QCOMPARE(std::get<DownloadDone>(download(book("/book.bnf", id))).file, cached(fileName));
        // The cache root must hold only the "books" folder, so no id reached a name outside it.
        QCOMPARE(QDir(m_cache->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"books"});
    }

    void aTooLongIdentifierFailsAsAFileSystemError()
    {
        m_server->route("/book.bnf", Response::fromFile({.content = m_book}));
        // A 300-character id makes a name the file system refuses. That must come back as a
        // fileSystem failure with a detail, not as a crash or a network error.
        const DownloadFailed failed = failedWith(download(book("/book.bnf", QString(300, 'a'))));
        QCOMPARE(failed.error, DownloadError::fileSystem);
        QVERIFY(!failed.detail.isEmpty());
    }
};

QTEST_GUILESS_MAIN(BookDownloaderTest)
#include "tst_book_downloader.moc"
