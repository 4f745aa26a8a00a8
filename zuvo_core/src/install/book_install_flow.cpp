/*
 * Gets one catalog book onto a pen by chaining injected steps: a drive scan, an optional setup and
 * refusal check of the pen found, the download into the cache, a second scan, and the copy and
 * verify onto the first pen of that scan. Each step is a coroutine taken from Steps, so any of
 * them can be swapped. Every outcome, thrown faults included, folds into one BookInstallResult
 * variant. Transfer reports are tagged with their phase on their way to the single OnProgress
 * callback.
 */
#include "book_install_flow.h"

#include "device/device_detector.h"
#include "device/pen_factory.h"
#include "install/pen_ops.h"
#include "platform/diagnostics.h"
#include "platform/disk_space.h"
#include "platform/file_system_error.h"

#include <algorithm>
#include <cmath>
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
    // The same text goes to the diagnostic log and into the result, so the log and the parent see
    // one message.
    const QString what = QString::fromLocal8Bit(error.what());
    diagnostic(QStringLiteral("BookInstallFlow"), step + QStringLiteral(": beklenmeyen hata: ") + what);
    return {what};
}

BookInstallResult widen(const PenInstallResult &result)
{
    return std::visit([](const auto &outcome) -> BookInstallResult { return outcome; }, result);
}

// What the system said, after what we tried.
QString reasonOf(const platform::FileSystemError &error)
{
    return error.osMessage().isEmpty() ? error.message() : error.message() + QStringLiteral(": ") + error.osMessage();
}

// The folder names come from penFolders; the count returned is the number IoPenOps reports as
// newly made.
QCoro::Task<int> createPenFolders(QString root)
{
    QStringList names;
    for (QLatin1String folder : penFolders)
        names.append(folder);
    IoPenOps pen(std::move(root));
    co_return co_await pen.createFolders(names);
}

} // namespace

qint64 catalogBytes(double sizeMb)
{
    // NaN and nonsense sizes must not reach the conversion, which would be undefined past qint64.
    constexpr double largestMb = double(BookDownloader::largestStatedLength >> 20);
    // Written as !(sizeMb > 0) so that NaN fails as well as zero and negatives, all giving 0,
    // which run reads as unknown size; 1.5 MB gives ceil(1.5 * 1048576) = 1572864 bytes, and any
    // fraction of a byte rounds up.
    if (!(sizeMb > 0))
        return 0;
    return qint64(std::ceil(std::min(sizeMb, largestMb) * 1024 * 1024));
}

BookInstallFlow::Steps BookInstallFlow::steps(std::shared_ptr<BookDownloader> downloader)
{
    // Read before the capture below moves the downloader, so the volume test keeps the folder
    // without the downloader.
    const QString cacheDir = downloader->cacheDir();
    return {[downloader = std::move(downloader)](RemoteBook book, TransferProgress progress,
                                                 std::shared_ptr<CancelToken> cancel) {
                return downloader->download(std::move(book), std::move(progress), std::move(cancel));
            },
            DeviceDetector::scanDrives, PenInstaller::install,
            [cacheDir](QString penRoot) { return DiskSpace::sameVolume(cacheDir, std::move(penRoot)); },
            createPenFolders};
}

QCoro::Task<BookInstallResult> BookInstallFlow::run(RemoteBook book, Steps steps, OnProgress onProgress,
                                                    std::shared_ptr<CancelToken> cancel)
{
    // A pen that cannot take the book says so before the download; without a
    // pen (or an answer from the scan) the book is still fetched for later.
    const PenSearch before = co_await findPen(steps);
    // A failed scan or no pen here ends nothing: the book is still downloaded and the second scan
    // decides.
    if (const auto *pen = std::get_if<DetectedZuvoDevice>(&before)) {
        const qint64 size = catalogBytes(book.sizeMb);
        if (std::optional<BookInstallResult> refused =
                co_await preparePen(book.id, size > 0 ? std::optional(size) : std::nullopt, *pen, steps, onProgress))
            co_return *refused;
    }
    const FetchResult fetched = co_await fetch(book, steps, onProgress, cancel);
    const auto *done = std::get_if<DownloadDone>(&fetched);
    if (!done)
        co_return std::get<BookInstallResult>(fetched);
    // Scanned again because a pen may have been plugged, pulled or swapped during the download;
    // only this scan's pen gets the copy.
    const PenSearch search = co_await findPen(steps);
    const auto *pen = std::get_if<DetectedZuvoDevice>(&search);
    if (!pen)
        co_return std::get<BookInstallResult>(search);
    // A fresh pen may have been plugged in during the download; any other is
    // judged by the installer, which knows whether it holds the book already.
    if (pen->needsSetup()) {
        if (std::optional<BookInstallResult> refused =
                co_await preparePen(book.id, std::nullopt, *pen, steps, onProgress))
            co_return *refused;
    }
    co_return co_await copyToPen(std::move(book), *done, *pen, std::move(steps), std::move(onProgress),
                                 std::move(cancel));
}

QCoro::Task<FetchResult> BookInstallFlow::fetch(RemoteBook book, Steps steps, OnProgress onProgress,
                                                std::shared_ptr<CancelToken> cancel)
{
    try {
        const DownloadResult downloaded =
            co_await steps.download(book, relay(onProgress, BookInstallPhase::downloading), cancel);
        // A failure the downloader reports as a value ends the flow as is; only a throw counts as
        // unexpected.
        if (const auto *failed = std::get_if<DownloadFailed>(&downloaded))
            co_return BookInstallResult {*failed};
        co_return std::get<DownloadDone>(downloaded);
    } catch (const std::exception &error) {
        co_return BookInstallResult {unexpected(QStringLiteral("indirme ") + book.id, error)};
    }
}

QCoro::Task<PenScan> BookInstallFlow::scanPens(Steps steps)
{
    try {
        co_return co_await steps.scanPens();
    } catch (const platform::FileSystemError &error) {
        diagnostic(QStringLiteral("BookInstallFlow"), QStringLiteral("kalem taranamadı: ") + error.toString());
        co_return BookInstallResult {ScanFailed {reasonOf(error)}};
    } catch (const std::exception &error) {
        co_return BookInstallResult {unexpected(QStringLiteral("tarama"), error)};
    }
}

QCoro::Task<PenSearch> BookInstallFlow::findPen(Steps steps)
{
    const PenScan scan = co_await scanPens(std::move(steps));
    const auto *pens = std::get_if<QList<DetectedZuvoDevice>>(&scan);
    if (!pens)
        co_return std::get<BookInstallResult>(scan);
    if (pens->isEmpty())
        co_return BookInstallResult {NoPenFound {}};
    // Only the first pen in drive order is used; any others are ignored.
    co_return pens->constFirst();
}

QCoro::Task<std::optional<BookInstallResult>> BookInstallFlow::preparePen(QString name, std::optional<qint64> size,
                                                                          DetectedZuvoDevice pen, Steps steps,
                                                                          OnProgress onProgress)
{
    // The setup error is kept for after the try because C++ forbids co_await inside a catch
    // handler, and the refusal check must still be awaited.
    std::optional<platform::FileSystemError> failure;
    try {
        if (pen.needsSetup()) {
            // Reported only when folders were made, e.g. 3 made of five gives done 3, total 5.
            if (const int made = co_await steps.setUpPen(pen.root); made > 0)
                onProgress({BookInstallPhase::penSetUp, made, qint64(penFolders.size())});
        }
    } catch (const platform::FileSystemError &error) {
        failure = error;
    } catch (const std::exception &error) {
        co_return BookInstallResult {unexpected(QStringLiteral("kurulum ") + name, error)};
    }
    // Runs even after a failed setup, so a pen that is simply gone is told apart from a folder
    // failure.
    const std::optional<PenInstallFailed> refused =
        co_await PenInstaller::refusal(PenInstaller::fileName(name), size, pen.root);
    if (failure) {
        diagnostic(QStringLiteral("BookInstallFlow"), QStringLiteral("kalem kurulamadı: ") + failure->toString());
        // A pen pulled out is no fault of the folders.
        if (refused && refused->error == PenInstallError::penMissing)
            co_return BookInstallResult {*refused};
        // Write protection gets its own error; any other setup failure becomes copyFailed with the
        // system's reason.
        if (failure->isWriteProtected())
            co_return BookInstallResult {
                PenInstallFailed {PenInstallError::writeProtected, QStringLiteral("Yazmaya karşı korumalı")}};
        co_return BookInstallResult {PenInstallFailed {PenInstallError::copyFailed, reasonOf(*failure)}};
    }
    if (refused)
        co_return BookInstallResult {*refused};
    co_return std::nullopt;
}

QCoro::Task<BookInstallResult> BookInstallFlow::copyToPen(RemoteBook book, DownloadDone done, DetectedZuvoDevice pen,
                                                          Steps steps, OnProgress onProgress,
                                                          std::shared_ptr<CancelToken> cancel)
{
    // Opens the copy phase at zero bytes of the downloaded file's size before the installer's own
    // reports arrive.
    onProgress({BookInstallPhase::copying, 0, done.header.size});
    try {
        const PenInstallResult installed = co_await steps.install(
            PenInstaller::fileName(book.id), done.header, relay(onProgress, BookInstallPhase::copying), pen.root,
            done.file, cancel, relay(onProgress, BookInstallPhase::verifying));
        const auto *onPen = std::get_if<PenInstalled>(&installed);
        // The pen already holding the book while the download fell back to the cached edition
        // means the pen is unchanged but not current, so that is returned instead of success.
        if (onPen && onPen->alreadyOnPen && done.newerMissed)
            co_return NewerEditionMissed {*done.newerMissed};
        co_return widen(installed);
    } catch (const std::exception &error) {
        co_return unexpected(QStringLiteral("kopyalama ") + book.id, error);
    }
}
