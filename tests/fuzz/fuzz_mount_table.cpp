/*
 * Parses arbitrary bytes as a mount table and checks that every returned entry has a device, a
 * mount path and a type.
 */
#include "fuzz_input.h"

#include "platform/mount_table.h"

// The POSIX mount table "/proc/self/mounts".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const platform::MountEntry &entry : platform::parseMountTable(fuzz::bytes(data, size)))
        fuzz::require(!entry.device.isEmpty() && !entry.mountPath.isEmpty() && !entry.type.isEmpty(),
                      "an entry has its three fields");
    return 0;
}
