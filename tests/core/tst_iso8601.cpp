/*
 * Checks parseIso8601 and formatIso8601Utc against microsecond counts since the Unix epoch, which
 * the helpers compute separately through QDateTime. Each parse row must yield exactly its count,
 * and each reject row must yield no value. Each format row must produce its text and then parse
 * back to the same count. QtTest runs initTestCase before any _data function, so the Tokyo zone is
 * already in force when the local expectations are built.
 */
#include "models/iso8601.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace std::chrono;

class Iso8601Test : public QObject
{
    Q_OBJECT

private:
    static qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0)
    {
        // QDateTime counts only whole milliseconds, so its count is scaled by 1000 and the
        // sub-millisecond part is added: 10:20:30 with 123456 puts 123456 micros on top of that
        // second.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000 + micros;
    }
    static qint64 localMicros(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        // With TZ set to Asia/Tokyo, nine hours ahead of UTC, local midnight of 2024-03-01 is
        // 2024-02-29 15:00 UTC, so a text wrongly read as UTC would be off by nine hours.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    }

private slots:
    void initTestCase()
    {
        // A zone far from UTC makes a local time read as UTC (or the reverse) show.
        qputenv("TZ", "Asia/Tokyo");
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros");
        QTest::addRow("utc with Z") << "2024-03-01T10:00:00Z" << utcMicros(2024, 3, 1, 10, 0, 0);
        QTest::addRow("lower-case z") << "2024-03-01T10:00:00z" << utcMicros(2024, 3, 1, 10, 0, 0);
        QTest::addRow("blank before the time") << "2024-03-01 10:00:00Z" << utcMicros(2024, 3, 1, 10, 0, 0);
        QTest::addRow("millisecond fraction")
            << "2024-05-01T10:20:30.123Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123000);
        QTest::addRow("comma fraction") << "2024-05-01T10:20:30,5Z" << utcMicros(2024, 5, 1, 10, 20, 30, 500000);
        QTest::addRow("microseconds") << "2024-05-01T10:20:30.123456Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123456);
        // The seventh fraction digit is cut off, not rounded: .1234569 gives 123456, not 123457.
        QTest::addRow("digits past micro dropped")
            << "2024-05-01T10:20:30.1234569Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123456);
        QTest::addRow("basic form") << "20240301T100000Z" << utcMicros(2024, 3, 1, 10, 0, 0);
        // An offset says local time is ahead of UTC by that much, so it is subtracted: 10:00 at
        // +0300 is 07:00 UTC, and 10:00 at -02:30 on a later row is 12:30 UTC.
        QTest::addRow("basic form, fraction and offset")
            << "20240301T100000.5+0300" << utcMicros(2024, 3, 1, 7, 0, 0, 500000);
        QTest::addRow("basic date only is local") << "20240301" << localMicros(2024, 3, 1);
        QTest::addRow("offset hours") << "2024-03-01T10:00:00+03" << utcMicros(2024, 3, 1, 7, 0, 0);
        QTest::addRow("offset with colon") << "2024-03-01T10:00:00-02:30" << utcMicros(2024, 3, 1, 12, 30, 0);
        QTest::addRow("offset basic") << "2024-03-01T10:00:00+0130" << utcMicros(2024, 3, 1, 8, 30, 0);
        QTest::addRow("hours and minutes only") << "2024-03-01T10:15Z" << utcMicros(2024, 3, 1, 10, 15, 0);
        QTest::addRow("date only is local midnight") << "2024-03-01" << localMicros(2024, 3, 1);
        QTest::addRow("no zone is local") << "2024-03-01T10:00:00" << localMicros(2024, 3, 1, 10);
        QTest::addRow("six-digit year") << "+100000-01-01T00:00:00Z" << utcMicros(100000, 1, 1, 0, 0, 0);
        // These two texts are the exact instants of the largest and smallest qint64 microsecond
        // counts, so parsing must reach them without overflowing on the way.
        QTest::addRow("latest instant held") << "294247-01-10T04:00:54.775807Z" << std::numeric_limits<qint64>::max();
        QTest::addRow("earliest instant held")
            << "-290309-12-21T19:59:05.224192Z" << std::numeric_limits<qint64>::min();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        const std::optional<Instant> parsed = parseIso8601(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->time_since_epoch().count(), micros);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        // Each of these must fail as a whole text: a one-digit month, month 13, February 30, hour
        // 25, an unknown zone letter, a blank at either end, or a T with no time after it.
        for (const char *text : {"", "yesterday", "2024-3-1", "2024-13-01", "2024-02-30", "2024-03-01T25:00:00Z",
                                 "2024-03-01T10:00:00Q", " 2024-03-01", "2024-03-01T10:00:00Z ", "2024-03-01T"})
            QTest::addRow("%s", text) << QString::fromLatin1(text);
        // Beyond the microsecond count's range, by a year or by one microsecond.
        for (const char *text :
             {"300000-01-01", "-300000-01-01", "+300000-01-01T00:00:00Z", "294247-01-10T04:00:54.775808Z",
              "294247-01-10T07:00:54.775807+02:59", "-290309-12-21T19:59:05.224191Z", "999999-12-31T23:59:59.999999Z"})
            QTest::addRow("%s", text) << QString::fromLatin1(text);
    }
    void rejects()
    {
        QFETCH(QString, text);
        QVERIFY(!parseIso8601(text));
    }

    void format_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // Output always has at least three fraction digits, widened to six only when the count is
        // not a whole millisecond.
        QTest::addRow("whole second") << utcMicros(2024, 5, 1, 10, 20, 30) << "2024-05-01T10:20:30.000Z";
        QTest::addRow("milliseconds") << utcMicros(2024, 5, 1, 10, 20, 30, 123000) << "2024-05-01T10:20:30.123Z";
        QTest::addRow("microseconds") << utcMicros(2024, 5, 1, 10, 20, 30, 123456) << "2024-05-01T10:20:30.123456Z";
        // The count here is negative, so the split into seconds and fraction must move toward
        // earlier time to print .000500 after 23:59:59 rather than a negative fraction.
        QTest::addRow("before 1970") << utcMicros(1969, 12, 31, 23, 59, 59, 500) << "1969-12-31T23:59:59.000500Z";
    }
    void format()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        QCOMPARE(formatIso8601Utc(Instant(microseconds(micros))), expected);
        // Parsing the expected text back checks that formatting and parsing agree in both
        // directions.
        QCOMPARE(parseIso8601(expected)->time_since_epoch().count(), micros);
    }
};

QTEST_GUILESS_MAIN(Iso8601Test)
#include "tst_iso8601.moc"
