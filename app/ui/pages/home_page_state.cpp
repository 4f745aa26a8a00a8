#include "ui/pages/home_page_state.h"

#include "device/device_detector.h"
#include "device/disk_space.h"
#include "ui/pages/home_page_catalog_views.h"

#include <QDesktopServices>
#include <QPointer>

namespace ui {

HomePageServices HomePageServices::system(std::shared_ptr<const BookCatalog> catalog)
{
    HomePageServices services;
    services.scan = [] { return DeviceDetector::scanDrives(); };
    // The catalog's load keeps its own copy of the settings, so the task may
    // outlive the controller.
    services.loadCatalog = [catalog] { return catalog->load(); };
    services.readLibrary = [](QString root) { return PenLibrary::read(std::move(root)); };
    services.freeBytes = [](QString root) { return DiskSpace::freeBytes(std::move(root)); };
    services.downloader = std::make_shared<BookDownloader>();
    services.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    services.loadFaq = [source = FaqSource()] { return source.load(); };
    return services;
}

HomePageState::HomePageState(std::optional<HomePageServices> services, QObject *parent)
    : QObject(parent)
    , _catalog(std::make_shared<const BookCatalog>())
{
    m_services = services ? std::move(*services) : HomePageServices::system(_catalog);
    _downloader = m_services.downloader ? m_services.downloader : std::make_shared<BookDownloader>();
    _timer.setInterval(m_services.scanPeriod);
    _timer.setSingleShot(false);
    // The timer never pauses: a tick starts a scan even while the last one runs.
    connect(&_timer, &QTimer::timeout, this, [this] { _silentScanPen(true); });
}

HomePageState::~HomePageState()
{
    // Operations still running finish on their own; their guards see the page gone.
    _timer.stop();
    _search.clear();
}

void HomePageState::start()
{
    _silentScanPen(false);
    _loadCatalog();
    _timer.start();
}

void HomePageState::rebuild()
{
    emit changed();
}

void HomePageState::penChangedStep()
{
    emit penChanged();
    _loadPenBooks();
}

void HomePageState::choosePenBooks()
{
    _section = 1;
    rebuild();
    _loadPenBooks();
}

void HomePageState::chooseCatalog()
{
    _section = 2;
    rebuild();
    if (!_snapshot && !_catalogLoading)
        _loadCatalog();
}

void HomePageState::choosePenContent()
{
    _section = 3;
    rebuild();
    _loadPenBooks();
}

void HomePageState::chooseHelp()
{
    _section = 4;
    rebuild();
}

void HomePageState::setSearch(const QString &text)
{
    if (text == _search)
        return;
    _search = text;
    rebuild();
}

QCoro::Task<> HomePageState::_silentScanPen(bool silent)
{
    const QPointer<HomePageState> self(this);
    if (!silent) {
        _scanning = true;
        rebuild();
    }
    const std::optional<QString> before = _device ? std::optional<QString>(_device->root) : std::nullopt;
    // The frame keeps its own copy: the controller may go while the scan runs.
    const auto scan = m_services.scan;
    std::optional<DetectedZuvoDevice> found;
    bool failed = false;
    try {
        const QList<DetectedZuvoDevice> pens = co_await scan();
        if (!pens.isEmpty())
            found = pens.constFirst();
    } catch (...) {
        // A failed scan counts as no pen; it is neither shown nor logged.
        failed = true;
    }
    if (!self)
        co_return;
    _device = failed ? std::nullopt : std::move(found);
    _scanning = false;
    rebuild();
    const std::optional<QString> after = _device ? std::optional<QString>(_device->root) : std::nullopt;
    if (after != before)
        penChangedStep();
}

QCoro::Task<> HomePageState::_loadCatalog()
{
    const QPointer<HomePageState> self(this);
    _catalogLoading = true;
    rebuild();
    const auto load = m_services.loadCatalog;
    CatalogSnapshot snapshot {BookListEmpty {}, false, std::nullopt};
    try {
        snapshot = co_await load();
    } catch (const std::exception &error) {
        // The catalog reports its failures in its result; anything else must
        // not leave the spinner turning for ever.
        snapshot = CatalogSnapshot {BookListNetworkError {QString::fromLocal8Bit(error.what())}, false, std::nullopt};
    }
    if (!self)
        co_return;
    _snapshot = std::move(snapshot);
    ++m_snapshotGeneration;
    _catalogLoading = false;
    rebuild();
}

QCoro::Task<> HomePageState::_loadPenBooks()
{
    const QPointer<HomePageState> self(this);
    if (!_device) {
        _library.reset();
        ++m_libraryGeneration;
        rebuild();
        co_return;
    }
    const QString root = _device->root;
    _penLoading = true;
    rebuild();
    const auto readLibrary = m_services.readLibrary;
    const auto freeBytes = m_services.freeBytes;
    PenLibraryResult library = PenLibraryMissing {};
    std::optional<qint64> free;
    try {
        library = co_await readLibrary(root);
        free = co_await freeBytes(root);
    } catch (const std::exception &error) {
        // As above: an unexpected error shows as a failed read with its text.
        library = PenLibraryError {QString::fromLocal8Bit(error.what())};
    }
    if (!self)
        co_return;
    _library = std::move(library);
    _freeBytes = free;
    ++m_libraryGeneration;
    _penLoading = false;
    rebuild();
}

QString HomePageState::_titleFor(const PenBook &book) const
{
    return titleFor(_snapshot, book);
}

} // namespace ui
