/*
 * Implements the portable Windows path rules. win32Path turns slashes into backslashes and, for
 * long absolute paths, adds the extended-length prefix after resolving the dot segments through
 * resolved(). findFoundNothing maps one error code.
 */
#include "win32_file_rules.h"

#include <QStringList>

namespace platform::win32 {

namespace {

const QChar backslash = QLatin1Char('\\');

bool isDriveAbsolute(const QString &path)
{
    // The ASCII check keeps non-Latin letters, which isLetter alone accepts, from passing as drive
    // letters.
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == QLatin1Char(':')
        && path[2] == backslash;
}

// `root` followed by the segments of `rest`, with empty and "." segments dropped
// and each ".." taking the segment before it away, never the root.
QString resolved(const QString &root, const QString &rest)
{
    QStringList kept;
    // SkipEmptyParts drops the empty segments of doubled or trailing backslashes.
    for (const QString &segment : rest.split(backslash, Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            // A ".." with nothing kept is ignored, so "C:\..\x" resolves to "C:\x".
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (segment != QLatin1String(".")) {
            kept.append(segment);
        }
    }
    QString result = root + kept.join(backslash);
    // A trailing backslash survives only when a segment remains: rest "a\b\" gives "C:\a\b\", rest
    // "..\" gives "C:\".
    if (rest.endsWith(backslash) && !kept.isEmpty())
        result += backslash;
    return result;
}

} // namespace

QString win32Path(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), backslash);
    // Paths shorter than 248 characters and those already in "\\?\" or "\\.\" form only get their
    // slashes changed.
    if (native.size() < longPathLength || native.startsWith(QLatin1String("\\\\?\\"))
        || native.startsWith(QLatin1String("\\\\.\\")))
        return native;
    if (isDriveAbsolute(native))
        return QLatin1String("\\\\?\\") + resolved(native.left(3), native.mid(3));
    if (native.startsWith(QLatin1String("\\\\"))) {
        // "\\server\share\dir" splits into "server", "share", "dir"; fewer parts or an empty
        // server or share is not a complete UNC path and is returned unchanged.
        const QStringList parts = native.mid(2).split(backslash);
        if (parts.size() < 3 || parts[0].isEmpty() || parts[1].isEmpty())
            return native;
        const QString share = parts[0] + backslash + parts[1] + backslash;
        // Skips the leading "\\" and "server\share\" so that only the rest is resolved below the
        // share.
        return QLatin1String("\\\\?\\UNC\\") + resolved(share, native.mid(2 + share.size()));
    }
    // Long relative paths keep their form.
    return native;
}

bool findFoundNothing(int error)
{
    return error == errorFileNotFound;
}

} // namespace platform::win32
