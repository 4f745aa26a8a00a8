// One real transfer per process, so that it can be timed as a whole against cp
// and curl. Each run appends a line to a report file with what only the process
// itself can see: the longest stall of its event loop and its memory growth.
//
//     zuvo_bench_transfer make-book <file> <MiB>
//     zuvo_bench_transfer make-catalog <file> <books> [<first book's file address> [<cover address>]]
//         ("%1" in the cover address stands for the book's id; without one, no covers)
//     zuvo_bench_transfer install <book file> <pen root> <report>
//     zuvo_bench_transfer download <url> <cache folder> <report>
//         (the server's authority must be in the system's store, as a parent's site's is)

#include "bench_fixtures.h"
#include "book_file.h"
#include "install/book_downloader.h"
#include "install/pen_installer.h"
#include "loop_probe.h"
#include "wait_for_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Prints to standard error and returns 1, so each command can return it directly as the process's
// exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "zuvo_bench_transfer: %s\n", qPrintable(message));
    return 1;
}

// Appends one compact JSON object per line, so that several runs collect in one report. It returns
// false when the file cannot be opened or nothing is written. A peak growth the system cannot tell
// goes in as -1.
bool appendReport(const QString &path, const QString &row, double seconds, const LoopProbe &probe, int progressCalls)
{
    QFile report(path);
    if (!report.open(QIODevice::Append))
        return false;
    const QJsonObject line {
        {QStringLiteral("row"), row},
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("longestGapMs"), probe.longestGapMs()},
        {QStringLiteral("longestGapEndMs"), probe.longestGapEndMs()},
        {QStringLiteral("idleBytes"), double(probe.idleResidentBytes())},
        {QStringLiteral("peakGrowthBytes"), double(probe.peakGrowthBytes())},
        {QStringLiteral("progressCalls"), progressCalls},
    };
    return report.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') > 0;
}

// Runs `task` under the probe; returns the seconds it took.
template <typename T>
std::pair<T, double> watched(LoopProbe &probe, QCoro::Task<T> task)
{
    // The clock is read before probe.stop, so the seconds leave out stop's final tick and its read
    // of /proc; the probe, though, spans the whole wait.
    QElapsedTimer clock;
    probe.start();
    clock.start();
    T result = waitForTask(std::move(task));
    const double seconds = clock.nsecsElapsed() / 1e9;
    probe.stop();
    return {std::move(result), seconds};
}

int makeBook(const QStringList &args)
{
    bool ok = false;
    const qint64 mib = args.value(1).toLongLong(&ok);
    if (args.size() != 2 || !ok || mib < 1)
        return fail(QStringLiteral("make-book <file> <MiB>"));
    // The size handed to wellFormed is 2000 bytes short of the asked MiB. For example, 1 MiB
    // passes 1048576 - 2000 = 1046576.
    bookfile::write(args[0], bookfile::wellFormed(7001, quint32(mib * 1024 * 1024 - 2000)));
    return 0;
}

int makeCatalog(const QStringList &args)
{
    bool ok = false;
    const int count = args.value(1).toInt(&ok);
    QFile out(args.value(0));
    // out is built before the check, but it is opened only once the arguments pass.
    if (args.size() < 2 || args.size() > 4 || !ok || count < 1)
        return fail(QStringLiteral("make-catalog <file> <books> [<first book's file address> [<cover address>]]"));
    // value() returns an empty string for an address left out, so both optional arguments are
    // passed unconditionally; the cover address, the fourth argument, goes first.
    if (!out.open(QIODevice::WriteOnly)
        || out.write(benchfixtures::catalogJson(count, args.value(3), args.value(2))) <= 0)
        return fail(QStringLiteral("cannot write ") + args[0]);
    return 0;
}

int install(const QStringList &args)
{
    if (args.size() != 3)
        return fail(QStringLiteral("install <book file> <pen root> <report>"));
    // The header is read before the transfer, so that its size can check where the progress ended.
    const std::optional<BnfHeader> header = BnfHeader::readBlocking(args[0]);
    if (!header)
        return fail(args[0] + QStringLiteral(" is no book file"));
    // Starting at -1 means a run with no progress call at all fails the check below.
    qint64 lastDone = -1;
    int progressCalls = 0;
    LoopProbe probe;
    auto [result, seconds] = watched(probe,
                                     PenInstaller::install(
                                         QStringLiteral("bench-book"), *header,
                                         [&](qint64 done, std::optional<qint64>) {
                                             // Keeps only the last byte count, and counts the
                                             // calls for the report's progressCalls.
                                             lastDone = done;
                                             ++progressCalls;
                                         },
                                         args[1], args[0]));
    if (auto *failed = std::get_if<PenInstallFailed>(&result))
        return fail(penInstallErrorName(failed->error) + QStringLiteral(": ") + failed->detail);
    // A book already on the pen would time a copy that never happened, so the run is rejected and
    // writes no report line.
    if (std::get<PenInstalled>(result).alreadyOnPen)
        return fail(QStringLiteral("the book was already on the pen: nothing was copied"));
    // The last progress call must report the whole file. For example, a 5 MiB book must end at
    // 5242880.
    if (lastDone != header->size)
        return fail(QStringLiteral("progress ended at %1 of %2 bytes").arg(lastDone).arg(header->size));
    return appendReport(args[2], QStringLiteral("install"), seconds, probe, progressCalls)
        ? 0
        : fail(QStringLiteral("cannot write the report"));
}

int download(const QStringList &args)
{
    if (args.size() != 3)
        return fail(QStringLiteral("download <url> <cache folder> <report>"));
    BookDownloader downloader(args[1], BookDownloader::defaultFreeBytes(), BookDownloader::defaultTimeout, {});
    // Only an id, a title and the file's address are set on the book handed to the downloader.
    RemoteBook book;
    book.id = QStringLiteral("bench-book");
    book.title = QStringLiteral("Bench");
    book.bnfUrl = args[0];
    qint64 lastDone = -1;
    int progressCalls = 0;
    LoopProbe probe;
    auto [result, seconds] = watched(probe, downloader.download(book, [&](qint64 done, std::optional<qint64>) {
        lastDone = done;
        ++progressCalls;
    }));
    if (auto *failed = std::get_if<DownloadFailed>(&result))
        return fail(downloadErrorName(failed->error) + QStringLiteral(": ") + failed->detail);
    // Progress that stops short of the downloaded header's size is taken as a reused cached copy,
    // so no report line is written for it.
    if (lastDone != std::get<DownloadDone>(result).header.size)
        return fail(QStringLiteral("a cached file was reused: nothing was downloaded"));
    return appendReport(args[2], QStringLiteral("download"), seconds, probe, progressCalls)
        ? 0
        : fail(QStringLiteral("cannot write the report"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // takeFirst removes the command, so each handler sees only its own arguments. For example,
    // "install a b c" gives install() three of them.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("make-book"))
        return makeBook(args);
    if (command == QLatin1String("make-catalog"))
        return makeCatalog(args);
    if (command == QLatin1String("install"))
        return install(args);
    if (command == QLatin1String("download"))
        return download(args);
    // A missing or unknown command lists the four valid ones and exits with 1.
    return fail(QStringLiteral("make-book, make-catalog, install or download"));
}
