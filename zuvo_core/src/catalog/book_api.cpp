#include "book_api.h"

#include "json_text.h"
#include "plain_book_list.h"
#include "platform/diagnostics.h"
#include "platform/off_loop.h"
#include "platform/settings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

const QString component = QStringLiteral("BookApiClient");

QCoro::Task<BookListResult> fetch(QUrl endpoint, platform::HttpsLimits limits,
                                  QList<QSslCertificate> extraCaCertificates)
{
    const platform::HttpsOutcome outcome =
        co_await platform::httpsGet(std::move(endpoint), {{"accept", "application/json"}}, limits,
                                    BookApiClient::bodyLimit, std::move(extraCaCertificates));
    if (const auto *failure = std::get_if<platform::HttpsFailure>(&outcome)) {
        if (failure->kind == platform::HttpsFailureKind::timeout)
            co_return BookListNetworkError {BookListNetworkError::timeoutMessage};
        co_return BookListNetworkError {failure->text};
    }
    const auto &response = std::get<platform::HttpsResponse>(outcome);
    // The status decides before the body's encoding does: an error page is a network error whatever it holds.
    if (response.status != 200)
        co_return BookListNetworkError {QStringLiteral("HTTP %1").arg(response.status), response.status};
    if (response.bodyOverLimit)
        co_return BookListFormatError {platform::bodyOverLimitText(BookApiClient::bodyLimit)};
    co_return co_await platform::runOffLoop([body = response.body] { return BookApiClient::parse(body); });
}

// A text or a number as it stands; any other kind as none.
RemoteBookValues::Value valueOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toDouble();
    return {};
}

// A text, trimmed; anything else reads as empty.
QString textOf(RemoteBookValues::Value &&value)
{
    auto *text = std::get_if<QString>(&value);
    return text ? std::move(*text).trimmed() : QString();
}

// A number, or its text in C notation; anything unreadable or infinite reads as 0.
double numberOf(const RemoteBookValues::Value &value)
{
    double number = 0;
    if (const auto *given = std::get_if<double>(&value)) {
        number = *given;
    } else if (const auto *text = std::get_if<QString>(&value)) {
        // Always the C notation, whatever the user's locale: "1,5" is unreadable.
        bool ok = false;
        number = text->trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    // "inf" and "nan" read as numbers but have no JSON form to be cached in.
    return std::isfinite(number) ? number : 0;
}

// The list's books out of its entries; the entries that are not books are
// skipped and counted in the diagnostics.
BookListResult bookListOf(QList<RemoteBook> books, qsizetype entries)
{
    if (entries == 0)
        return BookListEmpty {};
    if (books.size() < entries)
        diagnostic(component, QStringLiteral("%1 kayıt geçersiz, atlandı").arg(entries - books.size()));
    if (!books.isEmpty())
        return BookListLoaded {std::move(books)};
    return BookListFormatError {QStringLiteral("%1 kaydın hiçbiri geçerli değil").arg(entries)};
}

} // namespace

const std::array<std::pair<QLatin1String, RemoteBookValues::Value RemoteBookValues::*>, 7> RemoteBookValues::keys {{
    {QLatin1String("id"), &RemoteBookValues::id},
    {QLatin1String("title"), &RemoteBookValues::title},
    {QLatin1String("age"), &RemoteBookValues::age},
    {QLatin1String("language"), &RemoteBookValues::language},
    {QLatin1String("bnf_url"), &RemoteBookValues::bnfUrl},
    {QLatin1String("cover_url"), &RemoteBookValues::coverUrl},
    {QLatin1String("size_mb"), &RemoteBookValues::sizeMb},
}};

const QString BookListNetworkError::timeoutMessage = QStringLiteral("Zaman aşımı");

std::optional<RemoteBook> RemoteBook::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    RemoteBookValues values;
    for (const auto &[key, field] : RemoteBookValues::keys)
        values.*field = valueOf(object.value(key));
    return fromValues(std::move(values));
}

std::optional<RemoteBook> RemoteBook::fromValues(RemoteBookValues values)
{
    QString id = textOf(std::move(values.id));
    QString title = textOf(std::move(values.title));
    if (id.isEmpty() || title.isEmpty())
        return std::nullopt;
    QString cover = textOf(std::move(values.coverUrl));
    return RemoteBook {
        std::move(id),
        std::move(title),
        textOf(std::move(values.age)),
        textOf(std::move(values.language)),
        textOf(std::move(values.bnfUrl)),
        cover.isEmpty() ? std::nullopt : std::optional(std::move(cover)),
        numberOf(values.sizeMb),
    };
}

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
    return fetch(m_endpoint, m_limits, m_extraCaCertificates);
}

BookListResult BookApiClient::parse(const QByteArray &body)
{
    if (const std::optional<Utf8Error> error = utf8Error(body))
        return BookListFormatError {error->message};
    if (std::optional<PlainBookList> plain = readPlainBookList(body))
        return bookListOf(std::move(plain->books), plain->entries);
    return parseDocument(body);
}

BookListResult BookApiClient::parseDocument(const QByteArray &utf8)
{
    const std::variant<QJsonValue, JsonError> decoded = decodeJson(utf8);
    if (const auto *error = std::get_if<JsonError>(&decoded)) {
        diagnostic(component, QStringLiteral("JSON ayrıştırılamadı: ") + error->message);
        return BookListFormatError {error->message};
    }
    const QJsonValue &value = std::get<QJsonValue>(decoded);
    if (!value.isArray())
        return BookListFormatError {QStringLiteral("Liste bekleniyordu, ") + jsonKindName(value)
                                    + QStringLiteral(" geldi")};
    const QJsonArray entries = value.toArray();
    QList<RemoteBook> books;
    books.reserve(entries.size());
    for (const QJsonValue entry : entries) {
        if (std::optional<RemoteBook> book = RemoteBook::tryParse(entry))
            books.append(std::move(*book));
    }
    return bookListOf(std::move(books), entries.size());
}
