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

// Gets several catalog books onto the pen, one after another, each through the
// book-install flow. The network and the pen are separate resources, so the next
// book is downloaded while the current one is copied; the copies themselves
// never overlap, so the pen is written by one copy at a time.
class InstallQueue
{
public:
    InstallQueue() = delete;

    // Progress of the book at `index` of the queue.
    using OnProgress = std::function<void(qsizetype index, const BookInstallProgress &)>;
    // The book at `index` has ended, called once per book that got its turn.
    using OnFinished = std::function<void(qsizetype index, const BookInstallResult &)>;

    // The results in the order of `books`. A failing book does not stop the
    // others. `cancel` stops the queue: the transfers under way end with their
    // cancelled failure (a copy leaving nothing half-written on the pen) and
    // the books not yet begun get no result. Each copy goes to the pen of a
    // fresh scan, whose free space the installer checks; the next download runs
    // along only when that pen and the downloads are on different volumes.
    static QCoro::Task<QList<QueuedResult>> run(QList<RemoteBook> books, BookInstallFlow::Steps steps,
                                                OnProgress onProgress, OnFinished onFinished,
                                                std::shared_ptr<CancelToken> cancel);
};

// The bytes a catalog size in MB stands for at most, for comparing with free space.
qint64 catalogBytes(double sizeMb);

// Which of the books of `sizes` (in bytes, in queue order) to keep so that they
// fit into `freeBytes` together with the room every copy leaves free: taken in
// order, a book that no longer fits is passed over and later smaller ones are
// still tried. The indexes kept, in order.
QList<qsizetype> booksThatFit(const QList<qint64> &sizes, qint64 freeBytes);
