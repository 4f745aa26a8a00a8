#include "pen_installer.h"

#include "install/transfer_log.h"
#include "models/size_text.h"
#include "platform/disk_space.h"
#include "platform/drive_queries.h"
#include "platform/file_system.h"
#include "platform/off_loop.h"
#include "platform/paths.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

using platform::FileSystemError;
using platform::NativeFile;
using platform::runOffLoop;

QString penInstallErrorName(PenInstallError error)
{
    switch (error) {
    case PenInstallError::penMissing: return QStringLiteral("penMissing");
    case PenInstallError::notOidPen: return QStringLiteral("notOidPen");
    case PenInstallError::diskFull: return QStringLiteral("diskFull");
    case PenInstallError::penRemoved: return QStringLiteral("penRemoved");
    case PenInstallError::cancelled: return QStringLiteral("cancelled");
    case PenInstallError::copyFailed: return QStringLiteral("copyFailed");
    case PenInstallError::writeProtected: return QStringLiteral("writeProtected");
    case PenInstallError::tooLargeForPen: return QStringLiteral("tooLargeForPen");
    }
    Q_UNREACHABLE();
}

QString PenInstaller::fileName(const QString &bookId)
{
    return bookFileStem(bookId) + QStringLiteral(".bnf");
}

bool PenInstaller::holdsSameBook(const std::optional<BnfHeader> &onPen, const BnfHeader &book)
{
    return onPen == book;
}

QCoro::Task<std::optional<QString>> PenInstaller::findOnPen(QString ebookFolder, BnfHeader header)
{
    co_return co_await runOffLoop([ebookFolder, header]() -> std::optional<QString> {
        try {
            for (const platform::DirEntry &entry : platform::listDirectory(ebookFolder)) {
                if (entry.type != platform::EntryType::File || !entry.path.toLower().endsWith(QLatin1String(".bnf")))
                    continue;
                // Only a file of the right length is worth opening.
                if (platform::fileLength(entry.path) != header.size)
                    continue;
                if (holdsSameBook(BnfHeader::readBlocking(entry.path), header))
                    return entry.path;
            }
        } catch (const FileSystemError &) {
            // An unreadable pen is treated as one without the book; the copy will tell more.
        }
        return std::nullopt;
    });
}

namespace {

const QString temporarySuffix = QStringLiteral(".bnf.part");

// The temporary files of the copies running in this process, each with the number
// of copies writing it. Leftovers are cleared on a file thread, hence the lock.
QMutex runningLock;
QHash<QString, int> runningTemporaries; // guarded by runningLock

// Marks a temporary file as being written while it lives.
class RunningCopy
{
public:
    explicit RunningCopy(QString temporary)
        : m_temporary(std::move(temporary))
    {
        const QMutexLocker locker(&runningLock);
        ++runningTemporaries[m_temporary];
    }
    ~RunningCopy()
    {
        const QMutexLocker locker(&runningLock);
        if (--runningTemporaries[m_temporary] == 0)
            runningTemporaries.remove(m_temporary);
    }
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;

private:
    QString m_temporary;
};

bool isRunning(const QString &temporary)
{
    const QMutexLocker locker(&runningLock);
    return runningTemporaries.contains(temporary);
}

// Whether the pen is still mounted: when it is unmounted, its mount point can stay
// behind as an empty folder, so its own book folder tells as well.
QCoro::Task<bool> penStillThere(QString root, QString ebook)
{
    co_return co_await runOffLoop(
        [root, ebook] { return platform::directoryExists(root) && platform::directoryExists(ebook); });
}

// A pen that was set up is FAT, so one whose file system cannot be told counts as FAT.
bool isFat(const std::optional<DriveFacts> &facts)
{
    return !facts || facts->fileSystem.isEmpty()
        || facts->fileSystem.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive);
}

QCoro::Task<bool> refusesWriting(QString root)
{
    co_return co_await runOffLoop([root] { return platform::refusesWriting(root); });
}

bool isCancelled(const std::shared_ptr<CancelToken> &cancel)
{
    return cancel && cancel->isCancelled();
}

QCoro::Task<std::shared_ptr<NativeFile>> openFile(QString path, NativeFile::Mode mode)
{
    co_return co_await runOffLoop([path, mode] { return std::shared_ptr<NativeFile>(NativeFile::open(path, mode)); });
}

struct Copy
{
    std::shared_ptr<NativeFile> source;
    std::shared_ptr<NativeFile> target;
};

// The copy as the pen holds it, read side by side with the source.
struct Comparison
{
    std::shared_ptr<NativeFile> copy;
    std::shared_ptr<NativeFile> source;
    // Set by the piece that differs, which ends the comparison; read once its trips have settled.
    std::shared_ptr<bool> differs = std::make_shared<bool>(false);
};

// A trip off the event loop costs as much as copying many pieces, and far more
// on a busy machine or in a program that is painting, where the loop answers
// late. So one trip works through pieces for about 25 ms, and the loop keeps the
// next trip queued on the file threads behind the running one: the work never
// waits for the loop, the loop hears of every piece within about 25 ms, and a
// cancel takes effect within two trips.
constexpr qint64 tripBudgetMs = 25;

// One trip's work: the sizes of the pieces done, with a final 0 at the end.
using TripWork = std::function<QList<qint64>()>;
using Trip = QFuture<platform::OffLoopOutcome<QList<qint64>>>;

bool isEnd(const QList<qint64> &pieces)
{
    return !pieces.isEmpty() && pieces.last() == 0;
}

template <typename Piece>
QList<qint64> piecesFor(Piece piece)
{
    QList<qint64> done;
    QElapsedTimer clock;
    clock.start();
    do {
        done.append(piece());
    } while (done.last() != 0 && clock.elapsed() < tripBudgetMs);
    return done;
}

QList<qint64> copyPieces(const Copy &copy)
{
    return piecesFor([&copy] { return copy.target->copyFrom(*copy.source, PenInstaller::pieceSize); });
}

QList<qint64> comparePieces(const Comparison &comparison)
{
    return piecesFor([&comparison] {
        const QByteArray onPen = comparison.copy->read(PenInstaller::pieceSize);
        const QByteArray original = comparison.source->read(PenInstaller::pieceSize);
        // Unequal lengths differ too: a copy cut short, or one longer than its source.
        if (onPen != original) {
            *comparison.differs = true;
            return qint64(0);
        }
        return qint64(onPen.size());
    });
}

// A trip that starts when `before` has ended; it does nothing once a trip
// before it has failed or come to the end.
Trip tripAfter(Trip before, const TripWork &work)
{
    return before.then(platform::fileThreadPool(), [work](const platform::OffLoopOutcome<QList<qint64>> &done) {
        platform::OffLoopOutcome<QList<qint64>> outcome;
        try {
            outcome.value.emplace(done.error || isEnd(*done.value) ? QList<qint64>() : work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

// Work done in trips on the file threads, one trip always queued behind the
// one the loop waits for.
class Trips
{
public:
    explicit Trips(TripWork work)
        : m_work(std::move(work))
        , m_running(tripAfter(
              QtFuture::makeReadyFuture(platform::OffLoopOutcome<QList<qint64>> {QList<qint64>(), nullptr}), m_work))
        , m_queued(tripAfter(m_running, m_work))
    {
    }

    // The pieces of the next trip; a failed trip's error is thrown.
    QCoro::Task<QList<qint64>> next()
    {
        if (std::exchange(m_taken, true)) {
            m_running = m_queued;
            m_queued = tripAfter(m_running, m_work);
        }
        co_return co_await platform::awaitOffLoop(m_running);
    }

    // Takes the pieces until the last one or a cancel, telling `onDone` the bytes
    // done so far, then waits until no trip runs any more.
    QCoro::Task<void> follow(std::shared_ptr<CancelToken> cancel, std::function<void(qint64)> onDone)
    {
        qint64 done = 0;
        bool ended = false;
        while (!ended && !isCancelled(cancel)) {
            for (const qint64 piece : co_await next()) {
                // Pieces done after a cancel are not reported: the work is thrown away.
                if (piece == 0 || isCancelled(cancel)) {
                    ended = piece == 0;
                    break;
                }
                done += piece;
                onDone(done);
            }
        }
        // After a cancel, what the queued trip did, or failed to, is thrown away.
        co_await settle();
    }

    // Waits until no trip runs any more: the files they use may then close.
    QCoro::Task<void> settle() { co_await m_queued; }

private:
    TripWork m_work;
    Trip m_running;
    Trip m_queued;
    bool m_taken = false;
};

QString ebookOf(const QString &root)
{
    return joinPath(root, QStringLiteral("EBOOK"));
}

// Why the pen cannot take any book: it is not plugged in, or it is no pen.
QCoro::Task<std::optional<PenInstallFailed>> unfitPen(QString root, QString ebook)
{
    if (!co_await runOffLoop([root] { return platform::directoryExists(root); }))
        co_return PenInstallFailed {PenInstallError::penMissing, QStringLiteral("Kalem takılı değil")};
    if (!co_await runOffLoop([ebook] { return platform::directoryExists(ebook); }))
        co_return PenInstallFailed {PenInstallError::notOidPen, QStringLiteral("EBOOK klasörü yok")};
    co_return std::nullopt;
}

// Why the pen refuses to be written, or to take a file of `size` bytes.
QCoro::Task<std::optional<PenInstallFailed>> refusesBook(QString root, qint64 size)
{
    if (co_await refusesWriting(root))
        co_return PenInstallFailed {PenInstallError::writeProtected, QStringLiteral("Yazmaya karşı korumalı")};
    // The file system is asked only about a book that FAT could not hold: the
    // question may wait on a slow drive.
    if (size >= PenInstaller::fatFileLimit && isFat(co_await platform::queryDriveFacts(root)))
        co_return PenInstallFailed {PenInstallError::tooLargeForPen, formatMb(size)};
    co_return std::nullopt;
}

// Why a book of `size` bytes does not fit, where the free space can be told.
// The temporary file of an interrupted copy of it is overwritten, so its room counts as free.
QCoro::Task<std::optional<PenInstallFailed>> noRoomFor(qint64 size, QString root, QString temporary)
{
    const qint64 overwritten = co_await runOffLoop([temporary]() -> qint64 {
        try {
            return platform::fileExists(temporary) ? platform::fileLength(temporary) : 0;
        } catch (const FileSystemError &) {
            return 0;
        }
    });
    std::optional<qint64> free = co_await DiskSpace::freeBytes(root);
    if (!free)
        co_return std::nullopt;
    *free += overwritten;
    if (*free >= size + PenInstaller::reserveBytes)
        co_return std::nullopt;
    co_return PenInstallFailed {PenInstallError::diskFull,
                                formatMb(size) + QStringLiteral(" gerekli, ") + formatMb(*free)
                                    + QStringLiteral(" boş")};
}

// After a file error: waits until `trips` (none: not started) have settled,
// then closes the files off the loop (a pulled-out pen can stall); errors while
// closing are of no interest any more.
QCoro::Task<void> abandon(std::shared_ptr<Trips> trips, QList<std::shared_ptr<NativeFile>> files)
{
    if (trips)
        co_await trips->settle();
    co_await runOffLoop([files] {
        for (const auto &file : files) {
            try {
                if (file)
                    file->close();
            } catch (const FileSystemError &) {
            }
        }
    });
}

// Copies `source` to `temporary` in trips, reporting the bytes copied, until
// the end or a cancel; the copy is flushed to the pen.
QCoro::Task<void> copyInTrips(QString source, QString temporary, qint64 size, TransferProgress onProgress,
                              std::shared_ptr<CancelToken> cancel)
{
    Copy copy;
    std::shared_ptr<Trips> copying;
    std::optional<FileSystemError> failure;
    try {
        copy.target = co_await openFile(temporary, NativeFile::Mode::Truncate);
        copy.source = co_await openFile(source, NativeFile::Mode::Read);
        onProgress(0, size);
        copying = std::make_shared<Trips>([copy] { return copyPieces(copy); });
        co_await copying->follow(cancel, [&onProgress, size](qint64 copied) { onProgress(copied, size); });
        co_await runOffLoop([copy] {
            copy.source->close();
            copy.target->flushToDevice();
            copy.target->close();
        });
        co_return;
    } catch (const FileSystemError &error) {
        failure = error;
    }
    co_await abandon(copying, {copy.source, copy.target});
    throw *failure;
}

// Whether the copy in `temporary`, read back from the pen itself, differs from
// `source`; `onVerifying` (when given) hears of the bytes compared. Ends early
// on a cancel.
QCoro::Task<bool> differsFromSource(QString temporary, QString source, qint64 size, TransferProgress onVerifying,
                                    std::shared_ptr<CancelToken> cancel)
{
    Comparison comparison;
    std::shared_ptr<Trips> checking;
    std::optional<FileSystemError> failure;
    try {
        // A stick that keeps other bytes than it took passes every check made on
        // the system's cached copy. The source, just copied, comes from the cache.
        comparison.copy = co_await openFile(temporary, NativeFile::Mode::ReadFromDevice);
        comparison.source = co_await openFile(source, NativeFile::Mode::Read);
        const auto report = [&onVerifying, size](qint64 checked) {
            if (onVerifying)
                onVerifying(checked, size);
        };
        report(0);
        checking = std::make_shared<Trips>([comparison] { return comparePieces(comparison); });
        co_await checking->follow(cancel, report);
        co_await runOffLoop([comparison] {
            comparison.copy->close();
            comparison.source->close();
        });
        co_return *comparison.differs;
    } catch (const FileSystemError &error) {
        failure = error;
    }
    co_await abandon(checking, {comparison.copy, comparison.source});
    throw *failure;
}

// The temporary file goes, and the install fails with `failed`.
QCoro::Task<PenInstallResult> discardCopy(QString temporary, PenInstallFailed failed)
{
    co_await deleteQuietly(temporary);
    co_return failed;
}

// Copies the book to its temporary file, verifies the copy and gives it its final name.
QCoro::Task<PenInstallResult> copyAndVerify(QString source, QString temporary, QString target, BnfHeader header,
                                            TransferProgress onProgress, TransferProgress onVerifying,
                                            std::shared_ptr<CancelToken> cancel)
{
    const PenInstallFailed stopped {PenInstallError::cancelled, QStringLiteral("Durduruldu")};
    co_await copyInTrips(source, temporary, header.size, std::move(onProgress), cancel);
    if (isCancelled(cancel))
        co_return co_await discardCopy(temporary, stopped);
    // Unlike a plain header read, a copy that cannot be read back is a file
    // error: on a pen that was pulled out it must say so, not "unverifiable".
    bool verified = co_await runOffLoop([temporary] { return BnfHeader::readOrThrow(temporary); }) == header;
    if (verified) {
        const bool differs = co_await differsFromSource(temporary, source, header.size, std::move(onVerifying), cancel);
        if (isCancelled(cancel))
            co_return co_await discardCopy(temporary, stopped);
        verified = !differs;
    }
    if (!verified)
        co_return co_await discardCopy(temporary,
                                       {PenInstallError::copyFailed, QStringLiteral("Kopyalanan dosya doğrulanamadı")});
    // The rename replaces an older file of that name in one step, so the pen
    // never lacks it if the rename fails.
    co_await runOffLoop([temporary, target] { platform::renameFile(temporary, target); });
    co_return PenInstalled {false};
}

// What a file error of the copy tells: a pen pulled out, one that turned
// read-only or is full, or else a failed copy. Unless the pen has gone, its
// temporary file is deleted.
QCoro::Task<PenInstallFailed> copyFailure(FileSystemError failure, QString root, QString ebook, QString temporary)
{
    if (!co_await penStillThere(root, ebook))
        co_return PenInstallFailed {PenInstallError::penRemoved, failure.message(), failure.osCode()};
    co_await deleteQuietly(temporary);
    // A pen can turn read-only midway: Linux remounts a FAT volume so on errors.
    if (failure.isWriteProtected())
        co_return PenInstallFailed {PenInstallError::writeProtected, failure.message(), failure.osCode()};
    if (failure.isDiskFull())
        co_return PenInstallFailed {PenInstallError::diskFull, failure.message(), failure.osCode()};
    co_return PenInstallFailed {PenInstallError::copyFailed, failure.message(), failure.osCode()};
}

} // namespace

QCoro::Task<std::optional<PenInstallFailed>> PenInstaller::refusal(QString fileName, std::optional<qint64> size,
                                                                   QString root)
{
    const QString ebook = ebookOf(root);
    if (std::optional<PenInstallFailed> unfit = co_await unfitPen(root, ebook))
        co_return unfit;
    if (std::optional<PenInstallFailed> refused = co_await refusesBook(root, size.value_or(0)))
        co_return refused;
    if (!size)
        co_return std::nullopt;
    co_return co_await noRoomFor(*size, root, joinPath(ebook, fileName) + QStringLiteral(".part"));
}

QCoro::Task<void> PenInstaller::removeLeftovers(QString ebookFolder)
{
    co_await runOffLoop([ebookFolder] {
        QList<platform::DirEntry> entries;
        try {
            entries = platform::listDirectory(ebookFolder);
        } catch (const FileSystemError &) {
            return;
        }
        for (const platform::DirEntry &entry : std::as_const(entries)) {
            const QString path = joinPath(ebookFolder, entry.name);
            if (entry.type != platform::EntryType::File || !entry.name.endsWith(temporarySuffix) || isRunning(path))
                continue;
            try {
                platform::removeFile(path);
            } catch (const FileSystemError &) {
                // Left for the next attempt; the copy does not depend on it.
            }
        }
    });
}

QCoro::Task<PenInstallResult> PenInstaller::install(QString fileName, BnfHeader header, TransferProgress onProgress,
                                                    QString root, QString source, std::shared_ptr<CancelToken> cancel,
                                                    TransferProgress onVerifying)
{
    const TransferLog log(QStringLiteral("PenInstaller"), fileName);
    const PenInstallResult result = co_await copyOnto(fileName, header, log.follow(std::move(onProgress)), root, source,
                                                      std::move(cancel), std::move(onVerifying));
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        log.end(penInstallErrorName(failed->error));
    else
        log.end(std::get<PenInstalled>(result).alreadyOnPen ? QStringLiteral("alreadyOnPen") : QStringLiteral("done"));
    co_return result;
}

QCoro::Task<PenInstallResult> PenInstaller::copyOnto(QString fileName, BnfHeader header, TransferProgress onProgress,
                                                     QString root, QString source, std::shared_ptr<CancelToken> cancel,
                                                     TransferProgress onVerifying)
{
    const QString ebook = ebookOf(root);
    if (std::optional<PenInstallFailed> unfit = co_await unfitPen(root, ebook))
        co_return *unfit;

    if (co_await findOnPen(ebook, header))
        co_return PenInstalled {true};
    if (std::optional<PenInstallFailed> refused = co_await refusesBook(root, header.size))
        co_return *refused;

    const QString target = joinPath(ebook, fileName);
    const QString temporary = target + QStringLiteral(".part");
    // Registered before leftovers are cleared: this copy's temporary file is no
    // leftover, and an interrupted copy's one of this book is simply overwritten.
    const RunningCopy running(temporary);
    co_await removeLeftovers(ebook);

    if (std::optional<PenInstallFailed> noRoom = co_await noRoomFor(header.size, root, temporary))
        co_return *noRoom;

    std::optional<FileSystemError> failure;
    try {
        co_return co_await copyAndVerify(source, temporary, target, header, std::move(onProgress),
                                         std::move(onVerifying), std::move(cancel));
    } catch (const FileSystemError &error) {
        failure = error;
    }
    co_return co_await copyFailure(*failure, root, ebook, temporary);
}
