#pragma once

#include "catalog/book_api.h"
#include "install/book_install_flow.h"
#include "install/cancel_token.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

// What became of one book of a queue: the install flow's result, or none when
// the queue was stopped before the book's turn came.
using QueuedResult = std::optional<BookInstallResult>;

// A queue waiting for its pen, as it stands at one look for it.
struct PenWait
{
    // The queue's pen was there and left; false while no pen has been found yet.
    bool penLeft = false;
    // A pen plugged in that is not the queue's, which it does not write to unless told.
    std::optional<DetectedZuvoDevice> other;
};

// Gets several catalog books onto the pen, one after another, each through the
// book-install flow. The network and the pen are separate resources, so the next
// book is downloaded while the current one is copied; the copies themselves
// never overlap, so the pen is written by one copy at a time.
//
// The queue writes to one pen: the one plugged in when it starts (set up first
// when it needs it), or the first to come when none was. When that pen leaves,
// the copy under way is stopped and thrown away, and the queue waits until the
// same pen comes back (see DetectedZuvoDevice::isSamePen), then copies that book
// again and goes on. Another pen is written to only when the caller says so.
class InstallQueue
{
public:
    InstallQueue() = delete;

    // Progress of the book at `index` of the queue.
    using OnProgress = std::function<void(qsizetype index, const BookInstallProgress &)>;
    // The book at `index` has ended, called once per book that got its turn.
    using OnFinished = std::function<void(qsizetype index, const BookInstallResult &)>;
    // Called at every look for the pen while the queue waits for it, for the book
    // at `index`; the book's next report (or its end) closes the wait. True
    // lets the queue go on with `wait.other` as its pen.
    using OnPenWait = std::function<bool(qsizetype index, const PenWait &wait)>;

    struct Callbacks
    {
        OnProgress onProgress;
        OnFinished onFinished;
        OnPenWait onPenWait;
    };

    // The results in the order of `books`. A failing book does not stop the
    // others; a pen that cannot take books at the start ends them all before
    // any download. `cancel` stops the queue, also while it waits: the
    // transfers under way end with their cancelled failure (a copy leaving
    // nothing half-written on the pen) and the books not yet begun get no
    // result. The installer checks the free space of the pen at each copy; the
    // next download runs along only when that pen and the downloads are on
    // different volumes.
    static QCoro::Task<QList<QueuedResult>> run(QList<RemoteBook> books, BookInstallFlow::Steps steps,
                                                Callbacks callbacks, std::shared_ptr<CancelToken> cancel);
};

// Which of the books of `sizes` (in bytes, in queue order) to keep so that they
// fit into `freeBytes` together with the room every copy leaves free: taken in
// order, a book that no longer fits is passed over and later smaller ones are
// still tried. The indexes kept, in order.
QList<qsizetype> booksThatFit(const QList<qint64> &sizes, qint64 freeBytes);
