/*
 * Checks how DeviceInfo reads a device identity JSON file. Text members are trimmed, and createdAt
 * accepts several ISO 8601 forms and is held as microseconds since the epoch. toJson writes
 * createdAt back in UTC, so fromJson rebuilds an equal record. Bad input yields a DeviceInfoError
 * whose text is checked by its opening reason only. The parsed record also feeds
 * DetectedZuvoDevice, whose needsSetup and isSamePen decide from the id and the drive root;
 * initTestCase must set TZ before any parse for the local-time cases to hold.
 */
#include "models/device_info.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono;

namespace {

// Splices createdAt and deviceId in as raw JSON and fixes the other two members, so callers supply
// the quotes themselves and can also pass a number or null to reach the type checks.
QByteArray identity(const QByteArray &createdAt, const QByteArray &deviceId = "\"P-17\"")
{
    return "{\"deviceId\": " + deviceId + ", \"model\": \"ZV-2\", \"fwVersion\": \"1.0\", \"createdAt\": " + createdAt
        + "}";
}

// Builds the expected instant in microseconds: the whole seconds come from a UTC QDateTime in
// milliseconds, multiplied by 1000, plus the sub-second micros. For example, 10:20:30 with 123456
// adds 123456 µs to that second.
qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace

class DeviceInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Far from UTC, so that a local time taken for UTC shows.
#ifdef Q_OS_WIN
        // The C runtime of Windows reads TZ in its own form: a name and the hours west of UTC.
        qputenv("TZ", "JST-9");
#else
        // Tokyo is nine hours ahead of UTC and keeps no daylight saving, so every local reading in
        // createdAtForms lands exactly nine hours earlier in UTC.
        qputenv("TZ", "Asia/Tokyo");
#endif
    }

    void readsTrimmedTextsAndUntrimmedDate()
    {
        // Leading and trailing blanks, a tab and a newline are all stripped from the texts, and
        // the unknown "color" member is ignored rather than rejected.
        const QByteArray content = R"({"deviceId": " P-17 ", "model": "\tZUVO Mini\n", "fwVersion": " 2.1",
                                      "createdAt": "2024-03-01T10:00:00Z", "color": 7})";
        const auto parsed = DeviceInfo::parse(content);
        QVERIFY(std::holds_alternative<DeviceInfo>(parsed));
        const DeviceInfo &info = std::get<DeviceInfo>(parsed);
        QCOMPARE(info.deviceId, QStringLiteral("P-17"));
        QCOMPARE(info.model, QStringLiteral("ZUVO Mini"));
        QCOMPARE(info.fwVersion, QStringLiteral("2.1"));
        // The trailing Z means UTC, so the count must equal the UTC instant with no TZ shift
        // applied.
        QCOMPARE(info.createdAt.time_since_epoch().count(), utcMicros(2024, 3, 1, 10, 0, 0));
    }

    void createdAtForms_data()
    {
        QTest::addColumn<QByteArray>("createdAt");
        QTest::addColumn<QString>("utc");
        // A date alone means local midnight: 00:00 on 1 March in Tokyo, less nine hours, is 15:00
        // on 29 February, since 2024 is a leap year.
        QTest::addRow("date only, local midnight") << QByteArray("\"2024-03-01\"") << "2024-02-29T15:00:00.000Z";
        // A blank may stand for T and a comma for the decimal point. 10:00:00.25 at +03:30 is
        // 06:30:00.25 UTC, written with three fraction digits.
        QTest::addRow("blank, comma fraction, offset")
            << QByteArray("\"2024-03-01 10:00:00,25+03:30\"") << "2024-03-01T06:30:00.250Z";
        // The compact form without separators and a lower-case z are both taken as UTC.
        QTest::addRow("basic form, z") << QByteArray("\"20240301T100000z\"") << "2024-03-01T10:00:00.000Z";
        // An offset given in hours alone: 10:00 at five hours behind UTC is 15:00 UTC.
        QTest::addRow("negative hour offset") << QByteArray("\"2024-03-01T10:00:00-05\"") << "2024-03-01T15:00:00.000Z";
        // No zone means local time, so 10:00 in Tokyo is 01:00 UTC. The fraction 000123 survives
        // the round trip, so all six digits are written.
        QTest::addRow("local time") << QByteArray("\"2024-03-01T10:00:00.000123\"") << "2024-03-01T01:00:00.000123Z";
    }
    void createdAtForms()
    {
        QFETCH(QByteArray, createdAt);
        QFETCH(QString, utc);
        const auto parsed = DeviceInfo::parse(identity(createdAt));
        QVERIFY(std::holds_alternative<DeviceInfo>(parsed));
        const QJsonObject json = std::get<DeviceInfo>(parsed).toJson();
        QCOMPARE(json.value("createdAt").toString(), utc);
        // QJsonObject::keys returns its keys sorted, so this asserts that exactly these four
        // members are written and nothing else.
        QCOMPARE(json.keys(), (QStringList {"createdAt", "deviceId", "fwVersion", "model"}));
        QCOMPARE(json.value("deviceId").toString(), QStringLiteral("P-17"));
        // What toJson writes reads back as the same record.
        QVERIFY(std::get<DeviceInfo>(DeviceInfo::fromJson(json)) == std::get<DeviceInfo>(parsed));
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("because");
        // These bytes fail the encoding check, which runs before JSON parsing. The next row's
        // control bytes are valid UTF-8, so they reach the parser and get its reason instead.
        QTest::addRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << "UTF-8 değil";
        QTest::addRow("control bytes") << QByteArray("\x00\x01\x02{\x7f}", 6) << "JSON değil";
        QTest::addRow("empty file") << QByteArray() << "JSON değil";
        // Ten thousand nested arrays must end in an error result, not a crash and not a success.
        QTest::addRow("nested ten thousand deep") << QByteArray(10000, '[') + QByteArray(10000, ']') << "JSON değil";
        // Only the id holds invalid bytes while the rest is valid, so the encoding check covers
        // the whole content.
        QTest::addRow("not UTF-8") << identity("\"2024-03-01\"", "\"P-\xff\xfe\"") << "UTF-8 değil";
        // A well-formed object wrapped in an array still fails, because the top level must be an
        // object.
        QTest::addRow("an array") << QByteArray("[" + identity("\"2024-03-01\"") + "]") << "JSON nesnesi değil";
        QTest::addRow("member missing") << QByteArray(R"({"deviceId": "P", "model": "M", "fwVersion": "1"})")
                                        << "\"createdAt\" eksik";
        QTest::addRow("member a number") << identity("\"2024-03-01\"", "17") << "\"deviceId\" metin değil";
        // A null is reported as a wrong type, not as a missing member.
        QTest::addRow("member null") << identity("null") << "\"createdAt\" metin değil";
        // Unlike the text members, createdAt is not trimmed, so a leading blank makes it
        // unreadable as a date.
        QTest::addRow("date with a blank around it") << identity("\" 2024-03-01\"") << "\"createdAt\" tarih değil";
        QTest::addRow("impossible date") << identity("\"2024-02-30\"") << "\"createdAt\" tarih değil";
        // The year is well formed but lies beyond the range an instant can hold, and it is
        // reported as not a date.
        QTest::addRow("year beyond the time range") << identity("\"300000-01-01\"") << "\"createdAt\" tarih değil";
    }
    void rejects()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, because);
        const auto parsed = DeviceInfo::parse(content);
        QVERIFY(std::holds_alternative<DeviceInfoError>(parsed));
        const QString text = std::get<DeviceInfoError>(parsed).text;
        // Only the start of the message is fixed; the full text goes into the failure report, so
        // any extra detail shows when the check fails.
        QVERIFY2(text.startsWith(because), qPrintable(text));
    }

    void toJsonFractionDigits()
    {
        DeviceInfo info = DeviceInfo::penNeedingSetup(Instant(microseconds(utcMicros(2024, 5, 1, 10, 20, 30, 123456))));
        // With a nonzero microsecond part, all six fraction digits are written.
        QCOMPARE(info.toJson().value("createdAt").toString(), QStringLiteral("2024-05-01T10:20:30.123456Z"));
        info.createdAt = Instant(microseconds(utcMicros(2024, 5, 1, 10, 20, 30, 123000)));
        // When the fraction is a whole number of milliseconds, as with 123000 µs, toJson writes
        // only three digits.
        QCOMPARE(info.toJson().value("createdAt").toString(), QStringLiteral("2024-05-01T10:20:30.123Z"));
    }

    void synthesisedIdentities()
    {
        const Instant now = currentInstant();
        // listedPen makes the id from the drive letter, uses fixed model and firmware texts, and
        // takes the given instant as createdAt.
        const DeviceInfo listed = DeviceInfo::listedPen(QLatin1Char('E'), now);
        QCOMPARE(listed, (DeviceInfo {"E-ZUVO-PEN", "ZUVO OID Kalem", "OID-V2.05", now}));
        const DeviceInfo setup = DeviceInfo::penNeedingSetup(now);
        // penNeedingSetup uses the FORMAT-PEN id that needsSetup looks for.
        QCOMPARE(setup, (DeviceInfo {"FORMAT-PEN", "ZUVO OID Kalem (Kurulum Gerekli)", "OID-V2.05", now}));
    }

    void needsSetup_data()
    {
        QTest::addColumn<QByteArray>("deviceId");
        QTest::addColumn<bool>("needsSetup");
        QTest::addRow("identity file says FORMAT-PEN") << QByteArray("\"FORMAT-PEN\"") << true;
        // The JSON escape \n becomes a real newline, and trimming removes it, so the id still
        // matches.
        QTest::addRow("trimmed to FORMAT-PEN") << QByteArray("\" FORMAT-PEN\\n\"") << true;
        // The id comparison is case-sensitive.
        QTest::addRow("lower case") << QByteArray("\"format-pen\"") << false;
        QTest::addRow("a listed pen") << QByteArray("\"E-ZUVO-PEN\"") << false;
    }
    void needsSetup()
    {
        QFETCH(QByteArray, deviceId);
        QFETCH(bool, needsSetup);
        const auto parsed = DeviceInfo::parse(identity("\"2024-03-01\"", deviceId));
        QVERIFY(std::holds_alternative<DeviceInfo>(parsed));
        // The root plays no part in these rows; only the id decides the result.
        QCOMPARE((DetectedZuvoDevice {"E:\\", std::get<DeviceInfo>(parsed)}.needsSetup()), needsSetup);
    }

    // A pen is known again by its id wherever it comes back; pens the scan
    // names itself are told apart by their drive alone.
    void samePen_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("otherId");
        QTest::addColumn<QString>("otherRoot");
        QTest::addColumn<bool>("same");

        QTest::addRow("its own id, back at its drive") << "P-17"
                                                       << "E:\\"
                                                       << "P-17"
                                                       << "E:\\" << true;
        QTest::addRow("its own id, back at another drive") << "P-17"
                                                           << "E:\\"
                                                           << "P-17"
                                                           << "F:\\" << true;
        QTest::addRow("another id at its drive") << "P-17"
                                                 << "E:\\"
                                                 << "P-18"
                                                 << "E:\\" << false;
        // FORMAT-PEN names no particular pen, so two readings of it are the same pen only at the
        // same root.
        QTest::addRow("a fresh pen at the same drive") << "FORMAT-PEN"
                                                       << "E:\\"
                                                       << "FORMAT-PEN"
                                                       << "E:\\" << true;
        QTest::addRow("a fresh pen at another drive") << "FORMAT-PEN"
                                                      << "E:\\"
                                                      << "FORMAT-PEN"
                                                      << "F:\\" << false;
        // An id made by listedPen is also compared by root, so the same id on two mount paths
        // means two pens.
        QTest::addRow("a listed pen at another drive") << "E-ZUVO-PEN"
                                                       << "/media/a/"
                                                       << "E-ZUVO-PEN"
                                                       << "/media/b/" << false;
        // The root is the same, but the two synthesised ids differ, so this counts as another pen.
        QTest::addRow("a fresh pen back with a list of its own") << "FORMAT-PEN"
                                                                 << "E:\\"
                                                                 << "E-ZUVO-PEN"
                                                                 << "E:\\" << false;
        // Only the exact shape listedPen makes is treated as synthesised. A two-letter prefix is a
        // real id and matches across drives.
        QTest::addRow("an id that only looks made up") << "EE-ZUVO-PEN"
                                                       << "E:\\"
                                                       << "EE-ZUVO-PEN"
                                                       << "F:\\" << true;
    }
    void samePen()
    {
        QFETCH(QString, id);
        QFETCH(QString, root);
        QFETCH(QString, otherId);
        QFETCH(QString, otherRoot);
        QFETCH(bool, same);

        const auto detected = [](const QString &deviceId, const QString &at) {
            // Model, firmware and instant are held equal, so only the id and the root can differ
            // between the two sides.
            return DetectedZuvoDevice {at, DeviceInfo {deviceId, "ZUVO OID Kalem", "OID-V2.05", Instant {}}};
        };
        QCOMPARE(detected(id, root).isSamePen(detected(otherId, otherRoot)), same);
    }
};

QTEST_GUILESS_MAIN(DeviceInfoTest)
#include "tst_device_info.moc"
