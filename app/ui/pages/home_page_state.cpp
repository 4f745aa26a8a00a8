#include "ui/pages/home_page_state.h"

#include "device/device_detector.h"
#include "device/ebook_signature.h"
#include "install/failure_records.h"
#include "platform/disk_space.h"
#include "platform/drive_eject.h"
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
    services.totalBytes = [](QString root) { return DiskSpace::totalBytes(std::move(root)); };
    services.ebookSignature = [](QString root) { return ::ebookSignature(std::move(root)); };
    services.eject = [](QString root) { return platform::ejectDrive(std::move(root)); };
    return services;
}

HomePageState::HomePageState(std::optional<HomePageServices> services, QObject *parent)
    : QObject(parent)
    , m_catalog(std::make_shared<const BookCatalog>())
{
    m_services = services ? std::move(*services) : HomePageServices::system(m_catalog);
    m_downloader = m_services.downloader ? m_services.downloader : std::make_shared<BookDownloader>();
    m_timer.setInterval(m_services.scanPeriod);
    m_timer.setSingleShot(false);
    // The timer never pauses: a tick starts a scan even while the last one runs.
    connect(&m_timer, &QTimer::timeout, this, [this] { scanPen(ScanMode::silent); });
}

HomePageState::~HomePageState()
{
    // Operations still running finish on their own; their guards see the page gone.
    m_timer.stop();
}

void HomePageState::start()
{
    scanPen(ScanMode::shown);
    loadCatalog();
    m_timer.start();
}

void HomePageState::penChangedStep()
{
    emit penChanged();
    loadPenBooks();
}

void HomePageState::choosePenBooks()
{
    m_section = SectionView::PenBooks;
    emit changed();
    loadPenBooks();
}

void HomePageState::chooseCatalog()
{
    m_section = SectionView::Catalog;
    emit changed();
    if (!m_snapshot && !m_catalogLoading)
        loadCatalog();
}

void HomePageState::choosePenContent()
{
    m_section = SectionView::PenContent;
    emit changed();
    loadPenBooks();
}

void HomePageState::chooseHelp()
{
    m_section = SectionView::Help;
    emit changed();
}

void HomePageState::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit changed();
}

QCoro::Task<> HomePageState::scanPen(ScanMode mode)
{
    const QPointer<HomePageState> self(this);
    if (mode == ScanMode::shown) {
        m_scanning = true;
        emit changed();
    }
    const std::optional<QString> before = m_device ? std::optional<QString>(m_device->root) : std::nullopt;
    const quint64 ejections = m_ejections;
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
    // A scan that may have seen the pen before it was ejected tells nothing new.
    const bool upToDate = ejections == m_ejections;
    if (upToDate)
        m_device = failed ? std::nullopt : std::move(found);
    m_scanning = false;
    emit changed();
    const std::optional<QString> after = m_device ? std::optional<QString>(m_device->root) : std::nullopt;
    if (upToDate && after != before) {
        penChangedStep();
        refreshMarks();
    } else {
        co_await followEbook();
    }
}

QCoro::Task<> HomePageState::followEbook()
{
    if (!m_device || m_penReadsRunning > 0 || !m_services.ebookSignature || m_libraryRoot != m_device->root)
        co_return;
    const QPointer<HomePageState> self(this);
    const QString root = m_device->root;
    const auto signatureOf = m_services.ebookSignature;
    std::optional<EbookSignature> now;
    try {
        now = co_await signatureOf(root);
    } catch (const std::exception &) {
        // Looked at again at the next scan.
        co_return;
    }
    if (!self || !m_device || m_device->root != root || m_penReadsRunning > 0 || m_libraryRoot != root)
        co_return;
    if (!stillShows(m_librarySignature, now))
        loadPenBooks(true);
}

QCoro::Task<> HomePageState::loadCatalog()
{
    const QPointer<HomePageState> self(this);
    m_catalogLoading = true;
    emit changed();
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
    if (const std::optional<platform::FailureRecord> failure = failureRecord(platform::Activity::catalog, snapshot))
        platform::logFailure(*failure);
    m_snapshot = std::move(snapshot);
    ++m_snapshotGeneration;
    m_catalogLoading = false;
    refreshMarks();
    emit changed();
    loadCachedHeaders();
}

QCoro::Task<> HomePageState::loadCachedHeaders()
{
    const QPointer<HomePageState> self(this);
    const QList<RemoteBook> books = filterBooks(m_snapshot, QString());
    const std::shared_ptr<BookDownloader> downloader = m_downloader;
    // Without its cached header a book is still marked by its file name.
    QHash<QString, BnfHeader> headers = co_await downloader->cachedHeaders(books);
    if (!self || headers == m_cachedHeaders)
        co_return;
    m_cachedHeaders = std::move(headers);
    refreshMarks();
    emit changed();
}

void HomePageState::refreshMarks()
{
    const std::optional<QString> root = m_device ? std::optional(m_device->root) : std::nullopt;
    std::optional<PenShelf> shelf;
    if (const auto *loaded = m_library ? std::get_if<PenLibraryLoaded>(&*m_library) : nullptr)
        shelf = PenShelf {m_libraryRoot, loaded->books};
    m_booksOnPen = PenMarks::booksOnPen(filterBooks(m_snapshot, QString()), root, shelf, m_cachedHeaders);
}

QCoro::Task<> HomePageState::loadPenBooks(bool quiet)
{
    const QPointer<HomePageState> self(this);
    if (!m_device) {
        m_library.reset();
        ++m_libraryGeneration;
        refreshMarks();
        emit changed();
        co_return;
    }
    const QString root = m_device->root;
    if (!quiet) {
        m_penLoading = true;
        emit changed();
    }
    ++m_penReadsRunning;
    const auto readLibrary = m_services.readLibrary;
    const auto freeBytes = m_services.freeBytes;
    const auto totalBytes = m_services.totalBytes;
    const auto signatureOf = m_services.ebookSignature;
    PenLibraryResult library = PenLibraryMissing {};
    std::optional<qint64> free;
    std::optional<qint64> total;
    std::optional<EbookSignature> signature;
    try {
        // Taken first: a change while the books are read shows at the next scan.
        if (signatureOf)
            signature = co_await signatureOf(root);
        library = co_await readLibrary(root);
        free = co_await freeBytes(root);
        if (totalBytes)
            total = co_await totalBytes(root);
    } catch (const std::exception &error) {
        // As above: an unexpected error shows as a failed read with its text.
        library = PenLibraryError {QString::fromLocal8Bit(error.what())};
    }
    if (!self)
        co_return;
    --m_penReadsRunning;
    m_library = std::move(library);
    m_libraryRoot = root;
    m_librarySignature = std::move(signature);
    m_freeBytes = free;
    m_totalBytes = total;
    ++m_libraryGeneration;
    if (!quiet)
        m_penLoading = false;
    refreshMarks();
    emit changed();
}

void HomePageState::forgetPen(const QString &root)
{
    ++m_ejections;
    if (!m_device || m_device->root != root)
        return;
    m_device.reset();
    emit changed();
    penChangedStep();
}

HomePageState::PenWork::PenWork(HomePageState *state)
    : m_state(state)
{
    ++m_state->m_penWork;
    emit m_state->changed();
}

HomePageState::PenWork::~PenWork()
{
    // The controller goes before the page's dialogs, which may hold work.
    if (!m_state)
        return;
    --m_state->m_penWork;
    emit m_state->changed();
}

QString HomePageState::titleFor(const PenBook &book) const
{
    return ui::titleFor(m_snapshot, book);
}

} // namespace ui
