#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace ui {

// Cover images fetched through one shared network manager and kept in memory,
// up to a bound: the covers shown least recently go first, and are fetched
// again when they come back into view. Only http and https addresses are
// fetched; a failed cover stays failed (no retry).
class CoverCache : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    // The decoded covers kept at most by default: far more than a screenful of the largest.
    static constexpr qsizetype defaultKeptBytes = qsizetype(64) * 1024 * 1024;

    // `network` is the covers' own: the cache drops its connections now and then.
    // https covers are verified against the system's certificate authorities
    // and `extraCaCertificates`. Decoded covers are kept up to `keptBytesLimit`.
    explicit CoverCache(QNetworkAccessManager *network, QList<QSslCertificate> extraCaCertificates = {},
                        qsizetype keptBytesLimit = defaultKeptBytes, QObject *parent = nullptr);

    // The cover's state, starting its fetch when it is neither kept, failed nor on its way.
    State request(const QString &url);
    State state(const QString &url) const;
    // The decoded image, null unless Loaded; counts as a use of the cover.
    QPixmap pixmap(const QString &url) const;

    // Fetches under way (for tests and the spinner's animation).
    int pending() const { return m_pending; }
    int fetchesStarted() const { return m_fetches; }
    // The memory held by the decoded covers kept.
    qsizetype keptBytes() const { return m_kept.totalCost(); }

    // Covers larger than this are refused, so a hostile address cannot fill memory.
    static constexpr qint64 maxBytes = qint64(8) * 1024 * 1024;
    // Decoded covers are scaled down to fit this edge; cells are far smaller.
    static constexpr int maxEdge = 640;

signals:
    void coverChanged(const QString &url);
    void fetchStarted();

private:
    QCoro::Task<> fetch(QString url, QUrl address);
    void finish(QNetworkReply *reply, const QString &url);

    QNetworkAccessManager *m_network;
    QList<QSslCertificate> m_extraCaCertificates;
    // Built once the trust is loaded.
    std::optional<QSslConfiguration> m_tls;
    // Covers on their way and covers that failed; the loaded ones are in m_kept.
    QHash<QString, State> m_unkept;
    QCache<QString, QPixmap> m_kept;
    int m_pending = 0;
    int m_fetches = 0;
    int m_fetchesOnTheseConnections = 0;
};

} // namespace ui
