#pragma once

#include "catalog/book_catalog.h"
#include "catalog/faq_api.h"
#include "device/pen_library.h"
#include "install/book_downloader.h"
#include "models/device_info.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace ui {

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
    // With no services given, the real ones over `_catalog`.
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

    QCoro::Task<> _silentScanPen(bool silent = false);
    QCoro::Task<> _loadCatalog();
    QCoro::Task<> _loadPenBooks();
    QString _titleFor(const PenBook &book) const;

    // Fields (read by the page; written only by the operations above).
    bool _scanning = true;
    std::optional<DetectedZuvoDevice> _device;
    QTimer _timer;
    int _section = 0;
    QString _search;
    std::shared_ptr<const BookCatalog> _catalog;
    std::optional<CatalogSnapshot> _snapshot;
    bool _catalogLoading = false;
    std::optional<PenLibraryResult> _library;
    bool _penLoading = false;
    std::optional<qint64> _freeBytes;
    // Shared by every book detail dialog and the factory reset; never rebuilt.
    std::shared_ptr<BookDownloader> _downloader;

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
    void rebuild();
    void penChangedStep();

    HomePageServices m_services;
    quint64 m_snapshotGeneration = 0;
    quint64 m_libraryGeneration = 0;
};

} // namespace ui
