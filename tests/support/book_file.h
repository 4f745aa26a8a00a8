#pragma once

#include <QByteArray>
#include <QString>

// Generates book files with a chosen header, for tests and benchmarks.
namespace bookfile {

struct Spec
{
    quint32 bookId = 1;
    quint32 dataEnd = 0;
    // Total file length; at least the header's 280 bytes unless a short file is wanted.
    qint64 length = 2280;
    // Where the 20-character signature starts inside the first 32 bytes.
    int signatureOffset = 0;
    QByteArray signature = "GernealOIDDataLinker";
    // Seeds the body so that two books of one length still differ.
    quint8 fill = 0xA5;
};

// A well-formed book of `dataEnd` + 2000 bytes.
Spec wellFormed(quint32 bookId, quint32 dataEnd);

QByteArray bytes(const Spec &spec);
// Streams the file in pieces, so that large books never sit whole in memory.
void write(const QString &path, const Spec &spec);

} // namespace bookfile
