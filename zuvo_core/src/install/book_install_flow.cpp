#include "book_install_flow.h"

#include "device/device_detector.h"
#include "platform/diagnostics.h"
#include "platform/disk_space.h"
#include "platform/file_system_error.h"

#include <exception>

namespace {

// Passes a transfer's reports on under its phase.
TransferProgress relay(const BookInstallFlow::OnProgress &onProgress, BookInstallPhase phase)
{
    return [onProgress, phase](qint64 done, std::optional<qint64> total) { onProgress({phase, done, total}); };
}

// The services report the failures they expect as values: anything thrown past
// them is a fault of ours, which the parent is told as such and support can read.
UnexpectedError unexpected(const QString &step, const std::exception &error)
{
    const QString what = QString::fromLocal8Bit(error.what());
    diagnostic(QStringLiteral("BookInstallFlow"), step + QStringLiteral(": beklenmeyen hata: ") + what);
    return {what};
}

BookInstallResult widen(const PenInstallResult &result)
{
    return std::visit([](const auto &outcome) -> BookInstallResult { return outcome; }, result);
}

} // namespace

BookInstallFlow::Steps BookInstallFlow::steps(std::shared_ptr<BookDownloader> downloader)
{
    const QString cacheDir = downloader->cacheDir();
    return {[downloader = std::move(downloader)](RemoteBook book, TransferProgress progress,
                                                 std::shared_ptr<CancelToken> cancel) {
                return downloader->download(std::move(book), std::move(progress), std::move(cancel));
            },
            DeviceDetector::scanDrives, PenInstaller::install,
            [cacheDir](QString penRoot) { return DiskSpace::sameVolume(cacheDir, std::move(penRoot)); }};
}

QCoro::Task<BookInstallResult> BookInstallFlow::run(RemoteBook book, Steps steps, OnProgress onProgress,
                                                    std::shared_ptr<CancelToken> cancel)
{
    const FetchResult fetched = co_await fetch(book, steps, onProgress, cancel);
    const auto *done = std::get_if<DownloadDone>(&fetched);
    if (!done)
        co_return std::get<BookInstallResult>(fetched);
    const PenSearch search = co_await findPen(steps);
    const auto *pen = std::get_if<DetectedZuvoDevice>(&search);
    if (!pen)
        co_return std::get<BookInstallResult>(search);
    co_return co_await copyToPen(std::move(book), *done, *pen, std::move(steps), std::move(onProgress),
                                 std::move(cancel));
}

QCoro::Task<FetchResult> BookInstallFlow::fetch(RemoteBook book, Steps steps, OnProgress onProgress,
                                                std::shared_ptr<CancelToken> cancel)
{
    try {
        const DownloadResult downloaded =
            co_await steps.download(book, relay(onProgress, BookInstallPhase::downloading), cancel);
        if (const auto *failed = std::get_if<DownloadFailed>(&downloaded))
            co_return BookInstallResult {*failed};
        co_return std::get<DownloadDone>(downloaded);
    } catch (const std::exception &error) {
        co_return BookInstallResult {unexpected(QStringLiteral("indirme ") + book.id, error)};
    }
}

QCoro::Task<PenSearch> BookInstallFlow::findPen(Steps steps)
{
    try {
        const QList<DetectedZuvoDevice> pens = co_await steps.scanPens();
        if (pens.isEmpty())
            co_return BookInstallResult {NoPenFound {}};
        co_return pens.constFirst();
    } catch (const platform::FileSystemError &error) {
        diagnostic(QStringLiteral("BookInstallFlow"), QStringLiteral("kalem taranamadı: ") + error.toString());
        const QString reason =
            error.osMessage().isEmpty() ? error.message() : error.message() + QStringLiteral(": ") + error.osMessage();
        co_return BookInstallResult {ScanFailed {reason}};
    } catch (const std::exception &error) {
        co_return BookInstallResult {unexpected(QStringLiteral("tarama"), error)};
    }
}

QCoro::Task<BookInstallResult> BookInstallFlow::copyToPen(RemoteBook book, DownloadDone done, DetectedZuvoDevice pen,
                                                          Steps steps, OnProgress onProgress,
                                                          std::shared_ptr<CancelToken> cancel)
{
    onProgress({BookInstallPhase::copying, 0, done.header.size});
    try {
        const PenInstallResult installed =
            co_await steps.install(book.id, done.header, relay(onProgress, BookInstallPhase::copying), pen.root,
                                   done.file, cancel, relay(onProgress, BookInstallPhase::verifying));
        co_return widen(installed);
    } catch (const std::exception &error) {
        co_return unexpected(QStringLiteral("kopyalama ") + book.id, error);
    }
}
