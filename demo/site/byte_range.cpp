/*
 * Decides how a GET for a file of a given length is answered from its Range and If-Range headers.
 * answerByteRange falls back to the whole file for anything other than a single bytes= range and
 * for an If-Range that does not match. Otherwise it hands the range text to bounds, which turns
 * the three range forms into inclusive first and last byte offsets, clamped to the file's end. A
 * start at or past the end gives 416.
 */
#include "byte_range.h"

#include <optional>
#include <utility>

namespace {

ByteRangeAnswer whole(qint64 length)
{
    return {200, 0, length, {}};
}

// "first-last", "first-" or "-suffix", resolved against the length; none when malformed.
std::optional<std::pair<qint64, qint64>> bounds(const QByteArray &rangeText, qint64 length)
{
    const qsizetype dash = rangeText.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray firstText = rangeText.left(dash).trimmed();
    const QByteArray lastText = rangeText.mid(dash + 1).trimmed();
    bool firstOk = false;
    bool lastOk = false;
    const qint64 first = firstText.toLongLong(&firstOk);
    const qint64 last = lastText.toLongLong(&lastOk);
    if (firstText.isEmpty()) {
        if (!lastOk || last <= 0)
            return std::nullopt;
        // Suffix form: "-500" on a 1200-byte file gives 700 to 1199, and a suffix longer than the
        // file starts at 0.
        return std::pair(std::max<qint64>(0, length - last), length - 1);
    }
    if (!firstOk || first < 0 || (!lastText.isEmpty() && (!lastOk || last < first)))
        return std::nullopt;
    // An open end, or an end past the file, is clamped to length - 1, so "100-" on 1200 bytes
    // gives 100 to 1199.
    return std::pair(first, lastText.isEmpty() ? length - 1 : std::min(last, length - 1));
}

} // namespace

ByteRangeAnswer answerByteRange(const QByteArray &range, const QByteArray &ifRange, qint64 length,
                                const QByteArray &etag, const QByteArray &lastModified)
{
    const QByteArray rangeText = range.trimmed();
    // Several ranges would need a multipart body; serving the whole file is allowed instead.
    if (!rangeText.startsWith("bytes=") || rangeText.contains(','))
        return whole(length);
    if (!ifRange.isEmpty()) {
        const QByteArray validator = ifRange.trimmed();
        // A tag starting with W/ never counts as a match, even when it equals the validator.
        const bool strongTag = !etag.isEmpty() && !etag.startsWith("W/") && validator == etag;
        const bool sameDate = !lastModified.isEmpty() && validator == lastModified;
        if (!strongTag && !sameDate)
            return whole(length);
    }
    const auto wanted = bounds(rangeText.mid(6).trimmed(), length);
    if (!wanted)
        return whole(length);
    const auto [first, last] = *wanted;
    if (first >= length || last < first)
        return {416, 0, 0, "bytes */" + QByteArray::number(length)};
    return {206, first, last - first + 1,
            "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(length)};
}
