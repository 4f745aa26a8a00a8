#include "install/factory_reset.h"

#include "device/pen_factory.h"
#include "install/error_texts.h"
#include "install/failure_records.h"
#include "install/pen_installer.h"
#include "platform/file_system.h"

#include <QSet>

#include <algorithm>
#include <variant>

namespace {

struct Downloaded
{
    RemoteBook book;
    DownloadDone done;
};

using platform::Activity;

FactoryResetResult untouched(QString error)
{
    FactoryResetResult result;
    result.errors = {std::move(error)};
    result.penUntouched = true;
    return result;
}

QString position(qsizetype index, qsizetype count)
{
    return QStringLiteral("%1/%2").arg(index + 1).arg(count);
}

// Passes a transfer's reports on under the line of the current step.
TransferProgress relay(const FactoryReset::OnProgress &onProgress, const QString &message)
{
    return [onProgress, message](qint64 done, std::optional<qint64> total) { onProgress({message, done, total}); };
}

// The books whose file can be downloaded.
qsizetype countWithFile(const QList<RemoteBook> &books)
{
    return std::count_if(books.cbegin(), books.cend(), [](const RemoteBook &book) { return !book.bnfUrl.isEmpty(); });
}

// The catalog's books, or the result of a reset that cannot start with them.
QCoro::Task<std::variant<QList<RemoteBook>, FactoryResetResult>> loadBooks(FactoryReset::LoadCatalog loadCatalog,
                                                                           FactoryReset::OnProgress onProgress)
{
    onProgress({QStringLiteral("Kitap listesi alınıyor…"), std::nullopt, std::nullopt});
    const CatalogSnapshot snapshot = co_await loadCatalog();
    // A catalog from the cache serves the reset, so its network failure is none of the reset's.
    if (!snapshot.fromCache) {
        if (const std::optional<platform::FailureRecord> failure = failureRecord(Activity::reset, snapshot))
            platform::logFailure(*failure);
    }
    QList<RemoteBook> catalog;
    if (const auto *failed = std::get_if<BookListFormatError>(&snapshot.result))
        co_return untouched(QStringLiteral("Kitap listesi okunamadı: ") + failed->message);
    if (const auto *failed = std::get_if<BookListNetworkError>(&snapshot.result))
        co_return untouched(QStringLiteral("Kitap listesi alınamadı: ") + failed->message);
    if (const auto *loaded = std::get_if<BookListLoaded>(&snapshot.result))
        catalog = loaded->books;
    if (countWithFile(catalog) == 0) {
        platform::logFailure({.activity = Activity::reset, .kind = QStringLiteral("nothingToInstall")});
        co_return untouched(QStringLiteral("Yüklenecek kitap yok (dosyası hazır kitap bulunamadı)."));
    }
    co_return catalog;
}

// The catalog's books as downloaded, and those that could not be.
struct Downloads
{
    QList<Downloaded> done;
    QList<NotDownloaded> failed;
    // The line that tells of the first download that failed.
    std::optional<QString> firstFailure;
};

QCoro::Task<Downloads> downloadAll(QList<RemoteBook> catalog, FactoryReset::Download download,
                                   FactoryReset::OnProgress onProgress)
{
    Downloads downloads;
    const qsizetype withFile = countWithFile(catalog);
    qsizetype index = 0;
    for (const RemoteBook &book : std::as_const(catalog)) {
        if (book.bnfUrl.isEmpty()) {
            const DownloadFailed noFile {DownloadError::noUrl, QStringLiteral("Geçerli adres yok")};
            platform::logFailure(failureRecord(Activity::reset, book, noFile));
            downloads.failed.append({book, noFile});
            continue;
        }
        const QString message = book.title + QStringLiteral(" indiriliyor... ") + position(index++, withFile);
        onProgress({message, std::nullopt, std::nullopt});
        const DownloadResult downloaded = co_await download(book, relay(onProgress, message));
        if (const auto *failed = std::get_if<DownloadFailed>(&downloaded)) {
            platform::logFailure(failureRecord(Activity::reset, book, *failed));
            downloads.failed.append({book, *failed});
            if (!downloads.firstFailure)
                downloads.firstFailure = QStringLiteral("%1 indirilemedi (%2: %3).")
                                             .arg(book.title, downloadErrorName(failed->error), failed->detail);
        } else {
            downloads.done.append({book, std::get<DownloadDone>(downloaded)});
        }
    }
    co_return downloads;
}

// Deletes the maker's books from the pen, with what interrupted copies left;
// the deleted files and the failures join `result`.
QCoro::Task<FactoryResetResult> deleteOldBooks(FactoryResetResult result, std::shared_ptr<PenOps> penOps,
                                               FactoryReset::OnProgress onProgress)
{
    // The maker's file of a book that could not be downloaded is all the pen
    // would have of it: it stays.
    QSet<QString> kept;
    for (const NotDownloaded &book : std::as_const(result.notDownloaded))
        kept.insert(PenInstaller::fileName(book.book.id).toLower());
    onProgress({QStringLiteral("Eski ZUVO kitapları siliniyor…"), std::nullopt, std::nullopt});
    // Interrupted copies' temporary files only take room; with every book already
    // on the pen, no installation would come to clear them.
    co_await penOps->removeLeftovers();
    for (const PenFileInfo &file : co_await penOps->listBooks()) {
        const QString shown = platform::displayName(file.fileName);
        if (!PenFactory::isZuvoBookFile(shown) || kept.contains(shown.toLower()))
            continue;
        if (const std::optional<DeleteFailed> failed = co_await penOps->deleteBook(file.fileName)) {
            platform::logFailure(failureRecord(Activity::reset, shown, QString(), *failed));
            result.errors.append(shown + QStringLiteral(": ") + deleteErrorText(failed->error, failed->detail));
        } else {
            result.deleted.append(shown);
        }
    }
    co_return result;
}

QCoro::Task<int> createPenFolders(std::shared_ptr<PenOps> penOps, FactoryReset::OnProgress onProgress)
{
    onProgress({QStringLiteral("Klasörler hazırlanıyor…"), std::nullopt, std::nullopt});
    QStringList folders;
    for (QLatin1String folder : penFolders)
        folders.append(folder);
    co_return co_await penOps->createFolders(folders);
}

// Copies the downloads onto the pen; the books copied, those the pen held
// already and the failures join `result`.
QCoro::Task<FactoryResetResult> copyBooks(FactoryResetResult result, QList<Downloaded> downloads,
                                          std::shared_ptr<PenOps> penOps, FactoryReset::OnProgress onProgress)
{
    // A download is on the pen when a file there is the same edition of it, by
    // the installer's own test: another edition under another name, such as the
    // user's older copy, does not stand in for the maker's file.
    QList<std::optional<BnfHeader>> onPen;
    for (const PenFileInfo &file : co_await penOps->listBooks())
        onPen.append(file.header);
    const auto holds = [&onPen](const BnfHeader &book) {
        return std::any_of(onPen.cbegin(), onPen.cend(), [&book](const std::optional<BnfHeader> &file) {
            return PenInstaller::holdsSameBook(file, book);
        });
    };

    for (qsizetype j = 0; j < downloads.size(); ++j) {
        const auto &[book, done] = downloads[j];
        if (holds(done.header)) {
            result.alreadyPresent.append(book.title);
            continue;
        }
        const QString message = book.title + QStringLiteral(" yükleniyor... ") + position(j, downloads.size());
        onProgress({message, std::nullopt, std::nullopt});
        const std::optional<PenInstallFailed> failed = co_await penOps->copyBook(
            done.file, done.header, PenInstaller::fileName(book.id), relay(onProgress, message));
        if (failed) {
            platform::logFailure(failureRecord(Activity::reset, book, *failed));
            result.errors.append(book.title + QStringLiteral(": ")
                                 + penInstallErrorText(failed->error, failed->detail).brief);
            continue;
        }
        result.installed.append(book.title);
        onPen.append(done.header);
    }
    co_return result;
}

} // namespace

QCoro::Task<FactoryResetResult> FactoryReset::run(const BookCatalog &catalog, BookDownloader &downloader,
                                                  OnProgress onProgress, std::shared_ptr<PenOps> penOps)
{
    co_return co_await run([&catalog] { return catalog.load(); },
                           [&downloader](RemoteBook book, TransferProgress progress) {
                               return downloader.download(std::move(book), std::move(progress));
                           },
                           std::move(onProgress), std::move(penOps));
}

QCoro::Task<FactoryResetResult> FactoryReset::run(LoadCatalog loadCatalog, Download download, OnProgress onProgress,
                                                  std::shared_ptr<PenOps> penOps)
{
    std::variant<QList<RemoteBook>, FactoryResetResult> catalog =
        co_await loadBooks(std::move(loadCatalog), onProgress);
    if (auto *cannotStart = std::get_if<FactoryResetResult>(&catalog))
        co_return std::move(*cannotStart);

    // Everything is downloaded before the pen is touched; a book that fails does
    // not hold up the others.
    const Downloads downloads =
        co_await downloadAll(std::get<QList<RemoteBook>>(std::move(catalog)), std::move(download), onProgress);
    FactoryResetResult result;
    result.notDownloaded = downloads.failed;
    if (downloads.done.isEmpty()) {
        result.errors = {*downloads.firstFailure};
        result.penUntouched = true;
        co_return result;
    }
    // Asked before the first deletion, so that such a pen stays untouched with one line saying why.
    if (co_await penOps->refusesWriting())
        co_return untouched(penInstallErrorText(PenInstallError::writeProtected, QString()).brief);

    result = co_await deleteOldBooks(std::move(result), penOps, onProgress);
    if (!result.errors.isEmpty())
        co_return result;
    result.foldersCreated = co_await createPenFolders(penOps, onProgress);
    co_return co_await copyBooks(std::move(result), downloads.done, penOps, onProgress);
}
