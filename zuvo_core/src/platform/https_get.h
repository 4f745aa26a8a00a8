#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <utility>
#include <variant>

class QNetworkReply;

// One HTTPS GET read whole, for the small JSON documents of the catalog and the FAQ.
namespace platform {

// Each wait of one exchange has a limit of its own: connecting with the TLS
// handshake, then the response head, then the complete body (not the gap between
// two pieces of it), so an exchange ends within their sum.
struct HttpsLimits
{
    std::chrono::milliseconds open;
    std::chrono::milliseconds head;
    std::chrono::milliseconds body;

    static HttpsLimits each(std::chrono::milliseconds limit) { return {limit, limit, limit}; }
};

// Redirects followed before the exchange counts as a redirect loop (Qt would
// follow fifty, each a new handshake).
inline constexpr int maximumRedirects = 5;

// The TLS setup of every request: peer verification on, the system's certificate
// authorities plus the given ones.
QSslConfiguration tlsConfiguration(const QList<QSslCertificate> &extraCaCertificates);
// With extra authorities, the system's must be listed too: reading them takes a
// hundred milliseconds and more, so await this before tlsConfiguration to do it
// once, off the event loop, instead of stalling the loop on the first request.
QCoro::Task<void> loadTlsTrust(QList<QSslCertificate> extraCaCertificates);

// Why an exchange brought no complete response, in the order the callers test them.
enum class HttpsFailureKind { timeout, socket, protocol, other };

struct HttpsFailure
{
    HttpsFailureKind kind;
    // The network stack's own description ("Zaman aşımı" for a time-out).
    QString text;
};

// The failure a finished reply reports, told apart by its network error.
HttpsFailure httpsFailureOf(const QNetworkReply &reply);

// A response, whatever its status: complete, or cut off once its body passed the
// request's limit.
struct HttpsResponse
{
    int status;
    // Empty when the body passed the limit.
    QByteArray body;
    bool bodyOverLimit = false;
};

// "Sunucunun yanıtı çok büyük (16 MB sınırı aşıldı)." for a body that passed `bodyLimit` bytes.
QString bodyOverLimitText(qint64 bodyLimit);

using HttpsOutcome = std::variant<HttpsResponse, HttpsFailure>;
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Sends the GET through a network manager of its own and tears it down, aborting
// its connections, before the outcome is delivered. Redirects are followed but
// never from https to http. The body is asked for uncompressed; a successful
// response that is compressed all the same is a protocol failure. A body longer than `bodyLimit` bytes (declared so, or
// found so while it streams in) is not read on: the connection closes at once and
// the response says so, which keeps an endless or huge body out of memory. Never
// throws for network trouble.
QCoro::Task<HttpsOutcome> httpsGet(QUrl url, HttpHeaders headers, HttpsLimits limits, qint64 bodyLimit,
                                   QList<QSslCertificate> extraCaCertificates);

} // namespace platform
