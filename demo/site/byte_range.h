#pragma once

#include <QByteArray>

// Which part of a file of `length` bytes answers a GET: the whole file (200), one
// range of it (206) or nothing (416). A Range header is honoured only when
// If-Range is absent or names the current strong ETag or Last-Modified date
// exactly, so that a client never stitches a changed file to an old beginning.
struct ByteRangeAnswer
{
    int status = 200;
    qint64 first = 0;
    qint64 size = 0;
    // The Content-Range value for 206 and 416; empty for 200.
    QByteArray contentRange;
};

ByteRangeAnswer answerByteRange(const QByteArray &range, const QByteArray &ifRange, qint64 length,
                                const QByteArray &etag, const QByteArray &lastModified);
