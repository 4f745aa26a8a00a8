#include "https_stream.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform {

namespace {

// Piece size bound: the network layer stops reading from the socket once this
// much is waiting, so memory stays flat however large the file is.
constexpr qint64 readBufferSize = 1024 * 1024;

// Fires whenever the reply has something new to look at.
class ReplyChanges : public QObject
{
    Q_OBJECT

public:
    explicit ReplyChanges(QNetworkReply *reply)
    {
        for (auto signal : {&QNetworkReply::metaDataChanged, &QNetworkReply::readyRead, &QNetworkReply::finished})
            connect(reply, signal, this, &ReplyChanges::changed);
        connect(reply, &QNetworkReply::requestSent, this, &ReplyChanges::changed);
    }

signals:
    void changed();
};

bool headArrived(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

HttpsStream::HttpsStream(QUrl url, const HttpHeaders &headers, std::chrono::milliseconds limit,
                         const QList<QSslCertificate> &extraCaCertificates)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_limit(limit)
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A compressed body would not match the declared length or the byte ranges.
    request.setRawHeader("accept-encoding", "identity");
    request.setSslConfiguration(tlsConfiguration(extraCaCertificates));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply.reset(m_manager->get(request));
    m_reply->setReadBufferSize(readBufferSize);
    m_changes = std::make_unique<ReplyChanges>(m_reply.get());
}

HttpsStream::~HttpsStream()
{
    m_changes.reset();
    if (m_reply) {
        m_reply->abort();
        // Deleted later: a wait may have been resumed from inside one of its signals.
        m_reply.release()->deleteLater();
    }
    m_manager.release()->deleteLater();
}

void HttpsStream::abort()
{
    m_reply->abort();
}

QCoro::Task<bool> HttpsStream::waitForChange(std::chrono::milliseconds limit)
{
    const auto changed = co_await qCoro(static_cast<ReplyChanges *>(m_changes.get()), &ReplyChanges::changed, limit);
    if (changed)
        co_return true;
    m_timedOut = true;
    m_reply->abort();
    co_return false;
}

QCoro::Task<std::optional<HttpsFailure>> HttpsStream::head()
{
    // Connecting (with the handshake and the request going out) has one limit,
    // waiting for the head another.
    bool sent = false;
    QObject::connect(m_reply.get(), &QNetworkReply::requestSent, m_changes.get(), [&sent] { sent = true; });
    while (!sent && !headArrived(*m_reply) && !m_reply->isFinished()) {
        if (!co_await waitForChange(m_limit))
            co_return failure();
    }
    while (!headArrived(*m_reply) && !m_reply->isFinished()) {
        if (!co_await waitForChange(m_limit))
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

QCoro::Task<std::variant<QByteArray, HttpsFailure>> HttpsStream::nextPiece()
{
    while (m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) {
        if (!co_await waitForChange(m_limit))
            co_return failure();
    }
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
