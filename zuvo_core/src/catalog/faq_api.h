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

// One frequently asked question with its answer, both trimmed and never empty.
struct FaqItem
{
    QString question;
    QString answer;

    static std::optional<FaqItem> tryParse(const QJsonValue &value);
    // {"question":…,"answer":…} in this order, compact.
    QByteArray toJson() const;

    friend bool operator==(const FaqItem &, const FaqItem &) = default;
};

// Fresh from the website; the cache has been rewritten with it.
struct FaqLoaded
{
    QList<FaqItem> items;
};
// The website could not be reached: the cached list, or the built-in one.
struct FaqOffline
{
    QList<FaqItem> items;
    bool builtIn = false;
    // The network's words for why the website could not be reached.
    QString reason = QString();
};
// The website answered, but not with a usable list.
struct FaqError
{
    QString message;
    // The status of an answer other than 200.
    std::optional<int> httpStatus = std::nullopt;
};
using FaqResult = std::variant<FaqLoaded, FaqOffline, FaqError>;

// The help section's questions: online, from the cache file, or built in. Never fails.
class FaqSource
{
public:
    static QUrl defaultEndpoint();
    // "ZUVORazuzor/faq_cache.json" under the data folders' base.
    static QString defaultCacheFile();
    static constexpr std::chrono::milliseconds defaultTimeout {std::chrono::seconds(15)};
    // The longest reply body read; a longer one is an error.
    static constexpr qint64 bodyLimit = 4LL * 1024 * 1024;
    static QList<FaqItem> builtInItems();

    explicit FaqSource(QUrl endpoint = defaultEndpoint(), QString cacheFile = defaultCacheFile(),
                       platform::HttpsLimits limits = platform::HttpsLimits::each(defaultTimeout),
                       QList<QSslCertificate> extraCaCertificates = defaultExtraCaCertificates());

    const QUrl &endpoint() const { return m_endpoint; }
    const QString &cacheFile() const { return m_cacheFile; }

    // The tasks keep their own copies of the settings.
    QCoro::Task<FaqResult> load() const;

    // The items of a usable document (a JSON array with at least one valid item), or none.
    static std::optional<QList<FaqItem>> parse(const QString &text);

private:
    static QList<QSslCertificate> defaultExtraCaCertificates();

    QUrl m_endpoint;
    QString m_cacheFile;
    platform::HttpsLimits m_limits;
    QList<QSslCertificate> m_extraCaCertificates;
};
