/*
 * Lists candidate drive roots: the 26 Windows letter roots, the 26 lettered subfolders of a
 * simulated drives folder named by ZUVO_DRIVES_DIR, and letters given to mount paths. DriveLetters
 * keeps each path's letter for as long as the path stays mounted, gives each new path the first
 * free letter in letterOrder, and returns the drives sorted by letter. shownRoot turns a simulated
 * root back into the "X:\" form users see.
 */
#include "drive_list.h"

#include "file_system.h"

#include <QSet>

#include <algorithm>

namespace platform {

namespace {

// New mount paths take D to Z before A, B and C, so the first path gets D.
const QString letterOrder = QStringLiteral("DEFGHIJKLMNOPQRSTUVWXYZABC");

} // namespace

std::optional<QString> simulatedDrivesDir()
{
    // Read once on the first call; later changes to the environment are ignored, and an empty
    // value counts as unset.
    static const std::optional<QString> folder = []() -> std::optional<QString> {
        const QString value = qEnvironmentVariable("ZUVO_DRIVES_DIR");
        return value.isEmpty() ? std::nullopt : std::optional(value);
    }();
    return folder;
}

QString shownRoot(const QString &root)
{
    return shownRoot(root, simulatedDrivesDir(), nativeSeparator());
}

QString shownRoot(const QString &root, const std::optional<QString> &simulatedFolder, QChar separator)
{
    if (simulatedFolder) {
        // Only an exact string match counts, so a root built with another separator is returned
        // unchanged.
        for (const DriveRoot &drive : simulatedDriveRoots(*simulatedFolder, separator)) {
            if (drive.root == root)
                return drive.letter + QStringLiteral(":\\");
        }
    }
    return root;
}

QList<DriveRoot> windowsDriveRoots()
{
    QList<DriveRoot> drives;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        drives.append({QChar(letter), QString(QChar(letter)) + QStringLiteral(":\\")});
    return drives;
}

QList<DriveRoot> simulatedDriveRoots(const QString &folder, QChar separator)
{
    // A trailing '/' also counts as a separator, so none is added after it.
    const bool endsWithSeparator = folder.endsWith(separator) || folder.endsWith(QLatin1Char('/'));
    const QString base = endsWithSeparator ? folder : folder + separator;
    QList<DriveRoot> drives;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        drives.append({QChar(letter), base + QChar(letter) + separator});
    return drives;
}

QList<DriveRoot> DriveLetters::assign(const QStringList &mountPaths)
{
    const QSet<QString> present(mountPaths.begin(), mountPaths.end());
    // Letters of paths that are no longer mounted are dropped, which frees them for new paths.
    for (auto it = m_letters.begin(); it != m_letters.end();)
        it = present.contains(it.key()) ? std::next(it) : m_letters.erase(it);

    QSet<QChar> taken;
    for (const QChar letter : std::as_const(m_letters))
        taken.insert(letter);
    // Paths that already have a letter keep it, and new ones get letters in list order. For
    // example, A and B get D and E; once A is gone and C is new, C gets D.
    for (const QString &path : mountPaths) {
        if (m_letters.contains(path))
            continue;
        const auto free =
            std::find_if(letterOrder.begin(), letterOrder.end(), [&](QChar letter) { return !taken.contains(letter); });
        // Once all 26 letters are taken, the remaining paths get none.
        if (free == letterOrder.end())
            break;
        m_letters.insert(path, *free);
        taken.insert(*free);
    }

    QList<DriveRoot> drives;
    for (auto it = m_letters.cbegin(); it != m_letters.cend(); ++it)
        drives.append({it.value(), it.key().endsWith(QLatin1Char('/')) ? it.key() : it.key() + QLatin1Char('/')});
    // Sorted by letter, whatever order the map or the paths had.
    std::sort(drives.begin(), drives.end(), [](const DriveRoot &a, const DriveRoot &b) { return a.letter < b.letter; });
    return drives;
}

} // namespace platform
