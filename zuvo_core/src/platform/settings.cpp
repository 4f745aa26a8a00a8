#include "settings.h"

#include "diagnostics.h"

#include <QDir>
#include <QRegularExpression>

namespace platform {

namespace {

const QString defaultSiteHost = QStringLiteral("zuvo.example.com");
const QString defaultSupportEmail = QStringLiteral("destek@zuvo.example.com");
const QString component = QStringLiteral("Settings");

QUrl onSite(const QString &host, const QString &path)
{
    return QUrl(QStringLiteral("https://") + host + path, QUrl::StrictMode);
}

// A host and port alone: anything that would change the path, the user or the
// scheme of the addresses formed from it is refused.
std::optional<QString> validHost(const QString &text)
{
    // The text is parsed as the authority of an https URL, so "host:8443" passes. "user@host",
    // "host/x", "host?q" and "host#f" are refused because they set user info, a path, a query or a
    // fragment.
    const QUrl url(QStringLiteral("https://") + text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Only the host and port remain here, because user info was just checked to be empty.
    return url.authority();
}

// It follows "mailto:" in a link, so nothing that could add header fields to the mail.
bool validEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s?#&/:%"<>]+@[^@\s?#&/:%"<>]+$)"));
    return pattern.match(text).hasMatch();
}

} // namespace

QUrl Settings::websiteUrl() const
{
    return onSite(siteHost, QString());
}

QUrl Settings::bookListEndpoint() const
{
    return onSite(siteHost, QStringLiteral("/wp-json/zuvo/v1/books"));
}

QUrl Settings::faqEndpoint() const
{
    return onSite(siteHost, QStringLiteral("/wp-json/zuvo/v1/faq"));
}

QUrl Settings::manualUrl() const
{
    return onSite(siteHost, QStringLiteral("/KULLANIM_KILAVUZU.pdf"));
}

Settings Settings::fromEnvironment(const QProcessEnvironment &environment)
{
    // The defaults come first; an override replaces a field only when it is valid, and a rejected
    // value is reported as it was given.
    Settings settings {defaultSiteHost, defaultSupportEmail, {}, dataFolderBase(environment)};

    if (environment.contains(QStringLiteral("ZUVO_SITE_HOST"))) {
        // Trimmed before validation, so surrounding whitespace in the variable does not make it
        // invalid.
        const QString value = environment.value(QStringLiteral("ZUVO_SITE_HOST")).trimmed();
        if (const std::optional<QString> host = validHost(value))
            settings.siteHost = *host;
        else
            diagnostic(component, QStringLiteral("ZUVO_SITE_HOST geçersiz, varsayılan kullanılıyor: ") + value);
    }
    if (environment.contains(QStringLiteral("ZUVO_SUPPORT_EMAIL"))) {
        const QString value = environment.value(QStringLiteral("ZUVO_SUPPORT_EMAIL")).trimmed();
        if (validEmail(value))
            settings.supportEmail = value;
        else
            diagnostic(component, QStringLiteral("ZUVO_SUPPORT_EMAIL geçersiz, varsayılan kullanılıyor: ") + value);
    }
    const QString bundle = environment.value(QStringLiteral("ZUVO_CA_BUNDLE"));
    if (!bundle.isEmpty()) {
        // FixedString takes the path literally rather than as a wildcard pattern. A file with no
        // readable PEM certificates leaves the list empty, which is reported below.
        settings.extraCaCertificates =
            QSslCertificate::fromPath(bundle, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (settings.extraCaCertificates.isEmpty())
            diagnostic(component, QStringLiteral("ZUVO_CA_BUNDLE okunamadı: ") + bundle);
    }
    return settings;
}

const Settings &Settings::current()
{
    // A function-local static is built once, even when the first calls come concurrently, so later
    // environment changes are never seen.
    static const Settings settings = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return settings;
}

QString dataFolderBase(const QProcessEnvironment &environment)
{
    // An empty value would put the data at the root of the current drive.
    QString localAppData = environment.value(QStringLiteral("LOCALAPPDATA"));
    if (!localAppData.isEmpty())
        return localAppData;
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir::tempPath());
#else
    QString xdg = environment.value(QStringLiteral("XDG_CACHE_HOME"));
    // isAbsolutePath is false for an empty or relative value, so an unset XDG_CACHE_HOME falls
    // through to HOME; for example, HOME=/home/a gives "/home/a/.cache".
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = environment.value(QStringLiteral("HOME"));
    if (QDir::isAbsolutePath(home))
        return home + QStringLiteral("/.cache");
    return QDir::tempPath();
#endif
}

} // namespace platform
