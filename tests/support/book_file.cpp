/*
 * Generates book file bytes from a Spec, where every byte depends only on its absolute offset. The
 * header is laid over the first 280 bytes: the signature, the book id little-endian at 124 and the
 * data end big-endian at 132. Because of this, write can stream a file in chunks and still produce
 * exactly what bytes returns for the same spec.
 */
#include "book_file.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace bookfile {

namespace {

// Byte at `offset` of the generated file.
QByteArray piece(const Spec &spec, qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    // With fill 0xA5, byte 0 is 0xA5 and byte 1 is 0xA5 + 31 = 0xC4; the division by 4093 shifts
    // the pattern every 4093 bytes.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(quint8(spec.fill + (offset + i) * 31 + (offset + i) / 4093));
    // Lay the header over the piece where the two overlap.
    QByteArray header(280, '\0');
    header.replace(spec.signatureOffset, spec.signature.size(), spec.signature);
    // A signature that runs past byte 280 is cut back to the header's length.
    header.truncate(280);
    qToLittleEndian<quint32>(spec.bookId, header.data() + 124);
    qToBigEndian<quint32>(spec.dataEnd, header.data() + 132);
    // Only a piece that starts before byte 280 is touched, and a file shorter than 280 bytes gets
    // only its first bytes of the header.
    for (qint64 i = offset; i < std::min<qint64>(offset + size, 280); ++i)
        out[i - offset] = header[i];
    return out;
}

} // namespace

Spec wellFormed(quint32 bookId, quint32 dataEnd)
{
    Spec spec;
    spec.bookId = bookId;
    spec.dataEnd = dataEnd;
    spec.length = qint64(dataEnd) + 2000;
    // The fill wraps to one byte: book 3 gives 22, book 37 gives 260 mod 256 = 4.
    spec.fill = quint8(bookId * 7 + 1);
    return spec;
}

QByteArray bytes(const Spec &spec)
{
    return piece(spec, 0, spec.length);
}

void write(const QString &path, const Spec &spec)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write book file " + path.toStdString());
    constexpr qint64 chunk = 1 << 20;
    // A 2,500,000-byte book goes out as pieces of 1,048,576, 1,048,576 and 402,848 bytes.
    for (qint64 offset = 0; offset < spec.length; offset += chunk) {
        const QByteArray data = piece(spec, offset, std::min(chunk, spec.length - offset));
        if (file.write(data) != data.size())
            throw std::runtime_error("cannot write book file " + path.toStdString());
    }
}

} // namespace bookfile
