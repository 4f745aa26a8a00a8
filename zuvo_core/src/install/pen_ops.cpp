/*
 * IoPenOps carries out the pen operations on the file system under the root it was built with,
 * using its EBOOK folder for book files. Blocking checks, deletions and folder creation run
 * through runOffLoop so the event loop keeps moving, and the lambdas take copies of the paths they
 * need. Copying goes through PenInstaller::install, listing through PenLibrary::read followed by a
 * header read for each file. deleteBook turns every FileSystemError into a DeleteFailed value,
 * while createFolders lets it propagate.
 */
#include "install/pen_ops.h"

#include "device/pen_library.h"
#include "platform/file_system.h"
#include "platform/off_loop.h"
#include "platform/paths.h"

using platform::runOffLoop;

QString deleteErrorName(DeleteError error)
{
    switch (error) {
    case DeleteError::penMissing: return QStringLiteral("penMissing");
    case DeleteError::fileMissing: return QStringLiteral("fileMissing");
    case DeleteError::writeProtected: return QStringLiteral("writeProtected");
    case DeleteError::fileSystem: return QStringLiteral("fileSystem");
    }
    Q_UNREACHABLE();
}

IoPenOps::IoPenOps(QString root)
    : m_root(std::move(root))
{
}

QString IoPenOps::ebookFolder() const
{
    return joinPath(m_root, QStringLiteral("EBOOK"));
}

QCoro::Task<std::optional<DeleteFailed>> IoPenOps::deleteBook(QString fileName)
{
    const QString file = joinPath(ebookFolder(), fileName);
    // Copied out so that the lambda running off the loop holds its own paths rather than reaching
    // into the object.
    const QString root = m_root;
    co_return co_await runOffLoop([root, file]() -> std::optional<DeleteFailed> {
        try {
            // The order decides which error is reported: a missing pen comes before a missing
            // file, and a missing file on a read-only pen is reported as fileMissing, not
            // writeProtected.
            if (!platform::directoryExists(root))
                return DeleteFailed {DeleteError::penMissing, QStringLiteral("Kalem takılı değil")};
            if (!platform::fileExists(file))
                return DeleteFailed {DeleteError::fileMissing, QStringLiteral("Dosya yok")};
            if (platform::refusesWriting(root))
                return DeleteFailed {DeleteError::writeProtected, QStringLiteral("Yazmaya karşı korumalı")};
            platform::removeFile(file);
            return std::nullopt;
        } catch (const platform::FileSystemError &error) {
            // Any step that throws ends up here: the error becomes writeProtected when it says so,
            // else fileSystem, and keeps its message and OS code.
            return DeleteFailed {error.isWriteProtected() ? DeleteError::writeProtected : DeleteError::fileSystem,
                                 error.message(), error.osCode()};
        }
    });
}

QCoro::Task<std::optional<PenInstallFailed>> IoPenOps::copyBook(QString source, BnfHeader header, QString fileName,
                                                                TransferProgress onProgress)
{
    // The suffix test ignores letter case so that ".bnf" is not doubled, e.g. "my book.BNF"
    // becomes stem "my book", then "my_book.bnf".
    const QString stem = fileName.toLower().endsWith(QLatin1String(".bnf")) ? fileName.chopped(4) : fileName;
    // No cancel token and no verifying callback are passed, and any PenInstalled result,
    // alreadyOnPen included, becomes none.
    const PenInstallResult result = co_await PenInstaller::install(safeFileName(stem) + QStringLiteral(".bnf"), header,
                                                                   std::move(onProgress), m_root, source);
    if (const auto *failed = std::get_if<PenInstallFailed>(&result))
        co_return *failed;
    co_return std::nullopt;
}

QCoro::Task<int> IoPenOps::createFolders(QStringList names)
{
    QStringList folders;
    for (const QString &name : names)
        folders << joinPath(m_root, name);
    // Folders that already exist are skipped and not counted: for names {"EBOOK", "AUDIO"} with
    // EBOOK present, the count is 1. A throw stops the loop, and the folders made before it stay.
    co_return co_await runOffLoop([folders] {
        int created = 0;
        for (const QString &folder : folders) {
            if (platform::directoryExists(folder))
                continue;
            platform::createFolder(folder);
            ++created;
        }
        return created;
    });
}

QCoro::Task<QList<PenFileInfo>> IoPenOps::listBooks()
{
    const PenLibraryResult library = co_await PenLibrary::read(m_root);
    const auto *loaded = std::get_if<PenLibraryLoaded>(&library);
    // A library that cannot be read gives the same empty list as a pen with no books.
    if (!loaded)
        co_return QList<PenFileInfo> {};
    QList<PenFileInfo> books;
    // Headers are read one by one in the library's order, and each read is awaited before the
    // next.
    for (const PenBook &book : loaded->books)
        books.append({book.fileName(), co_await BnfHeader::read(book.file)});
    co_return books;
}

QCoro::Task<void> IoPenOps::removeLeftovers()
{
    co_await PenInstaller::removeLeftovers(ebookFolder());
}

QCoro::Task<bool> IoPenOps::refusesWriting()
{
    const QString root = m_root;
    co_return co_await runOffLoop([root] { return platform::refusesWriting(root); });
}
