/*
 * Drives a HomePage through fake services and checks what it shows. A FakeWorld holds the pens,
 * the catalog, each pen's library and the free space, which the coroutine fakes return; its Gates
 * hold a scan, a catalog load or a library read until the test releases it. Page builds a HomePage
 * over those fakes, shows it and starts it, and tick runs one silent scan to its end. A test
 * therefore changes the world, ticks, and checks the state, the status chip, the sidebar and the
 * section panels. Some tests swap in real library reads, EBOOK signatures, a downloader or an
 * edition check, over book files a PenBuilder writes and an HttpsTestServer serves.
 */
#include "ui/catalog/book_grid.h"
#include "ui/catalog/catalog_panels.h"
#include "ui/frame/frame.h"
#include "ui/page/home_page.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_book_list.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/widgets/catalog_message.h"
#include "ui/widgets/notice_strip.h"
#include "ui/widgets/side_button.h"

#include "book_file.h"
#include "device/ebook_signature.h"
#include "file_contents.h"
#include "https_test_server.h"
#include "install/edition_check.h"
#include "pen_book.h"
#include "pen_builder.h"
#include "wait_for_task.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using namespace ui;
using namespace std::chrono_literals;

namespace {

// Opens the waits of the fake services when the test says so.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Each fake checks this flag once, when it starts. Setting it holds only the calls that start
    // afterwards, and calls already past that check run on.
    bool held = false;
    // The flag is cleared before the signal is emitted. Every coroutine waiting on this gate
    // resumes from the one emit, and later calls do not stop at all.
    void release()
    {
        held = false;
        emit opened();
    }
signals:
    void opened();
};

// The world the fake services see: the pens plugged in, the catalog, the
// books on each pen; each service can be held at its wait.
struct FakeWorld
{
    // The pens in drive order, as each scan returns them. Tests replace the list between ticks to
    // plug in, move or pull out a pen.
    QList<DetectedZuvoDevice> pens;
    // When this is set, fakeScan throws after any held wait. failedScanIsNoPen expects the page to
    // treat the throw as no pen.
    bool scanFails = false;
    // The second field takes the offline flag in newerEditionsAreMarked. Here the catalog starts
    // as an empty list.
    CatalogSnapshot catalog {BookListEmpty {}, false, std::nullopt};
    // Keyed by the root string as the pen gives it, e.g. "E:\\". A root with no entry reads as
    // PenLibraryMissing.
    QHash<QString, PenLibraryResult> libraries;
    // The same value is returned for every root, and penAppearsMovesAndVanishes compares the
    // page's free bytes against it.
    std::optional<qint64> freeBytes = qint64(8053063680);
    // There is one gate per kind of call, so a test can hold library reads while scans and catalog
    // loads still finish.
    Gate scanGate, catalogGate, libraryGate;
    // Reads of the pen's books are counted when they end, with the roots they read.
    int scans = 0, catalogLoads = 0, libraryReads = 0;
    // Roots are appended as reads finish, not as they start. last() is therefore the root of the
    // latest read to complete.
    QStringList readRoots;
    // The reads under way, and the most that ever ran at once.
    int readsRunning = 0, mostReadsAtOnce = 0;
    // Whether the page can take a fingerprint of a pen's EBOOK folder, and what it says.
    bool fingerprints = false;
    // fakeSignature returns this for any root. When oneReadAtATime changes it from "v1" to "v2",
    // that tells the page the EBOOK folder has changed.
    QByteArray signature = "v1";
};

// The count rises before the wait, so it counts scans started: overlappingScansLastFinisherWins
// uses this to see two scans held at once. The pens are copied only after the wait, so a change
// made while the scan is held is in its result.
QCoro::Task<QList<DetectedZuvoDevice>> fakeScan(std::shared_ptr<FakeWorld> world)
{
    ++world->scans;
    if (world->scanGate.held)
        co_await qCoro(&world->scanGate, &Gate::opened);
    if (world->scanFails)
        throw std::runtime_error("drive list unavailable");
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return QList<DetectedZuvoDevice>(world->pens);
}

// Counted on entry, like a scan. The catalog is copied after the wait, so a test may replace it
// while the load is held.
QCoro::Task<CatalogSnapshot> fakeCatalog(std::shared_ptr<FakeWorld> world)
{
    ++world->catalogLoads;
    if (world->catalogGate.held)
        co_await qCoro(&world->catalogGate, &Gate::opened);
    co_return CatalogSnapshot(world->catalog);
}

// readsRunning rises on entry and falls only after the gate, so two reads that overlap while held
// push mostReadsAtOnce to 2. libraryReads and readRoots change only when the read ends.
QCoro::Task<PenLibraryResult> fakeLibrary(std::shared_ptr<FakeWorld> world, QString root)
{
    world->mostReadsAtOnce = std::max(world->mostReadsAtOnce, ++world->readsRunning);
    // Read now: a change while the read is held back is not in it.
    PenLibraryResult library = world->libraries.value(root, PenLibraryMissing {});
    if (world->libraryGate.held)
        co_await qCoro(&world->libraryGate, &Gate::opened);
    --world->readsRunning;
    ++world->libraryReads;
    world->readRoots << root;
    co_return library;
}

// The root is ignored, so every pen gets the same fingerprint until the test changes
// world->signature.
QCoro::Task<std::optional<EbookSignature>> fakeSignature(std::shared_ptr<FakeWorld> world, QString)
{
    co_return EbookSignature {world->signature, true};
}

// Returns the world's free space for any root, including nullopt if a test clears it.
QCoro::Task<std::optional<qint64>> fakeFree(std::shared_ptr<FakeWorld> world, QString)
{
    co_return std::optional<qint64>(world->freeBytes);
}

// PenLibrary::read, counted when it has ended.
QCoro::Task<PenLibraryResult> countedRead(int *reads, QString root)
{
    // The count rises only after the real read has returned. Exact comparisons right after a tick
    // therefore count finished reads, not reads still running.
    PenLibraryResult library = co_await PenLibrary::read(std::move(root));
    ++*reads;
    co_return library;
}

// Builds services whose lambdas hold the world by shared_ptr. A coroutine still suspended on a
// gate keeps the world and its gates alive even after the Page is gone.
HomePageServices services(const std::shared_ptr<FakeWorld> &world, std::chrono::milliseconds period)
{
    HomePageServices s;
    s.scan = [world] { return fakeScan(world); };
    s.loadCatalog = [world] { return fakeCatalog(world); };
    s.readLibrary = [world](QString root) { return fakeLibrary(world, std::move(root)); };
    s.freeBytes = [world](QString root) { return fakeFree(world, std::move(root)); };
    // open passes one hour by default, so the timer does not fire during a test and scans come
    // only from start and tick. A 20 ms period lets overlapping scans happen.
    s.scanPeriod = period;
    // With no signature service, the page has no fingerprint to compare. The "nothing but a read
    // can tell" row of oneReadAtATime then expects a second read.
    if (world->fingerprints)
        s.ebookSignature = [world](QString root) { return fakeSignature(world, std::move(root)); };
    // The help section asks for its questions; no network here.
    s.loadFaq = []() -> QCoro::Task<FaqResult> { co_return FaqOffline {FaqSource::builtInItems(), true}; };
    return s;
}

// Only the root and the id vary between tests. An id of "FORMAT-PEN" is what the setup tests use
// to get the setup chip.
DetectedZuvoDevice pen(const QString &root, const QString &id = QStringLiteral("P-17"))
{
    return DetectedZuvoDevice {
        root, DeviceInfo {id, QStringLiteral("ZUVO OID Kalem"), QStringLiteral("OID-V2.05"), Instant {}}};
}

// Odd indexes give "Masal i" and even ones "Renkler i", with the index as the id. For example,
// books(40) searched for "masal 1" leaves Masal 1, 11, 13, 15, 17 and 19.
QList<RemoteBook> books(int count)
{
    QList<RemoteBook> list;
    for (int i = 0; i < count; ++i) {
        RemoteBook b;
        b.id = QString::number(i);
        b.title = i % 2 ? QStringLiteral("Masal %1").arg(i) : QStringLiteral("Renkler %1").arg(i);
        b.language = QStringLiteral("TR");
        list << b;
    }
    return list;
}

// Each test makes its own Page, so nothing in one world or page carries into the next test.
struct Page
{
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::unique_ptr<HomePage> page;

    // Held waits are let go after the page, so that their coroutines end (and
    // change nothing) instead of lingering.
    ~Page()
    {
        // The page goes first, so the released coroutines resume with no page to update.
        page.reset();
        world->scanGate.release();
        world->catalogGate.release();
        world->libraryGate.release();
        // Lets anything the resumed coroutines left queued run now, while the world still exists,
        // and not in a later test.
        QCoreApplication::processEvents();
    }

    // The page is started only after its window is exposed. start is expected to begin one scan
    // and one catalog load and to start the timer. A failing QVERIFY returns from open only, not
    // from the calling test.
    void open(std::chrono::milliseconds period = std::chrono::hours(1))
    {
        page = std::make_unique<HomePage>(services(world, period));
        // A fixed size keeps the grid and list layouts, and so their scroll ranges, the same on
        // each run.
        page->resize(1280, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->start();
    }
    HomePageState &state() const { return *page->state(); }
    HomePageScreen &screen() const { return *page->screen(); }
    QString chip() const { return screen().chip()->statusText(); }
    // Runs one scan as the timer would and lets it finish, with the read of the
    // pen's books it led to.
    void tick() { waitForTask(state().scanPen(HomePageState::ScanMode::silent)); }
};

} // namespace

class HomePageTest : public QObject
{
    Q_OBJECT

private slots:
    // With both gates held, the page can be seen after start but before either call ends.
    void startUpOrder()
    {
        Page p;
        p.world->scanGate.held = true;
        p.world->catalogGate.held = true;
        p.open();
        // Before the first scan ends: checking, red pen, and the not-connected cards.
        QVERIFY(p.state().scanning());
        QCOMPARE(p.chip(), QStringLiteral("Kontrol ediliyor…"));
        QVERIFY(!p.screen().chip()->view().penPresent);
        QVERIFY(p.state().catalogLoading());
        QVERIFY(p.state().timer().isActive());
        // One scan and one catalog load come from start. The one-hour period keeps the timer from
        // adding more.
        QCOMPARE(p.world->scans, 1);
        QCOMPARE(p.world->catalogLoads, 1);
        QVERIFY(p.screen().sidebar()->button(0)->isSelected());
        // The dashboard shows the loading message while the catalog gate holds the load.
        QCOMPARE(p.screen().dashboard()->area()->message()->model().title, QStringLiteral("Kitaplar yükleniyor…"));

        // Only the scan is released. The scan returns an empty pen list, so the page settles on
        // "Bağlı değil".
        p.world->scanGate.release();
        QTRY_VERIFY(!p.state().scanning());
        QVERIFY(!p.state().device().has_value());
        QCOMPARE(p.chip(), QStringLiteral("Bağlı değil"));
        // No pen: nothing is read, the library stays none.
        QCOMPARE(p.world->libraryReads, 0);
        QVERIFY(!p.state().library().has_value());
    }

    void penAppearsMovesAndVanishes()
    {
        Page p;
        // E holds one book and F holds two, so the shown count tells which root was read last.
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("12.bnf", 12)}});
        p.world->libraries.insert(QStringLiteral("F:\\"),
                                  PenLibraryLoaded {{penBook("13.bnf", 13), penBook("14.bnf", 14)}});
        p.open();
        QTRY_VERIFY(!p.state().scanning());
        // The spy is made after the first scan, so it counts only the steps this test causes.
        QSignalSpy changedSteps(p.page->state(), &HomePageState::penChanged);

        // Two pens are listed, and the page takes E, the first in drive order. The second pen, G,
        // changes nothing.
        p.world->pens = {pen(QStringLiteral("E:\\")), pen(QStringLiteral("G:\\"), QStringLiteral("OTHER"))};
        p.tick();
        QCOMPARE(changedSteps.count(), 1);
        QCOMPARE(p.state().device()->root, QStringLiteral("E:\\"));
        QTRY_VERIFY(p.state().library().has_value() && !p.state().penLoading());
        QCOMPARE(std::get<PenLibraryLoaded>(*p.state().library()).books.size(), 1);
        QCOMPARE(p.state().freeBytes(), std::optional<qint64>(8053063680));
        // The chip reads the device id and the root, joined by a bullet.
        QCOMPARE(p.chip(), QStringLiteral("P-17 • E:\\"));

        // The same pen seen again: no pen-changed step, no read.
        const int reads = p.world->libraryReads;
        p.tick();
        QCOMPARE(changedSteps.count(), 1);
        QCOMPARE(p.world->libraryReads, reads);

        // Moved to F: read again, at F.
        p.world->pens = {pen(QStringLiteral("F:\\"))};
        p.tick();
        QCOMPARE(changedSteps.count(), 2);
        QTRY_COMPARE(p.world->readRoots.last(), QStringLiteral("F:\\"));
        QTRY_COMPARE(std::get<PenLibraryLoaded>(*p.state().library()).books.size(), 2);

        // Unplugged: the library is cleared.
        p.world->pens.clear();
        p.tick();
        QCOMPARE(changedSteps.count(), 3);
        QTRY_VERIFY(!p.state().library().has_value());
        QCOMPARE(p.chip(), QStringLiteral("Bağlı değil"));
    }

    // Only the id changes, at the same root. The device is updated in place and no pen-changed
    // step is emitted.
    void identityChangeAtTheSameRootIsNoPenChange()
    {
        Page p;
        p.world->pens = {pen(QStringLiteral("E:\\"), QStringLiteral("FORMAT-PEN"))};
        p.open();
        QTRY_VERIFY(!p.state().scanning());
        QSignalSpy changedSteps(p.page->state(), &HomePageState::penChanged);
        p.world->pens = {pen(QStringLiteral("E:\\"), QStringLiteral("P-17"))};
        p.tick();
        QCOMPARE(changedSteps.count(), 0);
        QCOMPARE(p.state().device()->info.deviceId, QStringLiteral("P-17"));
    }

    // The world had a pen, so a failed scan must clear it, emit one pen-changed step and still end
    // the scanning state.
    void failedScanIsNoPen()
    {
        Page p;
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        p.open();
        QTRY_VERIFY(p.state().device().has_value());
        QSignalSpy changedSteps(p.page->state(), &HomePageState::penChanged);
        p.world->scanFails = true;
        p.tick();
        QVERIFY(!p.state().device().has_value());
        QVERIFY(!p.state().scanning());
        QCOMPARE(changedSteps.count(), 1);
    }

    // The timer never pauses: a tick during a held scan starts another one,
    // and the scan that ends last sets the pen.
    void overlappingScansLastFinisherWins()
    {
        // A 20 ms period lets the timer fire while a scan is held. Scans are counted as they
        // start, so a count of two more means two scans wait on the gate together.
        Page p;
        p.open(std::chrono::milliseconds(20));
        QTRY_VERIFY(!p.state().scanning());
        p.world->scanGate.held = true;
        const int before = p.world->scans;
        QTRY_VERIFY(p.world->scans >= before + 2);
        // The pens are set before the release, so each held scan returns E once resumed.
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        p.world->scanGate.release();
        QTRY_VERIFY(p.state().device().has_value());
    }

    void scanFinishingAfterDisposalChangesNothing()
    {
        Page p;
        p.world->scanGate.held = true;
        p.world->catalogGate.held = true;
        p.world->libraryGate.held = true;
        p.open();
        // The QPointer confirms the state object is destroyed with the page.
        QPointer<HomePageState> state = p.page->state();
        p.page.reset();
        QVERIFY(!state);
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        // After the release, the held scan would find a pen. libraryReads stays at 0 only if no
        // read was started for it.
        p.world->scanGate.release();
        p.world->catalogGate.release();
        p.world->libraryGate.release();
        QTest::qWait(20);
        // Nothing ran after the page went: no pen-changed read.
        QCOMPARE(p.world->libraryReads, 0);
    }

    // The sidebar indexes used here are 0 for the pen's books, 1 for the catalog, 2 for the pen's
    // content and 3 for help.
    void navigationAndItsLoads()
    {
        Page p;
        p.world->catalog = CatalogSnapshot {BookListLoaded {books(3)}, false, std::nullopt};
        p.open();
        QTRY_VERIFY(!p.state().catalogLoading() && !p.state().scanning());
        QCOMPARE(p.world->catalogLoads, 1);

        // "Katalog" with a snapshot held: no second load.
        QTest::mouseClick(p.screen().sidebar()->button(1), Qt::LeftButton);
        QCOMPARE(p.state().section(), SectionView::Catalog);
        QCOMPARE(p.screen().currentView(), SectionView::Catalog);
        QCOMPARE(p.world->catalogLoads, 1);
        QTRY_VERIFY(!p.screen().sidebar()->button(0)->isSelected());

        // "Kitap Yükle" with no pen: the section, and the library cleared.
        QTest::mouseClick(p.screen().sidebar()->button(0), Qt::LeftButton);
        QCOMPARE(p.state().section(), SectionView::PenBooks);
        QVERIFY(!p.state().library().has_value());
        QVERIFY(!p.screen().sidebar()->button(0)->isSelected());
        QCOMPARE(p.screen().penBooks()->area()->message()->model().title, QStringLiteral("Kalem bağlı değil"));

        // With a pen, pressing the pen sections reads it again each time.
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        // An empty loaded library gives the "Kalemde kitap yok" message and the add button that
        // leads to the catalog.
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {});
        p.tick();
        QTRY_VERIFY(!p.state().penLoading());
        const int reads = p.world->libraryReads;
        // The same button is pressed twice. Each press must start its own read, and the count
        // rises by two once both have ended.
        QTest::mouseClick(p.screen().sidebar()->button(2), Qt::LeftButton);
        QTest::mouseClick(p.screen().sidebar()->button(2), Qt::LeftButton);
        QTRY_COMPARE(p.world->libraryReads, reads + 2);
        QCOMPARE(p.screen().currentView(), SectionView::PenContent);
        QTRY_COMPARE(p.screen().penContent()->area()->message()->model().title, QStringLiteral("Kalemde kitap yok"));

        // The empty pen's way to the catalog.
        QTest::mouseClick(p.screen().sidebar()->button(0), Qt::LeftButton);
        QTRY_VERIFY(!p.state().penLoading());
        // On an empty pen, the message's action button switches the section to the catalog.
        QPushButton *add = p.screen().penBooks()->area()->message()->actionButton();
        QCOMPARE(add->text(), QStringLiteral("Katalogdan Kitap Ekle"));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(p.state().section(), SectionView::Catalog);

        QTest::mouseClick(p.screen().sidebar()->button(3), Qt::LeftButton);
        QCOMPARE(p.screen().currentView(), SectionView::Help);
    }

    void catalogOpenedWhileLoadingStartsNoSecondLoad()
    {
        Page p;
        p.world->catalogGate.held = true;
        p.open();
        // The catalog is chosen while the first load is held. It must join that load, not start
        // another.
        p.state().chooseCatalog();
        QCOMPARE(p.world->catalogLoads, 1);
        // The refresh button stays disabled until the held load ends.
        QVERIFY(!p.screen().catalog()->refreshButton()->isEnabled());
        p.world->catalogGate.release();
        QTRY_VERIFY(p.screen().catalog()->refreshButton()->isEnabled());
    }

    void reloadWhileBooksAreShown()
    {
        Page p;
        // 200 cards are enough to fill the grid before the reload replaces them.
        p.world->catalog = CatalogSnapshot {BookListLoaded {books(200)}, false, std::nullopt};
        p.open();
        p.state().chooseCatalog();
        QTRY_VERIFY(p.screen().catalog()->area()->showsContent());
        BookGrid *grid = p.screen().catalog()->area()->grid();
        QCOMPARE(grid->gridModel()->cards().size(), 200);

        p.world->catalogGate.held = true;
        // A refresh with the gate held swaps the cards for the loading message and disables the
        // button. The load count reaches 2: start's load plus this one.
        QTest::mouseClick(p.screen().catalog()->refreshButton(), Qt::LeftButton);
        QVERIFY(!p.screen().catalog()->area()->showsContent());
        QCOMPARE(p.screen().catalog()->area()->message()->model().title, QStringLiteral("Kitaplar yükleniyor…"));
        QVERIFY(!p.screen().catalog()->refreshButton()->isEnabled());
        p.world->catalogGate.release();
        QTRY_VERIFY(p.screen().catalog()->area()->showsContent());
        QCOMPARE(p.world->catalogLoads, 2);
    }

    void typingASearch()
    {
        Page p;
        p.world->catalog = CatalogSnapshot {BookListLoaded {books(40)}, false, std::nullopt};
        p.open();
        QTRY_VERIFY(p.screen().dashboard()->area()->showsContent());
        QLineEdit *field = p.screen().dashboard()->header()->searchField();
        // The books of a new search show from the first.
        QScrollBar *scroll = p.screen().dashboard()->area()->grid()->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("masal 1"));
        QCOMPARE(p.state().search(), QStringLiteral("masal 1"));
        QCOMPARE(scroll->value(), 0);
        QStringList titles;
        for (const BookCardView &card : p.screen().dashboard()->area()->grid()->gridModel()->cards())
            titles << card.title;
        QCOMPARE(titles, (QStringList {"Masal 1", "Masal 11", "Masal 13", "Masal 15", "Masal 17", "Masal 19"}));
        // The field keeps focus and its cursor through the rebuilds.
        QVERIFY(field->hasFocus());
        // 7 is the length of "masal 1". Key_Left moves the cursor to 6, before the "1". Typing "3"
        // there gives "masal 31", with the cursor back at 7.
        QCOMPARE(field->cursorPosition(), 7);
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClicks(field, QStringLiteral("3"));
        QCOMPARE(field->text(), QStringLiteral("masal 31"));
        QCOMPARE(field->cursorPosition(), 7);

        // No title matches, so the no-results message shows, without the action button that other
        // empty messages have.
        QTest::keyClicks(field, QStringLiteral("zz"));
        QCOMPARE(p.screen().dashboard()->area()->message()->model().title, QStringLiteral("Aramana uygun kitap yok"));
        QVERIFY(!p.screen().dashboard()->area()->message()->actionButton()->isVisible());
    }

    void needsSetupPen()
    {
        Page p;
        // The FORMAT-PEN id with an empty library gives the setup-required chip and the setup
        // views.
        p.world->pens = {pen(QStringLiteral("E:\\"), QStringLiteral("FORMAT-PEN"))};
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {});
        p.open();
        QTRY_VERIFY(p.state().library().has_value());
        QCOMPARE(p.chip(), QStringLiteral("⚠️ Kurulum gerekli • E:\\"));

        p.state().choosePenContent();
        QTRY_VERIFY(!p.state().penLoading());
        PenContentPanel *content = p.screen().penContent();
        // The setup banner shows and the finishing note is hidden. The status card has three
        // lines, and the book list waits for setup.
        QVERIFY(content->setupBanner()->isVisible());
        QVERIFY(!content->finishingNote()->isVisible());
        QCOMPARE(content->statusCard()->heading(), QStringLiteral("Kalem Bağlı"));
        QCOMPARE(content->statusCard()->lines().size(), 3);
        QCOMPARE(content->area()->message()->model().title, QStringLiteral("Kitap listesi kurulumdan sonra görünecek"));
        QVERIFY(!content->area()->message()->actionButton()->isVisible());

        p.state().choosePenBooks();
        QTRY_VERIFY(!p.state().penLoading());
        // The books panel's action button must emit exactly one factory-reset request per click.
        QSignalSpy reset(p.page.get(), &HomePage::factoryResetRequested);
        QPushButton *button = p.screen().penBooks()->area()->message()->actionButton();
        QCOMPARE(button->text(), QStringLiteral("Fabrika Ayarlarına Dön"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reset.count(), 1);
    }

    // After a factory reset the pen still reads as needing setup until it is
    // next switched on: its books show, with the note instead of the setup card.
    void setUpPenShowsItsBooks()
    {
        Page p;
        // The same FORMAT-PEN id, but with books on it, gives the "Kurulum tamamlandı" chip in
        // place of the setup warning.
        p.world->pens = {pen(QStringLiteral("E:\\"), QStringLiteral("FORMAT-PEN"))};
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("a.bnf"), penBook("b.bnf")}});
        p.open();
        QTRY_VERIFY(p.state().library().has_value());
        QCOMPARE(p.chip(), QStringLiteral("Kurulum tamamlandı • E:\\"));

        const QString note =
            QStringLiteral("Kurulum tamamlandı. Kalemi bilgisayardan çıkarıp açtığında kitap listesini kendisi "
                           "hazırlayacak.");
        p.state().choosePenContent();
        QTRY_VERIFY(!p.state().penLoading());
        PenContentPanel *content = p.screen().penContent();
        // The banner and the note swap places compared with needsSetupPen. Both pen panels list
        // the two books.
        QVERIFY(!content->setupBanner()->isVisible());
        QVERIFY(content->finishingNote()->isVisible());
        QCOMPARE(content->finishingNote()->text(), note);
        QVERIFY(content->area()->showsContent());
        QCOMPARE(content->area()->list()->listModel()->rowCount(), 2);

        p.state().choosePenBooks();
        QTRY_VERIFY(!p.state().penLoading());
        PenBooksPanel *books = p.screen().penBooks();
        QVERIFY(books->finishingNote()->isVisible());
        QVERIFY(books->area()->showsContent());
        QCOMPARE(books->area()->list()->listModel()->rowCount(), 2);
    }

    // A scan that changes nothing redraws no section view, refetches nothing
    // and keeps the scroll position.
    void quietScanChangesNothing()
    {
        Page p;
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        QList<PenBook> many;
        for (int i = 0; i < 60; ++i)
            many << penBook(QStringLiteral("%1.bnf").arg(i), i);
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {many});
        // 2000 catalog books and 60 pen books make each view long enough to scroll.
        p.world->catalog = CatalogSnapshot {BookListLoaded {books(2000)}, false, std::nullopt};
        p.open();
        QTRY_VERIFY(!p.state().catalogLoading() && !p.state().penLoading() && p.state().library().has_value());

        // The loop values only pick a view: 0 stays on the dashboard grid, 2 opens the catalog
        // grid and 3 opens the pen-content list.
        for (int section : {0, 2, 3}) {
            if (section == 2)
                p.state().chooseCatalog();
            if (section == 3)
                p.state().choosePenContent();
            QTRY_VERIFY(!p.state().penLoading());
            QAbstractScrollArea *scroller = section == 3
                ? static_cast<QAbstractScrollArea *>(p.screen().penContent()->area()->list())
                : static_cast<QAbstractScrollArea *>(section == 0 ? p.screen().dashboard()->area()->grid()
                                                                  : p.screen().catalog()->area()->grid());
            QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
            // The view is scrolled half-way, so a rebuild that reset it to the top would show.
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum() / 2);
            const int position = scroller->verticalScrollBar()->value();
            // panelUpdates is read before a bare changed() and a tick that finds the same pen.
            // Both must leave it and the scroll position as they were.
            const int updates = p.page->panelUpdates();

            emit p.state().changed();

            p.tick();
            QCOMPARE(p.page->panelUpdates(), updates);
            QCOMPARE(scroller->verticalScrollBar()->value(), position);
        }
    }

    void penGoneWhileBooksShownShowsNotConnected()
    {
        Page p;
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("a.bnf")}});
        p.open();
        p.state().choosePenBooks();
        QTRY_VERIFY(p.screen().penBooks()->area()->showsContent());
        QVERIFY(p.screen().penBooks()->refreshButton()->isVisible());
        p.world->pens.clear();
        // The library gate is held, so no read can finish. The not-connected view after the tick
        // must come from the scan alone.
        p.world->libraryGate.held = true;
        p.tick();
        QCOMPARE(p.screen().penBooks()->area()->message()->model().title, QStringLiteral("Kalem bağlı değil"));
        QVERIFY(!p.screen().penBooks()->refreshButton()->isVisible());
    }

    void openingAndDeletingReachTheirHandlers()
    {
        Page p;
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("a.bnf"), penBook("b.bnf")}});
        p.world->catalog = CatalogSnapshot {BookListLoaded {books(10)}, false, std::nullopt};
        p.open();
        QTRY_VERIFY(p.screen().dashboard()->area()->showsContent());
        QSignalSpy opened(p.page.get(), &HomePage::openBookRequested);
        // "masal" over ten books leaves the odd ids 1, 3, 5, 7 and 9. Card column 1 is the second
        // card, Masal 3, so the request carries id "3".
        QTest::keyClicks(p.screen().dashboard()->header()->searchField(), QStringLiteral("masal"));
        BookGrid *grid = p.screen().dashboard()->area()->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).value<RemoteBook>().id, QStringLiteral("3"));

        p.state().choosePenBooks();
        QTRY_VERIFY(p.screen().penBooks()->area()->showsContent());
        QSignalSpy deleted(p.page.get(), &HomePage::deleteBookRequested);
        // Row 1 of the pen list is the second book, so the delete request carries b.bnf.
        emit p.screen().penBooks()->area()->list()->deleteRequested(1);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).value<PenBook>().name, QStringLiteral("b.bnf"));
    }

    // The marks follow the pen at every scan, but the pen's books are read only
    // when another pen comes or its EBOOK folder changes.
    // One read of the pen's books at a time: whatever asks for another while
    // one runs (a section, a refresh, a scan, a pen change) waits for it, and
    // the pen is read once more afterwards only when it differs from what was read.
    void oneReadAtATime_data()
    {
        // meanwhile is what changes while the first read is held. fingerprints says whether the
        // signature service is set. reads is the total of finished reads, and shown is the book
        // names at the end.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("fingerprints");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QStringList>("shown");

        // The signature is the same and the pen is the same, so one read is enough.
        QTest::addRow("nothing changed") << "" << true << 1 << QStringList {"a.bnf"};
        // The fake copied E's library at the start of the first read. Only a second read, prompted
        // by the new "v2" signature, can show b.bnf.
        QTest::addRow("a book added meanwhile") << "book" << true << 2 << QStringList {"a.bnf", "b.bnf"};
        QTest::addRow("nothing but a read can tell") << "" << false << 2 << QStringList {"a.bnf"};
        // The scans find no pen, so nothing more is read and the library is cleared.
        QTest::addRow("the pen pulled out meanwhile") << "gone" << true << 1 << QStringList();
        // The pen moves to F, so a second read at F replaces E's books with c.bnf.
        QTest::addRow("another pen meanwhile") << "other" << true << 2 << QStringList {"c.bnf"};
    }
    void oneReadAtATime()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, fingerprints);
        QFETCH(int, reads);
        QFETCH(QStringList, shown);

        Page p;
        p.world->fingerprints = fingerprints;
        p.world->pens = {pen(QStringLiteral("E:\\"))};
        p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("a.bnf")}});
        p.world->libraries.insert(QStringLiteral("F:\\"), PenLibraryLoaded {{penBook("c.bnf")}});
        // The gate is held from the start, so start's own read stays running while every other
        // request below arrives.
        p.world->libraryGate.held = true;
        p.open();
        QTRY_VERIFY(p.state().penReading());

        if (meanwhile == QLatin1String("book")) {
            p.world->libraries.insert(QStringLiteral("E:\\"), PenLibraryLoaded {{penBook("a.bnf"), penBook("b.bnf")}});
            p.world->signature = "v2";
        } else if (meanwhile == QLatin1String("gone")) {
            p.world->pens.clear();
        } else if (meanwhile == QLatin1String("other")) {
            p.world->pens = {pen(QStringLiteral("F:\\"))};
        }
        p.state().choosePenContent();
        p.state().choosePenBooks();
        p.state().loadPenBooks();
        // These scans are not awaited. With the gate still held, they can only queue behind the
        // running read.
        for (int i = 0; i < 2; ++i)
            p.state().scanPen(HomePageState::ScanMode::silent);
        QVERIFY(p.state().penReading());
        p.world->libraryGate.release();

        QTRY_VERIFY(!p.state().penReading());
        QCOMPARE(p.world->mostReadsAtOnce, 1);
        QCOMPARE(p.world->libraryReads, reads);
        QVERIFY(!p.state().penLoading());
        QStringList names;
        // In the "gone" row, the library is empty and the list of names stays empty.
        if (p.state().library())
            for (const PenBook &book : std::get<PenLibraryLoaded>(*p.state().library()).books)
                names << book.name;
        QCOMPARE(names, shown);
        QCOMPARE(p.state().library().has_value(), meanwhile != QLatin1String("gone"));
    }

    void marksFollowThePenWithoutRereadingIt()
    {
        PenBuilder drive;
        // Books written long enough ago for the listing to be taken at its word.
        const auto settled = [&drive](const QString &name) {
            setModified(drive.bookPath(name), QDateTime::currentSecsSinceEpoch() - 60);
        };
        drive.book("tuq-101.bnf", bookfile::wellFormed(101, 3000));
        settled("tuq-101.bnf");
        // A copy of the cached download of tuq-107 under a name of the user's own.
        drive.book("Hayvanlar (kopya).bnf", bookfile::wellFormed(107, 4000));
        settled("Hayvanlar (kopya).bnf");
        PenBuilder otherDrive;
        QTemporaryDir cache;
        // The cache holds tuq-107's file and a side file whose url matches the catalog's bnfUrl
        // for tuq-107. The pen's renamed copy carries the same book number, 107.
        bookfile::write(cache.filePath("tuq-107.bnf"), bookfile::wellFormed(107, 4000));
        QFile side(cache.filePath("tuq-107.json"));
        QVERIFY(side.open(QIODevice::WriteOnly));
        side.write("{\"url\":\"https://127.0.0.1/tuq-107.bnf\"}");
        side.close();

        Page p;
        p.world->pens = {pen(drive.root())};
        QList<RemoteBook> catalog;
        for (const char *id : {"tuq-101", "tuq-106", "tuq-107"}) {
            RemoteBook book;
            book.id = QString::fromLatin1(id);
            book.title = QStringLiteral("Kitap ") + book.id;
            book.bnfUrl = QStringLiteral("https://127.0.0.1/") + book.id + QStringLiteral(".bnf");
            catalog << book;
        }
        p.world->catalog = CatalogSnapshot {BookListLoaded {catalog}, false, std::nullopt};
        // The fake scan and catalog stay in place. Library reads, EBOOK signatures and the
        // downloader are real and work on the PenBuilder's files.
        HomePageServices s = services(p.world, std::chrono::hours(1));
        int reads = 0;
        s.readLibrary = [&reads](QString root) { return countedRead(&reads, std::move(root)); };
        s.ebookSignature = [](QString root) { return ebookSignature(std::move(root)); };
        s.downloader = std::make_shared<BookDownloader>(cache.path());
        p.page = std::make_unique<HomePage>(std::move(s));
        p.page->resize(1280, 800);
        p.page->show();
        p.page->start();
        BookGrid *grid = p.screen().dashboard()->area()->grid();
        // Reads the on-pen flag of each card, taken from row 0 one column per card, in catalog
        // order.
        const auto badges = [grid] {
            QList<bool> marked;
            for (int card = 0; card < grid->gridModel()->cards().size(); ++card)
                marked << grid->model()->index(0, card).data(BookGridModel::OnPenRole).toBool();
            return marked;
        };
        QTRY_VERIFY(p.state().library() && !p.state().penReading());
        // The copy under another name is marked once the cached download's header is known.
        QTRY_COMPARE(p.state().marks().booksOnPen(), (QSet<QString> {"tuq-101", "tuq-107"}));
        QTRY_COMPARE(badges(), (QList<bool> {true, false, true}));
        QCOMPARE(reads, 1);

        // Three ticks with the folder untouched: the signature matches and the read count stays at
        // 1.
        for (int i = 0; i < 3; ++i)
            p.tick();
        QCOMPARE(reads, 1);

        // A book copied onto the pen by other means.
        drive.book("TUQ-106.BNF", bookfile::wellFormed(106, 900));
        settled("TUQ-106.BNF");
        p.tick();
        QCOMPARE(reads, 2);
        QTRY_COMPARE(badges(), (QList<bool> {true, true, true}));
        p.tick();
        QCOMPARE(reads, 2);

        // Deleting a file changes the folder, so the page reads again and tuq-101 loses its mark.
        QVERIFY(QFile::remove(drive.bookPath("tuq-101.bnf")));
        p.tick();
        QCOMPARE(reads, 3);
        QTRY_COMPARE(badges(), (QList<bool> {false, true, true}));

        // Another pen first in drive order: its own (empty) library decides.
        p.world->pens = {pen(otherDrive.root()), pen(drive.root())};
        p.tick();
        QCOMPARE(p.state().marks().booksOnPen(), QSet<QString> {});
        QCOMPARE(reads, 4);
        QTRY_COMPARE(badges(), (QList<bool> {false, false, false}));

        // With no pen, the library is cleared without a read, so the count stays at 4.
        p.world->pens = {};
        p.tick();
        QVERIFY(!p.state().library());
        QCOMPARE(p.state().marks().booksOnPen(), QSet<QString> {});
        QCOMPARE(reads, 4);
    }

    // The site is asked only about the books whose maker's file the pen holds,
    // and only with the catalog fresh from it; an older edition there is marked
    // on its card, its pen row, in its dialog and in "Tümünü Güncelle".
    void newerEditionsAreMarked_data()
    {
        // offline is passed as the catalog snapshot's offline flag, so the cached-catalog row
        // expects no request at all.
        QTest::addColumn<bool>("offline");
        QTest::addRow("online") << false;
        QTest::addRow("a catalog from the cache") << true;
    }
    void newerEditionsAreMarked()
    {
        QFETCH(bool, offline);
        HttpsTestServer server;
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        PenBuilder drive;
        drive.book("tuq-101.bnf", bookfile::wellFormed(101, 3000))
            .book("tuq-102.bnf", bookfile::wellFormed(102, 3000))
            .book("Hayvanlar (kopya).bnf", bookfile::wellFormed(104, 3000));
        QList<RemoteBook> catalog;
        // The site's files: a newer edition of tuq-101 and tuq-104, tuq-102 as on the pen.
        for (const auto &[id, number, dataEnd] :
             {std::tuple("tuq-101", 101u, 3500u), std::tuple("tuq-102", 102u, 3000u),
              std::tuple("tuq-103", 103u, 3000u), std::tuple("tuq-104", 104u, 3500u)}) {
            const QByteArray path = QByteArray("/") + id + ".bnf";
            server.route(path,
                         HttpsTestServer::Response::fromFile(
                             {.content = bookfile::bytes(bookfile::wellFormed(number, dataEnd))}));
            RemoteBook book;
            book.id = QString::fromLatin1(id);
            book.title = QStringLiteral("Kitap ") + book.id;
            book.bnfUrl = server.url(QString::fromLatin1(path)).toString();
            catalog << book;
        }
        QTemporaryDir data;

        Page p;
        p.world->pens = {pen(drive.root())};
        p.world->catalog = CatalogSnapshot {BookListLoaded {catalog}, offline, std::nullopt};
        HomePageServices s = services(p.world, std::chrono::hours(1));
        s.readLibrary = [](QString root) { return PenLibrary::read(std::move(root)); };
        // The edition cache lives in a temporary folder, and the server's CA certificates let the
        // check reach the test server over HTTPS.
        const EditionCheck check(data.filePath("editions_cache.json"), 10s, server.caCertificates());
        int checks = 0;
        // checks counts every call to currentHeaders, so the refresh below can be told apart from
        // a plain pen read.
        s.currentHeaders = [check, &checks](QList<RemoteBook> books) {
            ++checks;
            return check.currentHeaders(std::move(books));
        };
        p.page = std::make_unique<HomePage>(std::move(s));
        p.page->resize(1280, 800);
        p.page->show();
        p.page->start();
        QTRY_VERIFY(p.state().library() && !p.state().penReading() && p.state().snapshot());
        const QSet<QString> expected = offline ? QSet<QString> {} : QSet<QString> {"tuq-101"};
        if (!offline)
            QTRY_COMPARE(p.state().marks().booksWithNewerEdition(), expected);
        // Online, two requests are made: one for each book on the pen that the catalog names,
        // tuq-101 and tuq-102.
        QTRY_COMPARE(server.requests().size(), offline ? 0 : 2);

        QStringList asked;
        for (const HttpsTestServer::Request &request : server.requests())
            asked << QString::fromLatin1(request.path());
        asked.sort();
        QCOMPARE(asked, offline ? QStringList() : QStringList({"/tuq-101.bnf", "/tuq-102.bnf"}));
        QCOMPARE(p.state().marks().booksWithNewerEdition(), expected);
        QCOMPARE(p.state().marks().booksOnPen(), (QSet<QString> {"tuq-101", "tuq-102"}));

        BookGrid *grid = p.screen().dashboard()->area()->grid();
        QTRY_COMPARE(grid->gridModel()->cards().size(), 4);
        const QModelIndex first = grid->model()->index(0, 0);
        // Card 0 is tuq-101. It carries the update flag and "Güncelleme var" only online; offline
        // it reads just "Kalemde".
        QCOMPARE(first.data(BookGridModel::UpdateRole).toBool(), !offline);
        QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(),
                 offline ? QStringLiteral("Kalemde") : QStringLiteral("Güncelleme var"));
        QCOMPARE(grid->model()->index(0, 1).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Kalemde"));
        // tuq-104 is not on the pen, so its card has no update mark even though the site has a
        // newer file.
        QVERIFY(!grid->model()->index(0, 3).data(BookGridModel::UpdateRole).toBool());

        p.state().choosePenBooks();
        QTRY_VERIFY(!p.state().penReading());
        PenBooksPanel *panel = p.screen().penBooks();
        const QList<PenRowView> rows = panel->area()->list()->listModel()->rows();
        QStringList updated;
        for (const PenRowView &row : rows) {
            if (row.update)
                updated << row.title;
        }
        QCOMPARE(updated, offline ? QStringList() : QStringList({"Kitap tuq-101"}));
        QCOMPARE(panel->updateAllButton()->isVisibleTo(panel), !offline);
        // The button's count is the number of pen rows marked for update: 1 online, 0 offline.
        QCOMPARE(panel->updateAllButton()->text(), QStringLiteral("Tümünü Güncelle (%1)").arg(offline ? 0 : 1));

        // The dialog for tuq-101 shows an on-pen note. Online, the note speaks of the newer
        // edition and the button reads "Güncelle".
        p.page->openBookDetail(catalog.first());
        auto *dialog = p.page->findChild<BookDetailDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->onPenNote()->isVisibleTo(dialog));
        QCOMPARE(dialog->onPenNoteText(),
                 offline ? QStringLiteral("Bu kitap kalemde var.")
                         : QStringLiteral("Kalemdeki kitabın yeni sürümü var."));
        QCOMPARE(dialog->goButton()->text(), offline ? QStringLiteral("Kaleme Yükle") : QStringLiteral("Güncelle"));
        dialog->closeButton()->click();

        // "Yenile" asks again, conditionally; a pen read alone does not.
        const int checksBefore = checks;
        // A tick with the pen unchanged calls no edition check, but the refresh button calls one.
        // Online, that takes the request count from 2 to 4.
        p.tick();
        QCOMPARE(checks, checksBefore);
        panel->refreshButton()->click();
        QTRY_VERIFY(!p.state().penReading());
        QTRY_COMPARE(server.requests().size(), offline ? 0 : 4);
        // The repeated check finds the same newer edition, so the marks stay as they were.
        QCOMPARE(p.state().marks().booksWithNewerEdition(), expected);
    }

    // FAT keeps modification times in steps of two seconds: a book replaced by
    // another of the same size within them leaves EBOOK's listing as it was.
    void aBookReplacedWithinFatsClockIsSeen()
    {
        PenBuilder drive;
        // The next whole second, as Windows rounds FAT times up: within two
        // seconds of every listing the test makes, however loaded the machine.
        const qint64 second = QDateTime::currentSecsSinceEpoch() + 1;
        drive.book("Masal.bnf", bookfile::wellFormed(101, 3000));
        setModified(drive.bookPath("Masal.bnf"), second);
        Page p;
        p.world->pens = {pen(drive.root())};
        HomePageServices s = services(p.world, std::chrono::hours(1));
        s.readLibrary = [](QString root) { return PenLibrary::read(std::move(root)); };
        s.ebookSignature = [](QString root) { return ebookSignature(std::move(root)); };
        p.page = std::make_unique<HomePage>(std::move(s));
        // The page is started without being shown: only its state and library are checked here.
        p.page->start();
        // The ids of the loaded books, or an empty list when there is no library or it did not
        // load.
        const auto bookIds = [&p] {
            QList<std::optional<quint32>> ids;
            if (const auto *loaded =
                    p.state().library() ? std::get_if<PenLibraryLoaded>(&*p.state().library()) : nullptr) {
                for (const PenBook &book : loaded->books)
                    ids << book.bookId;
            }
            return ids;
        };
        QTRY_COMPARE(bookIds(), QList<std::optional<quint32>> {101});

        // The new file has the same name, the same size argument and the same time, but book
        // number 102. The page must still read it on the next tick.
        drive.book("Masal.bnf", bookfile::wellFormed(102, 3000));
        setModified(drive.bookPath("Masal.bnf"), second);
        p.tick();
        QTRY_COMPARE(bookIds(), QList<std::optional<quint32>> {102});
    }
};

// QTEST_MAIN gives main the QApplication that the widget tests need and runs every private slot of
// HomePageTest.
QTEST_MAIN(HomePageTest)
#include "tst_home_page.moc"
