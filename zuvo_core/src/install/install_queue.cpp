#include "install/install_queue.h"

#include "install/pen_installer.h"
#include "platform/off_loop.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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
                                                   std::shared_ptr<CancelToken> cancel, bool overlap)
{
    QList<QueuedResult> results(books.size());
    if (books.isEmpty())
        co_return results;
    const auto stopped = [&cancel] { return cancel && cancel->isCancelled(); };

    const auto fetch = [&](qsizetype index) {
        return BookInstallFlow::fetch(books[index], steps, progressOf(onProgress, index), cancel);
    };
    // Tasks start at once, so the next download runs while the copy before it is awaited.
    QCoro::Task<DownloadResult> download = fetch(0);
    for (qsizetype index = 0; index < books.size(); ++index) {
        const DownloadResult downloaded = co_await download;
        bool nextStarted = false;
        if (overlap && index + 1 < books.size() && !stopped()) {
            download = fetch(index + 1);
            nextStarted = true;
        }

        BookInstallResult result = NoPenFound {};
        if (const auto *failed = std::get_if<DownloadFailed>(&downloaded))
            result = *failed;
        else
            result = co_await BookInstallFlow::deliver(books[index], std::get<DownloadDone>(downloaded), steps,
                                                       progressOf(onProgress, index), cancel);
        results[index] = result;
        onFinished(index, result);
        if (!nextStarted && index + 1 < books.size() && !stopped()) {
            download = fetch(index + 1);
            nextStarted = true;
        }
        if (!nextStarted)
            break;
    }
    co_return results;
}

QCoro::Task<bool> InstallQueue::sameVolume(QString first, QString second)
{
    co_return co_await platform::runOffLoop([first, second] {
        const auto volumeOf = [](QString path) {
            while (!QFileInfo::exists(path) && QFileInfo(path).dir().path() != path)
                path = QFileInfo(path).dir().path();
            return QStorageInfo(path);
        };
        const QStorageInfo a = volumeOf(first);
        const QStorageInfo b = volumeOf(second);
        return a.isValid() && b.isValid() && a.device() == b.device() && a.rootPath() == b.rootPath();
    });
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
