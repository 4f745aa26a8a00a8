/*
 * Derives drive facts and free space for Windows paths purely from the injected DriveCalls, so the
 * same rules run against fake calls in tests. driveFacts takes the letter straight from the path,
 * while freeBytes first makes the path absolute and finds its drive root through driveRootOf.
 */
#include "win32_drive_facts.h"

#include "powershell_queries.h"

#include <QRegularExpression>

namespace platform::win32 {

std::optional<DriveFacts> driveFacts(const QString &path, const DriveCalls &calls)
{
    // Upper-casing makes "e:\x" and "E:\x" ask about the same "E:\" root; an empty path or a
    // leading non-letter such as "\\server" gives nullopt.
    const QChar letter = path.isEmpty() ? QChar() : path.front().toUpper();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return std::nullopt;
    const QString root = letter + QStringLiteral(":\\");
    DriveFacts facts;
    facts.removable = calls.driveType(root) == driveRemovable;
    facts.fileSystem = calls.fileSystem(root).value_or(QString());
    // Without an answer freeBytes keeps the default of DriveFacts.
    if (const std::optional<DiskSpaceAnswer> space = calls.diskSpace(root))
        facts.freeBytes = space->totalFree;
    return facts;
}

std::optional<QString> driveRootOf(const QString &path, const QString &currentDirectory)
{
    const QString absolute = powershell::absolutePath(path, currentDirectory);
    static const QRegularExpression driveRoot(QStringLiteral(R"(^[A-Za-z]:\\$)"));
    const QString root = absolute.left(3);
    // "D:\books\a.bnf" gives "D:\"; "\\server\share\x" fails the pattern and gives nullopt.
    if (absolute.size() < 3 || !driveRoot.match(root).hasMatch())
        return std::nullopt;
    return root;
}

std::optional<qint64> freeBytes(const QString &path, const QString &currentDirectory, const DriveCalls &calls)
{
    const std::optional<QString> root = driveRootOf(path, currentDirectory);
    if (!root)
        return std::nullopt;
    const std::optional<DiskSpaceAnswer> space = calls.diskSpace(*root);
    // availableToCaller, not totalFree, because a per-user quota can leave the caller less than
    // the volume has free.
    return space ? std::optional(space->availableToCaller) : std::nullopt;
}

} // namespace platform::win32
