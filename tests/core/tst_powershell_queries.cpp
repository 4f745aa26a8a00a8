/*
 * Tests the PowerShell drive queries by handing them a ScriptedRunner. The runner records each
 * program, argument list and time limit, and answers with a fixed outcome, so the exact command
 * and the parsing of its output can be checked without PowerShell. driveFacts and freeBytes are
 * driven through tables of paths and outputs. Rows whose path gives no drive letter or root expect
 * the runner never to be called. The last two slots switch to the real QProcessRunner with POSIX
 * child processes, checking exit codes, standard output, failed starts, crashes and the kill at
 * the time limit.
 */
#include "platform/powershell_queries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace std::chrono;
using platform::ProcessFinished;

// These optional types must be registered before QTest data columns can hold them.
Q_DECLARE_METATYPE(std::optional<DriveFacts>)
Q_DECLARE_METATYPE(std::optional<ProcessFinished>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Records what would run and answers with a scripted outcome.
class ScriptedRunner : public platform::ProcessRunner
{
public:
    explicit ScriptedRunner(std::optional<ProcessFinished> answer)
        : m_answer(std::move(answer))
    {
    }

    // Every call is appended to calls and returns the same answer. The coroutine finishes at once,
    // without suspending.
    QCoro::Task<std::optional<ProcessFinished>> run(QString program, QStringList arguments, milliseconds limit) override
    {
        calls.append({program, arguments, limit});
        co_return m_answer;
    }

    struct Call
    {
        QString program;
        QStringList arguments;
        milliseconds limit;
    };
    // Public, so a slot can inspect the recorded calls after the query has finished.
    QList<Call> calls;

private:
    std::optional<ProcessFinished> m_answer;
};

// Builds a finished-process outcome with the given output. The exit code defaults to 0; rows pass
// 1 to check that a non-zero exit is rejected.
std::optional<ProcessFinished> printed(const QByteArray &output, int exitCode = 0)
{
    return ProcessFinished {exitCode, output};
}

} // namespace

class PowerShellQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    void driveFactsRunsTheExactCommand_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("letter");
        QTest::addRow("root") << "E:\\"
                              << "E";
        // The letter is upper-cased for the filter: "e:\\books" queries DeviceID 'E:'.
        QTest::addRow("lower-case path") << "e:\\books"
                                         << "E";
    }
    void driveFactsRunsTheExactCommand()
    {
        QFETCH(QString, path);
        QFETCH(QString, letter);
        // The answer only has to parse successfully; this slot checks what was run.
        auto runner = std::make_shared<ScriptedRunner>(printed("2|FAT32|1\r\n"));
        QVERIFY(QCoro::waitFor(platform::powershell::driveFacts(path, runner)));
        QCOMPARE(runner->calls.size(), 1);
        QCOMPARE(runner->calls[0].program, QStringLiteral("powershell"));
        // A single command reads the drive's type, file system and free space and prints them
        // joined by '|'. The output rows below follow that shape.
        const QString command = QStringLiteral("$d = Get-CimInstance Win32_LogicalDisk -Filter \"DeviceID='%1:'\"; "
                                               "'{0}|{1}|{2}' -f $d.DriveType, $d.FileSystem, $d.FreeSpace")
                                    .arg(letter);
        QCOMPARE(runner->calls[0].arguments, (QStringList {"-NoProfile", "-NonInteractive", "-Command", command}));
        // Each query allows the process 10 seconds.
        QCOMPARE(runner->calls[0].limit, milliseconds(seconds(10)));
    }

    void driveFactsWithoutLetterRunsNothing_data()
    {
        QTest::addColumn<QString>("path");
        // Each of these paths lacks an ASCII letter before a colon, so no process is started and
        // the result is nullopt.
        QTest::addRow("digit") << "1:\\";
        QTest::addRow("backslash") << "\\\\server\\share";
        QTest::addRow("empty") << "";
        // Ç is a letter, but it is not ASCII, so it is refused like the digit.
        QTest::addRow("non-ASCII letter") << QString::fromUtf8("Ç:\\");
    }
    void driveFactsWithoutLetterRunsNothing()
    {
        QFETCH(QString, path);
        auto runner = std::make_shared<ScriptedRunner>(printed("2|FAT32|1"));
        QVERIFY(!QCoro::waitFor(platform::powershell::driveFacts(path, runner)));
        QVERIFY(runner->calls.isEmpty());
    }

    void driveFactsOutput_data()
    {
        QTest::addColumn<std::optional<ProcessFinished>>("outcome");
        QTest::addColumn<std::optional<DriveFacts>>("expected");
        // Type 2 means removable. The free space field "1234567890" parses as a qint64.
        QTest::addRow("removable FAT32") << printed("2|FAT32|1234567890\r\n")
                                         << std::optional(DriveFacts {true, "FAT32", 1234567890});
        // Type 3 is not removable, and an empty free-space field becomes 0 instead of failing the
        // query.
        QTest::addRow("fixed NTFS without free space")
            << printed("3|NTFS|") << std::optional(DriveFacts {false, "NTFS", 0});
        // Three empty parts are still accepted: not removable, no file system, 0 bytes.
        QTest::addRow("two bars only") << printed("||") << std::optional(DriveFacts {false, "", 0});
        // Only the output as a whole is trimmed, which strips the outer CR/LF and spaces.
        QTest::addRow("surrounding blanks trimmed")
            << printed("\r\n 2|exFAT|5 \r\n") << std::optional(DriveFacts {true, "exFAT", 5});
        // "2 " is not matched as "2", so the drive counts as not removable. Parts are not trimmed
        // one by one.
        QTest::addRow("type not trimmed inside")
            << printed("2 |FAT32|5") << std::optional(DriveFacts {false, "FAT32", 5});
        // An unparsable free space becomes 0 while the other facts are kept.
        QTest::addRow("free space not a number")
            << printed("2|FAT32|12x") << std::optional(DriveFacts {true, "FAT32", 0});
        QTest::addRow("file system kept as is") << printed("2|fat32|7") << std::optional(DriveFacts {true, "fat32", 7});
        // Exactly three '|'-separated parts are required; two or four give nullopt.
        QTest::addRow("two parts") << printed("2|FAT32") << std::optional<DriveFacts>();
        QTest::addRow("four parts") << printed("2|FAT32|1|x") << std::optional<DriveFacts>();
        // A non-zero exit code rejects even well-formed output.
        QTest::addRow("exit code 1") << printed("2|FAT32|1", 1) << std::optional<DriveFacts>();
#ifndef Q_OS_WIN
        // Not UTF-8; in the ANSI code pages of Windows (1252, 1254) every byte is a character.
        QTest::addRow("not text") << printed("2|FAT\xff|1") << std::optional<DriveFacts>();
#endif
        // A nullopt from the runner passes straight through as nullopt.
        QTest::addRow("timed out or failed to start")
            << std::optional<ProcessFinished>() << std::optional<DriveFacts>();
    }
    void driveFactsOutput()
    {
        QFETCH(std::optional<ProcessFinished>, outcome);
        QFETCH(std::optional<DriveFacts>, expected);
        auto runner = std::make_shared<ScriptedRunner>(outcome);
        // "G:\\" always has a valid letter, so every row reaches the runner.
        QCOMPARE(QCoro::waitFor(platform::powershell::driveFacts("G:\\", runner)), expected);
    }

    void freeBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("currentDirectory");
        QTest::addColumn<std::optional<ProcessFinished>>("outcome");
        QTest::addColumn<QString>("root");
        QTest::addColumn<std::optional<qint64>>("expected");
        // Blank lines and the spaces around the number are trimmed, leaving 123456.
        const auto answer = printed("\r\n\r\n  123456  \r\n");
        // Unlike driveFacts, the root keeps its case: "c:\\" is passed as is.
        QTest::addRow("lower-case root unchanged") << "c:\\"
                                                   << "D:\\work" << answer << "c:\\" << std::optional<qint64>(123456);
        // A relative path takes its root from the current directory: "books\\cache" under
        // "D:\\work" resolves to "D:\\".
        QTest::addRow("relative path on the current drive")
            << "books\\cache"
            << "D:\\work" << answer << "D:\\" << std::optional<qint64>(123456);
        // Forward slashes still yield a backslashed root, "C:\\".
        QTest::addRow("forward slashes") << "C:/Users/ayse"
                                         << "D:\\" << answer << "C:\\" << std::optional<qint64>(123456);
        // A share path, or a share as the current directory, gives no root. No process runs and
        // the result is nullopt.
        QTest::addRow("network share") << "\\\\server\\share\\x"
                                       << "D:\\" << answer << "" << std::optional<qint64>();
        QTest::addRow("current directory on a share") << "x"
                                                      << "\\\\server\\share" << answer << "" << std::optional<qint64>();
        // Output that is not a number gives nullopt, not 0, unlike the free-space part in
        // driveFacts.
        QTest::addRow("a message instead of a number")
            << "E:\\"
            << "D:\\" << printed("Exception calling \"new\"") << "E:\\" << std::optional<qint64>();
        QTest::addRow("exit code 1") << "E:\\"
                                     << "D:\\" << printed("5", 1) << "E:\\" << std::optional<qint64>();
        QTest::addRow("timed out") << "E:\\"
                                   << "D:\\" << std::optional<ProcessFinished>() << "E:\\" << std::optional<qint64>();
    }
    void freeBytes()
    {
        QFETCH(QString, path);
        QFETCH(QString, currentDirectory);
        QFETCH(std::optional<ProcessFinished>, outcome);
        QFETCH(QString, root);
        QFETCH(std::optional<qint64>, expected);
        auto runner = std::make_shared<ScriptedRunner>(outcome);
        QCOMPARE(QCoro::waitFor(platform::powershell::freeBytes(path, currentDirectory, runner)), expected);
        // An empty expected root marks rows in which nothing may be run.
        if (root.isEmpty()) {
            QVERIFY(runner->calls.isEmpty());
            return;
        }
        QCOMPARE(runner->calls.size(), 1);
        QCOMPARE(runner->calls[0].program, QStringLiteral("powershell"));
        // The root is placed between single quotes as the DriveInfo constructor argument.
        QCOMPARE(runner->calls[0].arguments,
                 (QStringList {"-NoProfile", "-NonInteractive", "-Command",
                               "[System.IO.DriveInfo]::new('" + root + "').AvailableFreeSpace"}));
        QCOMPARE(runner->calls[0].limit, milliseconds(seconds(10)));
    }

    // The real runner, with real child processes: POSIX shell commands and utilities,
    // which Windows has not, so it skips these cases.
    void processRunner_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<ProcessFinished>>("expected");
        QTest::addRow("output and exit code")
            << "sh" << QStringList {"-c", "printf '2|FAT32|9\\n'; exit 3"} << printed("2|FAT32|9\n", 3);
        QTest::addRow("error stream not mixed in")
            << "sh" << QStringList {"-c", "echo oops >&2; echo 5"} << printed("5\n");
        // A program that is missing, or a file that is not executable, gives nullopt.
        QTest::addRow("program missing") << "zuvo-no-such-program" << QStringList() << std::optional<ProcessFinished>();
        QTest::addRow("not a program") << "/etc/passwd" << QStringList() << std::optional<ProcessFinished>();
        // A process killed by a signal gives nullopt, not an exit code.
        QTest::addRow("crashed") << "sh" << QStringList {"-c", "kill -9 $$"} << std::optional<ProcessFinished>();
        QTest::addRow("arguments not through a shell")
            << "printf" << QStringList {"%s", "$HOME;`x`"} << printed("$HOME;`x`");
    }
    void processRunner()
    {
#ifdef Q_OS_WIN
        QSKIP("the child processes are POSIX shell commands");
#else
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<ProcessFinished>, expected);
        const auto finished = QCoro::waitFor(platform::QProcessRunner().run(program, arguments, seconds(10)));
        // Presence is compared first, and the fields only when a result is expected.
        QCOMPARE(finished.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(finished->exitCode, expected->exitCode);
            QCOMPARE(finished->standardOutput, expected->standardOutput);
        }
#endif
    }

    void processRunnerKillsAtTheLimit()
    {
#ifdef Q_OS_WIN
        QSKIP("the child process is a POSIX shell, and kill() asks whether it is gone");
#else
        QTemporaryDir folder;
        const QString pidFile = folder.filePath("pid");
        QElapsedTimer timer;
        timer.start();
        const auto finished = QCoro::waitFor(platform::QProcessRunner().run(
            "sh", {"-c", "echo $$ > '" + pidFile + "'; exec sleep 30"}, milliseconds(300)));
        QVERIFY(!finished);
        // Five seconds is far above the 300 ms limit and far below the 30 s sleep, so only a
        // runner that waited for the natural exit fails here.
        QVERIFY2(timer.elapsed() < 5000, "the runner waited past its limit");
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        // Signal 0 only probes whether the process exists. -1 with ESRCH means the process is
        // gone, not merely signalled.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
#endif
    }
};

QTEST_GUILESS_MAIN(PowerShellQueriesTest)
#include "tst_powershell_queries.moc"
