#include "install/install_queue.h"

#include "install/pen_installer.h"
#include "platform/file_system.h"
#include "platform/off_loop.h"
#include "platform/paths.h"
#include "platform/sleep.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The longest a stop waits to be seen while the queue sleeps between looks for its pen.
constexpr std::chrono::milliseconds stopLatency = 100ms;

bool holds(const QList<DetectedZuvoDevice> &pens, const DetectedZuvoDevice &pen)
{
    return std::any_of(pens.begin(), pens.end(),
                       [&pen](const DetectedZuvoDevice &seen) { return pen.isSamePen(seen); });
}

// Whether `pen`, not among the `pens` of a scan, is plugged in all the same: no
// other pen took its root, and its book folder is there, as the installer
// tells a pen still there. A fresh pen counts as one only while it has a
// gigabyte free, and a queue may fill it.
QCoro::Task<bool> unseenButThere(QList<DetectedZuvoDevice> pens, DetectedZuvoDevice pen)
{
    if (std::any_of(pens.begin(), pens.end(), [&pen](const DetectedZuvoDevice &seen) { return seen.root == pen.root; }))
        co_return false;
    co_return co_await platform::runOffLoop([root = pen.root] {
        return platform::directoryExists(root) && platform::directoryExists(joinPath(root, QStringLiteral("EBOOK")));
    });
}

// Sleeps for `period`, in short slices so that it ends soon after `done` says so.
QCoro::Task<> sleepUnless(std::chrono::milliseconds period, std::function<bool()> done)
{
    for (auto slept = 0ms; slept < period && !done(); slept += stopLatency)
        co_await platform::sleepFor(std::min(stopLatency, period - slept));
}

// Looks for `pen` while `*watching` holds; when a scan no longer finds it, the
// copy is stopped through `copy` and `*left` is set. A scan that fails says
// nothing about the pen.
QCoro::Task<> watchPen(BookInstallFlow::Steps steps, DetectedZuvoDevice pen, std::shared_ptr<bool> watching,
                       std::shared_ptr<bool> left, std::shared_ptr<CancelToken> copy)
{
    while (*watching) {
        co_await sleepUnless(steps.penCheckPeriod, [watching] { return !*watching; });
        if (!*watching)
            co_return;
        const PenScan scan = co_await BookInstallFlow::scanPens(steps);
        const auto *pens = std::get_if<QList<DetectedZuvoDevice>>(&scan);
        if (*watching && pens && !holds(*pens, pen) && !co_await unseenButThere(*pens, pen) && *watching) {
            *left = true;
            copy->cancel();
            co_return;
        }
    }
}

// One run of a queue: its books, its steps and the pen it writes to.
class QueueRun
{
public:
    QueueRun(QList<RemoteBook> books, BookInstallFlow::Steps steps, InstallQueue::Callbacks callbacks,
             std::shared_ptr<CancelToken> cancel)
        : m_books(std::move(books))
        , m_steps(std::move(steps))
        , m_callbacks(std::move(callbacks))
        , m_cancel(std::move(cancel))
    {
    }

    QCoro::Task<QList<QueuedResult>> run();

private:
    bool stopped() const { return m_cancel && m_cancel->isCancelled(); }
    BookInstallFlow::OnProgress progressOf(qsizetype index) const
    {
        return [onProgress = m_callbacks.onProgress, index](const BookInstallProgress &report) {
            onProgress(index, report);
        };
    }
    QCoro::Task<FetchResult> fetch(qsizetype index)
    {
        return BookInstallFlow::fetch(m_books[index], m_steps, progressOf(index), m_cancel);
    }
    // The queue's pen for the copy of the book at `index`, waited for while it
    // is away; or how the book ended without it.
    QCoro::Task<PenSearch> penFor(qsizetype index);
    // Makes `pen` the queue's pen, set up first when it needs it.
    QCoro::Task<PenSearch> adopt(qsizetype index, DetectedZuvoDevice pen);
    // The copy of the book at `index` onto `pen`; none when the pen left meanwhile.
    QCoro::Task<std::optional<BookInstallResult>> copy(qsizetype index, DownloadDone done, DetectedZuvoDevice pen);

    QList<RemoteBook> m_books;
    BookInstallFlow::Steps m_steps;
    InstallQueue::Callbacks m_callbacks;
    std::shared_ptr<CancelToken> m_cancel;
    std::optional<DetectedZuvoDevice> m_pen;
};

QCoro::Task<QList<QueuedResult>> QueueRun::run()
{
    QList<QueuedResult> results(m_books.size());
    if (m_books.isEmpty())
        co_return results;

    // A pen that cannot take books says so before anything is downloaded.
    const PenSearch first = co_await BookInstallFlow::findPen(m_steps);
    if (const auto *pen = std::get_if<DetectedZuvoDevice>(&first)) {
        const PenSearch adopted = co_await adopt(0, *pen);
        if (const auto *refused = std::get_if<BookInstallResult>(&adopted)) {
            for (qsizetype index = 0; index < m_books.size(); ++index) {
                results[index] = *refused;
                m_callbacks.onFinished(index, *refused);
            }
            co_return results;
        }
    }

    // Tasks start at once, so the next download runs while the copy before it is awaited.
    QCoro::Task<FetchResult> download = fetch(0);
    for (qsizetype index = 0; index < m_books.size(); ++index) {
        const FetchResult fetched = co_await download;
        const bool more = index + 1 < m_books.size();
        bool nextStarted = false;

        std::optional<BookInstallResult> result;
        if (const auto *done = std::get_if<DownloadDone>(&fetched)) {
            while (!result) {
                const PenSearch search = co_await penFor(index);
                const auto *pen = std::get_if<DetectedZuvoDevice>(&search);
                if (!pen) {
                    result = std::get<BookInstallResult>(search);
                    break;
                }
                // A download and a copy onto one disk would only slow each other down.
                if (more && !nextStarted && !stopped() && !co_await m_steps.sharesDiskWithDownloads(pen->root)) {
                    download = fetch(index + 1);
                    nextStarted = true;
                }
                result = co_await copy(index, *done, *pen);
            }
        } else {
            result = std::get<BookInstallResult>(fetched);
        }
        results[index] = result;
        m_callbacks.onFinished(index, *result);
        if (!nextStarted && more && !stopped()) {
            download = fetch(index + 1);
            nextStarted = true;
        }
        if (!nextStarted)
            break;
    }
    co_return results;
}

QCoro::Task<PenSearch> QueueRun::penFor(qsizetype index)
{
    while (!stopped()) {
        const PenScan scan = co_await BookInstallFlow::scanPens(m_steps);
        const auto *pens = std::get_if<QList<DetectedZuvoDevice>>(&scan);
        if (!pens)
            co_return std::get<BookInstallResult>(scan);
        PenWait wait {m_pen.has_value(), std::nullopt};
        if (m_pen) {
            const auto ours = std::find_if(pens->begin(), pens->end(),
                                           [this](const DetectedZuvoDevice &seen) { return m_pen->isSamePen(seen); });
            // Back, perhaps at another drive.
            if (ours != pens->end()) {
                m_pen = *ours;
                co_return *ours;
            }
            if (co_await unseenButThere(*pens, *m_pen))
                co_return *m_pen;
            if (!pens->isEmpty())
                wait.other = pens->constFirst();
        } else if (!pens->isEmpty()) {
            co_return co_await adopt(index, pens->constFirst());
        }
        if (m_callbacks.onPenWait && m_callbacks.onPenWait(index, wait) && wait.other)
            co_return co_await adopt(index, *wait.other);
        co_await sleepUnless(m_steps.penCheckPeriod, [this] { return stopped(); });
    }
    co_return BookInstallResult {PenInstallFailed {PenInstallError::cancelled, QStringLiteral("Durduruldu")}};
}

QCoro::Task<PenSearch> QueueRun::adopt(qsizetype index, DetectedZuvoDevice pen)
{
    if (std::optional<BookInstallResult> refused =
            co_await BookInstallFlow::preparePen(m_books[index].id, std::nullopt, pen, m_steps, progressOf(index)))
        co_return *refused;
    m_pen = pen;
    co_return pen;
}

QCoro::Task<std::optional<BookInstallResult>> QueueRun::copy(qsizetype index, DownloadDone done, DetectedZuvoDevice pen)
{
    // The copy stops at the user's word and when the pen leaves, which the watch tells apart.
    const auto copyCancel = std::make_shared<CancelToken>(m_cancel);
    const auto watching = std::make_shared<bool>(true);
    const auto left = std::make_shared<bool>(false);
    QCoro::Task<> watch = watchPen(m_steps, pen, watching, left, copyCancel);
    const BookInstallResult result =
        co_await BookInstallFlow::copyToPen(m_books[index], done, pen, m_steps, progressOf(index), copyCancel);
    *watching = false;
    // The watch ends within its next slice of sleep or its scan under way; the
    // run waits for it, so that nothing of a queue outlives the queue.
    co_await std::move(watch);
    if (stopped())
        co_return result;
    if (*left)
        co_return std::nullopt;
    const auto *failed = std::get_if<PenInstallFailed>(&result);
    // Pulled out between two looks of the watch (and perhaps back already), the
    // pen failed the copy itself.
    if (failed && failed->error == PenInstallError::penRemoved)
        co_return std::nullopt;
    // Gone before the copy began, or no pen at all any more?
    if (failed && (failed->error == PenInstallError::penMissing || failed->error == PenInstallError::notOidPen)) {
        const PenScan scan = co_await BookInstallFlow::scanPens(m_steps);
        const auto *pens = std::get_if<QList<DetectedZuvoDevice>>(&scan);
        if (pens && !holds(*pens, pen) && !co_await unseenButThere(*pens, pen))
            co_return std::nullopt;
    }
    co_return result;
}

} // namespace

QCoro::Task<QList<QueuedResult>> InstallQueue::run(QList<RemoteBook> books, BookInstallFlow::Steps steps,
                                                   Callbacks callbacks, std::shared_ptr<CancelToken> cancel)
{
    QueueRun queue(std::move(books), std::move(steps), std::move(callbacks), std::move(cancel));
    co_return co_await queue.run();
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
