#include "fuzz_input.h"

#include "device/device_detector.h"
#include "device/pen_library.h"

// The pen's own book list "LST/oprfiles.lst": its names, and the test of its first bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView content = fuzz::bytes(data, size);
    const QStringList names = PenLibrary::parseOprFiles(content);
    const bool looksLikeAList = DeviceDetector::isOidPenListBytes(content);
    fuzz::require(names.isEmpty() || looksLikeAList, "a list with names has the list's first bytes");
    for (const QString &name : names)
        fuzz::require(!name.isEmpty() && !name.contains(QChar(0)), "names are not empty and hold no NUL");
    return 0;
}
