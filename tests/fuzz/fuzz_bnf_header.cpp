#include "fuzz_input.h"

#include "models/bnf_file.h"

#include <algorithm>

// The header of a book file; the input stands for the whole file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file = fuzz::bytes(data, size);
    BnfHeader::parse(file.first(std::min(file.size(), qsizetype(BnfHeader::headerLength))), file.size());
    return 0;
}
