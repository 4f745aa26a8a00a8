/*
 * Reads arbitrary bytes as the FAQ cache file and checks that items, when present, never form an
 * empty list.
 */
#include "fuzz_input.h"

#include "catalog/cache_reads.h"

// The FAQ's cache file "faq_cache.json".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FaqCacheRead read = readFaqCache(fuzz::file(data, size));
    fuzz::require(!read.items || !read.items->isEmpty(), "a usable cache has an item");
    return 0;
}
