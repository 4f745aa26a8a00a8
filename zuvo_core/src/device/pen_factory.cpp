#include "pen_factory.h"

#include <QRegularExpression>

#include <algorithm>

bool PenFactory::looksLikeEmptyPen(const QStringList &names)
{
    return std::all_of(names.begin(), names.end(), [](const QString &name) {
        const QString lower = name.toLower();
        const auto isPenFolder = [&](QLatin1String folder) { return lower == QString(folder).toLower(); };
        const auto isIgnored = [&](QLatin1String entry) { return lower == entry; };
        // Hidden entries are what macOS and Linux desktops leave behind.
        return std::any_of(penFolders.begin(), penFolders.end(), isPenFolder)
            || std::any_of(ignoredRootEntries.begin(), ignoredRootEntries.end(), isIgnored)
            || lower.startsWith(QLatin1Char('.'));
    });
}

bool PenFactory::isZuvoBookFile(const QString &fileName)
{
    // \z, not $: "$" would also match before a final line break.
    static const QRegularExpression zuvoFile(QStringLiteral("^tuq-.+\\.bnf\\z"),
                                             QRegularExpression::CaseInsensitiveOption);
    return zuvoFile.match(fileName).hasMatch();
}
