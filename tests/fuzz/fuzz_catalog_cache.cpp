#include "fuzz_input.h"

#include "catalog/cache_reads.h"

// The catalog's cache file "books_cache.json".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readCatalogCache(fuzz::file(data, size));
    return 0;
}
