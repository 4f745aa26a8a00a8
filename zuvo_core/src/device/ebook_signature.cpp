/*
 * Fingerprints a pen's EBOOK folder off the event loop. A name-sorted listing is hashed entry by
 * entry with SHA-256, and the time taken around the listing decides whether any entry is too
 * recent to trust. stillShows compares two such fingerprints.
 */
#include "ebook_signature.h"

#include "platform/off_loop.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QCoro::Task<std::optional<EbookSignature>> ebookSignature(QString root)
{
    co_return co_await platform::runOffLoop([root]() -> std::optional<EbookSignature> {
        const QDir folder(joinPath(root, QStringLiteral("EBOOK")));
        if (!folder.exists())
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const qint64 begun = QDateTime::currentMSecsSinceEpoch();
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // A slow listing widens the window by its own length. Windows rounds FAT
        // times up, so the window reaches past the listing as well as before it.
        const qint64 ended = QDateTime::currentMSecsSinceEpoch();
        const qint64 settle = settleTime.count();
        bool settled = true;
        for (const QFileInfo &entry : entries) {
            const qint64 modified = entry.lastModified().toMSecsSinceEpoch();
            // With a listing from 10000 to 10050 ms and a settle time of 2000 ms, an entry
            // modified at 9000 is unsettled, while entries at 8000 or 12050 are settled.
            settled = settled && (modified <= begun - settle || modified >= ended + settle);
            hash.addData(entry.fileName().toUtf8());
            // The separators keep fields apart, so that sizes 12 and 3 hash differently from sizes
            // 1 and 23.
            hash.addData(QByteArray::number(entry.size()) + '/' + QByteArray::number(modified) + '\n');
        }
        return EbookSignature {hash.result(), settled};
    });
}

bool stillShows(const std::optional<EbookSignature> &then, const std::optional<EbookSignature> &now)
{
    // Two absent signatures count as still showing; two present ones must be equal and settled.
    return then == now && (!then || then->settled);
}
