#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// A fingerprint of a pen's EBOOK folder from its listing alone (every entry's
// name, size and modification time; no file is opened), so that a caller can
// tell cheaply whether the library it read is still the pen's.
struct EbookSignature
{
    QByteArray digest;
    // No entry's modification time lies within settleTime of the listing.
    // FAT keeps these times in steps of two seconds, so a book replaced by one
    // of the same size that soon leaves the digest as it was.
    bool settled = true;

    friend bool operator==(const EbookSignature &, const EbookSignature &) = default;
};

// FAT's two seconds, taken for every file system.
inline constexpr std::chrono::milliseconds settleTime {2000};

// None when the folder is not there or cannot be listed.
QCoro::Task<std::optional<EbookSignature>> ebookSignature(QString root);

// Whether a library read while EBOOK looked like `then` still shows the folder
// that looks like `now`. One read while the folder was unsettled never does:
// it is read once more, as version control tools treat racily clean files.
bool stillShows(const std::optional<EbookSignature> &then, const std::optional<EbookSignature> &now);
