// Serves one file over HTTPS on 127.0.0.1 until SIGTERM or SIGINT, in a process
// of its own so that it takes no time from the client being measured. Prints
// the file's address and the CA bundle to trust, one per line.
//
//     zuvo_bench_server <file>

#include "https_test_server.h"

#include <QCoreApplication>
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
    if (args.size() != 2 || !QFileInfo(args[1]).isFile()) {
        std::fprintf(stderr, "zuvo_bench_server <file>\n");
        return 1;
    }
    HttpsTestServer server;
    if (!server.isListening()) {
        std::fprintf(stderr, "zuvo_bench_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.route("/book.bnf", HttpsTestServer::Response::fromFile({.diskPath = args[1], .etag = "\"bench-1\""}));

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

    std::printf("%s\n%s\n", qPrintable(server.url(QStringLiteral("/book.bnf")).toString()), qPrintable(server.caBundlePath()));
    std::fflush(stdout);
    return app.exec();
}
