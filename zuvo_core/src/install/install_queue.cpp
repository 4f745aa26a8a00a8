#include "install/install_queue.h"

#include "install/pen_installer.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

    // Tasks start at once, so the next download runs while the copy before it is awaited.
    QCoro::Task<DownloadResult> download = BookInstallFlow::fetch(books[0], steps, progressOf(onProgress, 0), cancel);
    for (qsizetype index = 0; index < books.size(); ++index) {
        const DownloadResult downloaded = co_await download;
        const bool hasNext = index + 1 < books.size() && !stopped();
        if (hasNext)
            download = BookInstallFlow::fetch(books[index + 1], steps, progressOf(onProgress, index + 1), cancel);

        BookInstallResult result = NoPenFound {};
        if (const auto *failed = std::get_if<DownloadFailed>(&downloaded))
            result = *failed;
        else
            result = co_await BookInstallFlow::deliver(books[index], std::get<DownloadDone>(downloaded), steps,
                                                       progressOf(onProgress, index), cancel);
        results[index] = result;
        onFinished(index, result);
        if (!hasNext)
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
