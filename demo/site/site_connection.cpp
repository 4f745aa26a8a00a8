/*
 * Serves one HTTP request on one TLS socket and then closes the connection. The constructor wires
 * the socket's signals and a single-shot timer. readRequest gathers bytes until the blank line
 * that ends the head, then respond picks the resource, status and headers, and sendHead only
 * stores the head text. pump writes that head, then body pieces from nextPiece, as the socket
 * drains, and disconnects when nothing remains. The one timer acts by phase: an idle limit while
 * reading, the list delay while waiting, and the rate tick while sending. finish logs an early
 * close and schedules deletion.
 */
#include "site_connection.h"

#include "byte_range.h"

namespace demo {

namespace {

using namespace std::chrono_literals;

// A head with no blank line after this many bytes is answered with 400 instead of being read
// further.
constexpr qsizetype maxHeadBytes = 16 * 1024;
// pump stops writing once the socket's plain and encrypted queues together reach this, and resumes
// on encryptedBytesWritten.
constexpr qint64 highWater = 256 * 1024;
constexpr auto idleLimit = 20s;
// Each tick grants bytesPerSecond * 50 / 1000 bytes; at 100000 bytes per second that is 5000 bytes
// a tick.
constexpr auto tick = 50ms;

// Any status not listed, such as 500, gets the reason text "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    default: return "Status";
    }
}

// Matches the header name case-insensitively and returns the first match's trimmed value, or an
// empty array when no line has it. Trimming also drops the '\r' left on each line by splitting on
// '\n'.
QByteArray header(const QList<QByteArray> &lines, QByteArrayView name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

SiteConnection::SiteConnection(QSslSocket *socket, Settings settings, std::function<void(const QString &)> log)
    : m_socket(socket)
    , m_settings(settings)
    , m_log(std::move(log))
{
    // The connection owns the socket, so the socket is deleted with it, and m_socket, a QPointer,
    // turns null if the socket goes first.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, [this] { readRequest(); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
    connect(socket, &QSslSocket::disconnected, this, [this] { finish(); });
    // An error while still connected is left to the normal flow; only a lost connection ends the
    // exchange here.
    connect(socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
    m_timer.setSingleShot(true);
    // In Request the idle limit has passed and the client is dropped. In Waiting the list delay is
    // over and the stored head and body go out. In Body it is a rate tick.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Request) {
            finish();
        } else if (m_phase == Phase::Waiting) {
            m_phase = Phase::Body;
            pump();
        } else if (m_phase == Phase::Body) {
            // The allowance is replaced, not added to, so unused bytes do not pile up. The floor
            // of 1 keeps very low rates moving: at 10 bytes per second, 10 * 50 / 1000 is 0,
            // raised to 1.
            m_allowance = std::max<qint64>(1, m_settings.bytesPerSecond * tick.count() / 1000);
            pump();
        }
    });
    m_timer.start(idleLimit);
    // readyRead is emitted only for data that arrives later, so bytes already buffered before the
    // connections above are read here.
    readRequest();
}

void SiteConnection::readRequest()
{
    // Once a request is answered, later bytes from the client are ignored.
    if (m_phase != Phase::Request || !m_socket)
        return;
    m_input += m_socket->readAll();
    const qsizetype end = m_input.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_input.size() > maxHeadBytes) {
            m_logLine = QStringLiteral("? (head too long) 400");
            // Nothing more will be read, so the 400 goes out at once with an empty body.
            sendHead(400, {{"Content-Type", "text/plain"}}, 0);
            m_phase = Phase::Body;
            pump();
        }
        return;
    }
    // Only the head before the blank line is split; any body bytes after it are never looked at.
    const QList<QByteArray> lines = m_input.left(end).split('\n');
    // A missing method or target becomes an empty array through value(), which later fails the
    // method checks or the path lookup.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    QByteArray path = requestLine.value(1);
    // The query string is dropped, so "/x?a=1" is looked up as "/x".
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    respond(method, path, header(lines, "range"), header(lines, "if-range"));
}

void SiteConnection::respond(const QByteArray &method, const QByteArray &path, const QByteArray &range,
                             const QByteArray &ifRange)
{
    // The full head has arrived, so the idle limit no longer applies.
    m_timer.stop();
    m_logLine = QString::fromLatin1(method + ' ' + path);
    const bool head = method == "HEAD";
    // The demo's own request, from this computer only: the site publishes a
    // newer edition of a book, as the maker re-records one.
    if (method == "POST" && path.startsWith(SiteContent::newEditionPath())) {
        const QString id = QString::fromUtf8(path.mid(SiteContent::newEditionPath().size()));
        // Only a peer on the loopback address may publish an edition; any other peer gets 403
        // without the content changing.
        const bool local = m_socket && m_socket->peerAddress().isLoopback();
        const std::optional<int> edition = local ? m_settings.content->publishNewEdition(id) : std::nullopt;
        m_resource = Resource {"text/plain; charset=UTF-8",
                               edition ? id.toUtf8() + ": " + QByteArray::number(*edition) + ". baskı\n"
                                       : QByteArray("no such book\n"),
                               std::nullopt, false};
        m_remaining = m_resource.bytes.size();
        sendHead(edition     ? 200
                     : local ? 404
                             : 403,
                 {{"Content-Type", m_resource.contentType}}, m_resource.bytes.size());
        m_phase = Phase::Body;
        pump();
        return;
    }
    if (method != "GET" && !head) {
        sendHead(405, {{"Allow", "GET, HEAD"}, {"Content-Type", "text/plain"}}, 0);
        m_phase = Phase::Body;
        pump();
        return;
    }
    const std::optional<Resource> found = m_settings.content->find(path);
    if (!found) {
        m_resource = Resource {"text/plain", "not found\n", std::nullopt, false};
        // A HEAD answer still declares the full Content-Length but sends no body bytes.
        m_remaining = head ? 0 : m_resource.bytes.size();
        sendHead(404, {{"Content-Type", "text/plain"}}, m_resource.bytes.size());
        m_phase = Phase::Body;
        pump();
        return;
    }
    m_resource = *found;

    QList<std::pair<QByteArray, QByteArray>> headers {{"Content-Type", m_resource.contentType}};
    int status = 200;
    qint64 length = m_resource.bytes.size();
    if (m_resource.bookFile) {
        const Book &book = *m_resource.bookFile;
        // Without a Range header the whole file is sent with 200 from offset 0; otherwise
        // answerByteRange decides the status, start offset, size and Content-Range from the file's
        // length, ETag and Last-Modified.
        const ByteRangeAnswer answer = range.isEmpty()
            ? ByteRangeAnswer {200, 0, book.fileLength(), {}}
            : answerByteRange(range, ifRange, book.fileLength(), book.etag(), book.lastModified());
        status = answer.status;
        m_position = answer.first;
        length = answer.size;
        headers.append({{"Accept-Ranges", "bytes"}, {"ETag", book.etag()}, {"Last-Modified", book.lastModified()}});
        if (!answer.contentRange.isEmpty())
            headers.append({"Content-Range", answer.contentRange});
        if (status == 206)
            m_logLine += QStringLiteral(" (") + QString::fromLatin1(answer.contentRange) + QLatin1Char(')');
        // Only book files are sent at the set rate; lists, covers and the manual always go out at
        // full speed.
        m_throttled = m_settings.bytesPerSecond > 0;
    }
    m_remaining = head ? 0 : length;
    sendHead(status, headers, length);

    // The head is stored but not sent, so a list answer waits for the delay as a whole.
    if (m_resource.isList && m_settings.listDelay.count() > 0) {
        m_phase = Phase::Waiting;
        m_timer.start(m_settings.listDelay);
        return;
    }
    m_phase = Phase::Body;
    if (m_throttled) {
        // Starting at zero makes even the head wait for the first tick, which then grants the
        // first allowance.
        m_allowance = 0;
        m_timer.start(tick);
        return;
    }
    pump();
}

void SiteConnection::sendHead(int status, const QList<std::pair<QByteArray, QByteArray>> &headers, qint64 length)
{
    m_logLine += QLatin1Char(' ') + QString::number(status);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Connection: close holds because the connection closes itself after one answer.
    head +=
        "Content-Length: " + QByteArray::number(length) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    // Written by pump, so that the list delay holds back the whole answer, as a slow site would.
    m_head = head;
}

QByteArray SiteConnection::nextPiece(qint64 max)
{
    // Never goes past the remaining count: with 10 bytes left and max 65536 the piece is 10 bytes.
    const qint64 size = std::min(max, m_remaining);
    QByteArray piece = m_resource.bookFile ? bookfile::bytes(m_resource.bookFile->recipe(), m_position, size)
                                           : m_resource.bytes.mid(m_position, size);
    m_position += size;
    m_remaining -= size;
    return piece;
}

void SiteConnection::pump()
{
    // Also guards against signals that arrive while still reading, waiting, or after the answer is
    // done.
    if (m_phase != Phase::Body || !m_socket)
        return;
    if (!m_head.isEmpty()) {
        m_socket->write(m_head);
        m_head.clear();
    }
    // A zero-length body, as for HEAD or errors, skips the loop and closes right after the head.
    while (m_remaining > 0) {
        if (m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() >= highWater)
            return;
        qint64 size = 64 * 1024;
        if (m_throttled) {
            if (m_allowance <= 0) {
                // The timer may already be running from the timeout handler; restarting it would
                // push the next tick back.
                if (!m_timer.isActive())
                    m_timer.start(tick);
                return;
            }
            size = std::min(size, m_allowance);
            m_allowance -= size;
        }
        m_socket->write(nextPiece(size));
    }
    // Done keeps the later disconnected signal from logging the request a second time.
    m_phase = Phase::Done;
    if (m_log)
        m_log(m_logLine);
    // Closing waits for the written bytes to leave.
    m_socket->disconnectFromHost();
}

void SiteConnection::finish()
{
    // Only an answer that was still pending or being sent counts as closed by the client; an idle
    // close in Request is not logged.
    if (m_phase == Phase::Body || m_phase == Phase::Waiting) {
        if (m_log)
            m_log(m_logLine + QStringLiteral(" (closed by the client)"));
    }
    m_phase = Phase::Done;
    m_timer.stop();
    // Deferred deletion, because finish runs inside this object's own signal handlers.
    deleteLater();
}

} // namespace demo
