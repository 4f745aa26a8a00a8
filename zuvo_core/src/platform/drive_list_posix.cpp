#include "drive_list.h"

#include "drive_eject.h"
#include "mount_table.h"
#include "off_loop.h"
#include "volume_facts.h"

namespace platform {

QCoro::Task<QList<DriveRoot>> currentDrives()
{
    if (const std::optional<QString> folder = simulatedDrivesDir())
        co_return co_await SimulatedEjects::present(simulatedDriveRoots(*folder, QLatin1Char('/')));

    const QList<MountEntry> mounts = co_await runOffLoop([] { return readMountTable(); });
    QStringList volumes;
    for (const MountEntry &entry : mounts) {
        if (isUserVolume(entry.mountPath) && !volumes.contains(entry.mountPath))
            volumes.append(entry.mountPath);
    }
    // Only ever touched here, on the event loop, after the table has come back.
    static DriveLetters letters;
    co_return letters.assign(volumes);
}

} // namespace platform
