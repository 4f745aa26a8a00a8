#pragma once

#include "catalog/book_api.h"
#include "install/book_downloader.h"
#include "install/cancel_token.h"
#include "install/pen_installer.h"
#include "install/transfer_progress.h"
#include "models/device_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The book is in the download cache, but no pen was plugged in to take it.
struct NoPenFound
{
};

// The drives could not be looked at, so whether a pen is plugged in is unknown.
struct ScanFailed
{
    QString reason;
};

// A step failed in a way no service expects: a fault of the program, not of
// the network or the pen. `what` is what was caught, for the support log.
struct UnexpectedError
{
    QString what;
};

// How getting one catalog book onto the pen ended: the pen has it (perhaps
// already had it), or the download, the search for the pen or the copy stopped it.
using BookInstallResult =
    std::variant<PenInstalled, DownloadFailed, NoPenFound, PenInstallFailed, ScanFailed, UnexpectedError>;

// The download half: the finished download, or how the flow ended without one.
using FetchResult = std::variant<DownloadDone, BookInstallResult>;

// The pen a copy goes to, or how the flow ended without one.
using PenSearch = std::variant<DetectedZuvoDevice, BookInstallResult>;

// Verifying: the copy is read back from the pen and compared with the book.
enum class BookInstallPhase { downloading, copying, verifying };

// One progress report: the phase and the bytes of its transfer so far, with the
// total when known.
struct BookInstallProgress
{
    BookInstallPhase phase = BookInstallPhase::downloading;
    qint64 done = 0;
    std::optional<qint64> total;

    friend bool operator==(const BookInstallProgress &, const BookInstallProgress &) = default;
};

// Gets one catalog book onto the pen: downloads it into the cache, scans the
// drives afresh and copies it onto the first pen found (the lowest letter, not
// necessarily the pen a view shows). That scan is the one owner of "which pen":
// whatever depends on the pen is asked of the pen it gives. Every failure ends
// as a result, a fault of a step included (logged); nothing is thrown to the caller.
class BookInstallFlow
{
public:
    BookInstallFlow() = delete;

    using Download =
        std::function<QCoro::Task<DownloadResult>(RemoteBook, TransferProgress, std::shared_ptr<CancelToken>)>;
    using ScanPens = std::function<QCoro::Task<QList<DetectedZuvoDevice>>()>;
    using Install =
        std::function<QCoro::Task<PenInstallResult>(QString name, BnfHeader, TransferProgress, QString root,
                                                    QString source, std::shared_ptr<CancelToken>, TransferProgress)>;
    // Whether a pen's root lies on the volume the downloads are written to.
    using SharesDiskWithDownloads = std::function<QCoro::Task<bool>(QString penRoot)>;
    using OnProgress = std::function<void(const BookInstallProgress &)>;

    // What the flow strings together.
    struct Steps
    {
        Download download;
        ScanPens scanPens;
        Install install;
        SharesDiskWithDownloads sharesDiskWithDownloads;
    };
    // The given downloader, the drive scan, the pen installer and the volume
    // test against the downloader's cache folder. The steps keep the downloader
    // alive for as long as a flow runs with them.
    static Steps steps(std::shared_ptr<BookDownloader> downloader);

    // Reports start in the download phase. The copy phase opens with a report of
    // no bytes out of the book's size, before the installer reports its own.
    // `cancel`, when given, stops whichever transfer runs; cancelled during the
    // scan, it reaches the copy.
    static QCoro::Task<BookInstallResult> run(RemoteBook book, Steps steps, OnProgress onProgress,
                                              std::shared_ptr<CancelToken> cancel);

    // The parts of run, for callers that overlap one book's download with
    // another's copy: the download alone, the fresh scan for the pen, and the
    // copy of a finished download onto the pen that scan found.
    static QCoro::Task<FetchResult> fetch(RemoteBook book, Steps steps, OnProgress onProgress,
                                          std::shared_ptr<CancelToken> cancel);
    static QCoro::Task<PenSearch> findPen(Steps steps);
    static QCoro::Task<BookInstallResult> copyToPen(RemoteBook book, DownloadDone done, DetectedZuvoDevice pen,
                                                    Steps steps, OnProgress onProgress,
                                                    std::shared_ptr<CancelToken> cancel);
};
