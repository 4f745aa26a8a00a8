/*
 * Tests DeviceDetector's drive scan, which walks simulated drive letters in order and classifies
 * each drive. A drive can be a pen named by its identity JSON file, a pen recognised by its list
 * file, an empty removable drive that needs setup, or no pen. The fixture installs a clock it
 * moves by hand and a scripted drive-facts query that counts its calls and records their paths, so
 * the tests can see when the per-letter facts cache is used or has expired. init clears the
 * drives, moves the clock on an hour and restores the default facts before each test. Captured
 * stdout shows that each broken or unreadable file yields exactly one log line.
 */
#include "device/device_detector.h"
#include "device/pen_factory.h"
#include "platform/file_system.h"

#include "simulated_drives.h"
#include "stdout_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

using namespace std::chrono;

// Lets the needsSetup rows carry drive facts, including none, as a data column.
Q_DECLARE_METATYPE(std::optional<DriveFacts>)

namespace {

// 2^30 = 1,073,741,824 bytes, the least free space a setup candidate may have.
constexpr qint64 gib = qint64(1) << 30;

QByteArray identity(const QByteArray &deviceId, const QByteArray &createdAt = "2024-03-01T10:00:00Z")
{
    // The JSON is built by concatenation with the id inserted unescaped, so rows can give it
    // blanks or invalid UTF-8.
    return R"({"deviceId": ")" + deviceId + R"(", "model": "ZV-2", "fwVersion": "1.0", "createdAt": ")" + createdAt
        + "\"}";
}

QByteArray emptyList()
{
    // The 13 bytes of an empty list: twelve zeros and FF, as listFileShapes spells out.
    return PenBuilder::emptyOprFiles();
}

QStringList idsOf(const QList<DetectedZuvoDevice> &pens)
{
    QStringList ids;
    for (const DetectedZuvoDevice &pen : pens)
        ids << pen.info.deviceId;
    return ids;
}

} // namespace

class DeviceDetectorTest : public QObject
{
    Q_OBJECT

public:
    DeviceDetectorTest()
    {
        // Before any scan: the setting is read once.
        m_drives = std::make_unique<SimulatedDrives>();
    }

private:
    std::unique_ptr<SimulatedDrives> m_drives;
    // What the injected clock reports; tests only move it forward, by hand.
    steady_clock::time_point m_now = steady_clock::time_point(hours(1000));
    // The answer of the scripted query; nullopt stands for a query that failed.
    std::optional<DriveFacts> m_facts;
    // Counts scripted queries, so the tests can tell cache hits from real asks.
    int m_queries = 0;
    // The paths queried, in the order asked.
    QStringList m_asked;

    QCoro::Task<std::optional<DriveFacts>> answerFacts(QString path)
    {
        ++m_queries;
        m_asked << path;
        // QCoro 0.8 moves from a non-const lvalue given to co_return.
        const std::optional<DriveFacts> answer = m_facts;
        co_return answer;
    }

    void useScriptedFacts()
    {
        // The query is static state of DeviceDetector, so init installs it again in every test,
        // undoing simulatedDriveFacts's setFactsQuery({}).
        DeviceDetector::setFactsQuery([this](QString path) { return answerFacts(path); });
    }

    // QCoro::waitFor spins an event loop until the task ends, so these helpers return plain
    // values.
    static QList<DetectedZuvoDevice> scan() { return QCoro::waitFor(DeviceDetector::scanDrives()); }
    // factsCachedForThirtySeconds shows the cache entry is keyed by the letter without regard to
    // case: "e:\\" with 'e' and "E:\\" with 'E' share one entry.
    static std::optional<DriveFacts> cached(const QString &path, QChar letter)
    {
        return QCoro::waitFor(DeviceDetector::cachedWindowsFacts(path, letter));
    }

    QString root(char letter) const { return m_drives->root(QLatin1Char(letter)); }
    void put(char letter, const QString &relativePath, const QByteArray &content)
    {
        m_drives->file(QLatin1Char(letter), relativePath, content);
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole test case; every test then controls time only through
        // m_now.
        DeviceDetector::setClock([this] { return m_now; });
    }

    void init()
    {
        m_drives->clear();
        // Every cached fact of an earlier test is stale now.
        m_now += hours(1);
        // Removable, FAT32, 4 GiB free: facts that pass every check needsSetup exercises.
        m_facts = DriveFacts {true, "FAT32", 4 * gib};
        m_queries = 0;
        m_asked.clear();
        useScriptedFacts();
    }

    void identityFileDecidesFirst()
    {
        m_drives->pen(QLatin1Char('E'))
            .file("zuvo/device.json", identity(" P-17 "))
            .file("LST/oprfiles.lst", emptyList());
        const QList<DetectedZuvoDevice> pens = scan();
        QCOMPARE(pens.size(), 1);
        QCOMPARE(pens[0].root, root('E'));
        // The id is trimmed: " P-17 " becomes "P-17".
        QCOMPARE(pens[0].info.deviceId, QStringLiteral("P-17"));
        // createdAt comes back with milliseconds added to the time given.
        QCOMPARE(pens[0].info.toJson().value("createdAt").toString(), QStringLiteral("2024-03-01T10:00:00.000Z"));
    }

    void brokenIdentityMakesNoPen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // Each error text is checked as the start of the single log line.
        QTest::addRow("createdAt missing")
            << QByteArray(R"({"deviceId": "P", "model": "M", "fwVersion": "1"})") << "\"createdAt\" eksik";
        // Bytes that are not UTF-8 are rejected before any JSON parse.
        QTest::addRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "UTF-8 değil";
        // Ten thousand open brackets are rejected as not JSON, without the parse failing any other
        // way.
        QTest::addRow("nested ten thousand deep") << QByteArray(10000, '[') << "JSON değil";
        QTest::addRow("not UTF-8") << identity("P-\xc3\x28") << "UTF-8 değil";
        QTest::addRow("a member that is a number")
            << QByteArray(R"({"deviceId": 17, "model": "M", "fwVersion": "1", "createdAt": "2024-03-01"})")
            << "\"deviceId\" metin değil";
        // A deviceId of 1 MiB plus the other members exceeds the 1,048,576-byte limit.
        QTest::addRow("longer than 1 MiB") << identity(QByteArray(1 << 20, 'P')) << "1048576 bayttan uzun";
    }
    void brokenIdentityMakesNoPen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        // A valid list file beside it changes nothing: there is no fallback.
        put('E', "zuvo/device.json", content);
        put('E', "LST/oprfiles.lst", emptyList());
        put('G', "LST/oprfiles.lst", emptyList());
        StdoutCapture output;
        const QList<DetectedZuvoDevice> pens = scan();
        const QStringList lines = output.lines();
        QCOMPARE(lines.size(), 1);
        // The logged path puts the platform's native separator between the folder and the file.
        const QString identity = root('E') + QStringLiteral("zuvo") + platform::nativeSeparator() + "device.json";
        // QVERIFY2 prints the actual line when the prefix does not match.
        QVERIFY2(lines[0].startsWith("DeviceDetector: " + identity + " okunamadi: " + error), qPrintable(lines[0]));
        // E has a broken identity and a valid list yet is no pen; G, with only a list file, gets
        // an id made from its letter.
        QCOMPARE(idsOf(pens), QStringList {"G-ZUVO-PEN"});
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addRow("identity file") << "zuvo/device.json";
        QTest::addRow("list file") << "LST/oprfiles.lst";
    }
    void unreadableFile()
    {
        QFETCH(QString, file);
#ifdef Q_OS_WIN
        QSKIP("the file whose every read fails is Linux's /proc/self/mem");
#endif
        // A regular file whose every read fails with an I/O error.
        QDir().mkpath(QFileInfo(m_drives->drive(QLatin1Char('E')) + file).path());
        // The link's target can be opened, but every read of it fails, which exercises the
        // read-failure path for either file.
        QVERIFY(QFile::link("/proc/self/mem", root('E') + file));
        put('G', "LST/oprfiles.lst", emptyList());
        StdoutCapture output;
        const QList<DetectedZuvoDevice> pens = scan();
        const QStringList lines = output.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("DeviceDetector: " + root('E') + file + " okunamadi: Dosya okunamadı"),
                 qPrintable(lines[0]));
        QCOMPARE(idsOf(pens), QStringList {"G-ZUVO-PEN"});
        // An unreadable file rules the drive out before any facts query.
        QCOMPARE(m_queries, 0);
    }

    void listFileShapes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("recognised");
        QByteArray nonZero = emptyList();
        // Byte 5 falls among the twelve zeros, so only that rule rejects the file.
        nonZero[5] = 1;
        QTest::addRow("13 bytes, twelve zeros and FF") << emptyList() << true;
        QTest::addRow("a non-zero byte among the twelve") << nonZero << false;
        // Only the exact 13-byte form counts; one trailing zero breaks it.
        QTest::addRow("14 bytes") << emptyList() + '\0' << false;
        QTest::addRow("last byte FE") << QByteArray(12, '\0') + '\xFE' << false;
        QTest::addRow("zh header with books") << PenBuilder::oprFiles({"a.bnf"}) << true;
        // A list starting with "zh" is recognised without further content.
        QTest::addRow("zh and nothing else") << QByteArray("zh") << true;
        QTest::addRow("z alone") << QByteArray("z") << false;
        // The "zh" start is case-sensitive.
        QTest::addRow("Zh") << QByteArray("Zh\0\0", 4) << false;
        QTest::addRow("empty") << QByteArray() << false;
        // The limit is inclusive: 2 + (2^20 − 2) = 1,048,576 bytes is accepted and one byte more
        // is not.
        QTest::addRow("zh, exactly 1 MiB") << "zh" + QByteArray((1 << 20) - 2, '\0') << true;
        QTest::addRow("zh, 1 MiB and a byte") << "zh" + QByteArray((1 << 20) - 1, '\0') << false;
    }
    void listFileShapes()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, recognised);
        put('E', "LST/oprfiles.lst", content);
        // Taken before the scan, so a list-recognised pen's createdAt must fall within the scan,
        // showing it is stamped then.
        const Instant before = currentInstant();
        StdoutCapture output;
        const QList<DetectedZuvoDevice> pens = scan();
        // An unrecognised list is not logged, unlike an unreadable file.
        QVERIFY(output.lines().isEmpty());
        // Not recognised, the file still fills LST, so the drive is no pen at all.
        QCOMPARE(m_queries, 0);
        if (!recognised) {
            QVERIFY(pens.isEmpty());
            return;
        }
        QCOMPARE(pens.size(), 1);
        // createdAt is copied from the result because it is checked against the time window on the
        // next line.
        QCOMPARE(pens[0].info, (DeviceInfo {"E-ZUVO-PEN", "ZUVO OID Kalem", "OID-V2.05", pens[0].info.createdAt}));
        QVERIFY(pens[0].info.createdAt >= before && pens[0].info.createdAt <= currentInstant());
        QVERIFY(!pens[0].needsSetup());
    }

    void needsSetup_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<std::optional<DriveFacts>>("facts");
        QTest::addColumn<bool>("isPen");
        QTest::addColumn<int>("queries");
        // Exactly 1 GiB free, the least that passes: the next row, a byte less, fails.
        const std::optional<DriveFacts> ready = DriveFacts {true, "FAT32", gib};
        // Entries that do not stop a drive from counting as empty.
        const QStringList tolerated {"EBOOK",        "mp3",      "System Volume Information",
                                     "$RECYCLE.BIN", "LOST.DIR", ".Trashes"};
        // `queries` is 1 when the root looks empty and the facts decide, and 0 when foreign
        // content rules the drive out first.
        QTest::addRow("empty root, 1 GiB exactly") << QStringList() << QStringList() << ready << true << 1;
        QTest::addRow("a byte less") << QStringList() << QStringList()
                                     << std::optional(DriveFacts {true, "FAT32", gib - 1}) << false << 1;
        // The file-system name is compared without regard to case.
        QTest::addRow("lower-case fat32")
            << QStringList() << QStringList() << std::optional(DriveFacts {true, "fat32", gib}) << true << 1;
        QTest::addRow("exFAT") << QStringList() << QStringList() << std::optional(DriveFacts {true, "exFAT", 8 * gib})
                               << false << 1;
        QTest::addRow("NTFS") << QStringList() << QStringList() << std::optional(DriveFacts {true, "NTFS", 8 * gib})
                              << false << 1;
        QTest::addRow("not removable") << QStringList() << QStringList()
                                       << std::optional(DriveFacts {false, "FAT32", 8 * gib}) << false << 1;
        // A failed facts query makes no setup pen.
        QTest::addRow("facts unknown") << QStringList() << QStringList() << std::optional<DriveFacts>() << false << 1;
        QTest::addRow("pen, system and hidden entries")
            << tolerated << QStringList {".DS_Store", "Android"} << ready << true << 1;
        QTest::addRow("and a photo") << tolerated << QStringList {"photo.jpg"} << ready << false << 0;
        // A file named EBOOK passes like the folder; only names are checked here.
        QTest::addRow("a file named EBOOK") << QStringList() << QStringList {"EBOOK"} << ready << true << 1;
        QTest::addRow("an empty LST folder") << QStringList {"LST"} << QStringList() << ready << true << 1;
        QTest::addRow("LST holding something") << QStringList() << QStringList {"LST/notes.txt"} << ready << false << 0;
        // Any entry in LST, even a list that is not recognised, rules the drive out without a
        // query.
        QTest::addRow("LST holding an unrecognised list")
            << QStringList() << QStringList {"LST/oprfiles.lst"} << ready << false << 0;
    }
    void needsSetup()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(std::optional<DriveFacts>, facts);
        QFETCH(bool, isPen);
        QFETCH(int, queries);
        // drive() creates the drive's folder, so an empty root exists.
        m_drives->drive(QLatin1Char('E'));
        for (const QString &folder : folders)
            m_drives->folder(QLatin1Char('E'), folder);
        for (const QString &file : files)
            put('E', file, "x");
        m_facts = facts;
        const QList<DetectedZuvoDevice> pens = scan();
        QCOMPARE(m_queries, queries);
        QCOMPARE(pens.size(), isPen ? 1 : 0);
        if (isPen) {
            QCOMPARE(pens[0].info.deviceId, QStringLiteral("FORMAT-PEN"));
            QCOMPARE(pens[0].info.model, QStringLiteral("ZUVO OID Kalem (Kurulum Gerekli)"));
            QVERIFY(pens[0].needsSetup());
        }
    }

    void drivesInLetterOrder()
    {
        // With no drives at all, the scan finds nothing.
        QVERIFY(scan().isEmpty());
        put('G', "LST/oprfiles.lst", emptyList());
        put('F', "notes.txt", "not a pen");
        m_drives->pen(QLatin1Char('E')).file("zuvo/device.json", identity("P-1"));
        // A file where a drive's folder would be is no drive.
        QFile stray(m_drives->folder() + "/D");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        const QList<DetectedZuvoDevice> pens = scan();
        // Pens come back in letter order, E before G, whatever order they were made in; F, with a
        // foreign file, is skipped.
        QCOMPARE(idsOf(pens), (QStringList {"P-1", "G-ZUVO-PEN"}));
        QCOMPARE(pens[0].root, root('E'));
        QCOMPARE(pens[1].root, root('G'));
    }

    void setupCandidatesBetweenOtherDrives()
    {
        // Each freshly formatted pen's facts are asked in its turn, and the
        // drives after it are still examined.
        m_drives->drive(QLatin1Char('C'));
        put('D', "zuvo/device.json", identity("P-4"));
        m_drives->drive(QLatin1Char('E'));
        put('F', "photo.jpg", "not a pen");
        m_drives->drive(QLatin1Char('G'));
        put('H', "LST/oprfiles.lst", emptyList());
        const QList<DetectedZuvoDevice> pens = scan();
        // C, E and G are empty and become setup candidates, D has an identity, F a photo and H a
        // list.
        QCOMPARE(idsOf(pens), (QStringList {"FORMAT-PEN", "P-4", "FORMAT-PEN", "FORMAT-PEN", "H-ZUVO-PEN"}));
        QCOMPARE(pens[3].root, root('G'));
        // Only the empty drives are queried, one each, in letter order.
        QCOMPARE(m_asked, (QStringList {root('C'), root('E'), root('G')}));
    }

    void driveGoneMidScanIsNoPen()
    {
        // The state of a drive that vanished after its existence test.
        StdoutCapture output;
        // Q was never created; classifying it gives no pen, no log line and no query.
        QVERIFY(!QCoro::waitFor(DeviceDetector::classify(root('Q'), QLatin1Char('Q'))));
        QVERIFY(output.lines().isEmpty());
        QCOMPARE(m_queries, 0);
    }

    void factsCachedForThirtySeconds()
    {
        const DriveFacts first {true, "FAT32", gib};
        m_facts = first;
        QCOMPARE(cached("e:\\", QLatin1Char('e')), std::optional(first));
        m_facts = DriveFacts {false, "NTFS", 1};
        // Within the cache time the new facts are not seen, even with the letter in the other
        // case.
        QCOMPARE(cached("E:\\", QLatin1Char('E')), std::optional(first));
        m_now += milliseconds(29999);
        QCOMPARE(cached("E:\\", QLatin1Char('E')), std::optional(first));
        QCOMPARE(m_queries, 1);
        // At 30,000 ms the entry has expired: 29,999 ms still hit the cache, so the limit is
        // exactly 30 seconds.
        m_now += milliseconds(1);
        QCOMPARE(cached("E:\\", QLatin1Char('E')), m_facts);
        QCOMPARE(m_queries, 2);
        // Another letter has its own entry.
        QCOMPARE(cached("F:\\", QLatin1Char('F')), m_facts);
        QCOMPARE(m_queries, 3);
    }

    void failedQueryCachedToo()
    {
        // A failed query's result is cached like a successful one.
        m_facts = std::nullopt;
        QCOMPARE(cached("H:\\", QLatin1Char('H')), std::optional<DriveFacts>());
        m_facts = DriveFacts {true, "FAT32", gib};
        m_now += seconds(29);
        QCOMPARE(cached("H:\\", QLatin1Char('H')), std::optional<DriveFacts>());
        QCOMPARE(m_queries, 1);
        m_now += seconds(1);
        // After 29 + 1 = 30 seconds, the now-successful facts are fetched.
        QCOMPARE(cached("H:\\", QLatin1Char('H')), m_facts);
        QCOMPARE(m_queries, 2);
    }

    void scansShareTheFactsCache()
    {
        m_drives->drive(QLatin1Char('E'));
        QCOMPARE(idsOf(scan()), QStringList {"FORMAT-PEN"});
        m_facts = DriveFacts {true, "exFAT", gib};
        m_now += seconds(10);
        // At +10 s the scan still sees the cached FAT32 facts, so the drive stays a setup pen.
        QCOMPARE(idsOf(scan()), QStringList {"FORMAT-PEN"});
        QCOMPARE(m_queries, 1);
        m_now += seconds(20);
        // At +30 s the exFAT facts are fetched, and the drive is no pen.
        QVERIFY(scan().isEmpty());
        QCOMPARE(m_queries, 2);
    }

    void twentySixDrivesWithThreePens()
    {
        // Every drive gets a foreign file, including the three pens, which are still recognised by
        // identity or list.
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            put(letter, "notes.txt", "a computer's drive");
        put('E', "zuvo/device.json", identity("P-5"));
        put('K', "LST/oprfiles.lst", PenBuilder::oprFiles({"a.bnf"}));
        put('T', "LST/oprfiles.lst", emptyList());

        // How long the event loop waits between two of its turns while a scan runs.
        QElapsedTimer sinceTurn;
        qint64 longestStall = 0;
        // A zero-interval timer fires once per event-loop turn, so the longest gap between firings
        // shows how long the scan held the loop. It is only reported, never asserted.
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&] { longestStall = std::max(longestStall, sinceTurn.restart()); });

        qint64 fastest = std::numeric_limits<qint64>::max();
        // Ten rounds, keeping the fastest, to lessen timing noise.
        for (int round = 0; round < 10; ++round) {
            QElapsedTimer timer;
            timer.start();
            sinceTurn.start();
            turns.start();
            const QList<DetectedZuvoDevice> pens = scan();
            turns.stop();
            fastest = std::min(fastest, timer.nsecsElapsed());
            QCOMPARE(idsOf(pens), (QStringList {"P-5", "K-ZUVO-PEN", "T-ZUVO-PEN"}));
        }
        // The other drives show foreign files: no facts query for them.
        QCOMPARE(m_queries, 0);
        qInfo("26 drives, 3 pens: fastest scan %.2f ms; longest event-loop stall %lld ms", double(fastest) / 1e6,
              longestStall);
    }

    void simulatedDriveFacts()
    {
        // With the scripted query cleared, the real facts code runs on the simulated drive.
        DeviceDetector::setFactsQuery({});
        const QString drive = m_drives->drive(QLatin1Char('E'));
        const std::optional<DriveFacts> facts = QCoro::waitFor(DeviceDetector::windowsDriveFacts(drive));
        QVERIFY(facts);
        QVERIFY(facts->removable);
        QCOMPARE(facts->fileSystem, QStringLiteral("FAT32"));
        // Free space is allowed to differ by up to 64 MiB (64 << 20 bytes), since it can change
        // between the two reads.
        QVERIFY(qAbs(facts->freeBytes - QStorageInfo(drive).bytesAvailable()) < (64 << 20));
        // The scan below needs 1 GiB free to call the drive a setup candidate.
        if (facts->freeBytes < gib)
            QSKIP("the temporary folder has less than 1 GiB free");
        const QList<DetectedZuvoDevice> pens = scan();
        QCOMPARE(idsOf(pens), QStringList {"FORMAT-PEN"});
    }

    void looksLikeEmptyPen_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("empty");
        QTest::addRow("nothing") << QStringList() << true;
        // Folder names are compared without regard to case.
        QTest::addRow("pen folders in any case") << QStringList {"ebook", "Lst", "MP3", "record", "ReMinDer"} << true;
        QTest::addRow("system entries in any case")
            << QStringList {"System Volume Information", "$RECYCLE.BIN", "$TXRAJNL.DAT", "LOST.DIR", "Android"} << true;
        // A name that differs by one letter from a tolerated system entry counts as foreign.
        QTest::addRow("a near miss of a system entry") << QStringList {"$TxfRJnl.dat"} << false;
        // Names starting with a dot are ignored, "." included.
        QTest::addRow("hidden names") << QStringList {".fseventsd", ".Spotlight-V100", "."} << true;
        QTest::addRow("a near miss") << QStringList {"EBOOKS"} << false;
        // Names are not trimmed, so a trailing blank makes a foreign name.
        QTest::addRow("a trailing blank") << QStringList {"LST "} << false;
        QTest::addRow("one foreign among many") << QStringList {"EBOOK", "photo.jpg", ".x"} << false;
    }
    void looksLikeEmptyPen()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, empty);
        // Checked on a bare list of names, with no drive involved.
        QCOMPARE(PenFactory::looksLikeEmptyPen(names), empty);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
QTEST_GUILESS_MAIN(DeviceDetectorTest)
#include "tst_device_detector.moc"
