#pragma once

#include "models/device_info.h"
#include "platform/drive_facts.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Finds pens among the computer's drives, from a few files in each drive's root
// and, for a freshly formatted pen, from the drive's facts (cached per letter).
class DeviceDetector
{
public:
    DeviceDetector() = delete;

    static constexpr qint64 listFileLimit = 1 << 20;
    static constexpr qint64 identityFileLimit = 1 << 20;
    static constexpr qint64 setupFreeBytes = qint64(1) << 30;
    static constexpr std::chrono::seconds factsLifetime {30};

    // Every pen on the drives, in letter order. Errors other than file-system
    // errors end the scan and reach the caller, which counts it as failed.
    static QCoro::Task<QList<DetectedZuvoDevice>> scanDrives();
    // The identity of the pen on the drive `letter` whose root is `root`, or
    // none when the drive is not a pen.
    static QCoro::Task<std::optional<DeviceInfo>> classify(QString root, QChar letter);
    // The two shapes of the pen's own book list: the "zh" header, or the 13-byte
    // list without books.
    static bool isOidPenListBytes(QByteArrayView content);

    // Removable, file system and free bytes of the drive `path` is on; none
    // when the system cannot tell. Never fails.
    static QCoro::Task<std::optional<DriveFacts>> windowsDriveFacts(QString path);

    // What a test puts in place of the facts query and of the facts cache's clock.
    using FactsQuery = std::function<QCoro::Task<std::optional<DriveFacts>>(QString path)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

private:
    // How a scan probes the drives and concludes from what it found (in
    // device_detector.cpp), with the helpers below.
    struct DriveProbing;
    // The detector's own test (tests/core/tst_device_detector.cpp) checks the
    // helpers below and installs its facts query and clock; nothing else may.
    friend class DeviceDetectorTest;

    // windowsDriveFacts, remembered for 30 seconds per drive letter, failures included.
    static QCoro::Task<std::optional<DriveFacts>> cachedWindowsFacts(QString path, QChar letter);
    // An empty function puts the system's own back.
    static void setFactsQuery(FactsQuery query);
    static void setClock(Clock clock);
};
