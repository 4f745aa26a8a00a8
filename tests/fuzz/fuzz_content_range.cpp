#include "fuzz_input.h"

#include "install/book_downloader.h"

// The total of a Content-Range header value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<qint64> total =
        BookDownloader::totalFromContentRange(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    fuzz::require(!total || (*total >= 0 && *total <= BookDownloader::largestStatedLength),
                  "a total lies between 0 and the largest stated length");
    return 0;
}
