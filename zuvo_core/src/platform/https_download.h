#pragma once

#include "platform/https_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class NativeFile;

// How a body written by HttpsDownload::writeBody ended. A connection the server
// closes ends a body that has neither a length nor chunks: whether it was
// complete is the caller's judgement.
struct BodyEnd
{
    // Bytes written to the file, all of them before the end was told.
    qint64 written = 0;
    // The body ran on past the bytes it was allowed; what would pass them is not written.
    bool overran = false;
    // The connection closed or broke before the stated length or the last chunk.
    bool cut = false;
    std::optional<HttpsFailure> failure;
};

// One HTTPS GET of a large file, run on a transfer thread of its own: the body goes
// from the socket to the file there, never through the event loop, which gets the
// head and a few progress reports. Each wait (connecting, the whole response head,
// every next part of the body) has the same limit; the body as a whole has none.
// Destroying the download, or abort(), closes the connection.
class HttpsDownload
{
public:
    HttpsDownload(QUrl url, const HttpHeaders &headers, std::chrono::milliseconds limit,
                  const QList<QSslCertificate> &extraCaCertificates);
    ~HttpsDownload();
    HttpsDownload(const HttpsDownload &) = delete;
    HttpsDownload &operator=(const HttpsDownload &) = delete;

    // Waits for the response head; none once it is there. Redirects to https
    // addresses are followed, at most maximumRedirects of them, with the same
    // request headers; one to any other address fails the exchange before anything
    // is sent there.
    QCoro::Task<std::optional<HttpsFailure>> head();
    int status() const;
    std::optional<QByteArray> header(const QByteArray &name) const;
    std::optional<qint64> declaredLength() const;
    // The body comes in chunks, so that its end is told by the last one.
    bool chunked() const;

    // Writes the body to `file` at its position, at most `allowed` bytes when set.
    // `onWritten` is told the bytes written so far on the event loop, at most ten
    // times a second, and always once the last bytes are written. A failed write
    // ends the body and its FileSystemError is rethrown here.
    QCoro::Task<BodyEnd> writeBody(std::shared_ptr<NativeFile> file, std::optional<qint64> allowed,
                                   std::function<void(qint64)> onWritten);

    // Closes the connection within a few milliseconds, from any thread; a pending
    // wait ends with a failure.
    void abort();

private:
    struct Transfer;
    std::shared_ptr<Transfer> m_transfer;
};

} // namespace platform
