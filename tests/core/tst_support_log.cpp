/*
 * Checks SupportLog, which appends stamped lines to a file in a given folder. Each run opens with
 * three program facts, line breaks inside a text are flattened, and the file rotates into numbered
 * files at a size limit. Once installed, the log also takes Qt messages and diagnostics. Helpers
 * read a log back and split each line into its stamp and its text with one expression, so tests
 * compare texts and check stamps separately.
 */
#include "platform/diagnostics.h"
#include "platform/support_log.h"

#include "stdout_capture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using platform::SupportLog;

namespace {

// Reads a file as UTF-8 lines. A file that cannot be opened gives an empty list, and the empty
// piece after the final newline is dropped.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A log line is the local time with milliseconds and offset, one blank, the text.
const QRegularExpression
    stampedLine(QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:Z|[+-]\d\d:\d\d)) (.*)$)"));

// A line without a stamp gives an invalid QDateTime, which the caller's validity check then
// rejects.
QDateTime stampOf(const QString &line)
{
    const QRegularExpressionMatch match = stampedLine.match(line);
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), Qt::ISODateWithMs) : QDateTime();
}

// A line that does not match gives an empty text.
QString textOf(const QString &line)
{
    return stampedLine.match(line).captured(2);
}

QStringList textsOf(const QStringList &lines)
{
    QStringList texts;
    for (const QString &line : lines)
        texts.append(textOf(line));
    return texts;
}

QString logFile(const QTemporaryDir &dir, const QString &name)
{
    return dir.filePath(QStringLiteral("logs/") + name);
}

} // namespace

class SupportLogTest : public QObject
{
    Q_OBJECT

private slots:
    void factsOpenEachRunAndLinesAreStamped()
    {
        const QStringList facts = platform::programFacts();
        // Three facts: the program name and version, the operating system with its kernel version,
        // and the Qt version.
        QCOMPARE(facts.size(), 3);
        QVERIFY(facts[0].startsWith(QStringLiteral("ZUVO Vodavir ")));
        QVERIFY(facts[1].contains(QSysInfo::prettyProductName()));
        QVERIFY(facts[1].contains(QSysInfo::kernelVersion()));
        QCOMPARE(facts[2], QStringLiteral("Qt ") + QLatin1String(qVersion()));

        QTemporaryDir dir;
        // Stamps have milliseconds: the bounds are taken to the millisecond too.
        const QDateTime before = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
        {
            SupportLog log(dir.filePath(QStringLiteral("logs"))); // the folder is made
            log.append(QStringLiteral("BookCatalog: önbellek yazılamadı: disk dolu"));
            // Each line break becomes one blank, so "\r\n" becomes two blanks, as the expected
            // "two lines  in one" shows.
            log.append(QStringLiteral("two\nlines\r\nin one"));
        }
        // A second SupportLog on the same folder appends to the file rather than truncating it,
        // and writes the facts again before its own line.
        SupportLog(dir.filePath(QStringLiteral("logs"))).append(QStringLiteral("second run"));
        const QDateTime after = QDateTime::currentDateTime();

        const QStringList lines = linesOf(logFile(dir, SupportLog::fileName()));
        // Expected order: the facts, both texts of the first run, the facts again, then the second
        // run's line.
        QCOMPARE(textsOf(lines),
                 QStringList() << facts << QStringLiteral("BookCatalog: önbellek yazılamadı: disk dolu")
                               << QStringLiteral("two lines  in one") << facts << QStringLiteral("second run"));
        for (const QString &line : lines) {
            const QDateTime stamp = stampOf(line);
            QVERIFY2(stamp.isValid(), qPrintable(line));
            QVERIFY2(stamp >= before && stamp <= after, qPrintable(line));
        }
    }

    // Lines of about 100 bytes with their stamps, into files of 1000 bytes that
    // also hold the facts: seven or eight lines a file.
    void rotatesAtTheLimitKeepingThreeFiles_data()
    {
        // The number of lines written, and the file names expected afterwards in name order.
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("files");
        const QStringList one {"zuvo.log"};
        const QStringList two {"zuvo.log", "zuvo.log.1"};
        const QStringList three {"zuvo.log", "zuvo.log.1", "zuvo.log.2"};
        QTest::addRow("within the first file") << 3 << one;
        QTest::addRow("just past it") << 10 << two;
        QTest::addRow("into the third") << 18 << three;
        // Sixty lines need far more than three files, so the oldest files are discarded and only
        // the newest lines survive.
        QTest::addRow("long after: the oldest are gone") << 60 << three;
    }
    void rotatesAtTheLimitKeepingThreeFiles()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, files);
        constexpr qint64 limit = 1000;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QStringList written;
        {
            SupportLog log(folder, limit);
            for (int i = 0; i < lines; ++i) {
                // Each text is "line NNN " padded with x to 70 characters, so texts differ only in
                // their zero-padded number.
                written.append(QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')).leftJustified(70, 'x'));
                log.append(written.last());
            }
        }
        // Sorted by name, the current file comes before its numbered predecessors.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);

        // Every file is within the limit and opens with the facts; read oldest
        // first, they hold the latest lines written, in order, none lost between.
        QStringList kept;
        // Going backwards reads the highest-numbered file first, which holds the oldest lines.
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            const QString path = QDir(folder).filePath(*it);
            QVERIFY2(QFileInfo(path).size() <= limit, qPrintable(*it));
            const QStringList texts = textsOf(linesOf(path));
            QCOMPARE(texts.mid(0, 3), platform::programFacts());
            kept += texts.mid(3);
        }
        QVERIFY(!kept.isEmpty());
        // The kept lines must be a suffix of those written: none missing in between and none
        // reordered.
        QCOMPARE(kept, written.mid(written.size() - kept.size()));
        // While fewer files exist than the count kept, nothing has been discarded, so every line
        // written must still be there.
        if (files.size() < SupportLog::fileCount)
            QCOMPARE(kept, written);
    }

    // Last: an installed log stays for the rest of the process.
    void installedLogTakesQtMessagesAndDiagnostics()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        // After installing, the log is reachable through installedSupportLog and reports the
        // folder it was given.
        platform::installSupportLog(folder);
        QCOMPARE(platform::installedSupportLog()->folder(), folder);

        // The warning still reaches Qt's message handling, so the test declares it expected. The
        // log records it with a level tag.
        QTest::ignoreMessage(QtWarningMsg, "Kalem: okunamadı 5");
        qWarning("Kalem: okunamadı %d", 5);
        StdoutCapture out;
        diagnostic(QStringLiteral("PenLibrary"), QStringLiteral("liste bozuk"));
        // Standard output keeps its line, without a stamp.
        QCOMPARE(out.lines(), QStringList {"PenLibrary: liste bozuk"});

        const QStringList texts = textsOf(linesOf(logFile(dir, SupportLog::fileName())));
        // After the three facts, the log holds the Qt warning tagged with its level and then the
        // diagnostic as printed, in the order they arrived.
        QCOMPARE(texts.mid(3), (QStringList {"[warning] Kalem: okunamadı 5", "PenLibrary: liste bozuk"}));
    }
};

QTEST_GUILESS_MAIN(SupportLogTest)
#include "tst_support_log.moc"
