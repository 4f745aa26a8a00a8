/*
 * Fetches cover images on request, through the given network manager, and keeps each address's
 * state and decoded pixmap in m_entries for as long as the cache lives. request() inserts an entry
 * before the GET, so each address is fetched at most once; finish() decodes the reply, scales it
 * down to maxEdge and stores the result. coverChanged is emitted only when a fetch ends, and not
 * for addresses refused at once.
 */
#include "ui/components/cover_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ui {

CoverCache::CoverCache(QNetworkAccessManager *network, QSslConfiguration tls, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_tls(std::move(tls))
{
}

CoverCache::State CoverCache::state(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    // An address never requested reports Loading but starts no fetch.
    return it == m_entries.constEnd() ? State::Loading : it->state;
}

QPixmap CoverCache::pixmap(const QString &url) const
{
    const auto it = m_entries.constFind(url);
    return it == m_entries.constEnd() ? QPixmap() : it->pixmap;
}

CoverCache::State CoverCache::request(const QString &url)
{
    // Any known entry, including a failed one, is returned with no new fetch.
    if (const auto it = m_entries.constFind(url); it != m_entries.constEnd())
        return it->state;

    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Refused addresses are stored as Failed without any signal, and the caller sees Failed at
        // once.
        m_entries.insert(url, Entry {State::Failed, {}});
        return State::Failed;
    }

    // Stored as Loading before the GET, so repeated requests during the fetch start no duplicate.
    m_entries.insert(url, Entry {});
    QNetworkRequest request(address);
    // Qt's default already refuses a redirect from https to http; keep it explicit.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    if (scheme == QLatin1String("https"))
        request.setSslConfiguration(m_tls);
    QNetworkReply *reply = m_network->get(request);
    ++m_pending;
    ++m_fetches;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when unknown, so only the received count can trip it then; the abort ends in
        // an error, so finish() stores Failed.
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
    emit fetchStarted();
    return State::Loading;
}

void CoverCache::finish(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    --m_pending;
    Entry entry {State::Failed, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carried no HTTP status.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Decoded directly at the reduced size; e.g. 1280 by 960 becomes 640 by 480.
        if (size.isValid() && (size.width() > maxEdge || size.height() > maxEdge))
            reader.setScaledSize(size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            entry = Entry {State::Loaded, QPixmap::fromImage(image)};
    }
    // Overwrites the Loading entry, so a failed cover stays failed for good.
    m_entries.insert(url, entry);
    emit coverChanged(url);
}

} // namespace ui
