/*
 * Loads the book catalog through BookApiClient and keeps the last good list in a JSON cache file.
 * loadWith fetches first. A loaded or empty list rewrites the cache before the snapshot is
 * returned, a network error falls back to readCacheFrom, and any other result is returned
 * unchanged. Cache reads run off the event loop in readCatalogCache, which uses the shared strict
 * UTF-8 and JSON helpers. Cache writes build the document by hand so the keys keep their order.
 * The public methods only pass copies of the client and path into these free coroutines.
 */
#include "book_catalog.h"

#include "cache_file.h"
#include "cache_reads.h"
#include "json_text.h"
#include "platform/diagnostics.h"
#include "platform/off_loop.h"
#include "platform/paths.h"
#include "platform/settings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString component = QStringLiteral("BookCatalog");

QCoro::Task<std::optional<CachedCatalog>> readCacheFrom(QString path)
{
    // The lambda takes its own copy of the path because it runs on another thread while this
    // coroutine is suspended.
    CatalogCacheRead read = co_await platform::runOffLoop([path] { return readCatalogCache(path); });
    if (!read.error.isEmpty())
        diagnostic(component, QStringLiteral("önbellek okunamadı: ") + read.error);
    // readCatalogCache pairs every error with no cache, so a logged failure reaches the caller as
    // none.
    co_return std::move(read.cached);
}

QCoro::Task<void> saveTo(QString path, QList<RemoteBook> books)
{
    // savedAt is written before books, e.g. {"savedAt":"…","books":[{…},{…}]}, and each book keeps
    // the catalog's key order through toJson.
    QByteArray json = "{\"savedAt\":" + jsonString(formatIso8601Utc(currentInstant())) + ",\"books\":[";
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (i > 0)
            json += ',';
        json += books[i].toJson();
    }
    json += "]}";

    // saveCacheFile turns a FileSystemError into a diagnostic line, so a failed write does not
    // reach loadWith as that exception.
    co_await saveCacheFile(component, path, json);
}

// The client and path are taken by value so the coroutine frame owns them even after the
// BookCatalog that started it is gone.
QCoro::Task<CatalogSnapshot> loadWith(BookApiClient api, QString cacheFile)
{
    BookListResult result = co_await api.fetchBooks();
    if (const auto *loaded = std::get_if<BookListLoaded>(&result)) {
        // The cache is written before the snapshot is returned, so a Loaded result means the file
        // already holds these books or a diagnostic was logged.
        co_await saveTo(cacheFile, loaded->books);
        co_return CatalogSnapshot {std::move(result), false, std::nullopt};
    }
    if (std::holds_alternative<BookListEmpty>(result)) {
        // An empty catalog on the server empties the cache as well.
        co_await saveTo(cacheFile, {});
        co_return CatalogSnapshot {std::move(result), false, std::nullopt};
    }
    if (const auto *failed = std::get_if<BookListNetworkError>(&result)) {
        // Only a network error consults the cache. A cached empty list comes back as
        // BookListEmpty, and savedAt may be none.
        if (std::optional<CachedCatalog> cached = co_await readCacheFrom(cacheFile)) {
            BookListResult fromCache = cached->books.isEmpty()
                ? BookListResult(BookListEmpty {})
                : BookListResult(BookListLoaded {std::move(cached->books)});
            co_return CatalogSnapshot {std::move(fromCache), true, cached->savedAt, *failed};
        }
    }
    // A network error without a cache, or an unusable reply: an unusable reply neither
    // falls back to old data nor overwrites it.
    co_return CatalogSnapshot {std::move(result), false, std::nullopt};
}

} // namespace

// On a file thread: a large catalog is decoded there too, not on the event loop.
CatalogCacheRead readCatalogCache(const QString &path)
{
    const CacheContent content = readCacheFile(path);
    if (!content.utf8)
        return {std::nullopt, content.error};
    const std::variant<QJsonValue, JsonError> decoded = decodeJson(*content.utf8);
    if (const auto *error = std::get_if<JsonError>(&decoded))
        return {std::nullopt, error->message};

    const QJsonValue &value = std::get<QJsonValue>(decoded);
    const QJsonValue entries = value.toObject().value(QLatin1String("books"));
    // A scalar, or an object without a "books" array, counts as the wrong shape and gives no cache
    // and no error.
    if (!value.isObject() || !entries.isArray())
        return {};
    CachedCatalog cached;
    // Entries that tryParse rejects are dropped one by one, so a file whose entries are all bad
    // reads as an empty list rather than none.
    for (const QJsonValue entry : entries.toArray()) {
        if (std::optional<RemoteBook> book = RemoteBook::tryParse(entry))
            cached.books.append(std::move(*book));
    }
    const QJsonValue savedAt = value.toObject().value(QLatin1String("savedAt"));
    // A missing or non-string savedAt leaves the time unset, and whatever parseIso8601 returns is
    // stored as it is.
    if (savedAt.isString())
        cached.savedAt = parseIso8601(savedAt.toString());
    return {std::move(cached), {}};
}

QString BookCatalog::defaultCacheFile()
{
    return joinPath(joinPath(platform::Settings::current().dataBase, QStringLiteral("ZUVORazuzor")),
                    QStringLiteral("books_cache.json"));
}

BookCatalog::BookCatalog(BookApiClient api, QString cacheFile)
    : m_api(std::move(api))
    , m_cacheFile(std::move(cacheFile))
{
}

QCoro::Task<CatalogSnapshot> BookCatalog::load() const
{
    // m_api and m_cacheFile are copied into the task here.
    return loadWith(m_api, m_cacheFile);
}

QCoro::Task<std::optional<CachedCatalog>> BookCatalog::readCache() const
{
    return readCacheFrom(m_cacheFile);
}

QCoro::Task<void> BookCatalog::save(QList<RemoteBook> books) const
{
    return saveTo(m_cacheFile, std::move(books));
}
