#include "fuzz_input.h"

#include "install/side_file.h"

// A side file of the downloader ("<id>.part.json", "<id>.json").
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readSideFile(fuzz::file(data, size));
    return 0;
}
