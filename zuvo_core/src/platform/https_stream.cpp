#include "https_stream.h"

#include "signal_or_timeout.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform {

namespace {

// Piece size bound: the network layer stops reading from the socket once this
// much is waiting, so memory stays flat however large the file is.
constexpr qint64 readBufferSize = 1024 * 1024LL;

// Fires whenever the reply has something new to look at.
class ReplyChanges : public QObject
{
    Q_OBJECT

public:
    explicit ReplyChanges(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::requestSent, this, &ReplyChanges::changed);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyChanges::changed);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyChanges::changed);
        connect(reply, &QNetworkReply::finished, this, &ReplyChanges::changed);
    }

signals:
    void changed();
};

bool headArrived(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// The address a redirect response sends the request on to, resolved against the
// address that answered; none for any other response.
std::optional<QUrl> redirectTarget(const QNetworkReply &reply)
{
    switch (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308: break;
    default: return std::nullopt;
    }
    const QByteArray location = reply.rawHeader("location");
    if (location.isEmpty())
        return std::nullopt;
    return reply.url().resolved(QUrl::fromEncoded(location));
}

} // namespace

HttpsStream::HttpsStream(QUrl url, const HttpHeaders &headers, std::chrono::milliseconds limit,
                         const QList<QSslCertificate> &extraCaCertificates)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_deadline(std::chrono::steady_clock::now() + limit)
{
    // Redirects are followed here, not by Qt, so that each one is judged before
    // anything is sent to it.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        m_request.setRawHeader(name, value);
    // A compressed body would not match the declared length or the byte ranges.
    m_request.setRawHeader("accept-encoding", "identity");
    m_request.setSslConfiguration(tlsConfiguration(extraCaCertificates));
    m_request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    send(url);
}

HttpsStream::~HttpsStream()
{
    retire();
    m_manager.release()->deleteLater();
}

void HttpsStream::send(const QUrl &url)
{
    m_request.setUrl(url);
    m_reply.reset(m_manager->get(m_request));
    m_reply->setReadBufferSize(readBufferSize);
    m_changes = std::make_unique<ReplyChanges>(m_reply.get());
}

void HttpsStream::retire()
{
    // The coroutine that owns the stream may have been resumed from inside one of
    // the reply's signals: everything is deleted once that emission has returned.
    QObject::disconnect(m_reply.get(), nullptr, m_changes.get(), nullptr);
    abort();
    m_changes.release()->deleteLater();
    m_reply.release()->deleteLater();
}

void HttpsStream::abort()
{
    if (!m_reply->isFinished())
        m_reply->abort();
}

QCoro::Task<bool> HttpsStream::waitForChange()
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    if (left.count() > 0
        && co_await SignalOrTimeout(static_cast<ReplyChanges *>(m_changes.get()), &ReplyChanges::changed, left))
        co_return true;
    m_timedOut = true;
    m_reply->abort();
    co_return false;
}

QCoro::Task<std::optional<HttpsFailure>> HttpsStream::head()
{
    QList<QUrl> asked {m_request.url()};
    for (;;) {
        if (std::optional<HttpsFailure> failed = co_await headOfThisRequest())
            co_return failed;
        const std::optional<QUrl> target = redirectTarget(*m_reply);
        if (!target)
            co_return std::nullopt;
        // No plain request may leave the machine, and every hop costs a handshake.
        if (!target->isValid() || target->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
            || target->host().isEmpty())
            co_return HttpsFailure {HttpsFailureKind::protocol, QStringLiteral("Insecure redirect")};
        if (asked.contains(*target))
            co_return HttpsFailure {HttpsFailureKind::protocol, QStringLiteral("Redirect loop")};
        if (asked.size() > maximumRedirects)
            co_return HttpsFailure {HttpsFailureKind::protocol, QStringLiteral("Too many redirects")};
        asked.append(*target);
        retire();
        send(*target);
    }
}

QCoro::Task<std::optional<HttpsFailure>> HttpsStream::headOfThisRequest()
{
    bool sent = false;
    QObject::connect(m_reply.get(), &QNetworkReply::requestSent, m_changes.get(), [&sent] { sent = true; });
    while (!sent && !headArrived(*m_reply) && !m_reply->isFinished()) {
        if (!co_await waitForChange())
            co_return failure();
    }
    while (!headArrived(*m_reply) && !m_reply->isFinished()) {
        if (!co_await waitForChange())
            co_return failure();
    }
    if (!headArrived(*m_reply))
        co_return failure();
    co_return std::nullopt;
}

int HttpsStream::status() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

std::optional<QByteArray> HttpsStream::header(const QByteArray &name) const
{
    if (!m_reply->hasRawHeader(name))
        return std::nullopt;
    return m_reply->rawHeader(name);
}

std::optional<qint64> HttpsStream::declaredLength() const
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    return length.toLongLong();
}

QCoro::Task<std::variant<QByteArray, HttpsFailure>> HttpsStream::nextPiece(qint64 gather,
                                                                           std::chrono::milliseconds within)
{
    while (m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) {
        if (!co_await waitForChange())
            co_return failure();
    }
    const qint64 wanted = std::min(gather, readBufferSize);
    const auto gathered = [this, wanted] { return m_reply->bytesAvailable() >= wanted || m_reply->isFinished(); };
    // Running out of time here is no failure: the piece is what has come.
    if (m_reply->bytesAvailable() > 0 && !gathered() && within.count() > 0)
        co_await SignalOrTimeout(static_cast<ReplyChanges *>(m_changes.get()), &ReplyChanges::changed, within,
                                 gathered);
    if (m_reply->bytesAvailable() > 0)
        co_return m_reply->read(readBufferSize);
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError || error == QNetworkReply::RemoteHostClosedError)
        co_return QByteArray();
    co_return failure();
}

HttpsFailure HttpsStream::failure() const
{
    if (m_timedOut)
        return {HttpsFailureKind::timeout, QStringLiteral("Zaman aşımı")};
    return httpsFailureOf(*m_reply);
}

} // namespace platform

#include "https_stream.moc"
