#pragma once

#include "platform/https_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// One entry of the maker's online book catalog.
struct RemoteBook
{
    QString id;
    QString title;
    QString age;
    QString language;
    // Empty while the book has no file yet.
    QString bnfUrl;
    std::optional<QString> coverUrl;
    // As the catalog states it, for display only; 0 when missing or unreadable.
    double sizeMb = 0;

    // None unless the value is an object with a non-blank string "id" and "title".
    // Texts are trimmed, a number may be a text in C notation, and anything else
    // reads as empty or 0.
    static std::optional<RemoteBook> tryParse(const QJsonValue &value);
    // The entry as a compact JSON object with the catalog's keys in their order.
    QByteArray toJson() const;

    friend bool operator==(const RemoteBook &, const RemoteBook &) = default;
};

struct BookListLoaded
{
    // Never empty, in the order of the reply.
    QList<RemoteBook> books;
};
// The reply was an empty list.
struct BookListEmpty
{
};
// No answer in time, a failed connection, or a status other than 200.
struct BookListNetworkError
{
    QString message;
    // The status of an answer other than 200.
    std::optional<int> httpStatus = std::nullopt;
    static const QString timeoutMessage;
};
// Status 200 with a body that is not a usable book list.
struct BookListFormatError
{
    QString message;
};
using BookListResult = std::variant<BookListLoaded, BookListEmpty, BookListNetworkError, BookListFormatError>;

// Fetches the book list, one connection per call, and never fails: every outcome is a result.
class BookApiClient
{
public:
    static QUrl defaultEndpoint();
    static constexpr std::chrono::milliseconds defaultTimeout {std::chrono::seconds(15)};
    // The longest reply body read; a longer one is a format error.
    static constexpr qint64 bodyLimit = 16LL * 1024 * 1024;

    explicit BookApiClient(QUrl endpoint = defaultEndpoint(),
                           platform::HttpsLimits limits = platform::HttpsLimits::each(defaultTimeout),
                           QList<QSslCertificate> extraCaCertificates = defaultExtraCaCertificates());

    const QUrl &endpoint() const { return m_endpoint; }
    const platform::HttpsLimits &limits() const { return m_limits; }

    // Safe to let the client go while the fetch runs: the task keeps its own copy of the settings.
    QCoro::Task<BookListResult> fetchBooks() const;

    // A reply's body: strict UTF-8 (Qt's reader would replace a bad byte rather
    // than refuse it), then the list.
    static BookListResult parse(const QByteArray &body);

private:
    static QList<QSslCertificate> defaultExtraCaCertificates();

    QUrl m_endpoint;
    platform::HttpsLimits m_limits;
    QList<QSslCertificate> m_extraCaCertificates;
};
