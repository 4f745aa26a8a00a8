/*
 * Renders catalog and FAQ results as one line of text by testing each variant alternative in turn,
 * so that test tables can compare results as strings.
 */
#include "catalog_text.h"

QString describe(const BookListResult &result)
{
    if (const auto *loaded = std::get_if<BookListLoaded>(&result))
        return QStringLiteral("loaded %1").arg(loaded->books.size());
    if (std::holds_alternative<BookListEmpty>(result))
        return QStringLiteral("empty");
    if (const auto *network = std::get_if<BookListNetworkError>(&result))
        return QStringLiteral("network: ") + network->message;
    // Any result that is not loaded, empty or a network error is read as a format error; std::get
    // throws if the result holds anything else.
    return QStringLiteral("format: ") + std::get<BookListFormatError>(result).message;
}

QString describe(const CatalogSnapshot &snapshot)
{
    // For example "loaded 3 | cache", followed by " | " and the UTC time when a saved time is
    // present.
    QString text =
        describe(snapshot.result) + (snapshot.fromCache ? QStringLiteral(" | cache") : QStringLiteral(" | fresh"));
    if (snapshot.savedAt)
        text += QStringLiteral(" | ") + formatIso8601Utc(*snapshot.savedAt);
    return text;
}

QString describe(const FaqResult &result)
{
    if (const auto *loaded = std::get_if<FaqLoaded>(&result))
        return QStringLiteral("loaded %1").arg(loaded->items.size());
    if (const auto *offline = std::get_if<FaqOffline>(&result))
        return QStringLiteral("offline %1 %2")
            .arg(offline->builtIn ? QStringLiteral("built-in") : QStringLiteral("cache"))
            .arg(offline->items.size());
    return QStringLiteral("error: ") + std::get<FaqError>(result).message;
}

QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, so json("{'a': 'b'}") gives {"a": "b"}, and such
    // test text cannot hold a literal apostrophe.
    return QByteArray(text).replace('\'', '"');
}
