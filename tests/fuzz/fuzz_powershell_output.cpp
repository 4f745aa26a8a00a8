/*
 * Hands arbitrary bytes, as a finished query's output, to both Windows drive query parsers; only a
 * crash or sanitizer report counts as a failure.
 */
#include "fuzz_input.h"

#include "platform/powershell_queries.h"

// What the Windows drive queries print.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const platform::ProcessFinished finished {0, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))};
    platform::powershell::parseDriveFacts(finished);
    platform::powershell::parseFreeSpace(finished);
    return 0;
}
