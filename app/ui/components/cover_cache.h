#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSslConfiguration>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace ui {

// Cover images fetched once each through one shared network manager and kept in
// memory for the life of the page. Only http and https addresses are fetched;
// a failed cover stays failed (no retry).
class CoverCache : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    // `tls` is the TLS setup of every fetch (peer verification stays on).
    explicit CoverCache(QNetworkAccessManager *network,
                        QSslConfiguration tls = QSslConfiguration::defaultConfiguration(), QObject *parent = nullptr);

    // The cover's state, starting its fetch on the first request.
    State request(const QString &url);
    State state(const QString &url) const;
    // The decoded image; null unless Loaded.
    QPixmap pixmap(const QString &url) const;

    // Fetches under way (for tests and the spinner's animation).
    int pending() const { return m_pending; }
    int fetchesStarted() const { return m_fetches; }

    // Covers larger than this are refused, so a hostile address cannot fill memory.
    static constexpr qint64 maxBytes = 8 * 1024 * 1024;
    // Decoded covers are scaled down to fit this edge; cells are far smaller.
    static constexpr int maxEdge = 640;

signals:
    void coverChanged(const QString &url);
    void fetchStarted();

private:
    void finish(QNetworkReply *reply, const QString &url);

    struct Entry
    {
        State state = State::Loading;
        QPixmap pixmap;
    };
    QNetworkAccessManager *m_network;
    QSslConfiguration m_tls;
    QHash<QString, Entry> m_entries;
    int m_pending = 0;
    int m_fetches = 0;
};

} // namespace ui
