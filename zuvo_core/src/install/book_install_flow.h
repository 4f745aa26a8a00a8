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

#include <chrono>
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

// The pen holds the edition that was cached, and the newer one the site was
// asked for could not be downloaded: the pen is unchanged, not up to date.
struct NewerEditionMissed
{
    DownloadFailed reason;
};

// How getting one catalog book onto the pen ended: the pen has it (perhaps
// already had it), or the download, the search for the pen or the copy stopped it.
using BookInstallResult = std::variant<PenInstalled, DownloadFailed, NoPenFound, PenInstallFailed, ScanFailed,
                                       UnexpectedError, NewerEditionMissed>;

// The download half: the finished download, or how the flow ended without one.
using FetchResult = std::variant<DownloadDone, BookInstallResult>;

// The pen a copy goes to, or how the flow ended without one.
using PenSearch = std::variant<DetectedZuvoDevice, BookInstallResult>;

// Verifying: the copy is read back from the pen and compared with the book.
// PenSetUp is no transfer: a pen that needed setup has just been given the
// folders the factory reset makes (done: how many were made, of total).
enum class BookInstallPhase { downloading, copying, verifying, penSetUp };

// One progress report: the phase and the bytes of its transfer so far, with the
// total when known.
struct BookInstallProgress
{
    BookInstallPhase phase = BookInstallPhase::downloading;
    qint64 done = 0;
    std::optional<qint64> total;

    friend bool operator==(const BookInstallProgress &, const BookInstallProgress &) = default;
};

// The pens of a scan in drive order, or how the scan ended without an answer.
using PenScan = std::variant<QList<DetectedZuvoDevice>, BookInstallResult>;

// The bytes a catalog size in MB stands for at most, for comparing with free space.
qint64 catalogBytes(double sizeMb);

// Gets one catalog book onto the pen: looks at the pen plugged in, which is set
// up when it needs it and must be able to take the book before it is
// downloaded, downloads it into the cache, scans the drives afresh and copies it
// onto the first pen found (the lowest letter, not necessarily the pen a view
// shows). That scan is the one owner of "which pen": whatever depends on the pen
// is asked of the pen it gives. Every failure ends as a result, a fault of a
// step included (logged); nothing is thrown to the caller.
class BookInstallFlow
{
public:
    BookInstallFlow() = delete;

    using Download =
        std::function<QCoro::Task<DownloadResult>(RemoteBook, TransferProgress, std::shared_ptr<CancelToken>)>;
    using ScanPens = std::function<QCoro::Task<QList<DetectedZuvoDevice>>()>;
    using Install =
        std::function<QCoro::Task<PenInstallResult>(QString fileName, BnfHeader, TransferProgress, QString root,
                                                    QString source, std::shared_ptr<CancelToken>, TransferProgress)>;
    // Whether a pen's root lies on the volume the downloads are written to.
    using SharesDiskWithDownloads = std::function<QCoro::Task<bool>(QString penRoot)>;
    // Makes the pen folders missing under a root; how many it made. Fails with FileSystemError.
    using SetUpPen = std::function<QCoro::Task<int>(QString root)>;
    using OnProgress = std::function<void(const BookInstallProgress &)>;

    // What the flow strings together.
    struct Steps
    {
        Download download;
        ScanPens scanPens;
        Install install;
        SharesDiskWithDownloads sharesDiskWithDownloads;
        SetUpPen setUpPen;
        // How often a queue looks for its pen, while a copy runs and while it waits for the pen.
        std::chrono::milliseconds penCheckPeriod {500};
    };
    // The given downloader, the drive scan, the pen installer, the volume test
    // against the downloader's cache folder and the pen's folders as the factory
    // reset makes them. The steps keep the downloader alive for as long as a
    // flow runs with them.
    static Steps steps(std::shared_ptr<BookDownloader> downloader);

    // Reports go through the download and copy phases; a pen set up on the way is reported
    // (penSetUp) when it is. The copy phase opens with a report of no bytes out
    // of the book's size, before the installer reports its own.
    // `cancel`, when given, stops whichever transfer runs; cancelled during the
    // scan, it reaches the copy.
    static QCoro::Task<BookInstallResult> run(RemoteBook book, Steps steps, OnProgress onProgress,
                                              std::shared_ptr<CancelToken> cancel);

    // The parts of run, for callers that overlap one book's download with
    // another's copy: the download alone, the fresh scan for the pens (all of
    // them, or the first), getting a pen ready for the book `name` of `size`
    // bytes when known (its folders made if it needs setup, reported as
    // penSetUp; none when it can take the book, else why not), and the copy of
    // a finished download onto the pen that scan found.
    static QCoro::Task<FetchResult> fetch(RemoteBook book, Steps steps, OnProgress onProgress,
                                          std::shared_ptr<CancelToken> cancel);
    static QCoro::Task<PenScan> scanPens(Steps steps);
    static QCoro::Task<PenSearch> findPen(Steps steps);
    static QCoro::Task<std::optional<BookInstallResult>>
    preparePen(QString name, std::optional<qint64> size, DetectedZuvoDevice pen, Steps steps, OnProgress onProgress);
    static QCoro::Task<BookInstallResult> copyToPen(RemoteBook book, DownloadDone done, DetectedZuvoDevice pen,
                                                    Steps steps, OnProgress onProgress,
                                                    std::shared_ptr<CancelToken> cancel);
};
