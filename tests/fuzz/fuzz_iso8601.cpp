#include "fuzz_input.h"

#include "models/iso8601.h"

// The dates of the identity file ("createdAt") and of the catalog's cache ("savedAt").
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Instant> instant = parseIso8601(QString::fromUtf8(fuzz::bytes(data, size)));
    if (instant)
        fuzz::require(parseIso8601(formatIso8601Utc(*instant)) == instant,
                      "an instant read back from its text is the same");
    return 0;
}
