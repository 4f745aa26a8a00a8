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
        QCOMPARE(joinPath(QStringLiteral("root"), QStringLiteral("EBOOK")),
                 QStringLiteral("root") + platform::nativeSeparator() + QStringLiteral("EBOOK"));
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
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

    void deleteQuietlyRemovesAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.part"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        waitForTask(deleteQuietly(path));
        QVERIFY(!QFile::exists(path));
    }

    void deleteQuietlyToleratesMissingAndUndeletableFiles()
    {
        QTemporaryDir dir;
        waitForTask(deleteQuietly(dir.filePath(QStringLiteral("missing"))));

        QString whyNot;
        const auto medium = TmpfsMount::create(1 << 20, &whyNot);
        if (!medium)
            QSKIP(qPrintable(whyNot));
        const QString path = medium->path() + QStringLiteral("/book.bnf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(medium->makeReadOnly());
        waitForTask(deleteQuietly(path));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
