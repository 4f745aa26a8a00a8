/*
 * The main page's controller glue. HomePageState owns the data and signals changed, and rebuild
 * then pushes views into the current section's panels through HomePageScreen. The update methods
 * skip a panel whose inputs match the last ones. Panel signals are connected to state actions or
 * to the page's own signals, which start detached tasks for deleting, resetting, ejecting and
 * opening books. After start, an event filter on the window holds back a close while any transfer
 * dialog is busy, asks the user, and closes the window only after every stopped transfer has
 * ended.
 */
#include "ui/page/home_page.h"

#include "platform/detached_task.h"
#include "platform/settings.h"
#include "platform/support_log.h"
#include "ui/catalog/book_grid.h"
#include "ui/catalog/catalog_panels.h"
#include "ui/catalog/catalog_views.h"
#include "ui/frame/frame.h"
#include "ui/help/help_panel.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_actions.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"
#include "ui/pen/pen_views.h"
#include "ui/theme/scroll_bars.h"
#include "ui/transfer/missing_books.h"
#include "ui/transfer/transfer_dialog.h"
#include "ui/widgets/snack_bar.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// The name its faults are logged under.
const QString logName = QStringLiteral("HomePage");

} // namespace

namespace {

// Holds the page's widgets at the size of the scroll area's view, never below
// their minimum. A layout would ask the scroll area for the height that the
// wrapped texts prefer at that width, and the page would scroll where it fits.
class PageHost : public QWidget
{
public:
    explicit PageHost(QWidget *page)
        : m_page(page)
    {
        page->setParent(this);
    }

    QSize sizeHint() const override { return m_page->sizeHint(); }
    QSize minimumSizeHint() const override { return m_page->minimumSizeHint(); }

protected:
    // The page always takes the host's full rect. The scroll area sizes the host and scrolls only
    // when the host's minimum exceeds the view.
    void resizeEvent(QResizeEvent *) override { m_page->setGeometry(rect()); }
    // Passing LayoutRequest on as updateGeometry makes the scroll area read the forwarded size
    // hints again.
    bool event(QEvent *event) override
    {
        // The page's size hints changed.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }

private:
    QWidget *m_page;
};

} // namespace

HomePage::HomePage(std::optional<HomePageServices> services, QWidget *parent)
    : QWidget(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_state(new HomePageState(std::move(services), this))
    , m_supportEmail(platform::Settings::current().supportEmail)
{
    const platform::Settings &settings = platform::Settings::current();
    const HomePageServices &given = m_state->services();
    // The help panel is built before the screen because the screen receives it.
    m_help = new HelpPanel(
        {settings.manualUrl(), settings.siteHost, settings.supportEmail, platform::supportLogFolder(settings.dataBase)},
        given.openUrl, given.loadFaq);
    m_screen = new HomePageScreen(m_network, settings.websiteUrl().host(), m_help, settings.extraCaCertificates);
    showScreenScrolling();

    connectSectionChoices();
    connectCatalogPanels();
    connectPenPanels();
    connectOperations();
    m_snack = new SnackBar(this);

    connect(m_state, &HomePageState::changed, this, &HomePage::rebuild);
    rebuild();
    // Keyboard input starts in the dashboard's search field.
    m_screen->dashboard()->header()->searchField()->setFocus();
}

void HomePage::showScreenScrolling()
{
    // A window smaller than the page's own minimum (a small screen at a large
    // scale) scrolls the page instead of cutting it off.
    auto *scroll = new QScrollArea;
    scroll->setWidget(new PageHost(m_screen));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    styleSlimScrollBar(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void HomePage::connectSectionChoices()
{
    Sidebar *sidebar = m_screen->sidebar();
    connect(sidebar, &Sidebar::penBooks, m_state, &HomePageState::choosePenBooks);
    connect(sidebar, &Sidebar::catalog, m_state, &HomePageState::chooseCatalog);
    connect(sidebar, &Sidebar::penContent, m_state, &HomePageState::choosePenContent);
    connect(sidebar, &Sidebar::help, m_state, &HomePageState::chooseHelp);
    // "Yenile" asks the site about the pen's books again as well.
    connect(m_screen->chip(), &PenStatusChip::rescan, m_state, [this] {
        // Both tasks run detached; the second asks the site about newer editions as well.
        platform::startDetached(m_state->scanPen(HomePageState::ScanMode::shown), logName);
        platform::startDetached(m_state->marks().checkEditions(true), logName);
    });
}

void HomePage::connectCatalogPanels()
{
    DashboardPanel *dashboard = m_screen->dashboard();
    connect(dashboard, &DashboardPanel::searchChanged, m_state, &HomePageState::setSearch);
    connect(dashboard, &DashboardPanel::retry, m_state,
            [this] { platform::startDetached(m_state->loadCatalog(), logName); });
    connect(dashboard, &DashboardPanel::openBook, this, [this](int card) {
        // The index refers to m_dashboardBooks, the filtered list saved by the last dashboard
        // update, so it matches the cards on screen. Out-of-range indices are ignored.
        if (card >= 0 && card < m_dashboardBooks.size())
            emit openBookRequested(m_dashboardBooks.at(card));
    });
    CatalogPanel *catalog = m_screen->catalog();
    connect(catalog, &CatalogPanel::retry, m_state,
            [this] { platform::startDetached(m_state->loadCatalog(), logName); });
    connect(catalog, &CatalogPanel::openBook, this, [this](int card) {
        // The catalog shows the unfiltered snapshot, so its card indices are recomputed against
        // filterBooks with an empty search.
        const QList<RemoteBook> books = filterBooks(m_state->snapshot(), QString());
        if (card >= 0 && card < books.size())
            emit openBookRequested(books.at(card));
    });
    connect(catalog, &CatalogPanel::installChecked, this, [this](const QList<int> &cards) {
        const QList<RemoteBook> books = filterBooks(m_state->snapshot(), QString());
        QList<RemoteBook> chosen;
        for (int card : cards) {
            if (card >= 0 && card < books.size())
                chosen << books.at(card);
        }
        // Checks are cleared before installing, so the grid no longer shows the chosen books as
        // checked.
        m_screen->catalog()->area()->grid()->gridModel()->clearChecks();
        installBooks(chosen);
    });
}

void HomePage::connectPenPanels()
{
    PenBooksPanel *penBooks = m_screen->penBooks();
    const auto refreshPen = [this] {
        platform::startDetached(m_state->loadPenBooks(), logName);
        platform::startDetached(m_state->marks().checkEditions(true), logName);
    };
    connect(penBooks, &PenBooksPanel::refresh, m_state, refreshPen);
    connect(penBooks, &PenBooksPanel::addFromCatalog, m_state, &HomePageState::chooseCatalog);
    connect(penBooks, &PenBooksPanel::factoryReset, this, &HomePage::factoryResetRequested);
    connect(penBooks, &PenBooksPanel::deleteBook, this, &HomePage::deleteRow);
    connect(penBooks, &PenBooksPanel::installMissing, this, [this] {
        // Installs the catalog's books that are not in the pen's list.
        installBooks(missingBooks(filterBooks(m_state->snapshot(), QString()), m_state->marks().booksOnPen()));
    });
    connect(penBooks, &PenBooksPanel::updateAll, this, [this] {
        QList<RemoteBook> books = filterBooks(m_state->snapshot(), QString());
        // Only books the marks report as having a newer edition stay in the list.
        books.removeIf(
            [this](const RemoteBook &book) { return !m_state->marks().booksWithNewerEdition().contains(book.id); });
        installBooks(books);
    });
    PenContentPanel *penContent = m_screen->penContent();
    connect(penContent, &PenContentPanel::refresh, m_state, refreshPen);
    connect(penContent, &PenContentPanel::factoryReset, this, &HomePage::factoryResetRequested);
    connect(penContent, &PenContentPanel::deleteBook, this, &HomePage::deleteRow);
    connect(penContent, &PenContentPanel::eject, this, &HomePage::ejectRequested);
}

void HomePage::connectOperations()
{
    // Panel handlers emit these page signals, and the actual work starts here, so the signals can
    // also be raised from outside the page.
    connect(this, &HomePage::openBookRequested, this, &HomePage::openBookDetail);
    connect(this, &HomePage::deleteBookRequested, this,
            [this](const PenBook &book) { platform::startDetached(deletePenBook(book), logName); });
    connect(this, &HomePage::factoryResetRequested, this, [this] { platform::startDetached(factoryReset(), logName); });
    connect(m_screen->chip(), &PenStatusChip::ejectRequested, this, &HomePage::ejectRequested);
    connect(this, &HomePage::ejectRequested, this, [this] { platform::startDetached(ejectPen(), logName); });
}

HomePage::~HomePage()
{
    // The controller goes first, so that no rebuild reaches half-destroyed widgets.
    disconnect(m_state, nullptr, this, nullptr);
    // m_state is a child of the page, so deleting it here also removes it from the children the
    // QObject destructor would delete.
    delete m_state;
}

void HomePage::start()
{
    // window() is read here, so the page must already sit in its top-level window.
    window()->installEventFilter(this);
    m_state->start();
}

namespace {

QList<TransferDialog *> busyTransfers(QWidget *window)
{
    QList<TransferDialog *> busy;
    // Searches all of the window's descendants and keeps the dialogs that are still open and busy.
    for (TransferDialog *dialog : window->findChildren<TransferDialog *>())
        if (!dialog->isClosed() && dialog->busy())
            busy.append(dialog);
    return busy;
}

} // namespace

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    // m_quitting lets the close that askBeforeQuitting sends itself go through. Without busy
    // transfers, the window closes as usual.
    if (watched == window() && event->type() == QEvent::Close && !m_quitting && !busyTransfers(window()).isEmpty()) {
        event->ignore();
        platform::startDetached(askBeforeQuitting(), logName);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> HomePage::askBeforeQuitting()
{
    // A second close attempt while the question is open asks nothing more.
    if (m_askingToQuit)
        co_return;
    m_askingToQuit = true;
    // The page may be destroyed while the question is shown. Nothing is touched then, not even the
    // flag.
    const QPointer<HomePage> self(this);
    const bool quit = co_await confirmQuitDuringTransfer(this);
    if (!self)
        co_return;
    m_askingToQuit = false;
    if (!quit)
        co_return;
    m_quitting = true;
    // A stopped copy takes its half-written file off the pen before its run
    // ends; a stopped download keeps its part for the next start.
    const auto closeWhenAllEnded = [this] {
        if (busyTransfers(window()).isEmpty())
            window()->close();
    };
    for (TransferDialog *dialog : busyTransfers(window())) {
        // Each ending transfer checks again, and the last one to end closes the window. With two
        // busy dialogs, the first end still finds one busy; the second finds none and closes.
        connect(dialog, &TransferDialog::runEnded, this, closeWhenAllEnded);
        dialog->stopButton()->click();
    }
    // Closes at once if every transfer has already ended by the time the stops were clicked.
    closeWhenAllEnded();
}

void HomePage::deleteRow(int row)
{
    if (!m_state->library())
        return;
    // Only a loaded library has rows; any other library state ignores the request.
    const auto *loaded = std::get_if<PenLibraryLoaded>(&*m_state->library());
    if (loaded && row >= 0 && row < loaded->books.size())
        emit deleteBookRequested(loaded->books.at(row));
}

void HomePage::rebuild()
{
    const HomePageState &s = *m_state;
    m_screen->showSection(s.section());
    m_screen->chip()->setView(penChipView(s.scanning(), s.device(), s.library()));
    updateEject();
    // Only the section on screen is updated. The others catch up through their keys when chosen.
    switch (m_screen->currentView()) {
    case SectionView::Dashboard: updateDashboard(); break;
    case SectionView::Catalog: updateCatalog(); break;
    case SectionView::PenBooks: updatePenPanel(PenSection::PenBooks); break;
    case SectionView::PenContent: updatePenPanel(PenSection::PenContent); break;
    case SectionView::Help: break;
    }
    // The FAQ's own state lasts while the help section stays chosen.
    if (m_screen->currentView() == SectionView::Help)
        m_help->showFaq();
    else
        m_help->discardFaq();
}

void HomePage::updateDashboard()
{
    const HomePageState &s = *m_state;
    // The key holds every input of the dashboard view. When it equals the last key, the panel is
    // left as it is.
    auto key = std::make_tuple(s.snapshotGeneration(), s.catalogLoading(), s.search(), s.marks().booksOnPen(),
                               s.marks().booksWithNewerEdition());
    // The search text is set even when the key is unchanged, keeping the field and the state in
    // step.
    m_screen->dashboard()->setSearch(s.search());
    if (m_dashboardKey == key)
        return;
    m_dashboardKey = std::move(key);
    // m_panelUpdates counts only real panel updates, not skipped ones.
    ++m_panelUpdates;
    m_dashboardBooks = filterBooks(s.snapshot(), s.search());
    m_screen->dashboard()->setView(dashboardView(s.snapshot(), s.catalogLoading(), m_dashboardBooks, m_supportEmail,
                                                 s.marks().booksOnPen(), s.marks().booksWithNewerEdition()));
}

void HomePage::updateCatalog()
{
    const HomePageState &s = *m_state;
    // The search is not part of this key because the catalog always lists the unfiltered books.
    auto key = std::make_tuple(s.snapshotGeneration(), s.catalogLoading(), s.marks().booksOnPen(),
                               s.marks().booksWithNewerEdition());
    if (m_catalogKey == key)
        return;
    m_catalogKey = std::move(key);
    ++m_panelUpdates;
    m_screen->catalog()->setView(catalogView(s.snapshot(), s.catalogLoading(), m_supportEmail, s.marks().booksOnPen(),
                                             s.marks().booksWithNewerEdition()));
}

void HomePage::updatePenPanel(PenSection which)
{
    const HomePageState &s = *m_state;
    PenPanelView view = penPanelView(
        which, s.device(), s.library(), s.penLoading(), s.freeBytes(),
        [this](const PenBook &book) { return m_state->titleFor(book); }, s.totalBytes(),
        s.marks().booksWithNewerEdition());
    // Each pen section keeps its own last view, so switching between the two sections does not
    // count as a change.
    std::optional<PenPanelView> &last = which == PenSection::PenContent ? m_penContentView : m_penBooksView;
    if (last == view)
        return;
    ++m_panelUpdates;
    if (which == PenSection::PenContent)
        m_screen->penContent()->setView(view);
    else
        m_screen->penBooks()->setView(view);
    last = std::move(view);
}

} // namespace ui
