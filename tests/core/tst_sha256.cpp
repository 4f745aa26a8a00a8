/*
 * Checks platform::Sha256 against fixed digests for short inputs and against QCryptographicHash
 * for a one-megabyte buffer. The data is fed in slices of a given size, so slice ends fall at
 * different places relative to the 64-byte blocks.
 */
#include "platform/sha256.h"

#include <QCryptographicHash>
#include <QTest>

class Sha256Test : public QObject
{
    Q_OBJECT

private slots:
    // The published test vectors, and a megabyte fed in pieces of every size
    // against Qt's own implementation.
    void digests_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("empty") << QByteArray() << 1
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::addRow("abc") << QByteArray("abc") << 1
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // These 56 bytes leave too little room in the first 64-byte block for the padding and
        // length, so the digest needs a second block. Pieces of 7 feed it in eight calls.
        QTest::addRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") << 7
                                    << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QByteArray megabyte(1 << 20, Qt::Uninitialized);
        // A fixed pattern makes the buffer reproducible, and Qt's hash of it serves as the
        // reference digest.
        for (qsizetype i = 0; i < megabyte.size(); ++i)
            megabyte[i] = char((i * 7919) >> 3);
        const QByteArray qtDigest = QCryptographicHash::hash(megabyte, QCryptographicHash::Sha256).toHex();
        // 1000 is not a multiple of 64, so slices end mid-block. 65536 is a multiple, and 1 << 20
        // feeds the whole buffer at once.
        for (const int piece : {1000, 65536, 1 << 20})
            QTest::addRow("a megabyte in pieces of %d", piece) << megabyte << piece << qtDigest;
    }
    void digests()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, piece);
        QFETCH(QByteArray, expected);
        platform::Sha256 hash;
        // The last slice is cut to what remains: 1 << 20 bytes in pieces of 1000 gives 1048 full
        // slices and one of 576. Empty data makes no call at all.
        for (qsizetype at = 0; at < data.size(); at += piece)
            hash.addData(QByteArrayView(data).sliced(at, std::min<qsizetype>(piece, data.size() - at)));
        QCOMPARE(hash.result().toHex(), expected);
    }
};

QTEST_GUILESS_MAIN(Sha256Test)
#include "tst_sha256.moc"
