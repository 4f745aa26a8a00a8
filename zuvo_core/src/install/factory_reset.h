#pragma once

#include "catalog/book_catalog.h"
#include "install/book_downloader.h"
#include "install/pen_ops.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A catalog book the reset could not download, and why; the pen keeps what it
// held of the book. A book without a file is one with the failure noUrl.
struct NotDownloaded
{
    RemoteBook book;
    DownloadFailed failure;
};

// The outcome of a factory reset.
struct FactoryResetResult
{
    // Titles of the catalog books copied onto the pen, in catalog order.
    QStringList installed;
    // Titles not copied because the pen held the same edition already.
    QStringList alreadyPresent;
    // File names of the maker's books deleted from EBOOK.
    QStringList deleted;
    int foldersCreated = 0;
    QStringList errors;
    // The reset stopped before it changed anything on the pen.
    bool penUntouched = false;
    // In catalog order.
    QList<NotDownloaded> notDownloaded;

    bool ok() const { return errors.isEmpty() && notDownloaded.isEmpty(); }
    // The reset went through with the books it could download, not all of them.
    bool partlyDone() const { return !penUntouched && !notDownloaded.isEmpty(); }
};

// One line of progress; done and total only while a file is transferred.
struct ResetProgress
{
    QString message;
    std::optional<qint64> done;
    std::optional<qint64> total;

    friend bool operator==(const ResetProgress &, const ResetProgress &) = default;
};

// Brings a pen back to the maker's book set: every catalog book is downloaded
// before the pen is touched, then the maker's old books are deleted, the folders
// made and the books copied. A book that cannot be downloaded does not hold up
// the others, and its maker's file stays on the pen; only when no book could be
// downloaded is the pen left alone. The user's own files are never deleted.
class FactoryReset
{
public:
    FactoryReset() = delete;

    using LoadCatalog = std::function<QCoro::Task<CatalogSnapshot>()>;
    using Download = std::function<QCoro::Task<DownloadResult>(RemoteBook, TransferProgress)>;
    using OnProgress = std::function<void(const ResetProgress &)>;

    static QCoro::Task<FactoryResetResult> run(const BookCatalog &catalog, BookDownloader &downloader,
                                               OnProgress onProgress, std::shared_ptr<PenOps> penOps);
    // The same with the catalog and the downloader as functions.
    static QCoro::Task<FactoryResetResult> run(LoadCatalog loadCatalog, Download download, OnProgress onProgress,
                                               std::shared_ptr<PenOps> penOps);
};
