#pragma once

#include "book_api.h"
#include "models/iso8601.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What one catalog load gives the views.
struct CatalogSnapshot
{
    // When fromCache is set this is a BookListLoaded or a BookListEmpty, never an error.
    BookListResult result;
    // Rebuilt from the cache file because the network failed.
    bool fromCache = false;
    // When the cache was written; only with fromCache, and none when the file has no readable time.
    std::optional<Instant> savedAt;
    // Why the books came from the cache; only with fromCache.
    std::optional<BookListNetworkError> networkError = std::nullopt;
};

// The books of the cache file and when they were saved.
struct CachedCatalog
{
    QList<RemoteBook> books;
    std::optional<Instant> savedAt;
};

// The catalog as the program sees it: fetched, kept in a cache file after every good
// fetch, and read back from there when the network fails.
class BookCatalog
{
public:
    // "ZUVORazuzor/books_cache.json" under the data folders' base.
    static QString defaultCacheFile();

    explicit BookCatalog(BookApiClient api = BookApiClient(), QString cacheFile = defaultCacheFile());

    const QString &cacheFile() const { return m_cacheFile; }

    // Never fails. The tasks keep their own copies of the settings.
    QCoro::Task<CatalogSnapshot> load() const;
    // None for a missing file or one not in the cache format.
    QCoro::Task<std::optional<CachedCatalog>> readCache() const;
    // Never fails: a cache that cannot be written is reported on the diagnostic output.
    QCoro::Task<void> save(QList<RemoteBook> books) const;

private:
    BookApiClient m_api;
    QString m_cacheFile;
};
