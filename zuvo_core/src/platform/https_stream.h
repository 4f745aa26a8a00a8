#pragma once

#include "platform/https_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// One HTTPS GET on the event loop whose body is taken piece by piece as it
// arrives, for a few bytes of a large file (a book's header; the book itself
// comes through HttpsDownload on a transfer thread). The whole exchange has one
// limit, so that a server dripping its head or body cannot hold the caller: a wait
// past it fails as a time-out. The stream owns its network manager: destroying
// it, or abort(), closes the connection at once.
class HttpsStream
{
public:
    HttpsStream(QUrl url, const HttpHeaders &headers, std::chrono::milliseconds limit,
                const QList<QSslCertificate> &extraCaCertificates);
    ~HttpsStream();
    HttpsStream(const HttpsStream &) = delete;
    HttpsStream &operator=(const HttpsStream &) = delete;

    // Waits for the response head; none once it is there. Redirects to https
    // addresses are followed, at most maximumRedirects of them, with the same
    // request headers; one to any other address, or back to an address already
    // asked, fails the exchange before anything is sent there.
    QCoro::Task<std::optional<HttpsFailure>> head();
    int status() const;
    std::optional<QByteArray> header(const QByteArray &name) const;
    std::optional<qint64> declaredLength() const;

    // The next piece of the body, empty at its end. A connection the server closes
    // ends the body: whether it was complete is the caller's judgement. Once the
    // first bytes are there, more are gathered until `gather` bytes (at most 1 MiB)
    // have come or `within` has passed, which saves the caller steps per byte.
    QCoro::Task<std::variant<QByteArray, HttpsFailure>>
    nextPiece(qint64 gather = 0, std::chrono::milliseconds within = std::chrono::milliseconds(0));

    // Closes the connection now; a pending wait ends with a failure.
    void abort();

private:
    void send(const QUrl &url);
    // Lets go of the current reply, closing its connection.
    void retire();
    QCoro::Task<std::optional<HttpsFailure>> headOfThisRequest();
    QCoro::Task<bool> waitForChange();
    HttpsFailure failure() const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkRequest m_request;
    std::unique_ptr<QNetworkReply> m_reply;
    std::unique_ptr<QObject> m_changes;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_timedOut = false;
};

} // namespace platform
