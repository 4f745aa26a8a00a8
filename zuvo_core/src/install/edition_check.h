#pragma once

#include "catalog/book_api.h"
#include "models/bnf_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <optional>

// Which edition of a book the site serves now, told by the header of its file:
// only the first 280 bytes are asked for, so a newer edition is noticed without
// downloading the book. The headers are kept with their validators in a small
// cache beside the catalog's, and asked for again conditionally.
class EditionCheck
{
public:
    static constexpr int parallelRequests = 4;
    static constexpr std::chrono::milliseconds defaultTimeout {std::chrono::seconds(15)};

    // One answer of the site: the header of the file at `url` and the validators it came with.
    struct Entry
    {
        QString url;
        BnfHeader header;
        std::optional<QByteArray> etag;
        std::optional<QByteArray> lastModified;

        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // By catalog book id.
    using Entries = QHash<QString, Entry>;

    // "ZUVORazuzor/editions_cache.json" under the data folders' base, beside the catalog's cache.
    static QString defaultCacheFile();

    explicit EditionCheck(QString cacheFile = defaultCacheFile(), std::chrono::milliseconds timeout = defaultTimeout,
                          QList<QSslCertificate> extraCaCertificates = defaultExtraCaCertificates());

    // The header of the file the site serves now for each of `books`, by book id,
    // at most parallelRequests requests at a time, each given `timeout` in all. A book the site could not tell
    // about now (offline, an error, a file that is not a book, no file) is left
    // out: an old answer says nothing about today. Never fails; the task keeps
    // its own copy of the settings.
    QCoro::Task<QHash<QString, BnfHeader>> currentHeaders(QList<RemoteBook> books) const;

    // The entries of a cache file's content; entries of another shape are left out.
    static Entries parseCache(QByteArrayView json);
    static QByteArray cacheJson(const Entries &entries);

private:
    static QList<QSslCertificate> defaultExtraCaCertificates();

    QString m_cacheFile;
    std::chrono::milliseconds m_timeout;
    QList<QSslCertificate> m_extraCaCertificates;
};
