#include "ui/catalog/cover_cache.h"

#include "platform/detached_task.h"
#include "platform/https_get.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("CoverCache");

} // namespace

namespace {

// A network manager's connections to a host share one TLS setup, which keeps the
// session tickets of every connection (OpenSSL holds up to 20,480, some 7 KB each,
// for hours). Against a server that closes each connection, a long scroll through
// the covers would pile them up; dropping the connections while no cover is on
// its way lets them go, for one new handshake.
constexpr int fetchesPerConnections = 256;

} // namespace

CoverCache::CoverCache(QNetworkAccessManager *network, QList<QSslCertificate> extraCaCertificates,
                       qsizetype keptBytesLimit, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_extraCaCertificates(std::move(extraCaCertificates))
    , m_kept(keptBytesLimit)
{
}

CoverCache::State CoverCache::state(const QString &url) const
{
    if (m_kept.contains(url))
        return State::Loaded;
    return m_unkept.value(url, State::Loading);
}

QPixmap CoverCache::pixmap(const QString &url) const
{
    const QPixmap *kept = m_kept.object(url);
    return kept ? *kept : QPixmap();
}

CoverCache::State CoverCache::request(const QString &url)
{
    if (m_kept.object(url))
        return State::Loaded;
    if (const auto it = m_unkept.constFind(url); it != m_unkept.constEnd())
        return *it;

    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_unkept.insert(url, State::Failed);
        return State::Failed;
    }
    m_unkept.insert(url, State::Loading);
    if (m_pending == 0 && m_fetchesOnTheseConnections >= fetchesPerConnections) {
        m_network->clearConnectionCache();
        m_fetchesOnTheseConnections = 0;
    }
    ++m_pending;
    ++m_fetches;
    ++m_fetchesOnTheseConnections;
    platform::startDetached(fetch(url, address), logName);
    emit fetchStarted();
    return State::Loading;
}

QCoro::Task<> CoverCache::fetch(QString url, QUrl address)
{
    QNetworkRequest request(address);
    // Qt's default already refuses a redirect from https to http; keep it explicit.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    if (address.scheme().toLower() == QLatin1String("https")) {
        // The system's authorities are read once for the whole program, off the
        // event loop; the first covers wait for them instead of the first paint.
        const QPointer<CoverCache> self(this);
        co_await platform::loadTlsTrust(m_extraCaCertificates);
        if (!self)
            co_return;
        if (!m_tls)
            m_tls = platform::tlsConfiguration(m_extraCaCertificates);
        request.setSslConfiguration(*m_tls);
    }
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void CoverCache::finish(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    --m_pending;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > maxEdge || size.height() > maxEdge))
            reader.setScaledSize(size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio));
        image = reader.read();
    }
    if (image.isNull()) {
        m_unkept.insert(url, State::Failed);
    } else {
        m_unkept.remove(url);
        auto *pixmap = new QPixmap(QPixmap::fromImage(image));
        m_kept.insert(url, pixmap, qsizetype(pixmap->width()) * pixmap->height() * pixmap->depth() / 8);
    }
    emit coverChanged(url);
}

} // namespace ui
