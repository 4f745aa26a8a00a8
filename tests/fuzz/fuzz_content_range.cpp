/*
 * Parses arbitrary bytes as a Content-Range value. For any range it accepts, it checks that the
 * start is non-negative and no later than the end, that both lie within the largest stated length,
 * and that a stated total lies past the end.
 */
#include "fuzz_input.h"

#include "install/book_downloader.h"

// A Content-Range header value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<BookDownloader::ContentRange> range =
        BookDownloader::parseContentRange(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!range)
        return 0;
    fuzz::require(range->first >= 0 && range->first <= range->last
                      && range->last <= BookDownloader::largestStatedLength,
                  "a part runs forwards, within the largest stated length");
    fuzz::require(!range->total
                      || (range->last < *range->total && *range->total <= BookDownloader::largestStatedLength),
                  "a stated total lies past the part's end and within the largest stated length");
    return 0;
}
