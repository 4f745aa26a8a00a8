/*
 * Writes and reads whole cache files for both the catalog and the FAQ. saveCacheFile replaces a
 * file through replaceFileInTurn and turns a FileSystemError into a diagnostic line. readCacheFile
 * does a blocking read followed by a strict UTF-8 check.
 */
#include "cache_file.h"

#include "json_text.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "platform/file_system_error.h"
#include "platform/replace_file.h"

QCoro::Task<void> saveCacheFile(QString component, QString path, QByteArray json)
{
    QString failure;
    try {
        co_await platform::replaceFileInTurn(path, json);
    } catch (const platform::FileSystemError &error) {
        // Only FileSystemError is caught; any other exception still leaves the coroutine.
        failure = error.toString();
    }
    if (!failure.isEmpty())
        diagnostic(component, QStringLiteral("önbellek yazılamadı: ") + failure);
}

CacheContent readCacheFile(const QString &path)
{
    // A missing file gives no bytes and an empty error, which callers read as "no cache" rather
    // than as a failure.
    if (!platform::fileExists(path))
        return {};
    QByteArray bytes;
    try {
        bytes = platform::readWholeFile(path);
    } catch (const platform::FileSystemError &error) {
        return {std::nullopt, {}, error.toString()};
    }
    std::variant<QString, Utf8Error> text = decodeUtf8Strictly(bytes);
    if (const auto *error = std::get_if<Utf8Error>(&text))
        return {std::nullopt, {}, error->message};
    // Both forms are returned: the catalog decodes JSON from the bytes, and the FAQ parses the
    // text.
    return {std::move(bytes), std::get<QString>(std::move(text)), {}};
}
