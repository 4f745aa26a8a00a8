/*
 * Reads the fixed-length header at the start of a book file into a BnfHeader. parse checks for the
 * signature in the first 32 bytes, then reads a little-endian book id and a big-endian data end at
 * fixed offsets. readOrThrow opens the file and passes parse its first headerLength bytes along
 * with the whole file's length. readBlocking turns file-system errors into none, and read runs
 * readBlocking off the event loop.
 */
#include "models/bnf_file.h"

#include "platform/file_system.h"
#include "platform/off_loop.h"

#include <QtEndian>

namespace {

constexpr QByteArrayView signature = "GernealOIDDataLinker";
constexpr qsizetype signatureArea = 32;
constexpr qsizetype bookIdOffset = 124;
constexpr qsizetype dataEndOffset = 132;

} // namespace

std::optional<BnfHeader> BnfHeader::parse(QByteArrayView head, qint64 length)
{
    // `length` is the whole file and `head` is what was read, so both must reach the header
    // length.
    if (length < headerLength || head.size() < headerLength)
        return std::nullopt;
    // Byte-for-byte comparison is the same as reading the area as Latin-1 text.
    if (!head.first(signatureArea).contains(signature))
        return std::nullopt;
    // The two numbers use opposite byte orders.
    return BnfHeader {
        qFromLittleEndian<quint32>(head.data() + bookIdOffset),
        qFromBigEndian<quint32>(head.data() + dataEndOffset),
        length,
    };
}

std::optional<BnfHeader> BnfHeader::readOrThrow(const QString &path)
{
    auto file = platform::NativeFile::open(path, platform::NativeFile::Mode::Read);
    const qint64 length = file->length();
    // Checked before reading, so a short file yields none without a partial read.
    if (length < headerLength)
        return std::nullopt;
    const QByteArray head = file->read(headerLength);
    file->close();
    return parse(head, length);
}

std::optional<BnfHeader> BnfHeader::readBlocking(const QString &path)
{
    try {
        return readOrThrow(path);
    } catch (const platform::FileSystemError &) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<BnfHeader>> BnfHeader::read(QString path)
{
    // The path is captured by value, so the lambda owns its own copy while it runs off the loop.
    co_return co_await platform::runOffLoop([path] { return readBlocking(path); });
}
