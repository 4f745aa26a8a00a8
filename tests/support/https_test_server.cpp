/*
 * Serves scripted HTTP responses on two loopback listeners, one speaking TLS and one plain, for
 * network tests. Each accepted socket becomes a Connection that reads one request head, records it
 * and asks the route for that path, answering 404 when there is none. It then writes the answer,
 * which may be stalled, split into timed pieces, cut short, chunked or repeated endlessly. A file
 * response is turned, per request, into 200, 206, 304 or 416 from its validators and Range header.
 * The certificate and key are made once per process and shared by every server; when a relay is
 * named, it serves the TLS and the tls listener sees the decrypted traffic.
 */
#include "https_test_server.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Response = HttpsTestServer::Response;
using Request = HttpsTestServer::Request;

// Made once per test process: generating a key for every server would slow the suite.
struct Identity
{
    // Holds cert.pem and key.pem for the whole process; caBundlePath hands out the certificate's
    // path inside it.
    QTemporaryDir folder;
    QSslCertificate certificate;
    QSslKey key;
    // Empty when the identity is usable; every server made later copies it as its own error.
    QString error;
};

const Identity &identity()
{
    // As a function-local static, the identity is made on the first call only and reused by every
    // later server in the process; a failure is kept in error and never retried.
    static const std::unique_ptr<Identity> made = [] {
        auto id = std::make_unique<Identity>();
        if (!id->folder.isValid()) {
            id->error = QStringLiteral("no temporary folder for the test certificate");
            return id;
        }
        const QString cert = id->folder.filePath(QStringLiteral("cert.pem"));
        const QString key = id->folder.filePath(QStringLiteral("key.pem"));
        // Where the tests run without an openssl command (the Windows build under Wine),
        // their runner makes the certificate and names its folder.
        const QString given = qEnvironmentVariable("ZUVO_TEST_CERTIFICATE_DIR");
        // A given folder's files are copied into the process's own temporary folder, so
        // caBundlePath names the same place either way.
        if (!given.isEmpty()) {
            if (!QFile::copy(given + QStringLiteral("/cert.pem"), cert)
                || !QFile::copy(given + QStringLiteral("/key.pem"), key)) {
                id->error = QStringLiteral("no cert.pem and key.pem in ZUVO_TEST_CERTIFICATE_DIR ") + given;
                return id;
            }
        } else {
            QProcess openssl;
            openssl.setProcessChannelMode(QProcess::MergedChannels);
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                           "subjectAltName=IP:127.0.0.1,DNS:localhost"});
            // waitForFinished also fails when the command cannot be started; because the channels
            // are merged, readAll carries openssl's own messages into the error.
            if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
                || openssl.exitCode() != 0) {
                id->error =
                    QStringLiteral("openssl could not make the test certificate (install it with scripts/setup.sh): ")
                    + openssl.errorString() + QLatin1Char(' ') + QString::fromLocal8Bit(openssl.readAll());
                return id;
            }
        }
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert, QSsl::Pem);
        QFile keyFile(key);
        if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            id->error = QStringLiteral("cannot read the test certificate");
            return id;
        }
        id->certificate = certs.first();
        // The key is read as EC, matching -newkey ec above; a copied key of another kind gives a
        // null key and an error.
        id->key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (id->key.isNull())
            id->error = QStringLiteral("cannot read the test key");
        return id;
    }();
    return *made;
}

// A status missing from the table still gets a phrase; for example, 418 gives "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases {
        {200, "OK"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {410, "Gone"},
        {416, "Range Not Satisfiable"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
    };
    return phrases.value(status, "Status");
}

// Names compare case-insensitively, so "content-type" finds "Content-Type".
bool hasHeader(const HttpsTestServer::Headers &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The one byte range a Range header asks for, or none when it asks for several or
// is malformed (both served whole). `unsatisfiable` is set for a range past the end.
std::optional<std::pair<qint64, qint64>> singleRange(const QByteArray &header, qint64 length, bool &unsatisfiable)
{
    // With a length of 1000: "bytes=100-199" gives 100..199, "bytes=900-5000" is clamped to
    // 900..999 and "bytes=500-" gives 500..999. "bytes=-300" gives the last 300 bytes, 700..999,
    // and "bytes=-5000" gives all of 0..999. "bytes=1000-" and "bytes=-0" are unsatisfiable.
    unsatisfiable = false;
    const QByteArray rangeText = header.trimmed();
    if (!rangeText.startsWith("bytes=") || rangeText.contains(','))
        return std::nullopt;
    const QByteArray range = rangeText.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const QByteArray firstText = range.left(dash).trimmed();
    const QByteArray lastText = range.mid(dash + 1).trimmed();
    const qint64 first = firstText.toLongLong(&firstOk);
    const qint64 last = lastText.toLongLong(&lastOk);
    // In the suffix form the last `last` bytes are wanted; an empty file cannot serve any suffix.
    if (firstText.isEmpty()) {
        if (!lastOk || last < 0)
            return std::nullopt;
        if (last == 0 || length == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        return std::pair(std::max<qint64>(0, length - last), length - 1);
    }
    // A reversed range such as "bytes=5-3", or a number that does not parse, is ignored and the
    // file is served whole.
    if (!firstOk || first < 0 || (!lastText.isEmpty() && (!lastOk || last < first)))
        return std::nullopt;
    if (first >= length) {
        unsatisfiable = true;
        return std::nullopt;
    }
    return std::pair(first, lastText.isEmpty() ? length - 1 : std::min(last, length - 1));
}

// Where the body's bytes come from: memory or a file read piece by piece.
class BodySource
{
public:
    BodySource() = default;
    // Serves `size` bytes of `bytes`, starting at `from`.
    BodySource(QByteArray bytes, qint64 from, qint64 size)
        : m_bytes(std::move(bytes))
        , m_position(from)
        , m_remaining(size)
    {
    }
    BodySource(const QString &path, qint64 from, qint64 size)
        : m_file(std::make_shared<QFile>(path))
        , m_position(from)
        , m_remaining(size)
    {
        // A file that cannot be opened or positioned yields an empty body.
        if (!m_file->open(QIODevice::ReadOnly) || !m_file->seek(from))
            m_remaining = 0;
    }

    qint64 remaining() const { return m_remaining; }
    // Hands out at most `max` bytes. A short read, at the end of the data or on a file error, ends
    // the source, so pump then closes the connection.
    QByteArray take(qint64 max)
    {
        const qint64 size = std::min(max, m_remaining);
        QByteArray piece = m_file ? m_file->read(size) : m_bytes.mid(m_position, size);
        m_position += piece.size();
        m_remaining = piece.size() < size ? 0 : m_remaining - piece.size();
        return piece;
    }

private:
    QByteArray m_bytes;
    // The file is held through a shared pointer so that a BodySource can be copied and assigned,
    // which a QFile itself cannot.
    std::shared_ptr<QFile> m_file;
    qint64 m_position = 0;
    qint64 m_remaining = 0;
};

// Turns a file route into a concrete status, headers and body for this request.
void resolveFile(const Request &request, Response &response, BodySource &source)
{
    // Copied, because the response's headers are extended below while the route's File stays as it
    // was given.
    const HttpsTestServer::File file = *response.file;
    // A disk file's length is read at each request, so a test may change the file between
    // requests.
    const qint64 length = file.diskPath.isEmpty() ? file.content.size() : QFile(file.diskPath).size();
    response.headers.emplaceBack("Accept-Ranges", "bytes");
    if (!file.etag.isEmpty())
        response.headers.emplaceBack("ETag", file.etag);
    if (!file.lastModified.isEmpty())
        response.headers.emplaceBack("Last-Modified", file.lastModified);
    if (!hasHeader(response.headers, "Content-Type"))
        response.headers.emplaceBack("Content-Type", "application/octet-stream");

    // A conditional request is answered before any range, as servers do: the
    // validator matches exactly, as the client sends back what it was given.
    const bool unchanged = request.hasHeader("if-none-match")
        ? !file.etag.isEmpty() && request.header("if-none-match").trimmed() == file.etag
        : request.hasHeader("if-modified-since") && !file.lastModified.isEmpty()
            && request.header("if-modified-since").trimmed() == file.lastModified;
    // If-None-Match takes precedence, and If-Modified-Since is consulted only when it is absent. A
    // 304 still carries the validators and type added above, but no Content-Length and no body.
    if (unchanged) {
        response.status = 304;
        response.declareLength = false;
        source = BodySource(QByteArray(), 0, 0);
        return;
    }
    bool honourRange = request.hasHeader("range");
    // If-Range keeps the range only when it matches a strong ETag or the exact Last-Modified text.
    // A weak W/ tag never matches, so the whole file is sent with 200.
    if (honourRange && request.hasHeader("if-range")) {
        const QByteArray validator = request.header("if-range").trimmed();
        const bool strongTag = !file.etag.isEmpty() && !file.etag.startsWith("W/") && validator == file.etag;
        const bool sameDate = !file.lastModified.isEmpty() && validator == file.lastModified;
        honourRange = strongTag || sameDate;
    }
    qint64 first = 0;
    // Without a usable range the whole file is sent; an empty file gives last = -1 and, below, a
    // size of 0.
    qint64 last = length - 1;
    response.status = 200;
    if (honourRange) {
        bool unsatisfiable = false;
        const auto range = singleRange(request.header("range"), length, unsatisfiable);
        if (unsatisfiable) {
            response.status = 416;
            response.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(length));
            source = BodySource(QByteArray(), 0, 0);
            return;
        }
        // A malformed or multi-part range falls through with status 200 and the whole file.
        if (range) {
            std::tie(first, last) = *range;
            response.status = 206;
            response.headers.append({"Content-Range",
                                     "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                         + QByteArray::number(length)});
        }
    }
    // For example, 100..199 gives 100 bytes.
    const qint64 size = std::max<qint64>(0, last - first + 1);
    source = file.diskPath.isEmpty() ? BodySource(file.content, first, size) : BodySource(file.diskPath, first, size);
}

// One accepted connection: reads one request, answers it as scripted, closes.
class Connection : public QObject
{
public:
    using Dispatch = std::function<Response(Request &)>;

    Connection(QSslSocket *socket, bool secure, Dispatch dispatch)
        : m_socket(socket)
        , m_secure(secure)
        , m_dispatch(std::move(dispatch))
    {
        // Parenting makes the connection own the socket, so the socket is deleted with it.
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, this, [this] { readRequest(); });
        connect(socket, &QSslSocket::disconnected, this, [this] { finish(); });
        // Only an error that leaves the socket disconnected ends the exchange; an error on a
        // still-connected socket lets it go on.
        connect(socket, &QSslSocket::errorOccurred, this, [this] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                finish();
        });
        // Both plain and encrypted write progress re-enter pump, so a body held back by the
        // high-water mark resumes on either kind of socket.
        connect(socket, &QSslSocket::bytesWritten, this, [this] { pump(); });
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        // One timer serves every wait; resume decides from m_phase what the wait was for.
        connect(&m_timer, &QTimer::timeout, this, [this] { resume(); });
    }

    // With a delay, the handshake waits on the timer. Meanwhile readRequest leaves the client's
    // bytes unread because the phase is not Request, so the handshake still finds them.
    void startTls(std::chrono::milliseconds delay)
    {
        const Identity &id = identity();
        m_socket->setLocalCertificate(id.certificate);
        m_socket->setPrivateKey(id.key);
        if (delay.count() > 0) {
            m_phase = Phase::Handshake;
            m_timer.start(delay);
        } else {
            m_socket->startServerEncryption();
        }
    }

    // False once finish has run, after a disconnect or a fatal socket error.
    bool isOpen() const { return !m_finished; }
    std::function<void()> onFinished;

private:
    // Phases run in this order: an optional Handshake, then Request, BeforeHead, and HeadPieces
    // when the head is split. Body may leave for InBodyStall or PieceDelay and come back, and
    // everything ends in Done.
    enum class Phase { Handshake, Request, BeforeHead, HeadPieces, Body, InBodyStall, PieceDelay, Done };

    void readRequest()
    {
        // Data that arrives after the request was read, or before a delayed handshake has started,
        // is left alone.
        if (m_phase != Phase::Request)
            return;
        m_input += m_socket->readAll();
        const qsizetype end = m_input.indexOf("\r\n\r\n");
        // The request head may arrive over several reads and is parsed only once the blank line is
        // in; a request body is never read.
        if (end < 0)
            return;
        const QList<QByteArray> lines = m_input.left(end).split('\n');
        // Lines are split on LF and trimmed, which drops the CR; a short request line leaves the
        // method or target empty.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.secure = m_secure;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // A line without a colon, or one that starts with a colon, is skipped; repeated
            // headers are all kept in order.
            if (colon > 0)
                request.headers.emplaceBack(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
        }
        // The dispatch records the request before anything is written, so the record holds it even
        // when the response is then dropped.
        m_response = m_dispatch(request);
        m_headOnly = request.method == "HEAD";
        if (m_response.file)
            resolveFile(request, m_response, m_body);
        else
            m_body = BodySource(m_response.body, 0, m_response.body.size());

        // Closes without writing a single byte of the response.
        if (m_response.dropBeforeHead) {
            close();
            return;
        }
        m_phase = Phase::BeforeHead;
        if (m_response.stallBeforeHead.count() > 0)
            m_timer.start(m_response.stallBeforeHead);
        else
            resume();
    }

    void resume()
    {
        switch (m_phase) {
        // The delayed handshake starts now, and only after it does readRequest accept the request.
        case Phase::Handshake:
            m_phase = Phase::Request;
            m_socket->startServerEncryption();
            return;
        case Phase::BeforeHead: sendHead(); return;
        case Phase::HeadPieces: sendHeadPiece(); return;
        case Phase::InBodyStall:
        // After a stall or a delay between pieces, sending goes on in pump.
        case Phase::PieceDelay: m_phase = Phase::Body; break;
        default: return;
        }
        pump();
    }

    void sendHead()
    {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reasonPhrase(m_response.status) + "\r\n";
        for (const auto &[name, value] : m_response.headers)
            head += name + ": " + value + "\r\n";
        // Chunked framing replaces Content-Length. Otherwise the length is the body still to send,
        // unless the response declines it, is endless or states its own.
        if (m_response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (m_response.declareLength && !m_response.endless && !hasHeader(m_response.headers, "Content-Length"))
            head += "Content-Length: " + QByteArray::number(m_body.remaining()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        // A HEAD request gets a head that declares the real body's length, but no body.
        if (m_headOnly)
            m_body = BodySource();
        m_head = head;
        sendHeadPiece();
    }

    void sendHeadPiece()
    {
        // With headPieceSize 40, a 100-byte head goes out as 40, 40 and 20 bytes, headPieceDelay
        // apart.
        const qint64 size = m_response.headPieceSize > 0 ? m_response.headPieceSize : m_head.size();
        m_socket->write(m_head.left(size));
        m_head.remove(0, size);
        if (!m_head.isEmpty()) {
            m_phase = Phase::HeadPieces;
            m_timer.start(m_response.headPieceDelay);
            return;
        }
        m_phase = Phase::Body;
        pump();
    }

    void pump()
    {
        constexpr qint64 highWater = 256 * 1024;
        while (m_phase == Phase::Body) {
            // Once 256 KiB are queued, plain and encrypted together, sending waits for a written
            // signal to call pump again, so a large body never sits whole in the socket's buffer.
            if (m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() >= highWater)
                return;
            const qint64 cut = m_response.cutAfterBodyBytes;
            // An endless response restarts its body each time it runs out. Because an empty body
            // is never restarted, an endless empty body ends normally.
            if (m_body.remaining() == 0 && m_response.endless && !m_headOnly && !m_response.body.isEmpty())
                m_body = BodySource(m_response.body, 0, m_response.body.size());
            if (m_body.remaining() == 0 || (cut >= 0 && m_sent >= cut)) {
                // The closing zero chunk is written only when the body truly ended, so a chunked
                // body that is cut stays unterminated.
                if (m_response.chunked && m_body.remaining() == 0 && !m_headOnly)
                    m_socket->write("0\r\n\r\n");
                close();
                return;
            }
            // The stall happens once, exactly when m_sent reaches stallAtBodyByte.
            if (m_response.stallAtBodyByte >= 0 && m_sent == m_response.stallAtBodyByte && !m_stalled) {
                m_stalled = true;
                m_phase = Phase::InBodyStall;
                m_timer.start(m_response.stallInBody);
                return;
            }
            qint64 size = std::max<qint64>(1, m_response.pieceSize);
            // Pieces shrink to land on the stall byte: with pieceSize 1000 and a stall at 2500,
            // pieces of 1000, 1000 and 500 are sent, and then the stall begins.
            if (m_response.stallAtBodyByte > m_sent)
                size = std::min(size, m_response.stallAtBodyByte - m_sent);
            // A chunk announces its whole piece, of which a cut sends only the start.
            if (m_response.chunked)
                m_socket->write(QByteArray::number(std::min(size, m_body.remaining()), 16) + "\r\n");
            // With a cut at 1500 and pieces of 1000, the second piece is cut to 500. In chunked
            // mode its size line still announces 1000, and no CRLF follows.
            const bool cutHere = cut >= 0 && cut - m_sent < size;
            if (cutHere)
                size = cut - m_sent;
            const QByteArray piece = m_body.take(size);
            m_sent += piece.size();
            m_socket->write(piece);
            if (m_response.chunked && !cutHere)
                m_socket->write("\r\n");
            // The delay falls only between pieces, never after the last one.
            if (m_response.pieceDelay.count() > 0 && m_body.remaining() > 0) {
                m_phase = Phase::PieceDelay;
                m_timer.start(m_response.pieceDelay);
                return;
            }
        }
    }

    void close()
    {
        m_phase = Phase::Done;
        // The socket sends what is still queued before it disconnects; finish then runs from the
        // disconnected signal.
        m_socket->disconnectFromHost();
    }

    void finish()
    {
        // Both disconnected and a fatal error can call finish, so onFinished runs at most once.
        if (m_finished)
            return;
        m_finished = true;
        m_phase = Phase::Done;
        m_timer.stop();
        if (onFinished)
            onFinished();
    }

    QSslSocket *m_socket;
    bool m_secure;
    Dispatch m_dispatch;
    QTimer m_timer;
    Phase m_phase = Phase::Request;
    QByteArray m_input;
    // What is still to be sent of the head.
    QByteArray m_head;
    Response m_response;
    BodySource m_body;
    bool m_headOnly = false;
    // Counts body bytes only, not chunk framing; stalls and cuts are measured against it.
    qint64 m_sent = 0;
    bool m_stalled = false;
    bool m_finished = false;
};

class Listener : public QTcpServer
{
public:
    std::function<void(qintptr)> onConnection;

protected:
    // The raw descriptor goes straight to onConnection instead of becoming a pending QTcpSocket,
    // so the server can wrap it in a QSslSocket.
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};

} // namespace

struct HttpsTestServer::Private
{
    Listener tls;
    Listener plain;
    QString error;
    // Keyed by the path without its query, as Request::path gives it.
    QHash<QByteArray, Handler> routes;
    // Holds every dispatched request in arrival order, until clearRequests empties it.
    QList<Request> requests;
    std::chrono::milliseconds handshakeDelay {0};
    // Counts the sockets accepted over the server's life; it never decreases.
    int connections = 0;
    // Weak pointers, so an entry becomes null once its connection has been deleted.
    QList<QPointer<Connection>> open;
    // Where this system's TLS has no server side (Wine's Schannel), a relay on the
    // host serves TLS on relayPort and hands each connection, decrypted, to the tls
    // listener (tests/support/tls_relay.py, named by ZUVO_TEST_TLS_RELAY).
    std::unique_ptr<QTcpSocket> relay;
    quint16 relayPort = 0;

    // One line to the relay and its one-line answer.
    QByteArray askRelay(const QByteArray &line)
    {
        // Blocks for up to 30 seconds on each wait; an empty result means the relay did not answer
        // in time.
        relay->write(line + '\n');
        while (!relay->canReadLine())
            if (!relay->waitForReadyRead(30000))
                return {};
        return relay->readLine().trimmed();
    }

    void connectRelay(const QString &address)
    {
        relay = std::make_unique<QTcpSocket>();
        // The address is host:port, split at its last colon.
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        relay->connectToHost(address.left(colon), address.mid(colon + 1).toUShort());
        // The relay answers the request to forward the tls listener's port with the port it serves
        // TLS on. A 0, from no connection or an answer that does not parse, sets the error.
        relayPort =
            relay->waitForConnected(30000) ? askRelay("forward " + QByteArray::number(tls.serverPort())).toUShort() : 0;
        if (relayPort == 0)
            error = QStringLiteral("the TLS relay at %1 does not answer: %2").arg(address, relay->errorString());
    }
};

// For example, "/books?page=2" gives "/books".
QByteArray HttpsTestServer::Request::path() const
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// Returns the first header of that name, compared case-insensitively. An absent header and an
// empty one both give an empty value; hasHeader tells them apart.
QByteArray HttpsTestServer::Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpsTestServer::Request::hasHeader(QByteArrayView name) const
{
    return ::hasHeader(headers, name);
}

HttpsTestServer::Response HttpsTestServer::Response::text(int status, QByteArray body, QByteArray contentType)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplaceBack("Content-Type", std::move(contentType));
    return response;
}

HttpsTestServer::Response HttpsTestServer::Response::redirect(QByteArray location, int status)
{
    Response response;
    response.status = status;
    response.headers.emplaceBack("Location", std::move(location));
    return response;
}

// The status, ranges and validators are decided per request in resolveFile.
HttpsTestServer::Response HttpsTestServer::Response::fromFile(File file)
{
    Response response;
    response.file = std::move(file);
    return response;
}

HttpsTestServer::HttpsTestServer()
    : d(std::make_unique<Private>())
{
    // Each failure stops setup and leaves its reason in error, so isListening is false.
    if (!QSslSocket::supportsSsl()) {
        d->error = QStringLiteral("this Qt has no TLS backend");
        return;
    }
    if (!identity().error.isEmpty()) {
        d->error = identity().error;
        return;
    }
    const auto accept = [this](qintptr descriptor, bool secure) {
        auto *socket = new QSslSocket;
        // A descriptor the socket cannot take is dropped without being counted.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        ++d->connections;
        auto *connection = new Connection(socket, secure, [this](Request &request) {
            d->requests.append(request);
            const Handler handler = d->routes.value(request.path());
            // Routes match the exact path; anything else is answered with a plain-text 404 "not
            // found".
            return handler ? handler(request) : Response::text(404, "not found", "text/plain");
        });
        connection->setParent(this);
        // Deleted later, once the signal that finished the connection has returned.
        connection->onFinished = [connection] { connection->deleteLater(); };
        d->open.append(connection);
        // Behind a relay the TLS has already been removed, so the connection stays plain, though
        // its requests are still marked secure.
        if (secure && !d->relay)
            connection->startTls(d->handshakeDelay);
    };
    d->tls.onConnection = [accept](qintptr descriptor) { accept(descriptor, true); };
    d->plain.onConnection = [accept](qintptr descriptor) { accept(descriptor, false); };
    // Both listeners take a free port on the loopback address; the relay is asked only once the
    // tls port is known.
    if (!d->tls.listen(QHostAddress::LocalHost) || !d->plain.listen(QHostAddress::LocalHost))
        d->error = d->tls.errorString() + d->plain.errorString();
    else if (const QString relay = qEnvironmentVariable("ZUVO_TEST_TLS_RELAY"); !relay.isEmpty())
        d->connectRelay(relay);
}

// Connections already deleted are null in open, and deleting null does nothing.
HttpsTestServer::~HttpsTestServer()
{
    // Before the routes and the request record go: a closing socket may still report.
    for (const QPointer<Connection> &connection : std::as_const(d->open))
        delete connection.data();
}

bool HttpsTestServer::isListening() const
{
    // A failed plain listener also sets error, so this covers both listeners.
    return d->error.isEmpty() && d->tls.isListening();
}

QString HttpsTestServer::errorString() const
{
    return d->error;
}

QUrl HttpsTestServer::url(const QString &path) const
{
    if (d->relay) {
        // curl's Schannel backend matches only DNS names of a certificate, never its
        // IP addresses; the program only ever talks to named sites.
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(d->relayPort).arg(path));
    }
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(d->tls.serverPort()).arg(path));
}

QUrl HttpsTestServer::plainUrl(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(d->plain.serverPort()).arg(path));
}

void HttpsTestServer::route(const QByteArray &path, Response response)
{
    // Each request gets a copy of the same response; a file response is still resolved against
    // each request.
    d->routes.insert(path, [response](const Request &) { return response; });
}

void HttpsTestServer::handle(const QByteArray &path, Handler handler)
{
    // A later route or handler for the same path replaces the earlier one.
    d->routes.insert(path, std::move(handler));
}

void HttpsTestServer::setHandshakeDelay(std::chrono::milliseconds delay)
{
    // The delay is read when a connection is accepted, so it applies only to connections accepted
    // afterwards.
    d->handshakeDelay = delay;
    if (d->relay && d->askRelay("delay " + QByteArray::number(delay.count())) != "ok")
        qFatal("the TLS relay did not take the handshake delay");
}

const QList<HttpsTestServer::Request> &HttpsTestServer::requests() const
{
    return d->requests;
}

void HttpsTestServer::clearRequests()
{
    d->requests.clear();
}

int HttpsTestServer::connectionCount() const
{
    // Unlike openConnections, this also counts connections that have closed.
    return d->connections;
}

int HttpsTestServer::openConnections() const
{
    int count = 0;
    // A connection counts as open until finish has run, even before it is deleted.
    for (const QPointer<Connection> &connection : d->open)
        count += connection && connection->isOpen() ? 1 : 0;
    return count;
}

QList<QSslCertificate> HttpsTestServer::caCertificates() const
{
    // The certificate is self-signed, so it is its own authority.
    return {identity().certificate};
}

QString HttpsTestServer::caBundlePath() const
{
    // The PEM file for clients that take a path to a CA bundle.
    return identity().folder.filePath(QStringLiteral("cert.pem"));
}
