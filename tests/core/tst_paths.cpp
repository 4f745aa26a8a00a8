/*
 * Checks the path helpers: joinPath with a given or the native separator, safeFileName,
 * bookFileStem, isWindowsDeviceName and deleteQuietly. Most functions are data-driven and pair
 * each input with its exact expected output. The deletion tests run deleteQuietly's task to its
 * end through waitForTask and then inspect the file system. The undeletable case needs a small
 * tmpfs mount that can be made read-only, and it skips with the reason when no such mount can be
 * made.
 */
#include "platform/file_system.h"
#include "platform/paths.h"

#include "tmpfs_mount.h"
#include "wait_for_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class PathsTest : public QObject
{
    Q_OBJECT

private slots:
    void joinPathRule_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("expected");
        const QChar back('\\');
        const QChar slash('/');
        QTest::addRow("windows drive root") << "E:\\"
                                            << "EBOOK" << back << "E:\\EBOOK";
        QTest::addRow("windows drive-relative") << "E:"
                                                << "EBOOK" << back << "E:\\EBOOK";
        QTest::addRow("windows trailing slash kept") << "C:/cache/"
                                                     << "a.json" << back << "C:/cache/a.json";
        QTest::addRow("windows empty base") << ""
                                            << "x" << back << "\\x";
        QTest::addRow("windows leading separator in name untouched") << "E:"
                                                                     << "\\EBOOK" << back << "E:\\\\EBOOK";
        QTest::addRow("posix folder") << "/media/pen"
                                      << "EBOOK" << slash << "/media/pen/EBOOK";
        QTest::addRow("posix root") << "/"
                                    << "EBOOK" << slash << "/EBOOK";
        QTest::addRow("posix backslash is a name character") << "/tmp/a\\"
                                                             << "b" << slash << "/tmp/a\\/b";
        QTest::addRow("posix empty base") << ""
                                          << "x" << slash << "/x";
    }
    void joinPathRule()
    {
        QFETCH(QString, base);
        QFETCH(QString, name);
        QFETCH(QChar, separator);
        QFETCH(QString, expected);
        QCOMPARE(joinPath(base, name, separator), expected);
    }

    void joinPathUsesThisSystemsSeparator()
    {
        // The two-argument overload must join with platform::nativeSeparator, whichever character
        // this system uses.
        QCOMPARE(joinPath(QStringLiteral("root"), QStringLiteral("EBOOK")),
                 QStringLiteral("root") + platform::nativeSeparator() + QStringLiteral("EBOOK"));
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        // Blank or empty input falls back to kitap. Otherwise the text is trimmed and each UTF-16
        // code unit outside the allowed set becomes one underscore: the emoji's surrogate pair
        // gives two, and the slashes of ../../x become underscores while its points stay.
        QTest::addRow("blanks only") << "  "
                                     << "kitap";
        QTest::addRow("empty") << ""
                               << "kitap";
        QTest::addRow("trimmed, slash and blank replaced") << " 12 ab/c "
                                                           << "12_ab_c";
        QTest::addRow("allowed characters stay") << "a.b-c_d"
                                                 << "a.b-c_d";
        QTest::addRow("turkish letter") << QString::fromUtf8("Çilek") << "_ilek";
        QTest::addRow("dotted capital I") << QString::fromUtf8("İ") << "_";
        QTest::addRow("emoji is two code units") << QString::fromUtf8("a😀b") << "a__b";
        QTest::addRow("path climbing") << "../../x"
                                       << ".._.._x";
        QTest::addRow("only points") << ".."
                                     << "..";
    }
    void safeFileName()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(::safeFileName(raw), expected);
    }

    // Names already in use stay as they are; any other name carries a mark of its own identifier.
    void bookFileStem_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("expected");
        // A mark is -- followed by eight hex digits. It is added when the identifier already has
        // that shape, when safeFileName would change it, when it has capitals, when it is a device
        // name, or when it is blank. çiçek and şişek both become _i_ek but their marks differ, and
        // a_b stays as it is while a/b is marked, so the two names never meet.
        QTest::addRow("maker's name") << "tuq-106"
                                      << "tuq-106";
        QTest::addRow("plain ascii") << "kitap_1.v2"
                                     << "kitap_1.v2";
        QTest::addRow("maker's name with eight digits") << "tuq-12345678"
                                                        << "tuq-12345678";
        QTest::addRow("looks marked") << "x--1234abcd"
                                      << "x--1234abcd--8c43f248";
        QTest::addRow("slash") << "a/b"
                               << "a_b--c14cddc0";
        QTest::addRow("what the slash became") << "a_b"
                                               << "a_b";
        QTest::addRow("turkish") << QString::fromUtf8("çiçek") << "_i_ek--e3a1c3eb";
        QTest::addRow("turkish, same shape") << QString::fromUtf8("şişek") << "_i_ek--e8df8566";
        QTest::addRow("capital letters") << "Masal"
                                         << "Masal--b7e65897";
        QTest::addRow("device") << "CON"
                                << "CON--a3dbc4b6";
        QTest::addRow("device in lower case") << "con"
                                              << "con--1143da2b";
        QTest::addRow("device with an extension") << "com1.txt"
                                                  << "com1.txt--b707e3c6";
        QTest::addRow("blank") << "  "
                               << "kitap--6c179f21";
    }
    void bookFileStem()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, expected);
        QCOMPARE(::bookFileStem(bookId), expected);
    }

    // Distinct identifiers never share a name, even where letter case is not told apart.
    void bookFileStemsNeverCollide()
    {
        // Lower-casing each stem compares the names as a case-insensitive file system would.
        // con--1143da2b equals the stem of con, so as an identifier it looks marked and gets a
        // second mark. The empty and the single-blank identifiers both fall back to kitap and must
        // get different marks.
        const QStringList ids {"a/b",
                               "a_b",
                               QString::fromUtf8("çiçek"),
                               QString::fromUtf8("şişek"),
                               "Masal",
                               "masal",
                               "MASAL",
                               "CON",
                               "con",
                               "con--1143da2b",
                               "",
                               " "};
        QSet<QString> names;
        for (const QString &id : ids)
            names.insert(::bookFileStem(id).toLower());
        QCOMPARE(names.size(), ids.size());
    }

    void windowsDeviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("device");
        // The part before the first dot is compared without regard to case, so nUl.bnf and
        // LPT9.x.y match, while COM0, CONSOLE and a name that merely contains aux do not.
        QTest::addRow("console") << "CON" << true;
        QTest::addRow("any case, any extension") << "nUl.bnf" << true;
        QTest::addRow("port nine") << "LPT9.x.y" << true;
        QTest::addRow("port zero is none") << "COM0" << false;
        QTest::addRow("longer name") << "CONSOLE.bnf" << false;
        QTest::addRow("device inside") << "my-aux.bnf" << false;
    }
    void windowsDeviceNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, device);
        QCOMPARE(isWindowsDeviceName(name), device);
    }

    void deleteQuietlyRemovesAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.part"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // deleteQuietly returns a task, and waitForTask blocks until it finishes, so the existence
        // check after it sees the task's outcome.
        waitForTask(deleteQuietly(path));
        QVERIFY(!QFile::exists(path));
    }

    void deleteQuietlyToleratesMissingAndUndeletableFiles()
    {
        QTemporaryDir dir;
        // A missing file must not make the task fail or hang; only that it completes is checked.
        waitForTask(deleteQuietly(dir.filePath(QStringLiteral("missing"))));

        QString whyNot;
        const auto medium = TmpfsMount::create(1 << 20, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        const QString path = medium->path() + QStringLiteral("/book.bnf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The mount turns read-only after the file is written, so removing the file fails in the
        // file system; the task must still finish and the file must remain.
        QVERIFY(medium->makeReadOnly());
        waitForTask(deleteQuietly(path));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
