#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A scriptable HTTPS/1.1 server on 127.0.0.1 for tests, serving from the test's own
// event loop. Its certificate is made for the test run with the `openssl` command;
// clients trust it through caCertificates() (or the PEM at caBundlePath()), never
// by turning verification off. Every response closes its connection.
//
//     HttpsTestServer server;
//     QVERIFY2(server.isListening(), qPrintable(server.errorString()));
//     server.route("/books", HttpsTestServer::Response::text(200, "[]"));
//     server.route("/slow", {.stallBeforeHead = HttpsTestServer::indefinitely});
//     server.route("/loop", HttpsTestServer::Response::redirect("/loop"));
//     server.route("/book.bnf", HttpsTestServer::Response::fromFile({.content = bytes, .etag = "\"v1\""}));
//     server.handle("/flaky", [n = 0](const HttpsTestServer::Request &) mutable {
//         return HttpsTestServer::Response::text(++n == 1 ? 503 : 200, "[]");
//     });
//     ... fetch server.url("/books") ...
//     QCOMPARE(server.requests().first().header("accept"), "application/json");
//
// Unknown paths answer 404. Routes match the path without its query.
class HttpsTestServer : public QObject
{
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    static constexpr std::chrono::milliseconds indefinitely {std::chrono::hours(1)};

    // One request as it arrived.
    struct Request
    {
        QByteArray method;
        // The request target: path and query.
        QByteArray target;
        Headers headers;
        // Over TLS, or on the plain listener of plainUrl().
        bool secure = true;

        QByteArray path() const;
        // The first header of this name, compared without case; empty when absent.
        QByteArray header(QByteArrayView name) const;
        bool hasHeader(QByteArrayView name) const;
    };

    // A file served with honest range handling: a single "bytes=" range gives 206
    // with Content-Range, one starting past the end gives 416 ("bytes */length"),
    // and If-Range must equal the strong ETag or the Last-Modified text exactly,
    // or the whole file comes with 200. Several ranges or a malformed Range get 200.
    // If-None-Match equal to the ETag, or else If-Modified-Since equal to the
    // Last-Modified text, gets 304 without a body.
    struct File
    {
        // The bytes, or a file on disk streamed in pieces when diskPath is set.
        QByteArray content;
        QString diskPath;
        // Sent when not empty; a value beginning with W/ is weak and never matches If-Range.
        QByteArray etag;
        QByteArray lastModified;
    };

    struct Response
    {
        int status = 200;
        // Sent as given, after the status line. A Content-Length given here replaces the true one.
        Headers headers;
        QByteArray body;
        // Replaces status, body and the range headers when set.
        std::optional<File> file;
        // Without a declared length the body ends when the connection closes.
        bool declareLength = true;
        // Sends the body in chunks, one a piece (see pieceSize), with the closing
        // empty chunk at its end; no length is declared. A cut (cutAfterBodyBytes)
        // falls inside a chunk.
        bool chunked = false;
        // Sends the body over and over without end, and without a declared length.
        bool endless = false;

        // Closes the connection right after reading the request, answering nothing.
        bool dropBeforeHead = false;
        std::chrono::milliseconds stallBeforeHead {0};
        // Sends the head headPieceSize bytes at a time with a pause after each.
        qint64 headPieceSize = 0;
        std::chrono::milliseconds headPieceDelay {0};
        // Pauses for stallInBody once stallAtBodyByte bytes of the body have gone out.
        qint64 stallAtBodyByte = -1;
        std::chrono::milliseconds stallInBody {0};
        // Closes the connection once this many body bytes have gone out (the declared
        // length stays the full one).
        qint64 cutAfterBodyBytes = -1;
        // Sends the body in pieces of this size with a pause after each.
        qint64 pieceSize = 64 * 1024;
        std::chrono::milliseconds pieceDelay {0};

        static Response text(int status, QByteArray body, QByteArray contentType = "application/json");
        // A 302 (or the given status) to `location`, absolute or relative; a route
        // redirecting to itself is a redirect loop.
        static Response redirect(QByteArray location, int status = 302);
        static Response fromFile(File file);
    };

    using Handler = std::function<Response(const Request &)>;

    HttpsTestServer();
    ~HttpsTestServer() override;

    bool isListening() const;
    QString errorString() const;

    QUrl url(const QString &path) const;
    // The same routes over plain HTTP on another port.
    QUrl plainUrl(const QString &path) const;

    // Replaces any earlier script of this path.
    void route(const QByteArray &path, Response response);
    // Scripts a path with a function called for each request (sequences, checks).
    void handle(const QByteArray &path, Handler handler);

    // Waits this long after accepting a connection before starting the TLS handshake.
    void setHandshakeDelay(std::chrono::milliseconds delay);

    const QList<Request> &requests() const;
    void clearRequests();
    // Connections accepted so far, and those the client has not closed yet.
    int connectionCount() const;
    int openConnections() const;

    QList<QSslCertificate> caCertificates() const;
    QString caBundlePath() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
