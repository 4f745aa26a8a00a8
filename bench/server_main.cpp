// Serves a book file over HTTPS on 127.0.0.1 until SIGTERM or SIGINT, in a
// process of its own so that it takes no time from the client being measured;
// with a catalog file, also the catalog at its endpoint, for the desktop
// program, with "@BOOK_URL@" in it replaced by the book's address. Prints the book's address, the CA bundle to trust
// and the host with its port, one per line.
//
//     zuvo_bench_server <book file> [<catalog file>]

#include "https_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3 || !QFileInfo(args[1]).isFile()) {
        std::fprintf(stderr, "zuvo_bench_server <book file> [<catalog file>]\n");
        return 1;
    }
    HttpsTestServer server;
    if (!server.isListening()) {
        std::fprintf(stderr, "zuvo_bench_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.route("/book.bnf", HttpsTestServer::Response::fromFile({.diskPath = args[1], .etag = "\"bench-1\""}));
    const QUrl book = server.url(QStringLiteral("/book.bnf"));
    if (args.size() == 3) {
        QFile catalog(args[2]);
        if (!catalog.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zuvo_bench_server: cannot read %s\n", qPrintable(args[2]));
            return 1;
        }
        // The catalog names the book by a placeholder: the port is known only now.
        server.route("/wp-json/zuvo/v1/books",
                     HttpsTestServer::Response::text(200, catalog.readAll().replace("@BOOK_URL@", book.toEncoded())));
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

    std::printf("%s\n%s\n%s:%d\n", qPrintable(book.toString()), qPrintable(server.caBundlePath()),
                qPrintable(book.host()), book.port());
    std::fflush(stdout);
    return app.exec();
}
