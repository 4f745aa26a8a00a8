/*
 * Tests ejecting the pen from the home page, either with the status card's button or through the
 * pen chip's menu by keyboard. A simulated drive stands in for the pen, and the catalog and FAQ
 * loads return empty results at once. Two Gate objects let a test hold a catalog load or a scan
 * part-way and resume it later by emitting opened. This forces orderings such as a scan that
 * looked at the drives before an ejection but finishes after it. Each test calls openPage, which
 * waits for the first scan and catalog snapshot and then shows the pen content section; init
 * clears the gates and counters, and cleanup destroys the page before the drives.
 */
#include "ui/page/home_page.h"
#include "ui/page/home_page_screen.h"
#include "ui/pen/pen_actions.h"
#include "ui/pen/pen_panels.h"
#include "ui/pen/pen_status_chip.h"
#include "ui/transfer/book_detail_dialog.h"
#include "ui/transfer/install_queue_dialog.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/snack_bar.h"

#include "dialog_lookup.h"
#include "simulated_drives.h"

#include <QAction>
#include <QCoroSignal>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace ui;

namespace {

// Holds a fake service's wait until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // Emitting this resumes every coroutine awaiting it through qCoro at that moment; one emission
    // releases them all.
    void opened();
};

} // namespace

// Ejecting the pen from the page: the scan and the ejection over simulated
// drives, the catalog and the FAQ given.
class HomePageEjectTest : public QObject
{
    Q_OBJECT

private:
    // Pen folders the system scan finds; tests add a pen with pen('E').listed({}) and remove it by
    // deleting its folder.
    SimulatedDrives m_drives;
    std::unique_ptr<HomePage> m_page;
    // While set, catalog loads wait for it to fire.
    std::shared_ptr<Gate> m_catalogGate;
    // While set, scans wait for it to fire after looking at the drives.
    std::shared_ptr<Gate> m_scanGate;
    // Counts scans that reached m_scanGate; m_releasedScans counts those that got past it, so a
    // test can wait for either point.
    int m_heldScans = 0;
    int m_releasedScans = 0;
    // Roots passed to the fake eject service; stays empty when openPage got no failure, since the
    // system eject is kept then.
    QStringList m_ejected;

    // With ejectFailure set, eject is replaced by a fake that records the root and answers with
    // that reason, so no real ejection runs; without it the system eject acts on the simulated
    // drive.
    void openPage(std::optional<QString> ejectFailure = std::nullopt)
    {
        HomePageServices services = HomePageServices::system(std::make_shared<const BookCatalog>());
        services.loadCatalog = [this]() -> QCoro::Task<CatalogSnapshot> {
            // Copying the gate into a local shared_ptr keeps the Gate alive while awaited, even if
            // the test resets or exchanges the member meanwhile.
            if (const std::shared_ptr<Gate> gate = m_catalogGate)
                co_await qCoro(gate.get(), &Gate::opened);
            // An empty catalog with no error, so the page needs no network.
            co_return CatalogSnapshot {BookListEmpty {}, false, std::nullopt};
        };
        services.loadFaq = []() -> QCoro::Task<FaqResult> { co_return FaqLoaded {}; };
        // Wraps the system scan captured by value: the real drive check runs first and only its
        // result is held at the gate. A scan released later therefore reports what the drives held
        // before the wait.
        services.scan = [this, scan = services.scan]() -> QCoro::Task<QList<DetectedZuvoDevice>> {
            QList<DetectedZuvoDevice> pens = co_await scan();
            if (const std::shared_ptr<Gate> gate = m_scanGate) {
                ++m_heldScans;
                co_await qCoro(gate.get(), &Gate::opened);
                ++m_releasedScans;
            }
            co_return pens;
        };
        if (ejectFailure) {
            services.eject = [this, ejectFailure](QString root) -> QCoro::Task<std::optional<QString>> {
                m_ejected << root;
                co_return ejectFailure;
            };
        }
        // An hour between periodic scans keeps timer scans out of the tests; scans run only at
        // start and when a test asks.
        services.scanPeriod = std::chrono::hours(1);
        m_page = std::make_unique<HomePage>(services);
        m_page->resize(1280, 800);
        m_page->show();
        m_page->start();
        // Up to 10 s for the start scan to end and the snapshot to arrive; only then is the pen
        // content section, with its status card, chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!state().scanning() && state().snapshot().has_value(), 10000);
        state().choosePenContent();
    }

    HomePageState &state() { return *m_page->state(); }
    PenStatusChip *chip() { return m_page->screen()->chip(); }
    QPushButton *cardButton() { return m_page->screen()->penContent()->statusCard()->ejectButton(); }

    // Ejection counts as offered only when both the chip's menu action and the card's button are
    // enabled.
    bool ejectOffered() { return chip()->ejectAction()->isEnabled() && cardButton()->isEnabled(); }

    void eject(const QString &from)
    {
        if (from == QLatin1String("card")) {
            QVERIFY(cardButton()->isVisible());
            QTest::mouseClick(cardButton(), Qt::LeftButton);
            return;
        }
        // The menu by keyboard, as a user without a mouse reaches it.
        chip()->menuButton()->setFocus();
        // Space opens the tool button's menu and Down makes its first action active, which must be
        // the eject action, so eject has to stay first in that menu.
        QTest::keyClick(chip()->menuButton(), Qt::Key_Space);
        QTRY_VERIFY(chip()->menu()->isVisible());
        QTest::keyClick(chip()->menu(), Qt::Key_Down);
        QCOMPARE(chip()->menu()->activeAction(), chip()->ejectAction());
        QTest::keyClick(chip()->menu(), Qt::Key_Return);
    }

    QString snack() { return m_page->snackBar()->message(); }

private slots:
    void init()
    {
        // Cleared so a gate set by one test never holds loads or scans in the next.
        m_catalogGate.reset();
        m_scanGate.reset();
        m_heldScans = 0;
        m_releasedScans = 0;
        m_ejected.clear();
    }

    void cleanup()
    {
        // The page goes first, so none of its scans outlives the drive folders being removed.
        m_page.reset();
        m_drives.clear();
    }

    void ejectedPenLeavesThePage_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addRow("the status card") << "card";
        QTest::addRow("the pen chip's menu") << "menu";
    }

    void ejectedPenLeavesThePage()
    {
        QFETCH(QString, from);
        // The pen is listed before openPage so the start scan already finds it.
        const QString pen = m_drives.pen(QLatin1Char('E')).listed({}).root();
        openPage();
        QTRY_VERIFY(state().device().has_value());
        QVERIFY(ejectOffered());

        eject(from);
        QTRY_COMPARE(snack(), QStringLiteral("Kalem güvenle çıkarılabilir."));
        // Gone at once, and no later scan brings it back.
        QVERIFY(!state().device());
        QVERIFY(!cardButton()->isVisible());
        QVERIFY(!chip()->ejectAction()->isEnabled());
        // The pen's folder still exists (checked below), yet a shown scan must not bring the
        // ejected pen back.
        state().scanPen(HomePageState::ScanMode::shown);
        QTRY_VERIFY(!state().scanning());
        QVERIFY(!state().device());
        QVERIFY(QFile::exists(pen + QStringLiteral("LST/oprfiles.lst")));

        // Plugged in again: its folder made anew.
        QVERIFY(QDir(pen).removeRecursively());
        state().scanPen(HomePageState::ScanMode::shown);
        QTRY_VERIFY(!state().scanning());
        m_drives.pen(QLatin1Char('E')).listed({});
        state().scanPen(HomePageState::ScanMode::shown);
        QTRY_VERIFY(state().device().has_value());
        QCOMPARE(state().device()->root, pen);
        QVERIFY(ejectOffered());
    }

    void scanBegunBeforeTheEjectCannotBringThePenBack()
    {
        m_drives.pen(QLatin1Char('E')).listed({});
        openPage();
        QTRY_VERIFY(state().device().has_value());
        m_scanGate = std::make_shared<Gate>();
        state().scanPen(HomePageState::ScanMode::silent);
        QTRY_COMPARE(m_heldScans, 1);
        // The local copy keeps the held scan waiting, while the cleared member lets any later
        // scans pass without stopping.
        const std::shared_ptr<Gate> gate = std::exchange(m_scanGate, nullptr);

        eject(QStringLiteral("card"));
        QTRY_COMPARE(snack(), QStringLiteral("Kalem güvenle çıkarılabilir."));
        // Releases the scan that saw the pen before the ejection; its stale result must leave the
        // device empty.
        emit gate->opened();
        QTRY_COMPARE(m_releasedScans, 1);
        QVERIFY(!state().device());
        QVERIFY(!state().scanning());
    }

    void failedEjectChangesNothing()
    {
        const QString reason = QStringLiteral("Kalem çıkarılamadı: bir program kalemi kullanıyor.");
        const QString pen = m_drives.pen(QLatin1Char('E')).listed({}).root();
        openPage(reason);
        QTRY_VERIFY(state().device().has_value());

        eject(QStringLiteral("card"));
        QTRY_COMPARE(snack(), reason);
        // The fake eject was called exactly once, with the pen's root, and the failure leaves the
        // device and both controls in place.
        QCOMPARE(m_ejected, QStringList {pen});
        QCOMPARE(state().device()->root, pen);
        QVERIFY(ejectOffered());
    }

    // No ejection while an operation on the pen runs.
    void ejectWaitsForPenOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addRow("the book dialog, which copies books") << "copy";
        QTest::addRow("the queue of several books") << "queue";
        QTest::addRow("a factory reset") << "reset";
    }

    void ejectWaitsForPenOperations()
    {
        QFETCH(QString, operation);
        m_drives.pen(QLatin1Char('E')).listed({});
        // A failing fake eject, so any ejection that slipped through shows up in m_ejected instead
        // of removing the pen.
        openPage(QStringLiteral("Kalem çıkarılamadı: sınama."));
        QTRY_VERIFY(state().device().has_value());
        QVERIFY(ejectOffered());

        if (operation == QLatin1String("copy")) {
            m_page->openBookDetail(RemoteBook {});
        } else if (operation == QLatin1String("queue")) {
            // Too large for the pen (or, before its free space is known, a
            // download that fails at once): the dialog stays open with its message.
            RemoteBook huge;
            huge.id = QStringLiteral("1");
            huge.bnfUrl = QStringLiteral("https://127.0.0.1:1/1.bnf");
            // One billion MB cannot fit on any pen, so the queue ends with a message rather than
            // an install.
            huge.sizeMb = 1e9;
            m_page->installBooks({huge});
        } else {
            // Holds the reset's catalog load, keeping the reset running until the gate is opened
            // below.
            m_catalogGate = std::make_shared<Gate>();
            m_page->factoryReset();
            ModalOverlay *question = openDialog(m_page.get());
            QVERIFY(question);
            QVERIFY(press(question, QStringLiteral("Devam")));
        }
        QTRY_VERIFY(!chip()->ejectAction()->isEnabled());
        QVERIFY(!cardButton()->isEnabled());
        // Asked all the same (a menu opened before the operation began).
        m_page->ejectPen();
        QCOMPARE(m_ejected, QStringList());

        if (operation == QLatin1String("copy")) {
            QTest::mouseClick(m_page->findChild<BookDetailDialog *>()->closeButton(), Qt::LeftButton);
        } else if (operation == QLatin1String("queue")) {
            auto *queue = m_page->findChild<InstallQueueDialog *>();
            // The queue stays busy until its check or failed download ends, so this waits up to 20
            // s before closing it.
            QTRY_VERIFY_WITH_TIMEOUT(!queue->state().busy(), 20000);
            QTest::mouseClick(queue->closeButton(), Qt::LeftButton);
        } else {
            emit m_catalogGate->opened();
            // The reset ends (the empty catalog stops it) and shows its outcome.
            QTRY_VERIFY(qobject_cast<ResetDialog *>(openDialog(m_page.get())));
            // The OK button appears only once the reset's outcome is shown.
            QTRY_VERIFY(static_cast<ResetDialog *>(openDialog(m_page.get()))->okButton()->isVisible());
            QTest::mouseClick(static_cast<ResetDialog *>(openDialog(m_page.get()))->okButton(), Qt::LeftButton);
        }
        // Once the operation has ended, both eject controls are enabled again.
        QTRY_VERIFY(ejectOffered());
    }
};

QTEST_MAIN(HomePageEjectTest)
#include "tst_home_page_eject.moc"
