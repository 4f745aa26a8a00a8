/*
 * Asks the book site which edition of each catalog book it serves now by fetching only the header
 * bytes of each file, and keeps the answers with their ETag or Last-Modified in a JSON cache file.
 * Those validators let the site answer 304, in which case the cached header stands. currentHeaders
 * runs a round: it reads the cache off the event loop, starts a fixed number of requests that each
 * take the next book from a shared Round, merges what was found into the cache, saves it when it
 * changed, and returns this round's headers.
 */
#include "edition_check.h"

#include "catalog/book_catalog.h"
#include "catalog/cache_file.h"
#include "install/book_downloader.h"
#include "platform/diagnostics.h"
#include "platform/https_stream.h"
#include "platform/off_loop.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace {

const QString component = QStringLiteral("EditionCheck");

// Sizes are kept as JSON numbers, which hold whole numbers exactly up to 2^53.
constexpr qint64 largestKeptSize = qint64(1) << 53;

std::optional<quint32> uint32Of(const QJsonValue &value)
{
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 0xFFFFFFFF || number != double(qint64(number)))
        return std::nullopt;
    return quint32(number);
}

std::optional<QByteArray> validatorOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString().toLatin1();
}

std::optional<EditionCheck::Entry> entryOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue url = object.value(QStringLiteral("url"));
    const std::optional<quint32> bookId = uint32Of(object.value(QStringLiteral("bookId")));
    const std::optional<quint32> dataEnd = uint32Of(object.value(QStringLiteral("dataEnd")));
    const double size = object.value(QStringLiteral("size")).toDouble(-1);
    // An entry with no URL, a bad number, or a size below one header or above 2^53 is dropped
    // whole; absent validators just stay none.
    if (!url.isString() || !bookId || !dataEnd || size < BnfHeader::headerLength || size > double(largestKeptSize)
        || size != double(qint64(size)))
        return std::nullopt;
    return EditionCheck::Entry {url.toString(), BnfHeader {*bookId, *dataEnd, qint64(size)},
                                validatorOf(object.value(QStringLiteral("etag"))),
                                validatorOf(object.value(QStringLiteral("lastModified")))};
}

QJsonValue validatorJson(const std::optional<QByteArray> &validator)
{
    // An absent validator is written as JSON null, which validatorOf reads back as none.
    return validator ? QJsonValue(QString::fromLatin1(*validator)) : QJsonValue();
}

// What one book's request tells.
struct Answer
{
    // The header the site serves now; none when it could not tell.
    std::optional<EditionCheck::Entry> entry;
    // Why nothing came back, for the support log: the network, not the file.
    QString unreachable;
};

// The first bytes of the body, up to the header's length; none when the
// connection failed before they came.
QCoro::Task<std::optional<QByteArray>> headBytes(platform::HttpsStream &stream)
{
    QByteArray head;
    // The range may arrive in several pieces, so they are gathered until a header's length has
    // come; an empty piece ends the body early, and the shorter head is left for BnfHeader::parse
    // to judge.
    while (head.size() < BnfHeader::headerLength) {
        std::variant<QByteArray, platform::HttpsFailure> piece = co_await stream.nextPiece();
        if (std::holds_alternative<platform::HttpsFailure>(piece))
            co_return std::nullopt;
        const QByteArray &bytes = std::get<QByteArray>(piece);
        if (bytes.isEmpty())
            break;
        head += bytes;
    }
    co_return head;
}

QCoro::Task<Answer> ask(RemoteBook book, std::optional<EditionCheck::Entry> cached, std::chrono::milliseconds timeout,
                        QList<QSslCertificate> extraCaCertificates)
{
    // The range end is inclusive, so headerLength - 1 requests exactly headerLength bytes.
    platform::HttpHeaders headers {{"range", "bytes=0-" + QByteArray::number(BnfHeader::headerLength - 1)}};
    // Validators of another address say nothing about this one.
    if (cached && cached->url != book.bnfUrl)
        cached.reset();
    // The ETag is preferred; with neither validator the cached entry is dropped, so a 304 then
    // yields no entry rather than an unconfirmed one.
    if (cached && cached->etag)
        headers.append({"if-none-match", *cached->etag});
    else if (cached && cached->lastModified)
        headers.append({"if-modified-since", *cached->lastModified});
    else
        cached.reset();

    co_await platform::loadTlsTrust(extraCaCertificates);
    platform::HttpsStream stream(QUrl(book.bnfUrl), headers, timeout, extraCaCertificates);
    // A connection failure is reported as unreachable with its text for the log, not as an answer
    // about the file.
    if (const std::optional<platform::HttpsFailure> failed = co_await stream.head())
        co_return Answer {std::nullopt, failed->text};
    const int status = stream.status();
    // 304 means the site still serves what the validator named, so the cached entry is the current
    // one.
    if (status == 304)
        co_return Answer {cached, QString()};

    std::optional<qint64> length;
    if (status == 206) {
        const std::optional<BookDownloader::ContentRange> range =
            BookDownloader::parseContentRange(stream.header("content-range"));
        // A partial answer counts only if it starts at byte 0; the header is parsed against its
        // total, the whole file's size, not the part's length.
        if (range && range->first == 0)
            length = range->total;
    } else if (status == 200) {
        // A server that ignores the range sends the whole file: its length is the total.
        length = stream.declaredLength();
    }
    // Any other status, no length, or one above 2^53 gives an empty answer: no header, and nothing
    // logged as unreachable.
    if (!length || *length > largestKeptSize)
        co_return Answer {};
    const std::optional<QByteArray> etag = stream.header("etag");
    const std::optional<QByteArray> lastModified = stream.header("last-modified");
    const std::optional<QByteArray> head = co_await headBytes(stream);
    // The rest of a whole file is not wanted.
    stream.abort();
    if (!head)
        co_return Answer {std::nullopt, QStringLiteral("bağlantı kesildi")};
    const std::optional<BnfHeader> header = BnfHeader::parse(*head, *length);
    if (!header)
        co_return Answer {};
    co_return Answer {EditionCheck::Entry {book.bnfUrl, *header, etag, lastModified}, QString()};
}

// The books still to ask about and what came back, shared by the requests running side by side.
struct Round
{
    QList<RemoteBook> books;
    qsizetype next = 0;
    EditionCheck::Entries cached;
    EditionCheck::Entries found;
    QStringList unreachable;
};

QCoro::Task<> askInTurn(std::shared_ptr<Round> round, std::chrono::milliseconds timeout,
                        QList<QSslCertificate> extraCaCertificates)
{
    // Each request takes the index before it awaits, so no two ask about the same book, and each
    // stops once the list is used up.
    while (round->next < round->books.size()) {
        const RemoteBook book = round->books.at(round->next++);
        const auto cached = round->cached.constFind(book.id);
        Answer answer = co_await ask(book, cached == round->cached.constEnd() ? std::nullopt : std::optional(*cached),
                                     timeout, extraCaCertificates);
        // A book with neither an entry nor a network error, such as one answered 404, is simply
        // left out.
        if (answer.entry)
            round->found.insert(book.id, *answer.entry);
        else if (!answer.unreachable.isEmpty())
            round->unreachable.append(book.id + QStringLiteral(" (") + answer.unreachable + QLatin1Char(')'));
    }
}

} // namespace

QString EditionCheck::defaultCacheFile()
{
    return QFileInfo(BookCatalog::defaultCacheFile()).dir().filePath(QStringLiteral("editions_cache.json"));
}

QList<QSslCertificate> EditionCheck::defaultExtraCaCertificates()
{
    return platform::Settings::current().extraCaCertificates;
}

EditionCheck::EditionCheck(QString cacheFile, std::chrono::milliseconds timeout,
                           QList<QSslCertificate> extraCaCertificates)
    : m_cacheFile(std::move(cacheFile))
    , m_timeout(timeout)
    , m_extraCaCertificates(std::move(extraCaCertificates))
{
}

EditionCheck::Entries EditionCheck::parseCache(QByteArrayView json)
{
    Entries entries;
    const QJsonObject books =
        QJsonDocument::fromJson(json.toByteArray()).object().value(QStringLiteral("books")).toObject();
    // Invalid JSON or a missing books object reads as an empty object and gives no entries; a bad
    // entry is skipped on its own.
    for (auto book = books.constBegin(); book != books.constEnd(); ++book) {
        if (std::optional<Entry> entry = entryOf(book.value()))
            entries.insert(book.key(), *entry);
    }
    return entries;
}

QByteArray EditionCheck::cacheJson(const Entries &entries)
{
    QJsonObject books;
    for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
        const Entry &e = entry.value();
        books.insert(entry.key(),
                     QJsonObject {{QStringLiteral("url"), e.url},
                                  {QStringLiteral("bookId"), double(e.header.bookId)},
                                  {QStringLiteral("dataEnd"), double(e.header.dataEnd)},
                                  {QStringLiteral("size"), double(e.header.size)},
                                  {QStringLiteral("etag"), validatorJson(e.etag)},
                                  {QStringLiteral("lastModified"), validatorJson(e.lastModified)}});
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("books"), books}}).toJson(QJsonDocument::Compact);
}

QCoro::Task<QHash<QString, BnfHeader>> EditionCheck::currentHeaders(QList<RemoteBook> books) const
{
    // Copied before the first suspension, so the coroutine reads no member of this object after it
    // has awaited.
    const QString cacheFile = m_cacheFile;
    const std::chrono::milliseconds timeout = m_timeout;
    const QList<QSslCertificate> extraCaCertificates = m_extraCaCertificates;

    auto round = std::make_shared<Round>();
    // Books without a file URL cannot be asked; if none remains, the cache file is not even read.
    for (const RemoteBook &book : books) {
        if (!book.bnfUrl.isEmpty())
            round->books.append(book);
    }
    if (round->books.isEmpty())
        co_return {};
    // An absent or unreadable cache leaves no cached entries, so every book is asked without
    // validators.
    const CacheContent content = co_await platform::runOffLoop([cacheFile] { return readCacheFile(cacheFile); });
    if (content.utf8)
        round->cached = parseCache(*content.utf8);

    // Each request takes the next book when it ends, so at most parallelRequests run at once.
    std::vector<QCoro::Task<>> requests;
    requests.reserve(parallelRequests);
    // QCoro tasks start running as they are created, so the requests overlap; awaiting them in
    // turn only waits until all have ended.
    for (int i = 0; i < parallelRequests; ++i)
        requests.push_back(askInTurn(round, timeout, extraCaCertificates));
    for (QCoro::Task<> &request : requests)
        co_await request;

    if (!round->unreachable.isEmpty())
        diagnostic(component, QStringLiteral("sitede sorulamadı: ") + round->unreachable.join(QStringLiteral(", ")));
    Entries kept = round->cached;
    // New answers replace cached ones for the same book; books not answered this round keep their
    // old entries.
    kept.insert(round->found);
    // Written only on change, e.g. a round answered entirely by 304 writes nothing.
    if (kept != round->cached)
        co_await saveCacheFile(component, cacheFile, cacheJson(kept));

    // Only this round's answers are returned: a cache entry of an unreachable book is never
    // reported as current.
    QHash<QString, BnfHeader> headers;
    for (auto entry = round->found.constBegin(); entry != round->found.constEnd(); ++entry)
        headers.insert(entry.key(), entry->header);
    co_return headers;
}
