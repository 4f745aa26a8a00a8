#pragma once

#include "install/cancel_token.h"
#include "install/transfer_progress.h"
#include "models/bnf_file.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

enum class PenInstallError {
    penMissing,
    notOidPen,
    diskFull,
    penRemoved,
    cancelled,
    copyFailed,
    // The pen takes no writing: its switch, or a volume mounted read-only.
    writeProtected,
    // The book is larger than the pen's FAT file system can hold in one file.
    tooLargeForPen,
};
QString penInstallErrorName(PenInstallError error);

// The book is on the pen; alreadyOnPen when nothing had to be written.
struct PenInstalled
{
    bool alreadyOnPen = false;
};
struct PenInstallFailed
{
    PenInstallError error;
    QString detail;
    // The system's error code when a file step failed.
    std::optional<int> osCode = std::nullopt;

    friend bool operator==(const PenInstallFailed &, const PenInstallFailed &) = default;
};
using PenInstallResult = std::variant<PenInstalled, PenInstallFailed>;

// Copies a book file into the pen's EBOOK folder through a temporary file that
// is verified before it takes its final name, so the pen never holds half a book.
class PenInstaller
{
public:
    PenInstaller() = delete;

    static constexpr qint64 pieceSize = 64 * 1024LL;
    static constexpr qint64 reserveBytes = 1024 * 1024LL;
    // FAT32 holds a file's length in 32 bits: a book this large or larger is
    // refused on a FAT pen before anything is written.
    static constexpr qint64 fatFileLimit = (qint64(1) << 32) - 1;

    // The name of the catalog book `bookId` in EBOOK: its file stem with ".bnf".
    static QString fileName(const QString &bookId);

    // Copies the book to `fileName` in EBOOK. After the flush, the copy is read back
    // from the pen and compared with the source byte for byte; `onVerifying`
    // reports that reading as `onProgress` the copy.
    static QCoro::Task<PenInstallResult> install(QString fileName, BnfHeader header, TransferProgress onProgress,
                                                 QString root, QString source,
                                                 std::shared_ptr<CancelToken> cancel = nullptr,
                                                 TransferProgress onVerifying = nullptr);
    // Why the pen at `root` cannot take the book file `fileName` of `size` bytes (none:
    // not known yet), asked before the book is downloaded: the checks that
    // install makes before it writes, except the one for the same book. None
    // when it can take it.
    static QCoro::Task<std::optional<PenInstallFailed>> refusal(QString fileName, std::optional<qint64> size,
                                                                QString root);
    // Whether a file with the header `onPen` (none: no header) holds the book
    // whose header is `book`: the test behind findOnPen, so that whatever else
    // asks whether a pen has a book agrees with the installer.
    static bool holdsSameBook(const std::optional<BnfHeader> &onPen, const BnfHeader &book);
    // The file in `ebookFolder` that holds the same book under any name.
    static QCoro::Task<std::optional<QString>> findOnPen(QString ebookFolder, BnfHeader header);
    // Removes what interrupted copies left in `ebookFolder`: the files named
    // "*.bnf.part" that no copy running in this process is writing. Nothing else
    // is touched, and a file that cannot be removed is left.
    static QCoro::Task<void> removeLeftovers(QString ebookFolder);

private:
    // install without its lines in the support log.
    static QCoro::Task<PenInstallResult> copyOnto(QString fileName, BnfHeader header, TransferProgress onProgress,
                                                  QString root, QString source, std::shared_ptr<CancelToken> cancel,
                                                  TransferProgress onVerifying);
};
