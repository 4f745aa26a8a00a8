/*
 * Builds the PowerShell command lines for two Windows drive queries, runs them through a
 * ProcessRunner and turns their output into values. driveFacts takes the drive letter from the
 * first character of the path. freeBytes first makes the path absolute with absolutePath and then
 * takes its drive root. Both wrap their command with arguments, await the runner with the shared
 * program and timeLimit, and hand the result to the matching parse function. No state is kept
 * between calls.
 */
#include "powershell_queries.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace platform::powershell {

namespace {

// The output in the system's code page; none when it is not text in it.
std::optional<QString> outputText(const ProcessFinished &finished)
{
    // Stateless decoding converts the whole output in one call, so hasError reports any byte
    // sequence that is invalid in the system code page, and such output is never parsed.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(finished.standardOutput);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Fails on empty text, trailing characters or values beyond qint64: "1024" gives 1024, while
// "12.5" gives none.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

QStringList arguments(const QString &command)
{
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"), command};
}

QString driveFactsCommand(QChar letter)
{
    // The filter value needs double quotes around DeviceID='E:' for letter E, and the "-f" format
    // prints one line such as "2|FAT32|123456".
    return QStringLiteral("$d = Get-CimInstance Win32_LogicalDisk -Filter ") + QLatin1Char('"')
        + QStringLiteral("DeviceID='") + letter + QStringLiteral(":'") + QLatin1Char('"')
        + QStringLiteral("; '{0}|{1}|{2}' -f $d.DriveType, $d.FileSystem, $d.FreeSpace");
}

QString freeSpaceCommand(const QString &root)
{
    // `root` comes from freeBytes, which passes only the three-character drive-root form checked
    // there.
    return QStringLiteral("[System.IO.DriveInfo]::new('") + root + QStringLiteral("').AvailableFreeSpace");
}

std::optional<DriveFacts> parseDriveFacts(const ProcessFinished &finished)
{
    if (finished.exitCode != 0)
        return std::nullopt;
    const std::optional<QString> text = outputText(finished);
    if (!text)
        return std::nullopt;
    // Trimming drops the line break that PowerShell appends, so "2|FAT32|123456\r\n" splits into
    // exactly three parts.
    const QStringList parts = text->trimmed().split(QLatin1Char('|'));
    if (parts.size() != 3)
        return std::nullopt;
    // The first member is true only for DriveType 2, which Win32_LogicalDisk uses for removable
    // disks. A free-space part that is not a number, such as an empty one, becomes 0 instead of
    // failing the whole query.
    return DriveFacts {parts[0] == QLatin1String("2"), parts[1], wholeNumber(parts[2]).value_or(0)};
}

std::optional<qint64> parseFreeSpace(const ProcessFinished &finished)
{
    if (finished.exitCode != 0)
        return std::nullopt;
    const std::optional<QString> text = outputText(finished);
    return text ? wholeNumber(text->trimmed()) : std::nullopt;
}

QString absolutePath(const QString &path, const QString &currentDirectory)
{
    // "/" separates like "\" on Windows; Qt hands out paths with either.
    QString absolute = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Counts as absolute only with a UNC prefix or a letter, colon and backslash, so a
    // drive-relative "E:foo" still gets the current directory prepended. For example,
    // "books/a.epub" with "C:/Users/x" becomes "C:\Users\x\books\a.epub".
    static const QRegularExpression alreadyAbsolute(QStringLiteral(R"(^(?:\\\\|[A-Za-z]:\\))"));
    if (!alreadyAbsolute.match(absolute).hasMatch()) {
        QString base = QString(currentDirectory).replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (!base.endsWith(QLatin1Char('\\')))
            base += QLatin1Char('\\');
        absolute = base + absolute;
    }
    return absolute;
}

QCoro::Task<std::optional<DriveFacts>> driveFacts(QString path, std::shared_ptr<ProcessRunner> runner)
{
    // An empty path gives a null QChar, and a UNC path gives a backslash; both fall outside A–Z
    // and return none without starting a process.
    const QChar letter = path.isEmpty() ? QChar() : path.front().toUpper();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        co_return std::nullopt;
    const std::optional<ProcessFinished> finished =
        co_await runner->run(program, arguments(driveFactsCommand(letter)), timeLimit);
    // A runner failure (no start, crash or time limit) gives none, just as a parse failure does.
    co_return finished ? parseDriveFacts(*finished) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> freeBytes(QString path, QString currentDirectory,
                                             std::shared_ptr<ProcessRunner> runner)
{
    const QString absolute = absolutePath(path, currentDirectory);
    // A network share such as "\\srv\share" yields the root "\\s", which fails this pattern, so no
    // query runs for it.
    static const QRegularExpression driveRoot(QStringLiteral(R"(^[A-Za-z]:\\$)"));
    const QString root = absolute.left(3);
    if (absolute.size() < 3 || !driveRoot.match(root).hasMatch())
        co_return std::nullopt;
    const std::optional<ProcessFinished> finished =
        co_await runner->run(program, arguments(freeSpaceCommand(root)), timeLimit);
    co_return finished ? parseFreeSpace(*finished) : std::nullopt;
}

} // namespace platform::powershell
