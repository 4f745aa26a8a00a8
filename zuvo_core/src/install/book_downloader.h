#pragma once

#include "catalog/book_api.h"
#include "install/cancel_token.h"
#include "install/transfer_progress.h"
#include "models/bnf_file.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace platform {
struct BodyEnd;
}

enum class DownloadError { noUrl, notFound, http, unreachable, network, diskFull, invalidFile, cancelled, fileSystem };
QString downloadErrorName(DownloadError error);

struct DownloadFailed
{
    DownloadError error;
    QString detail;
    // The server's answer for notFound and http; the system's error code of a failed file step.
    std::optional<int> httpStatus = std::nullopt;
    std::optional<int> osCode = std::nullopt;
};
// The finished book file in the cache folder and its header.
struct DownloadDone
{
    QString file;
    BnfHeader header;
    // Why the cached file is given although the site was asked for a newer one:
    // none when the site confirmed it, or was not asked.
    std::optional<DownloadFailed> newerMissed = std::nullopt;
};
using DownloadResult = std::variant<DownloadDone, DownloadFailed>;

// Brings a catalog book's file into a cache folder: reused while the catalog's
// address is unchanged and the server, asked with the validator it gave, has no
// newer file; resumed after an interruption with a range request guarded by a
// validator, and accepted only with a valid book header.
class BookDownloader
{
public:
    // Free bytes on the drive holding a path, or none when unknown.
    using FreeBytes = std::function<QCoro::Task<std::optional<qint64>>(QString path)>;

    static constexpr std::chrono::milliseconds defaultTimeout {std::chrono::seconds(30)};
    static constexpr qint64 reserveBytes = 50LL * 1024 * 1024;

    explicit BookDownloader(QString cacheDir = defaultCacheDir(), FreeBytes freeBytes = defaultFreeBytes(),
                            std::chrono::milliseconds timeout = defaultTimeout,
                            QList<QSslCertificate> extraCaCertificates = defaultExtraCaCertificates());

    const QString &cacheDir() const { return m_cacheDir; }

    // A cached file stored with a validator is checked with the server first and
    // replaced when the server has a newer one; when the check or the replacement
    // fails (other than by a stop), the cached file is used, with the failure as
    // its newerMissed.
    QCoro::Task<DownloadResult> download(RemoteBook book, TransferProgress onProgress,
                                         std::shared_ptr<CancelToken> cancel = nullptr);
    // A finished download that still belongs to the book's current address, without
    // asking the server.
    QCoro::Task<std::optional<DownloadDone>> cached(RemoteBook book);
    // The headers of those of `books` whose download is cached, by book id. The
    // cache folder is listed once, so a large catalog costs a look per cached
    // book, not per book.
    QCoro::Task<QHash<QString, BnfHeader>> cachedHeaders(QList<RemoteBook> books);

    static QString defaultCacheDir();
    static FreeBytes defaultFreeBytes();
    static QList<QSslCertificate> defaultExtraCaCertificates();
    // The largest file length a server's headers are taken to state (4 EiB): far beyond
    // any book, and far enough below the 64-bit limit for the space arithmetic.
    static constexpr qint64 largestStatedLength = qint64(1) << 62;
    // The part of the file that a 206 carries: bytes first to last, of a file of
    // total bytes when the server states it.
    struct ContentRange
    {
        qint64 first;
        qint64 last;
        std::optional<qint64> total;

        friend bool operator==(const ContentRange &, const ContentRange &) = default;
    };
    // A Content-Range value "bytes first-last/total" with decimal digits only and
    // first <= last < total; none for anything else. A total of "*", or one
    // beyond largestStatedLength, is not stated.
    static std::optional<ContentRange> parseContentRange(const std::optional<QByteArray> &value);

private:
    // The partial state is gone and the book is fetched again from its first
    // byte; `ifAgain` is the outcome when the fresh start ends so too.
    struct Restart
    {
        DownloadFailed ifAgain;
    };
    // The server still has the file of the validator the request was conditional on.
    struct Unchanged
    {
    };
    using TransferOutcome = std::variant<DownloadResult, Restart, Unchanged>;
    // A finished download and the validator it was stored with.
    struct CachedFile
    {
        DownloadDone done;
        std::optional<QByteArray> validator;
    };

    // download without its lines in the support log.
    QCoro::Task<DownloadResult> fetch(RemoteBook book, TransferProgress onProgress,
                                      std::shared_ptr<CancelToken> cancel);
    // `current` is the validator of the cached file, which makes the request conditional.
    QCoro::Task<TransferOutcome> transfer(RemoteBook book, QUrl uri, std::optional<QByteArray> current,
                                          TransferProgress onProgress, std::shared_ptr<CancelToken> cancel);
    // The parts of transfer, in the order it takes them (in book_downloader.cpp).
    struct Attempt;
    struct ResumePoint;
    struct BodyPlan;
    struct Exchange;
    QCoro::Task<ResumePoint> resumePoint(Attempt attempt);
    QCoro::Task<Exchange> takeAnswer(Attempt attempt, qint64 offset, bool conditional);
    static QCoro::Task<std::variant<BodyPlan, TransferOutcome>> planBody(Attempt attempt, qint64 offset,
                                                                         bool conditional);
    QCoro::Task<std::optional<DownloadFailed>> noRoomFor(BodyPlan plan);
    static QCoro::Task<platform::BodyEnd> receiveBody(Attempt attempt, BodyPlan plan,
                                                      std::optional<QByteArray> validator);
    QCoro::Task<std::optional<TransferOutcome>> judgeBody(Attempt attempt, BodyPlan plan, platform::BodyEnd body,
                                                          std::optional<QByteArray> validator);
    static TransferOutcome conclusion(Exchange exchange, bool cancelled);
    QCoro::Task<std::optional<CachedFile>> cachedFile(RemoteBook book);
    // Validates a complete partial file and gives it its final name. Unless the
    // server stated where the body ends, a file breaking the size rule stays a
    // part to be resumed.
    QCoro::Task<DownloadResult> finish(RemoteBook book, QString part, QString meta, std::optional<QByteArray> validator,
                                       bool lengthConfirmed);
    QString cacheFile(const QString &id, const QString &suffix) const;
    static QCoro::Task<std::optional<QJsonObject>> readJson(QString file);
    // `json` is a compact object whose keys are already in their order.
    static QCoro::Task<void> writeJson(QString file, QByteArray json);

    QString m_cacheDir;
    FreeBytes m_freeBytes;
    std::chrono::milliseconds m_timeout;
    QList<QSslCertificate> m_extraCaCertificates;
};
