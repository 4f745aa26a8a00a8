#pragma once

#include "catalog/book_catalog.h"
#include "catalog/faq_api.h"
#include "device/ebook_signature.h"
#include "device/pen_library.h"
#include "install/book_downloader.h"
#include "install/catalog_marks.h"
#include "models/device_info.h"
#include "ui/frame/sections.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// The coroutines waiting for the reads of the pen's books under way to end.
// They are resumed straight from the end of the reads, never through a queued
// signal: a wake-up still queued when a second one arrives would resume a frame
// that the first one already finished.
class PenReadWaiters
{
public:
    auto wait()
    {
        struct Awaiter
        {
            PenReadWaiters &waiters;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiter) { waiters.m_waiting.push_back(waiter); }
            void await_resume() const noexcept { }
        };
        return Awaiter {*this};
    }

    void resumeAll()
    {
        // A waiter may start the next read, whose own waiters wait for that one.
        for (const std::coroutine_handle<> waiter : std::exchange(m_waiting, {}))
            waiter.resume();
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};

// The services the controller calls. `system()` gives the real ones; tests
// give fakes that they hold and release at will.
struct HomePageServices
{
    // DeviceDetector::scanDrives: the pens in drive order; may fail as a whole.
    std::function<QCoro::Task<QList<DetectedZuvoDevice>>()> scan;
    // BookCatalog::load of the controller's catalog; never fails.
    std::function<QCoro::Task<CatalogSnapshot>()> loadCatalog;
    // PenLibrary::read of a pen's root.
    std::function<QCoro::Task<PenLibraryResult>(QString root)> readLibrary;
    // DiskSpace::freeBytes of a pen's root.
    std::function<QCoro::Task<std::optional<qint64>>(QString root)> freeBytes;
    // The period of the silent scans; tests shorten it.
    std::chrono::milliseconds scanPeriod {3000};
    // The one book downloader of the page (cache folder, free space, 30 s);
    // none builds it with its defaults.
    std::shared_ptr<BookDownloader> downloader;
    // The platform's URL launcher, for the help links.
    std::function<void(const QUrl &)> openUrl;
    // One load of the FAQ (FaqSource::load of a new source with its defaults).
    std::function<QCoro::Task<FaqResult>()> loadFaq;
    // DiskSpace::totalBytes of a pen's root; none leaves the capacity unknown.
    std::function<QCoro::Task<std::optional<qint64>>(QString root)> totalBytes;
    // ebookSignature of a pen's root, asked at every scan so that the library
    // is read again only when EBOOK changed; none reads it only on a pen change.
    std::function<QCoro::Task<std::optional<EbookSignature>>(QString root)> ebookSignature;
    // platform::ejectDrive: none when the pen at a root may be pulled out, else why not.
    std::function<QCoro::Task<std::optional<QString>>(QString root)> eject;
    // EditionCheck::currentHeaders: the header of the file the site serves now
    // for each of the books; none asks nothing and marks no update.
    std::function<QCoro::Task<QHash<QString, BnfHeader>>(QList<RemoteBook> books)> currentHeaders;

    static HomePageServices system(std::shared_ptr<const BookCatalog> catalog);
};

// The home page's controller: it lives as long as the page, keeps everything
// the page shows, scans for the pen every 3 seconds and loads the catalog and
// the pen's books. Every change of a field emits `changed`, and the page
// rebuilds from the fields.
class HomePageState : public QObject
{
    Q_OBJECT
public:
    // With no services given, the real ones over the page's own catalog.
    explicit HomePageState(std::optional<HomePageServices> services = std::nullopt, QObject *parent = nullptr);
    ~HomePageState() override;

    // Start-up: a visible scan and the catalog load, neither waited for, then the timer.
    void start();

    // Navigation from the sidebar and the pen books panel.
    void choosePenBooks();
    void chooseCatalog();
    void choosePenContent();
    void chooseHelp();
    // Every keystroke of the dashboard's search field.
    void setSearch(const QString &text);

    // A shown scan puts the page in its scanning state until it ends; the
    // periodic scans are silent.
    enum class ScanMode { shown, silent };
    QCoro::Task<> scanPen(ScanMode mode);
    QCoro::Task<> loadCatalog();
    // `quiet` reads the pen again without showing the reading state: the scan
    // found its EBOOK folder changed, and the list changes only when it is read.
    // One read runs at a time: asked while one runs, it waits for that read,
    // which is then followed by one more only if the pen differs from what it
    // read (another pen, or another fingerprint of its EBOOK folder). It ends
    // when the books shown are as fresh as that.
    QCoro::Task<> loadPenBooks(bool quiet = false);
    QString titleFor(const PenBook &book) const;
    // The pen at `root` was ejected: it goes at once, and scans that started
    // before cannot bring it back.
    void forgetPen(const QString &root);

    // Marks an operation on the pen (a copy, a deletion, a reset, an ejection)
    // as running for as long as it lives; the pen is not ejected meanwhile.
    class PenWork
    {
    public:
        explicit PenWork(HomePageState *state);
        ~PenWork();
        PenWork(const PenWork &) = delete;
        PenWork &operator=(const PenWork &) = delete;

    private:
        QPointer<HomePageState> m_state;
    };
    bool penBusy() const { return m_penWork > 0; }

    // What the page shows; only the operations above change it.
    bool scanning() const { return m_scanning; }
    const std::optional<DetectedZuvoDevice> &device() const { return m_device; }
    const QTimer &timer() const { return m_timer; }
    SectionView section() const { return m_section; }
    const QString &search() const { return m_search; }
    const std::optional<CatalogSnapshot> &snapshot() const { return m_snapshot; }
    bool catalogLoading() const { return m_catalogLoading; }
    const std::optional<PenLibraryResult> &library() const { return m_library; }
    bool penLoading() const { return m_penLoading; }
    // A read of the pen's books runs, shown or quiet.
    bool penReading() const { return m_penReading; }
    const std::optional<qint64> &freeBytes() const { return m_freeBytes; }
    const std::optional<qint64> &totalBytes() const { return m_totalBytes; }
    // The catalog's marks for the connected pen.
    CatalogMarks &marks() { return m_marks; }
    const CatalogMarks &marks() const { return m_marks; }
    // Shared by every book detail dialog and the factory reset; never rebuilt.
    const std::shared_ptr<BookDownloader> &downloader() const { return m_downloader; }

    const HomePageServices &services() const { return m_services; }

    // Counts every new snapshot and library, so the page knows cheaply whether
    // a rebuild has anything new to show.
    quint64 snapshotGeneration() const { return m_snapshotGeneration; }
    quint64 libraryGeneration() const { return m_libraryGeneration; }

signals:
    // A field changed: the page rebuilds.
    void changed();
    // A pen-changed step ran (a pen appeared, vanished or moved to another root).
    void penChanged();

private:
    QCoro::Task<> penChangedStep();
    // The last read library, with the root it was read from.
    std::optional<PenShelf> shelf() const;
    // Hands the marks the pen and the library as they are now.
    void refreshMarks();
    // Reads the pen again when its EBOOK folder no longer looks as it did when
    // the library was read.
    QCoro::Task<> followEbook();
    // One read of the pen's books, stored unless the pen changed while it was
    // read: then false, and nothing is stored.
    QCoro::Task<bool> readPen();
    // Whether the pen differs from the library read last.
    QCoro::Task<bool> libraryStale();

    bool m_scanning = true;
    std::optional<DetectedZuvoDevice> m_device;
    QTimer m_timer;
    SectionView m_section = SectionView::Dashboard;
    QString m_search;
    std::shared_ptr<const BookCatalog> m_catalog;
    std::optional<CatalogSnapshot> m_snapshot;
    bool m_catalogLoading = false;
    std::optional<PenLibraryResult> m_library;
    bool m_penLoading = false;
    std::optional<qint64> m_freeBytes;
    std::optional<qint64> m_totalBytes;
    // The pen the library was read from, and how its EBOOK folder looked then.
    QString m_libraryRoot;
    std::optional<EbookSignature> m_librarySignature;
    bool m_penReading = false;
    // A read was asked for while one ran.
    bool m_readAgain = false;
    // Shared, so that the waiters are resumed even when the controller went meanwhile.
    std::shared_ptr<PenReadWaiters> m_penReadWaiters;
    HomePageServices m_services;
    std::shared_ptr<BookDownloader> m_downloader;
    CatalogMarks m_marks;
    quint64 m_snapshotGeneration = 0;
    quint64 m_libraryGeneration = 0;
    // Counts the ejections, so that a scan knows whether one happened while it ran.
    quint64 m_ejections = 0;
    int m_penWork = 0;
};

} // namespace ui
