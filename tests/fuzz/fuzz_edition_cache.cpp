/*
 * Parses arbitrary bytes as the header cache. It checks that every kept entry's file is at least
 * one header long, and that writing the entries and parsing them again gives the same entries.
 */
#include "fuzz_input.h"

#include "install/edition_check.h"

// The content of the cache of the site's book headers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const EditionCheck::Entries entries = EditionCheck::parseCache(fuzz::bytes(data, size));
    for (const EditionCheck::Entry &entry : entries)
        fuzz::require(entry.header.size >= BnfHeader::headerLength, "a kept header belongs to a file that holds one");
    fuzz::require(EditionCheck::parseCache(EditionCheck::cacheJson(entries)) == entries,
                  "what is written reads back the same");
    return 0;
}
