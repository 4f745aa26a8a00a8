#include "https_download.h"

#include "platform/file_system.h"
#include "platform/off_loop.h"

#include <QCoroFuture>
#include <QObject>
#include <QSslCertificate>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>

#include <atomic>
#include <exception>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes are written in pieces of what arrives within a few milliseconds, up to
// 64 KiB: a slow body still reaches the file (and its progress the window) as it
// comes. Pieces of 512 KiB made the kernel's page cache slow on and off (writes
// of up to 18 ms, a second of system time per 256 MiB) where 64 KiB never was.
constexpr qint64 gatherBytes = 64 * 1024LL;
constexpr milliseconds gatherTime {20};
constexpr milliseconds reportInterval {100};
// What the socket is read in, as the curl tool does: a TLS record at a time would
// cost a write callback and a trip round the transfer loop per 16 KiB.
constexpr long receiveBytes = 256 * 1024L;
// The longest the transfer thread sleeps without looking at its clocks: a stop
// wakes it at once, this only bounds a missed wake-up.
constexpr milliseconds longestSleep {1000};

// Never destroyed, like the file threads: a transfer stuck in a system call
// must not hold up the program's exit.
QThreadPool *transferThreads()
{
    static QThreadPool *const pool = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(4);
        return threads;
    }();
    return pool;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpsFailureKind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpsFailureKind::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpsFailureKind::socket;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY: return HttpsFailureKind::protocol;
    default: return HttpsFailureKind::other;
    }
}

QByteArray pemOf(const QList<QSslCertificate> &certificates)
{
    QByteArray pem;
    for (const QSslCertificate &certificate : certificates)
        pem += certificate.toPem();
    return pem;
}

} // namespace

// Everything the transfer thread touches. A step runs on that thread while the
// loop awaits it, so the two never use the state at once; only `aborted` and the
// wake-up cross while a step runs.
struct HttpsDownload::Transfer
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *requestHeaders = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    milliseconds limit {0};
    Clock::time_point deadline;
    bool connected = false;
    std::atomic<bool> aborted = false;
    std::optional<CURLcode> result;

    int status = 0;
    // The headers of the response under way, then of the final one; names in lower case.
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool headDone = false;

    bool writing = false;
    std::shared_ptr<NativeFile> file;
    std::optional<qint64> allowed;
    QByteArray gathered;
    Clock::time_point gatheredSince;
    qint64 written = 0;
    bool overran = false;
    std::exception_ptr fileError;

    // Reports go to the loop through this object, which lives there, to a sink that
    // the body's end closes.
    QObject *reports = new QObject;
    struct Sink
    {
        std::function<void(qint64)> onWritten;
        qint64 told = 0;
    };
    std::shared_ptr<Sink> sink;
    qint64 reported = 0;
    Clock::time_point lastReport;

    ~Transfer()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(requestHeaders);
        reports->deleteLater();
    }

    static size_t onHeader(char *data, size_t, size_t size, void *self)
    {
        // The head has one limit as a whole: a server sending it a line or a byte at
        // a time cannot stretch it.
        auto *transfer = static_cast<Transfer *>(self);
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        if (line.startsWith("HTTP/")) {
            transfer->status = line.split(' ').value(1).toInt();
            transfer->headers.clear();
        } else if (line.isEmpty()) {
            // curl follows a redirect that names its target; the head is the final response's.
            const bool followed = isRedirect(transfer->status) && transfer->header("location");
            transfer->headDone = transfer->status >= 200 && !followed;
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            transfer->headers.emplaceBack(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        return size;
    }

    static size_t onBody(char *data, size_t, size_t size, void *self)
    {
        auto *transfer = static_cast<Transfer *>(self);
        if (!transfer->writing)
            return CURL_WRITEFUNC_PAUSE;
        if (transfer->fileError)
            return 0;
        const Clock::time_point now = Clock::now();
        transfer->deadline = now + transfer->limit;
        if (transfer->allowed && transfer->written + transfer->gathered.size() + qint64(size) > *transfer->allowed) {
            transfer->overran = true;
            return 0;
        }
        if (transfer->gathered.isEmpty())
            transfer->gatheredSince = now;
        transfer->gathered.append(data, qsizetype(size));
        if (transfer->gathered.size() >= gatherBytes && !transfer->store())
            return 0;
        return size;
    }

    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key == name)
                return value;
        return std::nullopt;
    }

    // Writes what was gathered; false once a write has failed.
    bool store()
    {
        try {
            file->write(gathered);
            written += gathered.size();
            // Keeps the buffer's memory for the next piece.
            gathered.resize(0);
            return true;
        } catch (...) {
            fileError = std::current_exception();
            return false;
        }
    }

    void report()
    {
        const Clock::time_point now = Clock::now();
        if (written == reported || now - lastReport < reportInterval)
            return;
        reported = written;
        lastReport = now;
        QMetaObject::invokeMethod(
            reports,
            [sink = sink, bytes = written] {
                if (sink->onWritten && bytes > sink->told) {
                    sink->told = bytes;
                    sink->onWritten(bytes);
                }
            },
            Qt::QueuedConnection);
    }

    // Drives the transfer on the calling thread until `enough` holds or it ends.
    void run(const std::function<bool()> &enough)
    {
        while (!result && !enough()) {
            if (aborted) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            const Clock::time_point now = Clock::now();
            curl_off_t handshake = 0;
            if (!connected && curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &handshake) == CURLE_OK
                && handshake > 0) {
                // Connecting had its own limit; the head's wait starts now.
                connected = true;
                deadline = now + limit;
            }
            if (writing) {
                if (!gathered.isEmpty() && now - gatheredSince >= gatherTime && !fileError && !overran)
                    store();
                report();
            }
            if (fileError || overran) {
                result = result.value_or(CURLE_WRITE_ERROR);
                break;
            }
            if (result || enough())
                break;
            if (now >= deadline) {
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            Clock::time_point wake = std::min(deadline, now + longestSleep);
            if (writing && !gathered.isEmpty())
                wake = std::min(wake, gatheredSince + gatherTime);
            if (writing && written != reported)
                wake = std::min(wake, lastReport + reportInterval);
            const auto sleep = std::chrono::duration_cast<milliseconds>(wake - now).count();
            curl_multi_poll(multi, nullptr, 0, int(std::max<qint64>(1, sleep)), nullptr);
        }
    }

    HttpsFailure failure() const
    {
        // Connecting too long, or any later wait.
        if (*result == CURLE_OPERATION_TIMEDOUT)
            return {HttpsFailureKind::timeout, QStringLiteral("Zaman aşımı")};
        if (*result == CURLE_ABORTED_BY_CALLBACK)
            return {HttpsFailureKind::other, QStringLiteral("İşlem durduruldu")};
        const char *text = errorText[0] ? errorText : curl_easy_strerror(*result);
        return {kindOf(*result), QString::fromUtf8(text)};
    }
};

HttpsDownload::HttpsDownload(QUrl url, const HttpHeaders &headers, milliseconds limit,
                             const QList<QSslCertificate> &extraCaCertificates)
    : m_transfer(std::make_shared<Transfer>())
{
    transferThreads();
    Transfer &transfer = *m_transfer;
    transfer.limit = limit;
    transfer.multi = curl_multi_init();
    transfer.easy = curl_easy_init();
    for (const auto &[name, value] : headers)
        transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, (name + ": " + value).constData());
    // A compressed body would not match the declared length or the byte ranges.
    transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, "accept-encoding: identity");
    CURL *easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    // No plain request may leave the machine, not even to follow a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(maximumRedirects));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.requestHeaders);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limit.count()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBytes);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (!extraCaCertificates.isEmpty()) {
        // Added to the system's authorities, which stay in use.
        const QByteArray pem = pemOf(extraCaCertificates);
        curl_blob blob {const_cast<char *>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_multi_add_handle(transfer.multi, easy);
    transfer.deadline = Clock::now() + limit;
}

HttpsDownload::~HttpsDownload()
{
    abort();
}

void HttpsDownload::abort()
{
    m_transfer->aborted = true;
    curl_multi_wakeup(m_transfer->multi);
}

QCoro::Task<std::optional<HttpsFailure>> HttpsDownload::head()
{
    co_await QtConcurrent::run(transferThreads(),
                               [transfer = m_transfer] { transfer->run([&transfer] { return transfer->headDone; }); });
    if (m_transfer->headDone)
        co_return std::nullopt;
    co_return m_transfer->failure();
}

int HttpsDownload::status() const
{
    return m_transfer->status;
}

std::optional<QByteArray> HttpsDownload::header(const QByteArray &name) const
{
    return m_transfer->header(name.toLower());
}

std::optional<qint64> HttpsDownload::declaredLength() const
{
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return qint64(length);
}

bool HttpsDownload::chunked() const
{
    return m_transfer->header("transfer-encoding").value_or(QByteArray()).toLower().contains("chunked");
}

QCoro::Task<BodyEnd> HttpsDownload::writeBody(std::shared_ptr<NativeFile> file, std::optional<qint64> allowed,
                                              std::function<void(qint64)> onWritten)
{
    Transfer &transfer = *m_transfer;
    transfer.file = std::move(file);
    transfer.allowed = allowed;
    transfer.sink = std::make_shared<Transfer::Sink>(Transfer::Sink {std::move(onWritten)});
    transfer.gathered.reserve(gatherBytes + receiveBytes);
    transfer.lastReport = Clock::now();
    co_await QtConcurrent::run(transferThreads(), [transfer = m_transfer] {
        prepareFileThread();
        transfer->writing = true;
        transfer->deadline = Clock::now() + transfer->limit;
        if (!transfer->result)
            curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        transfer->run([] { return false; });
        if (!transfer->gathered.isEmpty() && !transfer->fileError && !transfer->overran)
            transfer->store();
    });
    // The last report is told here, whatever is still queued; the sink then closes.
    const std::shared_ptr<Transfer::Sink> sink = std::exchange(transfer.sink, nullptr);
    if (transfer.written > sink->told)
        sink->onWritten(transfer.written);
    sink->onWritten = {};
    transfer.file.reset();
    if (transfer.fileError)
        std::rethrow_exception(transfer.fileError);
    // A connection that breaks instead of closing (a reset; Schannel under Wine at
    // the server's close_notify) cuts a body of stated length or in chunks, and
    // ends one without either as a close would: the book's own size then tells
    // whether it came whole.
    const bool broke = *transfer.result == CURLE_RECV_ERROR;
    const bool framed = declaredLength() || chunked();
    BodyEnd end {transfer.written, transfer.overran, *transfer.result == CURLE_PARTIAL_FILE || (broke && framed),
                 std::nullopt};
    if (!transfer.overran && *transfer.result != CURLE_OK && !end.cut && !broke)
        end.failure = transfer.failure();
    co_return end;
}

} // namespace platform
