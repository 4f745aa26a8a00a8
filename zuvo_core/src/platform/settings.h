#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace platform {

// The program's settings, fixed at start-up: built-in values under a reserved example
// domain, each of which an environment variable may override (see the README).
struct Settings
{
    // The maker's website host with an optional port, as in "zuvo.example.com:8443".
    QString siteHost;
    QString supportEmail;
    // Certificate authorities trusted on top of the system's.
    QList<QSslCertificate> extraCaCertificates;
    // The folder under which the data folders live.
    QString dataBase;

    QUrl websiteUrl() const;
    QUrl bookListEndpoint() const;
    QUrl faqEndpoint() const;
    QUrl manualUrl() const;

    // Invalid overrides are reported on the diagnostic output and the built-in value kept.
    static Settings fromEnvironment(const QProcessEnvironment &environment);
    // The process environment's settings, read at the first call and then kept.
    static const Settings &current();
};

// "LOCALAPPDATA" when set; otherwise the temporary folder on Windows, and on other
// systems the user's cache folder (XDG_CACHE_HOME, else ~/.cache), since a shared
// temporary folder there is open to other users and emptied at boot.
QString dataFolderBase(const QProcessEnvironment &environment);

} // namespace platform
