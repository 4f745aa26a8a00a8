/*
 * Checks the Windows path rules, each row giving an input and the exact expected output. win32Path
 * turns forward slashes into backslashes. For drive and UNC paths of at least longPathLength
 * characters, it also resolves dot segments and adds the extended-length prefix. findFoundNothing
 * decides which error codes count as an empty folder listing rather than a failure.
 */
#include "platform/win32_file_rules.h"

#include <QTest>

using platform::win32::longPathLength;
using platform::win32::win32Path;

namespace {

// A drive path of exactly `length` characters.
QString drivePath(qsizetype length)
{
    // The start is twelve characters long, so drivePath(20) is the start plus eight a's. Lengths
    // next to longPathLength put the path on either side of the prefix rule.
    const QString start = QStringLiteral("C:\\Kitaplar\\");
    return start + QString(length - start.size(), QLatin1Char('a'));
}

} // namespace

class Win32FileRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void win32Paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The 240-character segment and the 244-character file name build the long rows, while the
        // limit rows use drivePath instead.
        const QString name(240, QLatin1Char('k'));
        const QString book = name + QStringLiteral(".bnf");

        QTest::addRow("short drive path, separators only") << "C:/Users/ayse/books_cache.json"
                                                           << "C:\\Users\\ayse\\books_cache.json";
        QTest::addRow("one below the limit") << drivePath(longPathLength - 1) << drivePath(longPathLength - 1);
        // Reaching the limit exactly is enough for the prefix; one character fewer leaves the path
        // as it is.
        QTest::addRow("at the limit") << drivePath(longPathLength) << "\\\\?\\" + drivePath(longPathLength);
        QTest::addRow("long drive path") << "E:\\EBOOK\\" + name + "\\" + book
                                         << "\\\\?\\E:\\EBOOK\\" + name + "\\" + book;
        QTest::addRow("long, forward slashes")
            << "E:/EBOOK/" + name + "/" + book << "\\\\?\\E:\\EBOOK\\" + name + "\\" + book;
        // In E:\x\.\..\EBOOK\\name\..\book the single dot is dropped, the first .. removes x and
        // the doubled separator collapses. The second .. removes name, which leaves E:\EBOOK\book.
        QTest::addRow("long, dot segments resolved")
            << "E:\\x\\.\\..\\EBOOK\\\\" + name + "\\..\\" + book << "\\\\?\\E:\\EBOOK\\" + book;
        // A .. at the drive root stays at the root.
        QTest::addRow("long, no climbing above the drive")
            << "E:\\..\\..\\" + name + "\\" + book << "\\\\?\\E:\\" + name + "\\" + book;
        QTest::addRow("long folder keeps its trailing separator") << "E:\\" + name + "\\EBOOK\\"
                                                                  << "\\\\?\\E:\\" + name + "\\EBOOK\\";
        QTest::addRow("long UNC path") << "\\\\server\\share\\" + name + "\\" + book
                                       << "\\\\?\\UNC\\server\\share\\" + name + "\\" + book;
        QTest::addRow("long UNC path, forward slashes")
            << "//server/share/" + name + "/" + book << "\\\\?\\UNC\\server\\share\\" + name + "\\" + book;
        // For UNC paths, the server and share act as the root that .. cannot climb above.
        QTest::addRow("long UNC path, no climbing above the share")
            << "\\\\server\\share\\..\\" + book << "\\\\?\\UNC\\server\\share\\" + book;
        QTest::addRow("already extended")
            << "\\\\?\\E:\\" + name + "\\.\\" + book << "\\\\?\\E:\\" + name + "\\.\\" + book;
        QTest::addRow("already extended UNC")
            << "\\\\?\\UNC\\server\\share\\" + name + "\\" + book << "\\\\?\\UNC\\server\\share\\" + name + "\\" + book;
        QTest::addRow("device namespace") << "\\\\.\\" + name + "\\" + book << "\\\\.\\" + name + "\\" + book;
        // Relative, drive-relative and root-relative paths stay unprefixed however long they are;
        // only their forward slashes change.
        QTest::addRow("long relative path") << "books/" + name + "/" + book << "books\\" + name + "\\" + book;
        QTest::addRow("long drive-relative path") << "E:" + name + "\\" + book << "E:" + name + "\\" + book;
        QTest::addRow("long path from the current drive's root")
            << "\\" + name + "\\" + book << "\\" + name + "\\" + book;
        // A UNC path without a share is left as given, even when long.
        QTest::addRow("long UNC path without a share") << "\\\\" + name << "\\\\" + name;
    }
    void win32Paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(win32Path(path), expected);
    }

    void onlyFileNotFoundIsAnEmptyListing_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("empty");
        // Only error 2 makes an empty listing. The other codes, named in each row, must be treated
        // as failures, not as an empty folder.
        QTest::addRow("ERROR_FILE_NOT_FOUND: an empty drive root") << 2 << true;
        QTest::addRow("ERROR_PATH_NOT_FOUND: no such folder") << 3 << false;
        QTest::addRow("ERROR_ACCESS_DENIED") << 5 << false;
        QTest::addRow("ERROR_NOT_READY: a card reader without a card") << 21 << false;
        QTest::addRow("ERROR_DIRECTORY: a file, not a folder") << 267 << false;
    }
    void onlyFileNotFoundIsAnEmptyListing()
    {
        QFETCH(int, error);
        QFETCH(bool, empty);
        QCOMPARE(platform::win32::findFoundNothing(error), empty);
    }
};

QTEST_GUILESS_MAIN(Win32FileRulesTest)
#include "tst_win32_file_rules.moc"
