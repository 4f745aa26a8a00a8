#include "platform/process_runner.h"
#include "platform/signal_or_timeout.h"

#include "wait_for_task.h"

#include <QTest>
#include <QThread>

#include <coroutine>
#include <exception>

using namespace std::chrono_literals;

namespace {

class Bell : public QObject
{
    Q_OBJECT

public:
    void ring()
    {
        ringing = true;
        emit rang();
        ringing = false;
    }
    bool ringing = false;

signals:
    void rang();
};

struct Outcome
{
    bool signalled = false;
    int resumptions = 0;
    bool resumedInsideEmission = false;
};

// A bare coroutine whose frame the test destroys itself, whether it has ended or not.
struct Probe
{
    struct promise_type
    {
        Probe get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> frame;
};

Probe waitForBell(Bell *bell, std::chrono::milliseconds limit, Outcome *outcome)
{
    outcome->signalled = co_await platform::SignalOrTimeout(bell, &Bell::rang, limit);
    ++outcome->resumptions;
    outcome->resumedInsideEmission = bell->ringing;
}

enum class Race { signalOnly, limitOnly, signalThenOverdueLimit, overdueLimitThenQueuedSignal };

} // namespace

class SignalOrTimeoutTest : public QObject
{
    Q_OBJECT

private slots:
    // Whatever comes first, and however close the other follows, the waiter
    // resumes once, from the event loop.
    void resumesOnce_data()
    {
        QTest::addColumn<Race>("race");
        QTest::addColumn<std::chrono::milliseconds>("limit");
        // -1: either answer is right, the two arrive in the same pass.
        QTest::addColumn<int>("signalled");
        QTest::addRow("signal") << Race::signalOnly << std::chrono::milliseconds(1h) << 1;
        QTest::addRow("limit") << Race::limitOnly << std::chrono::milliseconds(1ms) << 0;
        QTest::addRow("signal with the limit overdue")
            << Race::signalThenOverdueLimit << std::chrono::milliseconds(1ms) << 1;
        QTest::addRow("limit with the signal queued")
            << Race::overdueLimitThenQueuedSignal << std::chrono::milliseconds(1ms) << -1;
    }
    void resumesOnce()
    {
        QFETCH(Race, race);
        QFETCH(std::chrono::milliseconds, limit);
        QFETCH(int, signalled);
        Bell bell;
        Outcome outcome;
        const Probe probe = waitForBell(&bell, limit, &outcome);
        if (race == Race::overdueLimitThenQueuedSignal)
            QMetaObject::invokeMethod(&bell, &Bell::ring, Qt::QueuedConnection);
        if (race != Race::signalOnly)
            QThread::msleep(20);
        if (race == Race::signalOnly || race == Race::signalThenOverdueLimit)
            bell.ring();
        QCOMPARE(outcome.resumptions, 0);
        QTRY_COMPARE(outcome.resumptions, 1);
        // Anything still queued for the wait runs now, and must not resume it again.
        QTest::qWait(50);
        bell.ring();
        QTest::qWait(10);
        QCOMPARE(outcome.resumptions, 1);
        QVERIFY(!outcome.resumedInsideEmission);
        if (signalled >= 0)
            QCOMPARE(outcome.signalled, signalled == 1);
        probe.frame.destroy();
    }

    // A wait whose coroutine is destroyed while its resumption is queued leaves nothing behind.
    void destroyedWaiterIsNotResumed()
    {
        Bell bell;
        Outcome outcome;
        const Probe probe = waitForBell(&bell, 1h, &outcome);
        bell.ring();
        probe.frame.destroy();
        QTest::qWait(20);
        QCOMPARE(outcome.resumptions, 0);
    }

    // A process that ends just as its limit runs out, over and over: either answer
    // is fair, but it comes once and the process is reaped.
    void processEndingAtItsLimit()
    {
#ifdef Q_OS_WIN
        QSKIP("the child is the POSIX sleep program");
#else
        platform::QProcessRunner runner;
        for (int round = 0; round < 40; ++round) {
            const std::optional<platform::ProcessFinished> finished =
                waitForTask(runner.run(QStringLiteral("sleep"), {QStringLiteral("0.02")}, 20ms));
            if (finished)
                QCOMPARE(finished->exitCode, 0);
        }
#endif
    }
};

QTEST_GUILESS_MAIN(SignalOrTimeoutTest)
#include "tst_signal_or_timeout.moc"
