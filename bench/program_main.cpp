// The desktop program as a user starts it (its application object, window and
// page), watched from inside: when its window is first painted, what it holds
// once idle, and, when asked, its event loop while a download and then an
// installation onto the first pen run on it, the way the book dialog runs them.
// Its settings come from the environment, as the program's do. Appends one line
// to the report and ends.
//
//     zuvo_bench_program <report> [<book url>]

#include "device/device_detector.h"
#include "install/book_downloader.h"
#include "install/pen_installer.h"
#include "loop_probe.h"
#include "ui/zuvo_razuzor_app.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr std::chrono::milliseconds settleTime {2500};
constexpr std::chrono::seconds giveUpAfter {60};

qint64 wallClockNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Notes the moment the first paint of any window has been handed to the screen.
class FirstPaint : public QObject
{
public:
    std::function<void(qint64 ns)> onPainted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            // After this paint cycle has flushed the window's backing store.
            QTimer::singleShot(0, this, [this] { onPainted(wallClockNs()); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

struct Watched
{
    double seconds = 0;
    double longestGapMs = 0;
    qint64 peakGrowthBytes = -1;
};

template <typename T>
QCoro::Task<std::pair<T, Watched>> watch(QCoro::Task<T> task)
{
    LoopProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    T result = co_await std::move(task);
    Watched watched {clock.nsecsElapsed() / 1e9, 0, -1};
    probe.stop();
    watched.longestGapMs = probe.longestGapMs();
    watched.peakGrowthBytes = probe.peakGrowthBytes();
    co_return std::pair<T, Watched> {std::move(result), watched};
}

void put(QJsonObject &line, const QString &prefix, const Watched &watched)
{
    line.insert(prefix + QStringLiteral("Seconds"), watched.seconds);
    line.insert(prefix + QStringLiteral("LongestGapMs"), watched.longestGapMs);
    line.insert(prefix + QStringLiteral("PeakGrowthBytes"), double(watched.peakGrowthBytes));
}

// Fills `line` with the two transfers' figures, or an "error".
QCoro::Task<void> transfer(QString url, QJsonObject *line)
{
    RemoteBook book;
    book.id = QStringLiteral("bench-book");
    book.title = QStringLiteral("Bench");
    book.bnfUrl = url;
    BookDownloader downloader;
    auto [downloaded, downloadWatch] = co_await watch(downloader.download(book, [](qint64, std::optional<qint64>) {}));
    const auto *done = std::get_if<DownloadDone>(&downloaded);
    if (!done) {
        line->insert(QStringLiteral("error"), QStringLiteral("download: ") + std::get<DownloadFailed>(downloaded).detail);
        co_return;
    }
    put(*line, QStringLiteral("download"), downloadWatch);

    const QList<DetectedZuvoDevice> pens = co_await DeviceDetector::scanWindows();
    if (pens.isEmpty()) {
        line->insert(QStringLiteral("error"), QStringLiteral("no pen on the drives"));
        co_return;
    }
    auto [installed, installWatch] = co_await watch(PenInstaller::install(book.id, done->header,
        [](qint64, std::optional<qint64>) {}, pens.first().root, done->file));
    if (const auto *failed = std::get_if<PenInstallFailed>(&installed)) {
        line->insert(QStringLiteral("error"), QStringLiteral("install: ") + failed->detail);
        co_return;
    }
    put(*line, QStringLiteral("install"), installWatch);
}

} // namespace

int main(int argc, char *argv[])
{
    ZuvoRazuzorApp app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "zuvo_bench_program <report> [<book url>]\n");
        return 1;
    }
    const QString reportPath = args[0];
    const QString url = args.value(1);

    QJsonObject line;
    int status = 0;
    const auto finish = [&](const QString &error) {
        if (!error.isEmpty()) {
            line.insert(QStringLiteral("error"), error);
            status = 1;
        }
        QFile report(reportPath);
        if (!report.open(QIODevice::Append) || report.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') <= 0)
            status = 1;
        QCoreApplication::quit();
    };

    FirstPaint firstPaint;
    firstPaint.onPainted = [&](qint64 ns) {
        line.insert(QStringLiteral("firstPaintNs"), QString::number(ns));
        // Idle: the start-up scan and catalog load have ended and the page is built.
        QTimer::singleShot(settleTime, &app, [&] {
            line.insert(QStringLiteral("idleBytes"), double(processMemoryBytes("VmRSS")));
            if (url.isEmpty()) {
                finish(QString());
                return;
            }
            [](QString url, QJsonObject *line, std::function<void(QString)> done) -> QCoro::Task<void> {
                co_await transfer(url, line);
                done(line->value(QStringLiteral("error")).toString());
            }(url, &line, finish);
        });
    };
    app.installEventFilter(&firstPaint);
    QTimer::singleShot(giveUpAfter, &app, [&] { finish(QStringLiteral("gave up waiting")); });
    const int exitCode = app.run();
    return status != 0 ? status : exitCode;
}
