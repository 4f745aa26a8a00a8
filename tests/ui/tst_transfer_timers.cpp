#include "ui/transfer/transfer_timers.h"

#include "ui/transfer/book_detail_dialog.h"

#include <QTest>

using ui::transfer::State;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A transfer that has begun, with its timers, counting the redraws they ask for.
struct Running
{
    QObject owner;
    State state;
    int redraws = 0;
    ui::TransferTimers timers {state, [this] { ++redraws; }, &owner};

    Running() { state.startRun(); }
};

} // namespace

class TransferTimersTest : public QObject
{
    Q_OBJECT

private slots:
    // The last report of a burst must not stay hidden until the next one comes.
    void aHeldBackReportShowsOnceTheIntervalHasPassed()
    {
        Running transfer;
        State &state = transfer.state;
        ui::TransferTimers &timers = transfer.timers;
        const int &redraws = transfer.redraws;

        const qint64 first = timers.now();
        timers.reported(state.progress(100, 1000, first));
        QCOMPARE(redraws, 1);
        // Stamped with the first one's time: inside the interval however slow the machine is.
        timers.reported(state.progress(900, 1000, first));
        QCOMPARE(redraws, 1);
        QCOMPARE(state.received, 100);

        QVERIFY(QTest::qWaitFor([&redraws] { return redraws == 2; }, 10000));
        QCOMPARE(state.received, 900);
        QVERIFY(!state.heldBack);
    }

    // No report comes while a transfer hangs; the rate line must still fall away.
    void aStalledTransferShowsItsRateFalling()
    {
        Running transfer;
        State &state = transfer.state;
        ui::TransferTimers &timers = transfer.timers;
        const int &redraws = transfer.redraws;

        // One megabyte in the second before now, then nothing more.
        const qint64 now = timers.now();
        const std::optional<qint64> total = 10 * MiB;
        state.progress(0, total, now - 2000);
        state.progress(MiB, total, now - 1000);
        const QString moving = state.rateLine;
        QVERIFY2(moving.contains(QStringLiteral("kaldı")), qPrintable(moving));
        timers.start();

        // A transfer that stands still has no rate to show.
        QVERIFY(QTest::qWaitFor([&] { return state.rateLine.isEmpty(); }, 15000));
        QVERIFY(redraws > 0);

        // Once stopped, nothing is redrawn any more.
        timers.stop();
        const int redrawsAtStop = redraws;
        state.progress(5 * MiB, total, timers.now());
        QTest::qWait(1500);
        QCOMPARE(redraws, redrawsAtStop);
    }
};

QTEST_MAIN(TransferTimersTest)
#include "tst_transfer_timers.moc"
