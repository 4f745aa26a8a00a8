#include "platform/detached_task.h"
#include "platform/sleep.h"

#include "stdout_capture.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Waits a moment as real work would, then ends as told; `ended` is set just before.
QCoro::Task<> work(bool *ended, bool fail)
{
    co_await platform::sleepFor(5ms);
    *ended = true;
    if (fail)
        throw std::runtime_error("disk on fire");
}

} // namespace

class DetachedTaskTest : public QObject
{
    Q_OBJECT

private slots:
    // Nobody awaits it, yet it runs to its end, and a fault it ends with reaches the log.
    void runsOnAndLogsItsFault_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addRow("ends well") << false;
        QTest::addRow("ends in a fault") << true;
    }
    void runsOnAndLogsItsFault()
    {
        QFETCH(bool, fail);
        StdoutCapture output;
        bool ended = false;
        platform::startDetached(work(&ended, fail), QStringLiteral("Deneme"));
        QVERIFY(!ended);
        // The fault is caught in the same step that throws it.
        QTRY_VERIFY(ended);
        const QStringList faults = output.lines().filter(QStringLiteral("Deneme: beklenmeyen hata: disk on fire"));
        QCOMPARE(faults.size(), fail ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(DetachedTaskTest)
#include "tst_detached_task.moc"
