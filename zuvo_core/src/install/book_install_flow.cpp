#include "book_install_flow.h"

#include "device/device_detector.h"

#include <exception>

namespace {

// Passes a transfer's reports on under its phase.
TransferProgress relay(const BookInstallFlow::OnProgress &onProgress, BookInstallPhase phase)
{
    return [onProgress, phase](qint64 done, std::optional<qint64> total) { onProgress({phase, done, total}); };
}

QString textOf(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

} // namespace

BookInstallFlow::Steps BookInstallFlow::steps(std::shared_ptr<BookDownloader> downloader)
{
    return {[downloader = std::move(downloader)](RemoteBook book, TransferProgress progress,
                                                 std::shared_ptr<CancelToken> cancel) {
                return downloader->download(std::move(book), std::move(progress), std::move(cancel));
            },
            DeviceDetector::scanDrives, PenInstaller::install};
}

QCoro::Task<BookInstallResult> BookInstallFlow::run(RemoteBook book, Steps steps, OnProgress onProgress,
                                                    std::shared_ptr<CancelToken> cancel)
{
    const DownloadResult downloaded = co_await fetch(book, steps, onProgress, cancel);
    if (const auto *failed = std::get_if<DownloadFailed>(&downloaded))
        co_return *failed;
    co_return co_await deliver(std::move(book), std::get<DownloadDone>(downloaded), std::move(steps),
                               std::move(onProgress), std::move(cancel));
}

QCoro::Task<DownloadResult> BookInstallFlow::fetch(RemoteBook book, Steps steps, OnProgress onProgress,
                                                   std::shared_ptr<CancelToken> cancel)
{
    // The services report the failures they expect as values; anything else
    // ends the step as its most general failure, so that callers need expect none.
    try {
        co_return co_await steps.download(book, relay(onProgress, BookInstallPhase::downloading), cancel);
    } catch (const std::exception &error) {
        co_return DownloadFailed {DownloadError::fileSystem, textOf(error)};
    }
}

QCoro::Task<BookInstallResult> BookInstallFlow::deliver(RemoteBook book, DownloadDone done, Steps steps,
                                                        OnProgress onProgress, std::shared_ptr<CancelToken> cancel)
{
    QList<DetectedZuvoDevice> pens;
    try {
        pens = co_await steps.scanPens();
    } catch (const std::exception &) {
        // A scan that fails as a whole has found no pen.
    }
    if (pens.isEmpty())
        co_return NoPenFound {};

    onProgress({BookInstallPhase::copying, 0, done.header.size});
    PenInstallResult installed = PenInstallFailed {PenInstallError::copyFailed, QString()};
    try {
        installed = co_await steps.install(book.id, done.header, relay(onProgress, BookInstallPhase::copying),
                                           pens.constFirst().root, done.file, cancel,
                                           relay(onProgress, BookInstallPhase::verifying));
    } catch (const std::exception &error) {
        installed = PenInstallFailed {PenInstallError::copyFailed, textOf(error)};
    }
    co_return std::visit([](const auto &outcome) -> BookInstallResult { return outcome; }, installed);
}
