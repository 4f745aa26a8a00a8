/*
 * Checks formatMb. Bytes are shown in mebibytes, with one decimal below ten and none from ten up,
 * halves rounded away from zero, and a dot as the separator whatever the default locale.
 */
#include "models/size_text.h"

#include <QLocale>
#include <QTest>

class SizeTextTest : public QObject
{
    Q_OBJECT

private slots:
    void formatMbRule_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero") << qint64(0) << "0.0 MB";
        QTest::addRow("one and a half") << qint64(1572864) << "1.5 MB";
        QTest::addRow("a quarter rounds away from zero") << qint64(262144) << "0.3 MB";
        QTest::addRow("0.05 rounds up") << qint64(52429) << "0.1 MB";
        QTest::addRow("just below 0.05") << qint64(52428) << "0.0 MB";
        // Whether to show a decimal is decided on the unrounded value. 10485759 bytes is about
        // 9.99999 MB, which is below ten, so it keeps its decimal even though it rounds to 10.0.
        QTest::addRow("just below ten shows a decimal") << qint64(10485759) << "10.0 MB";
        QTest::addRow("9.95 tested unrounded") << qint64(10433332) << "10.0 MB";
        QTest::addRow("ten") << qint64(10485760) << "10 MB";
        QTest::addRow("ten and a half") << qint64(11010048) << "11 MB";
        QTest::addRow("fifteen and a quarter") << qint64(15990784) << "15 MB";
        // The largest qint64 must keep its precision. 2^63-1 bytes is just under 2^43 MiB, which
        // is 8796093022208, and rounds to it.
        QTest::addRow("huge stays exact") << qint64(9223372036854775807LL) << "8796093022208 MB";
        QTest::addRow("negative quarter away from zero") << qint64(-262144) << "-0.3 MB";
        // Minus twenty is below ten, so a negative value keeps a decimal however large it is.
        QTest::addRow("negative large keeps a decimal") << qint64(-20971520) << "-20.0 MB";
    }
    void formatMbRule()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(formatMb(bytes), expected);
    }

    void formatMbIgnoresLocale()
    {
        const QLocale previous;
        // Turkish uses a comma as its decimal separator, so a locale-dependent format would give
        // "1,5". The previous default is restored before the comparison, so a failure does not
        // affect later tests.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const QString shown = formatMb(1572864);
        QLocale::setDefault(previous);
        QCOMPARE(shown, QStringLiteral("1.5 MB"));
    }
};

QTEST_GUILESS_MAIN(SizeTextTest)
#include "tst_size_text.moc"
