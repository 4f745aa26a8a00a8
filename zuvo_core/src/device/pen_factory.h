#pragma once

#include <QLatin1String>
#include <QStringList>

#include <array>

// The five folders of a set-up pen, in the order they are created.
inline constexpr std::array<QLatin1String, 5> penFolders {
    QLatin1String("EBOOK"),  QLatin1String("LST"),      QLatin1String("MP3"),
    QLatin1String("RECORD"), QLatin1String("REMINDER"),
};

// Root entries that other systems leave on a removable drive; they do not count
// against a freshly formatted pen. Lower case.
inline constexpr std::array<QLatin1String, 5> ignoredRootEntries {
    QLatin1String("system volume information"),
    QLatin1String("$recycle.bin"),
    QLatin1String("$txrajnl.dat"),
    QLatin1String("lost.dir"),
    QLatin1String("android"),
};

// Rules that tell a pen's files and folders from anything else.
class PenFactory
{
public:
    PenFactory() = delete;

    // True when no root entry name is foreign to a freshly formatted pen: pen
    // folders, the ignored system entries and hidden names, in any letter case.
    // Files and folders are not told apart.
    static bool looksLikeEmptyPen(const QStringList &names);
    // The maker's own book files, "tuq-<something>.bnf" in any letter case: the
    // only files a factory reset may delete.
    static bool isZuvoBookFile(const QString &fileName);
};
