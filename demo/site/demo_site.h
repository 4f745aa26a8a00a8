#pragma once

#include "site_content.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace demo {

// A certificate and its key for the site.
struct SiteIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

// Makes a throw-away self-signed certificate for 127.0.0.1 with the `openssl`
// command, in `folder`; clients trust it as their own authority. None, with the
// reason in `error`, when openssl is missing or fails.
std::optional<SiteIdentity> makeThrowawayIdentity(const QString &folder, QString *error);

// A local stand-in for the maker's website over HTTPS on 127.0.0.1: the book list,
// the FAQ, the covers, the book files (strong ETag, Last-Modified, Range,
// If-Range) and the manual. Each response closes its connection.
class DemoSite : public QObject
{
public:
    struct Options
    {
        // Keeps the book without a file and the one whose file is not a book.
        bool withFaulty = true;
        // Book files go out at this rate; 0 is as fast as the client reads.
        qint64 bytesPerSecond = 0;
        // The book list and the FAQ wait this long before they answer.
        std::chrono::milliseconds listDelay {0};
    };

    DemoSite(SiteIdentity identity, Options options);
    ~DemoSite() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    QString errorString() const;
    // "127.0.0.1:<port>", what ZUVO_SITE_HOST should say.
    QString host() const;
    const SiteContent &content() const;

    // One line per finished request, for the console.
    std::function<void(const QString &)> onLog;

private:
    void accept();

    SiteIdentity m_identity;
    Options m_options;
    QSslServer m_server;
    std::unique_ptr<SiteContent> m_content;
};

} // namespace demo
