/*
 * Gives the demo site its TLS identity and accepts its connections. makeThrowawayIdentity runs
 * openssl to write a short-lived self-signed certificate and key into a folder, then reads both
 * back. DemoSite serves them with a server that does not verify peers. listen must succeed first,
 * since it builds the SiteContent that each SiteConnection receives as a pointer.
 */
#include "demo_site.h"

#include "site_connection.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>

namespace demo {

std::optional<SiteIdentity> makeThrowawayIdentity(const QString &folder, QString *error)
{
    const QString cert = QDir(folder).filePath(QStringLiteral("site-cert.pem"));
    const QString key = QDir(folder).filePath(QStringLiteral("site-key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   key, "-out", cert, "-days", "7", "-subj", "/CN=ZUVO demo site", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // Waits up to 30 seconds. A missing openssl, a crash or a non-zero exit all end here, with
    // openssl's merged output added to the error.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make the certificate (scripts/setup.sh installs it): ")
            + openssl.errorString() + QLatin1Char(' ') + QString::fromLocal8Bit(openssl.readAll());
        return std::nullopt;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(cert, QSsl::Pem);
    QFile keyFile(key);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate made in ") + folder;
        return std::nullopt;
    }
    // The key is read as an EC key in PEM, matching -newkey ec above; any other reading gives a
    // null key, which is caught below.
    SiteIdentity identity {certificates.first(), QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
    if (identity.key.isNull()) {
        *error = QStringLiteral("cannot read the key made in ") + folder;
        return std::nullopt;
    }
    return identity;
}

DemoSite::DemoSite(SiteIdentity identity, Options options)
    : m_identity(std::move(identity))
    , m_options(options)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_identity.certificate);
    configuration.setPrivateKey(m_identity.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // accept drains every pending connection each time the signal fires.
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] { accept(); });
}

DemoSite::~DemoSite() = default;

bool DemoSite::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // The addresses in the book list name the port, known only now.
    m_content = std::make_unique<SiteContent>(host(), m_options.withFaulty);
    return true;
}

QString DemoSite::errorString() const
{
    return m_server.errorString();
}

QString DemoSite::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

const SiteContent &DemoSite::content() const
{
    // Dereferences without a check, so it is only valid after a successful listen.
    return *m_content;
}

void DemoSite::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *secure = qobject_cast<QSslSocket *>(socket);
        // A socket that is not a QSslSocket is discarded.
        if (!secure) {
            socket->deleteLater();
            continue;
        }
        auto *connection = new SiteConnection(secure, {m_content.get(), m_options.bytesPerSecond, m_options.listDelay},
                                              [this](const QString &line) {
                                                  // onLog is read at each call, so a callback set
                                                  // after the connection was made still reaches the
                                                  // console.
                                                  if (onLog)
                                                      onLog(line);
                                              });
        // Parenting to the site ties each connection's lifetime to it: connections still open are
        // deleted with the site.
        connection->setParent(this);
    }
}

} // namespace demo
