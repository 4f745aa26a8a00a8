/*
 * Loads the help section's FAQ list from the website, falling back to a cache file or to a
 * built-in list. loadWith sends one HTTPS GET. A failure of any kind other than `other` goes to
 * offlineFrom, which reads the cache off the event loop and otherwise returns builtInItems. An
 * `other` failure, a non-200 status, a body over the limit or an unusable body each become a
 * FaqError. A good reply is decoded off the loop by faqFromBody, written to the cache through
 * saveCacheFile and then returned. FaqSource::parse checks both the reply and the cache, so both
 * accept the same documents.
 */
#include "faq_api.h"

#include "cache_file.h"
#include "cache_reads.h"
#include "json_text.h"
#include "platform/diagnostics.h"
#include "platform/off_loop.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "reply_bodies.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString component = QStringLiteral("FaqSource");

QByteArray documentOf(const QList<FaqItem> &items)
{
    // For example, two items give [{"question":"A","answer":"B"},{"question":"C","answer":"D"}],
    // and an empty list gives [].
    QByteArray json = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            json += ',';
        json += items[i].toJson();
    }
    return json + ']';
}

QCoro::Task<void> saveTo(QString path, QList<FaqItem> items)
{
    const QByteArray json = documentOf(items);
    co_await saveCacheFile(component, path, json);
}

QCoro::Task<FaqOffline> offlineFrom(QString path, QString reason)
{
    // readFaqCache blocks, so it runs off the event loop with its own copy of the path.
    FaqCacheRead read = co_await platform::runOffLoop([path] { return readFaqCache(path); });
    if (!read.error.isEmpty())
        diagnostic(component, QStringLiteral("önbellek okunamadı: ") + read.error);
    // A cache that parse rejects (not an array, or no valid item) gives none, and the result falls
    // through to the built-in list with builtIn set.
    if (read.items)
        co_return FaqOffline {std::move(*read.items), false, reason};
    co_return FaqOffline {FaqSource::builtInItems(), true, reason};
}

QCoro::Task<FaqResult> loadWith(QUrl endpoint, QString cacheFile, platform::HttpsLimits limits,
                                QList<QSslCertificate> extraCaCertificates)
{
    // The body is read only up to FaqSource::bodyLimit (4 MiB); anything longer only raises
    // bodyOverLimit.
    const platform::HttpsOutcome outcome =
        co_await platform::httpsGet(std::move(endpoint), {{"accept", "application/json"}}, limits, FaqSource::bodyLimit,
                                    std::move(extraCaCertificates));
    if (const auto *failure = std::get_if<platform::HttpsFailure>(&outcome)) {
        // Only failing to reach the site leads to the offline lists.
        if (failure->kind == platform::HttpsFailureKind::other)
            co_return FaqError {failure->text};
        // Both offline results carry the network text as the reason.
        co_return co_await offlineFrom(cacheFile, failure->text);
    }
    const auto &response = std::get<platform::HttpsResponse>(outcome);
    // The status is checked before the size flag, so an oversize error page still reports its
    // status; e.g. a 404 gives "HTTP 404" with httpStatus 404.
    if (response.status != 200)
        co_return FaqError {QStringLiteral("HTTP %1").arg(response.status), response.status};
    if (response.bodyOverLimit)
        co_return FaqError {platform::bodyOverLimitText(FaqSource::bodyLimit)};
    std::variant<QList<FaqItem>, FaqError> parsed =
        co_await platform::runOffLoop([body = response.body] { return faqFromBody(body); });
    if (const auto *error = std::get_if<FaqError>(&parsed))
        co_return *error;
    QList<FaqItem> items = std::get<QList<FaqItem>>(std::move(parsed));
    // The cache is rewritten before FaqLoaded is returned, as FaqLoaded promises; a failed write
    // only logs a line.
    co_await saveTo(cacheFile, items);
    co_return FaqLoaded {std::move(items)};
}

} // namespace

std::variant<QList<FaqItem>, FaqError> faqFromBody(const QByteArray &body)
{
    // The strict check refuses bytes that QString::fromUtf8 would quietly replace.
    const std::variant<QString, Utf8Error> text = decodeUtf8Strictly(body);
    if (const auto *error = std::get_if<Utf8Error>(&text))
        return FaqError {error->message};
    std::optional<QList<FaqItem>> items = FaqSource::parse(std::get<QString>(text));
    if (!items)
        return FaqError {QStringLiteral("Yanıt okunamadı")};
    return std::move(*items);
}

FaqCacheRead readFaqCache(const QString &path)
{
    const CacheContent content = readCacheFile(path);
    if (!content.utf8)
        return {std::nullopt, content.error};
    // A readable file that is not a usable FAQ document gives none with no error, so only read and
    // UTF-8 failures are logged.
    return {FaqSource::parse(content.text), {}};
}

std::optional<FaqItem> FaqItem::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue question = object.value(QLatin1String("question"));
    const QJsonValue answer = object.value(QLatin1String("answer"));
    // A missing key or a non-string value rejects the item. After trimming, a value made only of
    // spaces is rejected too.
    if (!question.isString() || !answer.isString())
        return std::nullopt;
    FaqItem item {question.toString().trimmed(), answer.toString().trimmed()};
    if (item.question.isEmpty() || item.answer.isEmpty())
        return std::nullopt;
    return item;
}

QByteArray FaqItem::toJson() const
{
    // Built by hand so that question comes before answer; a QJsonObject would sort "answer" first.
    return "{\"question\":" + jsonString(question) + ",\"answer\":" + jsonString(answer) + '}';
}

QUrl FaqSource::defaultEndpoint()
{
    // Read from the current settings each time a default is needed.
    return platform::Settings::current().faqEndpoint();
}

QString FaqSource::defaultCacheFile()
{
    return joinPath(joinPath(platform::Settings::current().dataBase, QStringLiteral("ZUVORazuzor")),
                    QStringLiteral("faq_cache.json"));
}

QList<FaqItem> FaqSource::builtInItems()
{
    return {
        {QStringLiteral("Kalem açılmıyor"),
         QStringLiteral("Açma düğmesini iki saniye basılı tutun. Açılmazsa USB-C kabloyla şarj edin; "
                        "LED\u2019deki kırmızı ışık sönene kadar bekleyin.")},
        {QStringLiteral("Ses duyulmuyor"),
         QStringLiteral("Kalem üzerindeki + tuşuna birkaç kez basın. Hâlâ ses yoksa ZuvoRazuzor uygulamasından "
                        "fabrika ayarlarına dönün; kitaplar kaleme yeniden yüklenir.")},
        {QStringLiteral("Kalem yanıt vermiyor"),
         QStringLiteral("Kalemi ZuvoRazuzor uygulamasına bağlayın ve kalem ekranından \"Fabrika ayarlarına dön\"ü "
                        "çalıştırın. Kitaplar kaleme otomatik olarak yeniden yüklenir.")},
    };
}

QList<QSslCertificate> FaqSource::defaultExtraCaCertificates()
{
    return platform::Settings::current().extraCaCertificates;
}

FaqSource::FaqSource(QUrl endpoint, QString cacheFile, platform::HttpsLimits limits,
                     QList<QSslCertificate> extraCaCertificates)
    : m_endpoint(std::move(endpoint))
    , m_cacheFile(std::move(cacheFile))
    , m_limits(limits)
    , m_extraCaCertificates(std::move(extraCaCertificates))
{
}

QCoro::Task<FaqResult> FaqSource::load() const
{
    // The task gets copies of all four settings.
    return loadWith(m_endpoint, m_cacheFile, m_limits, m_extraCaCertificates);
}

std::optional<QList<FaqItem>> FaqSource::parse(const QString &text)
{
    // decodeJson also accepts scalars, which the array check then rejects. Decode errors are
    // dropped here, not reported.
    const std::variant<QJsonValue, JsonError> decoded = decodeJson(text.toUtf8());
    const QJsonValue *value = std::get_if<QJsonValue>(&decoded);
    if (!value || !value->isArray())
        return std::nullopt;
    QList<FaqItem> items;
    // Invalid elements are skipped, and only a list left empty makes the whole document unusable.
    for (const QJsonValue element : value->toArray()) {
        if (std::optional<FaqItem> item = FaqItem::tryParse(element))
            items.append(std::move(*item));
    }
    if (items.isEmpty())
        return std::nullopt;
    return items;
}
