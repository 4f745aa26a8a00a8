/*
 * Checks TransferRate, which turns reports of elapsed milliseconds and bytes done into a rate over
 * recent time, and rateText, which formats a rate and the time left. Reports are written as
 * blank-separated "ms:bytes" pairs and fed in order. Each rate is measured from a starting byte
 * count given at 0 ms.
 */
#include "install/transfer_rate.h"

#include <QTest>

#include <limits>
#include <optional>

namespace {

// Sizes here are in mebibytes, the unit that the formatted text shows as MB.
constexpr qint64 MiB = 1024 * 1024;

// "ms:bytes" reports, separated by blanks.
void feed(TransferRate &rate, const QString &reports)
{
    // Empty pieces from extra blanks are skipped. Each report must contain a colon, because the
    // second part is read directly.
    for (const QString &report : reports.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = report.split(u':');
        rate.add(parts[0].toLongLong(), parts[1].toLongLong());
    }
}

} // namespace

class TransferRateTest : public QObject
{
    Q_OBJECT

private slots:
    void smoothedRate_data()
    {
        QTest::addColumn<qint64>("startDone");
        QTest::addColumn<QString>("reports");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<double>("expected");

        // -1 stands for none.

        const QString steady = QStringLiteral("500:1000000 1000:2000000 1500:3000000 2000:4000000");
        // Four million bytes over two seconds gives 2000000 bytes a second.
        QTest::addRow("steady 2 MB/s") << qint64(0) << steady << qint64(2000) << 2000000.0;
        // Before a full second has passed, no rate is given.
        QTest::addRow("within the first second: hidden") << qint64(0) << "500:1000000" << qint64(999) << -1.0;
        // Three million bytes arrive by 1000 ms and nothing more by 2000 ms. Counted from 0 ms,
        // that is 3000000 over two seconds, or 1500000.
        QTest::addRow("a burst then nothing: falls towards zero")
            << qint64(0) << "1000:3000000" << qint64(2000) << 1500000.0;
        // No bytes have arrived since 2000 ms, so by 5000 ms the rate is zero.
        QTest::addRow("nothing moved for the whole window: zero") << qint64(0) << steady << qint64(5000) << 0.0;
        // The first seconds at 1 MB/s are outside the window, the last ones at 4 MB/s inside it.
        QTest::addRow("only the last seconds count")
            << qint64(0) << "1000:1000000 2000:2000000 3000:3000000 4000:7000000 5000:11000000 6000:15000000"
            << qint64(6000) << 4000000.0;
        // Starting from 10 MiB done, 12 MiB at 2000 ms means 2 MiB in two seconds, which is 1 MiB
        // a second.
        QTest::addRow("a resumed transfer counts only the new bytes")
            << 10 * MiB << "2000:12582912" << qint64(2000) << double(MiB);
        // A byte count that falls below the starting point reads as zero, not as a negative rate.
        QTest::addRow("a download starting over is no negative speed") << 10 * MiB << "1500:0" << qint64(1500) << 0.0;
    }
    void smoothedRate()
    {
        QFETCH(qint64, startDone);
        QFETCH(QString, reports);
        QFETCH(qint64, nowMs);
        QFETCH(double, expected);

        TransferRate rate(0, startDone);
        feed(rate, reports);
        const std::optional<double> measured = rate.bytesPerSecond(nowMs);
        // A negative expected value in the table means no rate.
        if (expected < 0) {
            QCOMPARE(measured, std::nullopt);
            return;
        }
        QVERIFY(measured.has_value());
        QCOMPARE(*measured, expected);
    }

    void text_data()
    {
        QTest::addColumn<std::optional<double>>("rate");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("expected");

        // A total of -1 stands for none.
        QTest::addRow("the usual line") << std::optional(2.4 * MiB) << 2 * MiB << qint64(30.8 * MiB)
                                        << QStringLiteral("2.4 MB/sn • yaklaşık 12 sn kaldı");
        // 1 MiB plus one byte at 1 MiB a second is just over one second, rounded up to 2.
        QTest::addRow("a partial second counts as a whole one")
            << std::optional(double(MiB)) << qint64(0) << MiB + 1 << QStringLiteral("1.0 MB/sn • yaklaşık 2 sn kaldı");
        // A rate of ten or more drops its decimal, the same rule sizes follow.
        QTest::addRow("large rates without decimals, as other sizes")
            << std::optional(12.0 * MiB) << qint64(0) << 120 * MiB << QStringLiteral("12 MB/sn • yaklaşık 10 sn kaldı");
        // 45 MiB at half a MiB a second is 90 seconds, shown as 2 minutes because minutes round
        // up.
        QTest::addRow("a minute or more in minutes, rounded up")
            << std::optional(0.5 * MiB) << qint64(0) << 45 * MiB << QStringLiteral("0.5 MB/sn • yaklaşık 2 dk kaldı");
        // Sixty seconds is already shown in minutes, as 1.
        QTest::addRow("exactly a minute")
            << std::optional(double(MiB)) << qint64(0) << 60 * MiB << QStringLiteral("1.0 MB/sn • yaklaşık 1 dk kaldı");
        // Half a byte a second shows as 0.0 MB, and the time left is left off.
        QTest::addRow("a crawl: no time left to promise")
            << std::optional(0.5) << MiB << 2 * MiB << QStringLiteral("0.0 MB/sn");
        // With nothing left, only the rate is shown.
        QTest::addRow("finished") << std::optional(double(MiB)) << 2 * MiB << 2 * MiB << QStringLiteral("1.0 MB/sn");
        QTest::addRow("unknown total: nothing") << std::optional(double(MiB)) << MiB << qint64(-1) << QString();
        QTest::addRow("unknown rate: nothing") << std::optional<double>() << MiB << 2 * MiB << QString();
        // No rate to show, as for an unknown one; cast to an integer they were undefined.
        QTest::addRow("stalled: nothing") << std::optional(0.0) << MiB << 2 * MiB << QString();
        QTest::addRow("negative: nothing") << std::optional(-double(MiB)) << MiB << 2 * MiB << QString();
        QTest::addRow("not a number: nothing")
            << std::optional(std::numeric_limits<double>::quiet_NaN()) << MiB << 2 * MiB << QString();
        QTest::addRow("infinite: nothing")
            << std::optional(std::numeric_limits<double>::infinity()) << MiB << 2 * MiB << QString();
    }
    void text()
    {
        QFETCH(std::optional<double>, rate);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, expected);

        // A negative total in the table becomes no total.
        QCOMPARE(rateText(rate, done, total < 0 ? std::nullopt : std::optional<qint64>(total)), expected);
    }
};

QTEST_GUILESS_MAIN(TransferRateTest)
#include "tst_transfer_rate.moc"
