/*
 * Parses arbitrary bytes as the pen's identity file. It checks that a parsed identity, written to
 * JSON and read back with fromJson, compares equal to the original.
 */
#include "fuzz_input.h"

#include "models/device_info.h"

// The pen's identity file "zuvo/device.json".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = DeviceInfo::parse(fuzz::bytes(data, size));
    if (const auto *info = std::get_if<DeviceInfo>(&parsed)) {
        const auto again = DeviceInfo::fromJson(info->toJson());
        fuzz::require(std::holds_alternative<DeviceInfo>(again) && std::get<DeviceInfo>(again) == *info,
                      "an identity read back from its own JSON is the same");
    }
    return 0;
}
