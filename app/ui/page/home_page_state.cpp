#include "ui/page/home_page_state.h"

#include "device/device_detector.h"
#include "device/ebook_signature.h"
#include "install/edition_check.h"
#include "install/failure_records.h"
#include "platform/detached_task.h"
#include "platform/diagnostics.h"
#include "platform/disk_space.h"
#include "platform/drive_eject.h"
#include "ui/catalog/catalog_views.h"

#include <QDesktopServices>
#include <QPointer>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("HomePageState");

} // namespace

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
    services.currentHeaders = [check = EditionCheck()](QList<RemoteBook> books) {
        return check.currentHeaders(std::move(books));
    };
    return services;
}

HomePageState::HomePageState(std::optional<HomePageServices> services, QObject *parent)
    : QObject(parent)
    , m_catalog(std::make_shared<const BookCatalog>())
    , m_penReadWaiters(std::make_shared<PenReadWaiters>())
    , m_services(services ? std::move(*services) : HomePageServices::system(m_catalog))
    , m_downloader(m_services.downloader ? m_services.downloader : std::make_shared<BookDownloader>())
    , m_marks(
          [downloader = m_downloader](QList<RemoteBook> books) { return downloader->cachedHeaders(std::move(books)); },
          m_services.currentHeaders)
{
    connect(&m_marks, &CatalogMarks::changed, this, &HomePageState::changed);
    m_timer.setInterval(m_services.scanPeriod);
    m_timer.setSingleShot(false);
    // The timer never pauses: a tick starts a scan even while the last one runs.
    connect(&m_timer, &QTimer::timeout, this, [this] { platform::startDetached(scanPen(ScanMode::silent), logName); });
}

HomePageState::~HomePageState()
{
    // Operations still running finish on their own; their guards see the page gone.
    m_timer.stop();
}

void HomePageState::start()
{
    platform::startDetached(scanPen(ScanMode::shown), logName);
    platform::startDetached(loadCatalog(), logName);
    m_timer.start();
}

QCoro::Task<> HomePageState::penChangedStep()
{
    emit penChanged();
    co_await loadPenBooks();
}

void HomePageState::choosePenBooks()
{
    m_section = SectionView::PenBooks;
    emit changed();
    platform::startDetached(loadPenBooks(), logName);
}

void HomePageState::chooseCatalog()
{
    m_section = SectionView::Catalog;
    emit changed();
    if (!m_snapshot && !m_catalogLoading)
        platform::startDetached(loadCatalog(), logName);
}

void HomePageState::choosePenContent()
{
    m_section = SectionView::PenContent;
    emit changed();
    platform::startDetached(loadPenBooks(), logName);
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
    // The marks follow the pen at once, before its books are read.
    if (upToDate && after != before) {
        refreshMarks();
        co_await penChangedStep();
    } else {
        co_await followEbook();
    }
}

QCoro::Task<> HomePageState::followEbook()
{
    if (!m_device || !m_services.ebookSignature || m_libraryRoot != m_device->root)
        co_return;
    // The read under way is followed by another if the folder still differs then.
    if (m_penReading) {
        co_await loadPenBooks(true);
        co_return;
    }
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
    if (!self || !m_device || m_device->root != root || m_libraryRoot != root)
        co_return;
    if (!stillShows(m_librarySignature, now))
        co_await loadPenBooks(true);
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
    m_marks.setCatalog(filterBooks(m_snapshot, QString()), !m_snapshot->fromCache);
    emit changed();
    platform::startDetached(m_marks.loadCachedHeaders(), logName);
    platform::startDetached(m_marks.checkEditions(true), logName);
}

std::optional<PenShelf> HomePageState::shelf() const
{
    if (const auto *loaded = m_library ? std::get_if<PenLibraryLoaded>(&*m_library) : nullptr)
        return PenShelf {m_libraryRoot, loaded->books};
    return std::nullopt;
}

void HomePageState::refreshMarks()
{
    m_marks.setPen(m_device ? std::optional(m_device->root) : std::nullopt, shelf());
}

QCoro::Task<> HomePageState::loadPenBooks(bool quiet)
{
    if (!quiet && m_device && !m_penLoading) {
        m_penLoading = true;
        emit changed();
    }
    const std::shared_ptr<PenReadWaiters> waiters = m_penReadWaiters;
    if (m_penReading) {
        // Reads on a slow pen would pile up: this one waits for the read under way.
        m_readAgain = true;
        co_await waiters->wait();
        co_return;
    }
    const QPointer<HomePageState> self(this);
    m_penReading = true;
    for (bool again = true; again;) {
        m_readAgain = false;
        again = !co_await readPen();
        // Asked again while it read: once more only if the pen differs from what was read.
        while (self && !again && m_readAgain) {
            m_readAgain = false;
            again = co_await libraryStale();
        }
        if (!self)
            break;
    }
    if (self) {
        m_penReading = false;
        if (m_penLoading) {
            m_penLoading = false;
            emit changed();
        }
    }
    waiters->resumeAll();
}

QCoro::Task<bool> HomePageState::readPen()
{
    const QPointer<HomePageState> self(this);
    if (!m_device) {
        m_library.reset();
        ++m_libraryGeneration;
        refreshMarks();
        emit changed();
        co_return true;
    }
    const QString root = m_device->root;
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
    // The books of a pen that left or moved meanwhile are not the page's.
    if (!self || !m_device || m_device->root != root)
        co_return false;
    m_library = std::move(library);
    m_libraryRoot = root;
    m_librarySignature = std::move(signature);
    m_freeBytes = free;
    m_totalBytes = total;
    ++m_libraryGeneration;
    refreshMarks();
    emit changed();
    // A pen that came after the catalog, or new books on it.
    platform::startDetached(m_marks.checkEditions(false), logName);
    co_return true;
}

QCoro::Task<bool> HomePageState::libraryStale()
{
    if (!m_device)
        co_return m_library.has_value();
    // Without a fingerprint only a read can tell.
    if (m_device->root != m_libraryRoot || !m_services.ebookSignature)
        co_return true;
    const QPointer<HomePageState> self(this);
    const QString root = m_device->root;
    const auto signatureOf = m_services.ebookSignature;
    std::optional<EbookSignature> now;
    try {
        now = co_await signatureOf(root);
    } catch (const std::exception &) {
        co_return true;
    }
    if (!self)
        co_return false;
    co_return !m_device || m_device->root != root || !stillShows(m_librarySignature, now);
}

void HomePageState::forgetPen(const QString &root)
{
    ++m_ejections;
    if (!m_device || m_device->root != root)
        return;
    m_device.reset();
    emit changed();
    platform::startDetached(penChangedStep(), logName);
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
