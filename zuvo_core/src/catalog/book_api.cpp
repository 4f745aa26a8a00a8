/*
 * Fetches and parses the remote book list. BookApiClient keeps the endpoint, limits and extra CA
 * certificates, and fetchBooks hands copies of them to the coroutine fetch. fetch runs an HTTPS
 * GET, turns transport failures, non-200 statuses and oversized bodies into error results, and
 * runs parse off the event loop. parse checks UTF-8 and JSON, requires an array and builds
 * RemoteBooks through tryParse, skipping bad entries. RemoteBook::toJson writes a book back in the
 * shape tryParse reads.
 */
#include "book_api.h"

#include "json_text.h"
#include "platform/diagnostics.h"
#include "platform/off_loop.h"
#include "platform/settings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Component name that tags this file's diagnostic messages.
const QString component = QStringLiteral("BookApiClient");

// The arguments are taken by value, so the coroutine frame owns its copies for the whole wait.
QCoro::Task<BookListResult> fetch(QUrl endpoint, platform::HttpsLimits limits,
                                  QList<QSslCertificate> extraCaCertificates)
{
    const platform::HttpsOutcome outcome =
        co_await platform::httpsGet(std::move(endpoint), {{"accept", "application/json"}}, limits,
                                    BookApiClient::bodyLimit, std::move(extraCaCertificates));
    if (const auto *failure = std::get_if<platform::HttpsFailure>(&outcome)) {
        // A timeout gets the fixed timeout message, and any other failure passes on its own text.
        if (failure->kind == platform::HttpsFailureKind::timeout)
            co_return BookListNetworkError {BookListNetworkError::timeoutMessage};
        co_return BookListNetworkError {failure->text};
    }
    const auto &response = std::get<platform::HttpsResponse>(outcome);
    // The status decides before the body's encoding does: an error page is a network error whatever it holds.
    if (response.status != 200)
        co_return BookListNetworkError {QStringLiteral("HTTP %1").arg(response.status), response.status};
    // A body over bodyLimit becomes a format error naming the limit, so a truncated body is never
    // parsed.
    if (response.bodyOverLimit)
        co_return BookListFormatError {platform::bodyOverLimitText(BookApiClient::bodyLimit)};
    // The body is captured by value for the off-loop parse, and that parse's result becomes this
    // task's result.
    co_return co_await platform::runOffLoop([body = response.body] { return BookApiClient::parse(body); });
}

// A text, trimmed; anything else reads as empty.
QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

// A number, or its text in C notation; anything unreadable or infinite reads as 0.
double numberOf(const QJsonValue &value)
{
    // Booleans, null, arrays and objects fall through as 0.
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        // Always the C notation, whatever the user's locale: "1,5" is unreadable.
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    // "inf" and "nan" read as numbers but have no JSON form to be cached in.
    return std::isfinite(number) ? number : 0;
}

} // namespace

const QString BookListNetworkError::timeoutMessage = QStringLiteral("Zaman aşımı");

// Both id and title must be non-empty after trimming. Age, language and bnf_url default to empty
// text, an empty cover to none, and an unreadable size to 0; for example {"id":" 7 ","title":"A"}
// gives id 7 and size 0.
std::optional<RemoteBook> RemoteBook::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QString id = textOf(object.value(QLatin1String("id")));
    QString title = textOf(object.value(QLatin1String("title")));
    if (id.isEmpty() || title.isEmpty())
        return std::nullopt;
    QString cover = textOf(object.value(QLatin1String("cover_url")));
    return RemoteBook {
        std::move(id),
        std::move(title),
        textOf(object.value(QLatin1String("age"))),
        textOf(object.value(QLatin1String("language"))),
        textOf(object.value(QLatin1String("bnf_url"))),
        cover.isEmpty() ? std::nullopt : std::optional(std::move(cover)),
        numberOf(object.value(QLatin1String("size_mb"))),
    };
}

// Built by concatenation through jsonString and jsonNumber. A missing cover is written as an empty
// string, which tryParse reads back as no cover, and size_mb is always finite because numberOf
// zeroes the other values.
QByteArray RemoteBook::toJson() const
{
    return "{\"id\":" + jsonString(id) + ",\"title\":" + jsonString(title) + ",\"age\":" + jsonString(age)
        + ",\"language\":" + jsonString(language) + ",\"bnf_url\":" + jsonString(bnfUrl)
        + ",\"cover_url\":" + jsonString(coverUrl.value_or(QString())) + ",\"size_mb\":" + jsonNumber(sizeMb) + '}';
}

QUrl BookApiClient::defaultEndpoint()
{
    return platform::Settings::current().bookListEndpoint();
}

QList<QSslCertificate> BookApiClient::defaultExtraCaCertificates()
{
    return platform::Settings::current().extraCaCertificates;
}

BookApiClient::BookApiClient(QUrl endpoint, platform::HttpsLimits limits, QList<QSslCertificate> extraCaCertificates)
    : m_endpoint(std::move(endpoint))
    , m_limits(limits)
    , m_extraCaCertificates(std::move(extraCaCertificates))
{
}

QCoro::Task<BookListResult> BookApiClient::fetchBooks() const
{
    // Passes copies of the members, so the returned task does not read from this client once
    // started.
    return fetch(m_endpoint, m_limits, m_extraCaCertificates);
}

// Checks run in this order: valid UTF-8, decodable JSON (logged on failure), then an array. An
// empty array is BookListEmpty, while an array with no valid entry is a format error with the
// entry count. For example, 5 entries with 2 bad give 3 books and a diagnostic counting 2, and 5
// bad entries give the error naming 5.
BookListResult BookApiClient::parse(const QByteArray &body)
{
    if (const std::optional<Utf8Error> error = utf8Error(body))
        return BookListFormatError {error->message};
    const std::variant<QJsonValue, JsonError> decoded = decodeJson(body);
    if (const auto *error = std::get_if<JsonError>(&decoded)) {
        diagnostic(component, QStringLiteral("JSON ayrıştırılamadı: ") + error->message);
        return BookListFormatError {error->message};
    }
    const QJsonValue &value = std::get<QJsonValue>(decoded);
    if (!value.isArray())
        return BookListFormatError {QStringLiteral("Liste bekleniyordu, ") + jsonKindName(value)
                                    + QStringLiteral(" geldi")};
    const QJsonArray entries = value.toArray();
    if (entries.isEmpty())
        return BookListEmpty {};

    QList<RemoteBook> books;
    books.reserve(entries.size());
    for (const QJsonValue entry : entries) {
        if (std::optional<RemoteBook> book = RemoteBook::tryParse(entry))
            books.append(std::move(*book));
    }
    // The entries that are not books are skipped, and counted in the diagnostics.
    if (books.size() < entries.size())
        diagnostic(component, QStringLiteral("%1 kayıt geçersiz, atlandı").arg(entries.size() - books.size()));
    if (!books.isEmpty())
        return BookListLoaded {std::move(books)};
    return BookListFormatError {QStringLiteral("%1 kaydın hiçbiri geçerli değil").arg(entries.size())};
}
