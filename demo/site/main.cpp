// The demo site: serves the demo's catalog, FAQ, covers, book files and manual
// over HTTPS on 127.0.0.1 until it is stopped (SIGINT or SIGTERM).
#include "demo_site.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    QTextStream(stdout) << "DemoSite: " << line << Qt::endl;
}

// A socket pair: the signal handler writes to one end, and the event loop watches the other.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only write() is called here, since a signal handler must keep to async-signal-safe
    // functions; one byte is enough to wake the notifier.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Quits the event loop on SIGINT and SIGTERM, so that the private key's folder is removed.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be made, both signals keep their default action, which ends the process
    // without removing the key folder.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// QSaveFile writes to a temporary file and renames it on commit, so a process waiting for this
// file never reads half of it.
bool writeAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Covers and the manual are painted with fonts, but the site shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before QGuiApplication is constructed, because the platform plugin is chosen then; a
    // platform the user already set is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zuvo_demo_site"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The ZUVO Vodavir demo site: catalog, FAQ, book files and manual over HTTPS on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption caOption(QStringLiteral("ca-file"),
                                      QStringLiteral("Writes the site's certificate here, for ZUVO_CA_BUNDLE."),
                                      QStringLiteral("file"));
    const QCommandLineOption readyOption(QStringLiteral("ready-file"),
                                         QStringLiteral("Writes the host (127.0.0.1:<port>) here once listening."),
                                         QStringLiteral("file"));
    const QCommandLineOption slowOption(QStringLiteral("slow"),
                                        QStringLiteral("Answers slowly: book files at 512 KiB/s, lists after 1.5 s."));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Book files at this many KiB/s."),
                                        QStringLiteral("kib"));
    const QCommandLineOption goodOption(
        QStringLiteral("good-books-only"),
        QStringLiteral("Leaves out the book without a file and the one whose file is not a book."));
    parser.addOptions({portOption, caOption, readyOption, slowOption, rateOption, goodOption});
    parser.process(app);

    bool portOk = false;
    // The port defaults to "0", so a free one is picked; toUInt leaves portOk false for text that
    // is not a number.
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool rateOk = true;
    // rateOk starts true so that an absent --rate passes the check; a rate that is given must
    // parse and must not be negative.
    const qint64 rate = parser.isSet(rateOption) ? parser.value(rateOption).toLongLong(&rateOk) : 0;
    if (!portOk || port > 65535 || !rateOk || rate < 0) {
        say(QStringLiteral("invalid --port or --rate"));
        return 2;
    }

    // The temporary folder holds the private key and is removed when keyFolder is destroyed as
    // main returns, which is why signals quit the loop instead of ending the process.
    QTemporaryDir keyFolder;
    QString error;
    const std::optional<demo::SiteIdentity> identity =
        keyFolder.isValid() ? demo::makeThrowawayIdentity(keyFolder.path(), &error) : std::nullopt;
    if (!identity) {
        say(QStringLiteral("no certificate: ") + (keyFolder.isValid() ? error : keyFolder.errorString()));
        return 1;
    }

    demo::DemoSite::Options options;
    options.withFaulty = !parser.isSet(goodOption);
    if (parser.isSet(slowOption)) {
        options.bytesPerSecond = 512 * 1024;
        options.listDelay = std::chrono::milliseconds(1500);
    }
    // --rate overrides the rate set by --slow but keeps its list delay: --slow --rate 100 sends
    // files at 102400 bytes per second with lists after 1.5 s.
    if (parser.isSet(rateOption))
        options.bytesPerSecond = rate * 1024;
    demo::DemoSite site(*identity, options);
    site.onLog = say;
    if (!site.listen(quint16(port))) {
        say(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(site.errorString()));
        return 1;
    }

    // Both files are written only after listening succeeds, so a ready file that exists names a
    // port that is already open.
    if (parser.isSet(caOption) && !writeAtomically(parser.value(caOption), identity->certificate.toPem())) {
        say(QStringLiteral("cannot write ") + parser.value(caOption));
        return 1;
    }
    if (parser.isSet(readyOption) && !writeAtomically(parser.value(readyOption), site.host().toUtf8() + '\n')) {
        say(QStringLiteral("cannot write ") + parser.value(readyOption));
        return 1;
    }
    say(QStringLiteral("https://") + site.host() + QStringLiteral(" (book list ")
        + QString::fromUtf8(demo::SiteContent::booksPath()) + QLatin1Char(')'));

    // Signals are hooked only now, just before the loop that they quit.
    quitOnSignals(app);
    return app.exec();
}
