#include "install/factory_reset.h"

#include "device/pen_factory.h"
#include "install/pen_installer.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <algorithm>

namespace {

struct Downloaded
{
    RemoteBook book;
    DownloadDone done;
};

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
    onProgress({QStringLiteral("Kitap listesi alınıyor…"), std::nullopt, std::nullopt});
    const CatalogSnapshot snapshot = co_await loadCatalog();
    QList<RemoteBook> books;
    if (const auto *failed = std::get_if<BookListFormatError>(&snapshot.result))
        co_return untouched(QStringLiteral("Kitap listesi okunamadı: ") + failed->message);
    if (const auto *failed = std::get_if<BookListNetworkError>(&snapshot.result))
        co_return untouched(QStringLiteral("Kitap listesi alınamadı: ") + failed->message);
    if (const auto *loaded = std::get_if<BookListLoaded>(&snapshot.result)) {
        for (const RemoteBook &book : loaded->books) {
            if (!book.bnfUrl.isEmpty())
                books.append(book);
        }
    }
    if (books.isEmpty())
        co_return untouched(QStringLiteral("Yüklenecek kitap yok (dosyası hazır kitap bulunamadı)."));

    // Everything is downloaded before the pen is touched.
    QList<Downloaded> downloads;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const RemoteBook &book = books[i];
        const QString message = book.title + QStringLiteral(" indiriliyor... ") + position(i, books.size());
        onProgress({message, std::nullopt, std::nullopt});
        const DownloadResult result = co_await download(book, relay(onProgress, message));
        if (const auto *failed = std::get_if<DownloadFailed>(&result)) {
            co_return untouched(QStringLiteral("%1 indirilemedi (%2: %3).")
                                    .arg(book.title, downloadErrorName(failed->error), failed->detail));
        }
        downloads.append({book, std::get<DownloadDone>(result)});
    }

    FactoryResetResult result;
    onProgress({QStringLiteral("Eski ZUVO kitapları siliniyor…"), std::nullopt, std::nullopt});
    // Interrupted copies' temporary files only take room; with every book already
    // on the pen, no installation would come to clear them.
    co_await penOps->removeLeftovers();
    for (const PenFileInfo &file : co_await penOps->listBooks()) {
        const QString shown = platform::displayName(file.fileName);
        if (!PenFactory::isZuvoBookFile(shown))
            continue;
        if (const std::optional<QString> failure = co_await penOps->deleteBook(file.fileName))
            result.errors.append(shown + QStringLiteral(": ") + *failure);
        else
            result.deleted.append(shown);
    }
    if (!result.ok())
        co_return result;

    onProgress({QStringLiteral("Klasörler hazırlanıyor…"), std::nullopt, std::nullopt});
    QStringList folders;
    for (QLatin1String folder : penFolders)
        folders.append(folder);
    result.foldersCreated = co_await penOps->createFolders(folders);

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
        const std::optional<QString> failure = co_await penOps->copyBook(
            done.file, done.header, safeFileName(book.id) + QStringLiteral(".bnf"), relay(onProgress, message));
        if (failure) {
            result.errors.append(book.title + QStringLiteral(": ") + *failure);
            continue;
        }
        result.installed.append(book.title);
        onPen.append(done.header);
    }
    co_return result;
}
