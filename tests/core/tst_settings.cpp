/*
 * Checks how Settings::fromEnvironment turns environment variables into the site endpoints,
 * support email, data folder and extra CA certificates, and what it prints when it refuses a
 * value. Each test builds a QProcessEnvironment from "NAME=value" strings, so the real environment
 * never affects the result. Standard output is captured around the call so diagnostics can be
 * compared exactly. The CA tests start a local HTTPS server whose authority is trusted only
 * through the bundle, then fetch from it.
 */
#include "platform/settings.h"

#include "catalog/book_api.h"
#include "catalog_text.h"
#include "https_test_server.h"
#include "platform/https_get.h"
#include "stdout_capture.h"

#include <QDir>
#include <QTest>

using platform::Settings;

namespace {

// Splits each assignment at its first '=': the name is what comes before it and the value is
// everything after. So "A=b=c" sets A to "b=c", and "A=" sets A to an empty value. A later
// assignment to the same name replaces an earlier one, as QProcessEnvironment::insert does.
QProcessEnvironment environment(const QStringList &assignments)
{
    QProcessEnvironment env;
    for (const QString &assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return env;
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void siteAndEmail_data()
    {
        QTest::addColumn<QStringList>("assignments");
        QTest::addColumn<QString>("books");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("diagnostic");

        // These are the built-in site and address that every refused value must fall back to. The
        // books endpoint is the site followed by a fixed API path.
        const QString defaultBooks = QStringLiteral("https://zuvo.example.com/wp-json/zuvo/v1/books");
        const QString defaultEmail = QStringLiteral("destek@zuvo.example.com");
        QTest::addRow("built in") << QStringList() << defaultBooks << defaultEmail << "";
        QTest::addRow("host with port") << QStringList {"ZUVO_SITE_HOST=127.0.0.1:8443"}
                                        << "https://127.0.0.1:8443/wp-json/zuvo/v1/books" << defaultEmail << "";
        QTest::addRow("ipv6 host") << QStringList {"ZUVO_SITE_HOST=[::1]:8443"}
                                   << "https://[::1]:8443/wp-json/zuvo/v1/books" << defaultEmail << "";
        // Surrounding blanks are trimmed and the host is lowercased before use, as the expected
        // URL shows.
        QTest::addRow("blanks and capitals") << QStringList {"ZUVO_SITE_HOST= Site.Example.ORG "}
                                             << "https://site.example.org/wp-json/zuvo/v1/books" << defaultEmail << "";
        // Each of these values has a path, query, credentials, scheme, fragment or out-of-range
        // port, or is empty. Each must leave the default in place and print exactly one line that
        // ends with the refused value.
        for (const char *bad : {"evil.example.com/x?", "user@evil.example.com", "http://x.example.com",
                                "x.example.com#f", "x:99999", ""}) {
            QTest::addRow("host %s refused", bad)
                << QStringList {QStringLiteral("ZUVO_SITE_HOST=") + bad} << defaultBooks << defaultEmail
                << QStringLiteral("Settings: ZUVO_SITE_HOST geçersiz, varsayılan kullanılıyor: ") + bad + '\n';
        }
        QTest::addRow("email") << QStringList {"ZUVO_SUPPORT_EMAIL=yardim@example.org"} << defaultBooks
                               << "yardim@example.org"
                               << "";
        // An address with a query, no domain, two at-signs or a blank is refused the same way as a
        // bad host.
        for (const char *bad : {"yardim@example.org?subject=x", "yardim", "a@b@example.org", "a b@example.org"}) {
            QTest::addRow("email %s refused", bad)
                << QStringList {QStringLiteral("ZUVO_SUPPORT_EMAIL=") + bad} << defaultBooks << defaultEmail
                << QStringLiteral("Settings: ZUVO_SUPPORT_EMAIL geçersiz, varsayılan kullanılıyor: ") + bad + '\n';
        }
    }
    void siteAndEmail()
    {
        QFETCH(QStringList, assignments);
        QFETCH(QString, books);
        QFETCH(QString, email);
        QFETCH(QString, diagnostic);
        // Capture starts before the call so any diagnostic printed while the environment is read
        // is caught. An empty expected string means nothing may be printed.
        StdoutCapture output;
        const Settings settings = Settings::fromEnvironment(environment(assignments));
        QCOMPARE(output.text(), diagnostic);
        QCOMPARE(settings.bookListEndpoint().toString(), books);
        QCOMPARE(settings.supportEmail, email);
        const QString site = books.chopped(QStringLiteral("/wp-json/zuvo/v1/books").size());
        QCOMPARE(settings.faqEndpoint().toString(), site + "/wp-json/zuvo/v1/faq");
        QCOMPARE(settings.manualUrl().toString(), site + "/KULLANIM_KILAVUZU.pdf");
        QCOMPARE(settings.websiteUrl().toString(), site);
    }

    void dataFolders_data()
    {
        QTest::addColumn<QStringList>("assignments");
        QTest::addColumn<QString>("base");
        // Precedence is LOCALAPPDATA, then an absolute XDG_CACHE_HOME, then HOME followed by
        // .cache, then the temporary folder. An empty or relative value is skipped rather than
        // used.
        QTest::addRow("local app data wins")
            << QStringList {"LOCALAPPDATA=/data/u", "XDG_CACHE_HOME=/xdg", "HOME=/home/u"} << "/data/u";
#ifdef Q_OS_WIN
        // On Windows, with nothing set, the base is the temporary folder written with native
        // separators.
        QTest::addRow("temporary folder") << QStringList {} << QDir::toNativeSeparators(QDir::tempPath());
#else
        QTest::addRow("empty local app data ignored") << QStringList {"LOCALAPPDATA=", "XDG_CACHE_HOME=/xdg"} << "/xdg";
        QTest::addRow("cache home") << QStringList {"XDG_CACHE_HOME=/xdg", "HOME=/home/u"} << "/xdg";
        QTest::addRow("relative cache home ignored")
            << QStringList {"XDG_CACHE_HOME=xdg", "HOME=/home/u"} << "/home/u/.cache";
        QTest::addRow("nothing but the temporary folder") << QStringList {} << QDir::tempPath();
#endif
    }
    void dataFolders()
    {
        QFETCH(QStringList, assignments);
        QFETCH(QString, base);
        QCOMPARE(platform::dataFolderBase(environment(assignments)), base);
        // The free function and the Settings field must agree for the same environment.
        QCOMPARE(Settings::fromEnvironment(environment(assignments)).dataBase, base);
    }

    void caBundleIsTrustedBesideTheSystems()
    {
        HttpsTestServer server;
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        server.route("/books", HttpsTestServer::Response::text(200, "[]"));

        // Points the bundle variable at the server's certificate file. The certificates loaded
        // from it must equal the server's, in the same order.
        const Settings settings = Settings::fromEnvironment(environment({"ZUVO_CA_BUNDLE=" + server.caBundlePath()}));
        QCOMPARE(settings.extraCaCertificates, server.caCertificates());
        const BookApiClient client(server.url("/books"), platform::HttpsLimits::each(std::chrono::seconds(5)),
                                   settings.extraCaCertificates);
        // A successful fetch of "[]" shows that the handshake passed with the bundle's authority.
        QCOMPARE(describe(QCoro::waitFor(client.fetchBooks())), QStringLiteral("empty"));

        // The system's authorities stay trusted next to the extra one.
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        const QList<QSslCertificate> trusted =
            platform::tlsConfiguration(settings.extraCaCertificates).caCertificates();
        QVERIFY(trusted.contains(server.caCertificates().first()));
        // Only the first and last system authorities are sampled. On a machine that reports none,
        // the check is skipped.
        if (!system.isEmpty())
            QVERIFY(trusted.contains(system.first()) && trusted.contains(system.last()));
        // With no extra certificates, the configuration still verifies the peer.
        QCOMPARE(platform::tlsConfiguration({}).peerVerifyMode(), QSslSocket::VerifyPeer);
    }

    void unreadableCaBundle()
    {
        StdoutCapture output;
        const Settings settings = Settings::fromEnvironment(environment({"ZUVO_CA_BUNDLE=/nonexistent/ca.pem"}));
        // An unreadable bundle is reported in one line and leaves the extra certificates empty;
        // loading the settings does not fail.
        QCOMPARE(output.text(), QStringLiteral("Settings: ZUVO_CA_BUNDLE okunamadı: /nonexistent/ca.pem\n"));
        QVERIFY(settings.extraCaCertificates.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
