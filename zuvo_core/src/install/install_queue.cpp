#include "install/install_queue.h"

#include "install/pen_installer.h"

#include <algorithm>
#include <cmath>

namespace {

BookInstallFlow::OnProgress progressOf(const InstallQueue::OnProgress &onProgress, qsizetype index)
{
    return [onProgress, index](const BookInstallProgress &report) { onProgress(index, report); };
}

} // namespace

QCoro::Task<QList<QueuedResult>> InstallQueue::run(QList<RemoteBook> books, BookInstallFlow::Steps steps,
                                                   OnProgress onProgress, OnFinished onFinished,
                                                   std::shared_ptr<CancelToken> cancel)
{
    QList<QueuedResult> results(books.size());
    if (books.isEmpty())
        co_return results;
    const auto stopped = [&cancel] { return cancel && cancel->isCancelled(); };

    const auto fetch = [&](qsizetype index) {
        return BookInstallFlow::fetch(books[index], steps, progressOf(onProgress, index), cancel);
    };
    // Tasks start at once, so the next download runs while the copy before it is awaited.
    QCoro::Task<FetchResult> download = fetch(0);
    for (qsizetype index = 0; index < books.size(); ++index) {
        const FetchResult fetched = co_await download;
        const bool more = index + 1 < books.size();
        bool nextStarted = false;

        BookInstallResult result = NoPenFound {};
        if (const auto *done = std::get_if<DownloadDone>(&fetched)) {
            // Each copy goes to the pen of a fresh scan; the pen may have been
            // swapped since the queue began, so the volume test asks that pen.
            const PenSearch search = co_await BookInstallFlow::findPen(steps);
            if (const auto *pen = std::get_if<DetectedZuvoDevice>(&search)) {
                // A download and a copy onto one disk would only slow each other down.
                if (more && !stopped() && !co_await steps.sharesDiskWithDownloads(pen->root)) {
                    download = fetch(index + 1);
                    nextStarted = true;
                }
                result = co_await BookInstallFlow::copyToPen(books[index], *done, *pen, steps,
                                                             progressOf(onProgress, index), cancel);
            } else {
                result = std::get<BookInstallResult>(search);
            }
        } else {
            result = std::get<BookInstallResult>(fetched);
        }
        results[index] = result;
        onFinished(index, result);
        if (!nextStarted && more && !stopped()) {
            download = fetch(index + 1);
            nextStarted = true;
        }
        if (!nextStarted)
            break;
    }
    co_return results;
}

qint64 catalogBytes(double sizeMb)
{
    // NaN and nonsense sizes must not reach the conversion, which would be undefined past qint64.
    constexpr double largestMb = double(BookDownloader::largestStatedLength >> 20);
    if (!(sizeMb > 0))
        return 0;
    return qint64(std::ceil(std::min(sizeMb, largestMb) * 1024 * 1024));
}

QList<qsizetype> booksThatFit(const QList<qint64> &sizes, qint64 freeBytes)
{
    QList<qsizetype> kept;
    qint64 room = freeBytes - PenInstaller::reserveBytes;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        if (sizes[index] <= room) {
            kept.append(index);
            room -= sizes[index];
        }
    }
    return kept;
}
