/*
 * Checks BnfHeader::parse on header bytes built from bookfile recipes, and BnfHeader::read on real
 * files. Each parse row gives the bytes, the file length claimed for them and the expected header,
 * or none when it is rejected.
 */
#include "models/bnf_file.h"

#include "book_file.h"
#include "wait_for_task.h"

#include <QTemporaryDir>
#include <QTest>

using Header = std::optional<BnfHeader>;
Q_DECLARE_METATYPE(Header)

class BnfHeaderTest : public QObject
{
    Q_OBJECT

private:
    // Overwrites value.size() bytes at offset and keeps the array's length; data is taken by
    // value, so the caller's base stays as it is.
    static QByteArray withBytes(QByteArray data, int offset, QByteArray value)
    {
        data.replace(offset, value.size(), value);
        return data;
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<Header>("expected");

        // 280 bytes is the smallest accepted header: 279 fails whether the bytes or the claimed
        // length fall short.
        bookfile::Recipe recipe;
        recipe.length = 280;
        const QByteArray base = bookfile::bytes(recipe);

        QTest::addRow("exactly 280 bytes") << base << qint64(280) << Header(BnfHeader {1, 0, 280});
        QTest::addRow("length 279 even with the bytes") << base << qint64(279) << Header();
        QTest::addRow("fewer than 280 bytes given") << base.first(279) << qint64(5000) << Header();
        QTest::addRow("empty") << QByteArray() << qint64(0) << Header();

        // Assuming the 20-byte signature set below, offset 12 ends it at byte 31 and offset 13
        // reaches byte 32, one past what is accepted.
        recipe.signatureOffset = 12;
        QTest::addRow("signature ending at byte 31")
            << bookfile::bytes(recipe) << qint64(280) << Header(BnfHeader {1, 0, 280});
        recipe.signatureOffset = 13;
        QTest::addRow("signature spilling into byte 32") << bookfile::bytes(recipe) << qint64(280) << Header();
        recipe.signatureOffset = 0;
        // Only the exact byte sequence is accepted: another spelling and a change of case are both
        // rejected.
        recipe.signature = "GeneralOIDDataLinker";
        QTest::addRow("usual spelling rejected") << bookfile::bytes(recipe) << qint64(280) << Header();
        recipe.signature = "gernealOIDDataLinker";
        QTest::addRow("case matters") << bookfile::bytes(recipe) << qint64(280) << Header();

        // Bytes 01 02 00 00 at offset 124, read little-endian, give 0x0201 = 513. The third field
        // follows the claimed length 9000, not the byte count.
        QTest::addRow("book id little-endian") << withBytes(base, 124, QByteArray::fromHex("01020000")) << qint64(9000)
                                               << Header(BnfHeader {513, 0, 9000});
        // Bytes 00 00 02 01 at offset 132, read big-endian, give 0x0201 = 513 as well.
        QTest::addRow("data end big-endian") << withBytes(base, 132, QByteArray::fromHex("00000201")) << qint64(9000)
                                             << Header(BnfHeader {1, 513, 9000});
        // Both fields read as unsigned 32-bit values, so four 0xFF bytes give 4294967295 and never
        // -1.
        QTest::addRow("all ones never negative")
            << withBytes(withBytes(base, 124, QByteArray(4, '\xFF')), 132, QByteArray(4, '\xFF')) << qint64(280)
            << Header(BnfHeader {4294967295u, 4294967295u, 280});
    }
    void parse()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, length);
        QFETCH(Header, expected);
        QCOMPARE(BnfHeader::parse(head, length), expected);
    }

    // A file that is missing, too short or a folder yields no header, not an error.
    void readsOnlyTheFileItGets()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("book.bnf"));
        bookfile::write(book, bookfile::wellFormed(77, 300000));
        QCOMPARE(waitForTask(BnfHeader::read(book)), Header(BnfHeader {77, 300000, 302000}));

        bookfile::Recipe shortBook;
        shortBook.length = 279;
        const QString tooShort = dir.filePath(QStringLiteral("short.bnf"));
        bookfile::write(tooShort, shortBook);
        QCOMPARE(waitForTask(BnfHeader::read(tooShort)), Header());

        QCOMPARE(waitForTask(BnfHeader::read(dir.filePath(QStringLiteral("missing.bnf")))), Header());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.bnf")));
        QCOMPARE(waitForTask(BnfHeader::read(dir.filePath(QStringLiteral("folder.bnf")))), Header());
    }
};

QTEST_GUILESS_MAIN(BnfHeaderTest)
#include "tst_bnf_header.moc"
