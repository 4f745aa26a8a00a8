#include "https_get.h"

#include "off_loop.h"

#include "sleep.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <optional>

namespace platform {

namespace {

using Error = QNetworkReply::NetworkError;

// What Qt may hold of a body before it is taken: it stops reading from the socket
// once this much waits.
constexpr qint64 readBufferSize = 1024 * 1024LL;

bool isProxyAuthentication(Error error)
{
    return error == QNetworkReply::ProxyAuthenticationRequiredError;
}

// Qt reports statuses such as 404 or 500 as errors too; those replies are complete
// responses. Transport failures are the network layer's and the proxy's errors and
// the protocol errors that leave no status behind.
bool isTransportFailure(Error error, bool hasStatus)
{
    const int code = int(error);
    if (code == 0)
        return false;
    if (!hasStatus)
        return true;
    return (code < 100) || (code < 200 && !isProxyAuthentication(error)) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

HttpsFailureKind kindOf(Error error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: // unreachable networks among others
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError: return HttpsFailureKind::socket;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return HttpsFailureKind::protocol;
    default:
        // Among others: TLS handshake and certificate failures, and cancellation.
        return HttpsFailureKind::other;
    }
}

// The system's certificate authorities, read once; touched only on the event loop.
std::optional<QList<QSslCertificate>> &systemAuthorities()
{
    static std::optional<QList<QSslCertificate>> authorities;
    return authorities;
}

} // namespace

QCoro::Task<void> loadTlsTrust(QList<QSslCertificate> extraCaCertificates)
{
    if (extraCaCertificates.isEmpty() || systemAuthorities())
        co_return;
    // Every caller that comes while they are read (the catalog, the FAQ, each
    // cover, a download) awaits the same reading.
    static const QFuture<QList<QSslCertificate>> reading =
        QtConcurrent::run(fileThreadPool(), [] { return QSslConfiguration::systemCaCertificates(); });
    QList<QSslCertificate> system = co_await reading;
    if (!systemAuthorities())
        systemAuthorities() = std::move(system);
}

QSslConfiguration tlsConfiguration(const QList<QSslCertificate> &extraCaCertificates)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaCertificates.isEmpty()) {
        // Setting any CA list stops Qt from consulting the system's on demand, so
        // the system's are listed explicitly.
        if (!systemAuthorities())
            systemAuthorities() = QSslConfiguration::systemCaCertificates();
        tls.setCaCertificates(*systemAuthorities() + extraCaCertificates);
    }
    return tls;
}

HttpsFailure httpsFailureOf(const QNetworkReply &reply)
{
    return {kindOf(reply.error()), reply.errorString()};
}

QString bodyOverLimitText(qint64 bodyLimit)
{
    return QStringLiteral("Sunucunun yanıtı çok büyük (%1 MB sınırı aşıldı).").arg(bodyLimit / (1024LL * 1024));
}

QCoro::Task<HttpsOutcome> httpsGet(QUrl url, HttpHeaders headers, HttpsLimits limits, qint64 bodyLimit,
                                   QList<QSslCertificate> extraCaCertificates)
{
    co_await loadTlsTrust(extraCaCertificates);
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Qt's own decompression reports a failed one as a success, with bytes that
    // were never part of the body: so nothing compressed is asked for.
    request.setRawHeader("accept-encoding", "identity");
    request.setSslConfiguration(tlsConfiguration(extraCaCertificates));

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The body is taken as it arrives, so that Qt's own buffer stays small and the
    // limit is checked piece by piece.
    reply->setReadBufferSize(readBufferSize);
    QByteArray body;
    bool overLimit = false;
    const auto takeBody = [&] {
        if (overLimit || !reply->isOpen())
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        body += reply->readAll();
        if (body.size() > bodyLimit || (declared.isValid() && declared.toLongLong() > bodyLimit)) {
            overLimit = true;
            body = QByteArray();
            reply->abort();
        }
    };
    enum class Wait { open, head, body } wait = Wait::open;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.callOnTimeout([&] {
        timedOut = true;
        reply->abort();
    });
    const auto advance = [&](Wait next, std::chrono::milliseconds duration) {
        if (wait < next) {
            wait = next;
            limit.start(duration);
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &limit, [&] { advance(Wait::head, limits.head); });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &limit, [&] { advance(Wait::head, limits.head); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &limit, [&] {
        advance(Wait::body, limits.body);
        takeBody();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &limit, [&] {
        advance(Wait::body, limits.body);
        takeBody();
    });
    limit.start(limits.open);

    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    limit.stop();
    // The reply resumed us from inside its own signal (or from abort()); let that
    // call return before the reply and its manager are destroyed.
    co_await sleepFor(std::chrono::milliseconds(0));

    // An aborted reply is closed and has nothing left to read.
    takeBody();
    const Error error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString errorText = reply->errorString();
    const QByteArray coding = reply->rawHeader("content-encoding").trimmed().toLower();
    reply.reset();
    manager.clearConnectionCache();

    if (overLimit)
        co_return HttpsResponse {status.toInt(), {}, true};
    if (timedOut)
        co_return HttpsFailure {HttpsFailureKind::timeout, QStringLiteral("Zaman aşımı")};
    if (isTransportFailure(error, status.isValid()))
        co_return HttpsFailure {kindOf(error), errorText};
    // A body compressed all the same cannot be read: what it would unpack to (a
    // bomb, half a list) is never parsed. The status of an error page still decides.
    const bool success = status.toInt() >= 200 && status.toInt() < 300;
    if (success && !coding.isEmpty() && coding != "identity")
        co_return HttpsFailure {HttpsFailureKind::protocol,
                                QStringLiteral("Sunucunun yanıtı çözülemedi (%1).").arg(QString::fromLatin1(coding))};
    co_return HttpsResponse {status.toInt(), std::move(body)};
}

} // namespace platform
