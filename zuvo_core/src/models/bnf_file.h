#pragma once

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <optional>

// What the program knows of a book file: its number, the end of its data and its
// length, from the first 280 bytes. Equal headers mean the same book file.
struct BnfHeader
{
    static constexpr qint64 headerLength = 280;

    quint32 bookId = 0;
    quint32 dataEnd = 0;
    qint64 size = 0;

    friend bool operator==(const BnfHeader &, const BnfHeader &) = default;

    // A book's file ends 2000 bytes after its data: a shorter one was most likely cut.
    bool keepsSizeRule() const { return qint64(dataEnd) + 2000 == size; }

    // None when the file is too short, lacks the signature or cannot be read.
    static QCoro::Task<std::optional<BnfHeader>> read(QString path);
    // `head` is the start of a file whose length is `length`.
    static std::optional<BnfHeader> parse(QByteArrayView head, qint64 length);
    // The blocking part of read, for callers already off the event loop.
    static std::optional<BnfHeader> readBlocking(const QString &path);
    // Like readBlocking, but a file that cannot be read throws its FileSystemError.
    static std::optional<BnfHeader> readOrThrow(const QString &path);
};
