// The in-process rows: each of our operations next to a minimal loop that gets
// the same answers, run with random interleaving so that a noisy moment hits
// both sides alike. Pass Google Benchmark's own flags (bench/run.sh does).

#include "baselines.h"
#include "bench_fixtures.h"
#include "catalog/book_api.h"
#include "device/device_detector.h"
#include "device/pen_library.h"
#include "install/catalog_marks.h"
#include "ui/catalog/catalog_views.h"
#include "wait_for_task.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

[[noreturn]] void fixtureBroken(const char *what)
{
    std::fprintf(stderr, "zuvo_bench_micro: the fixture is not what the row claims: %s\n", what);
    std::exit(2);
}

// A wrong answer would make a fast row meaningless: check each operation once.
void checkFixtures(const PenBuilder &pen, const QByteArray &catalog)
{
    const QList<DetectedZuvoDevice> pens = waitForTask(DeviceDetector::scanDrives());
    if (pens.size() != 3 || pens[0].info.deviceId != QLatin1String("P-17")
        || pens[1].info.deviceId != QLatin1String("F-ZUVO-PEN") || !pens[2].needsSetup())
        fixtureBroken("the scan does not find the pens on E, F and G");

    const PenLibraryResult library = waitForTask(PenLibrary::read(pen.root()));
    const auto *loaded = std::get_if<PenLibraryLoaded>(&library);
    if (!loaded || loaded->books.size() != 1000 || !loaded->books.first().listed
        || loaded->books.last().bookId != 1000u)
        fixtureBroken("the pen does not read as 1000 listed books");

    const BookListResult parsed = BookApiClient::parse(catalog);
    const auto *books = std::get_if<BookListLoaded>(&parsed);
    if (!books || books->books.size() != 10000)
        fixtureBroken("the catalog does not parse as 10000 books");
    const std::optional<CatalogSnapshot> snapshot = CatalogSnapshot {parsed, false, std::nullopt};
    if (ui::filterBooks(snapshot, QStringLiteral(" Masalx ")).size() != 0
        || ui::filterBooks(snapshot, QStringLiteral("m")).size() < 3000
        || ui::filterBooks(snapshot, QStringLiteral("KITAP-00042")).size() != 1
        || ui::filterBooks(snapshot, QStringLiteral("kıtap-00042")).size() != 1
        || ui::filterBooks(snapshot, QStringLiteral("sarkilari")).size() < 1000)
        fixtureBroken("the search does not keep the expected books");
}

template <typename Body>
void add(const char *name, Body body)
{
    benchmark::RegisterBenchmark(name,
                                 [body](benchmark::State &state) {
                                     for (auto _ : state)
                                         body();
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    // Before the first scan: the drives folder is read once per process.
    SimulatedDrives drives;
    benchfixtures::fillDrives(drives);
    PenBuilder pen;
    benchfixtures::fillPen(pen, 1000);
    const QByteArray catalog = benchfixtures::catalogJson(10000);
    // Also fills the drive-facts cache for G, as the program's scans every 3 seconds do.
    checkFixtures(pen, catalog);

    const std::string drivesFolder = QFile::encodeName(drives.folder()).toStdString();
    const std::string ebook = QFile::encodeName(pen.ebook()).toStdString();
    const QString penRoot = pen.root();

    add("scan_26_drives/ours", [] { benchmark::DoNotOptimize(waitForTask(DeviceDetector::scanDrives())); });
    add("scan_26_drives/minimal", [drivesFolder] { benchmark::DoNotOptimize(baselines::scanDrives(drivesFolder)); });
    add("pen_library_1000/ours", [penRoot] { benchmark::DoNotOptimize(waitForTask(PenLibrary::read(penRoot))); });
    add("pen_library_1000/minimal", [ebook] { benchmark::DoNotOptimize(baselines::readPenBooks(ebook)); });
    add("catalog_parse_10000/ours", [catalog] { benchmark::DoNotOptimize(BookApiClient::parse(catalog)); });
    // The marks of every catalog card against a pen of 1,000 books, as the page
    // works them out on its loop after each read of the pen or the catalog.
    const PenShelf shelf {penRoot, std::get<PenLibraryLoaded>(waitForTask(PenLibrary::read(penRoot))).books};
    const QList<RemoteBook> books = std::get<BookListLoaded>(BookApiClient::parse(catalog)).books;
    const auto marks = std::make_shared<CatalogMarks>(CatalogMarks::HeaderQuery {}, CatalogMarks::HeaderQuery {});
    marks->setCatalog(books, true);
    // Leaving the pen first costs next to nothing: its marks are worked out anew each time.
    add("pen_marks_10000/ours", [marks, shelf] {
        marks->setPen(std::nullopt, std::nullopt);
        marks->setPen(shelf.root, shelf);
        benchmark::DoNotOptimize(marks->booksOnPen());
    });
    // A keystroke that keeps many books ("m") and one that keeps none, which
    // must look at every title and every id.
    const std::optional<CatalogSnapshot> snapshot =
        CatalogSnapshot {BookApiClient::parse(catalog), false, std::nullopt};
    add("search_10000/many", [snapshot] { benchmark::DoNotOptimize(ui::filterBooks(snapshot, QStringLiteral("m"))); });
    add("search_10000/none",
        [snapshot] { benchmark::DoNotOptimize(ui::filterBooks(snapshot, QStringLiteral(" Masalx "))); });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
