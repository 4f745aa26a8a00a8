// Serves a book file over HTTPS on 127.0.0.1 until SIGTERM or SIGINT, in a
// process of its own so that it takes no time from the client being measured.
// With --paced, it also serves a second book paced to about 20 MiB/s, as a home
// connection brings it. With --catalog, it also serves the catalog at its
// endpoint for the desktop program, with "@BOOK_URL@" in it replaced by the
// book's address and "@SITE@" by the site's, and one cover picture at
// /cover.jpg whatever the query. Prints the book's address, the CA bundle to
// trust, the host with its port and the paced book's address, one per line.
//
//     zuvo_bench_server [--paced <book file>] [--catalog <catalog file>] <book file>

#include "https_test_server.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// A cover as a shop's would be: 300 by 400 pixels of colour bands, as JPEG.
QByteArray coverPicture()
{
    QImage image(300, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 255) / image.width(), (y * 255) / image.height(), ((x + y) / 20 % 2) * 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    const QCommandLineOption pacedOption(QStringLiteral("paced"), QString(), QStringLiteral("book file"));
    const QCommandLineOption catalogOption(QStringLiteral("catalog"), QString(), QStringLiteral("catalog file"));
    options.addOptions({pacedOption, catalogOption});
    options.addPositionalArgument(QStringLiteral("book file"), QString());
    if (!options.parse(app.arguments()) || options.positionalArguments().size() != 1
        || !QFileInfo(options.positionalArguments()[0]).isFile()) {
        std::fprintf(stderr, "zuvo_bench_server [--paced <book file>] [--catalog <catalog file>] <book file>\n");
        return 1;
    }
    HttpsTestServer server;
    if (!server.isListening()) {
        std::fprintf(stderr, "zuvo_bench_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.route(
        "/book.bnf",
        HttpsTestServer::Response::fromFile({.diskPath = options.positionalArguments()[0], .etag = "\"bench-1\""}));
    const QUrl bookUrl = server.url(QStringLiteral("/book.bnf"));
    if (options.isSet(pacedOption)) {
        // 64 KiB every 3 ms.
        HttpsTestServer::Response paced =
            HttpsTestServer::Response::fromFile({.diskPath = options.value(pacedOption), .etag = "\"bench-2\""});
        paced.pieceSize = 64 * 1024;
        paced.pieceDelay = std::chrono::milliseconds(3);
        server.route("/paced.bnf", paced);
    }
    if (options.isSet(catalogOption)) {
        QFile catalog(options.value(catalogOption));
        if (!catalog.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zuvo_bench_server: cannot read %s\n", qPrintable(catalog.fileName()));
            return 1;
        }
        // The catalog names the book and the site by placeholders: the port is known only now.
        const QByteArray site = server.url(QString()).toEncoded(QUrl::StripTrailingSlash);
        server.route("/wp-json/zuvo/v1/books",
                     HttpsTestServer::Response::text(
                         200, catalog.readAll().replace("@BOOK_URL@", bookUrl.toEncoded()).replace("@SITE@", site)));
        server.route("/cover.jpg", HttpsTestServer::Response::text(200, coverPicture(), "image/jpeg"));
    }

    // A signal only raises a flag; the loop notices it and ends normally, so the
    // certificate's temporary folder is removed.
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    watch.start(100);

    std::printf("%s\n%s\n%s:%d\n%s\n", qPrintable(bookUrl.toString()), qPrintable(server.caBundlePath()),
                qPrintable(bookUrl.host()), bookUrl.port(),
                qPrintable(server.url(QStringLiteral("/paced.bnf")).toString()));
    std::fflush(stdout);
    return app.exec();
}
