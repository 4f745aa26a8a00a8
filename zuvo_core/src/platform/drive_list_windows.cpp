/*
 * Lists a scan's drives on Windows: simulated folders joined with backslashes when set, otherwise
 * letters A to Z.
 */
#include "drive_list.h"

#include "drive_eject.h"

namespace platform {

QCoro::Task<QList<DriveRoot>> currentDrives()
{
    if (const std::optional<QString> folder = simulatedDrivesDir())
        co_return co_await SimulatedEjects::present(simulatedDriveRoots(*folder, QLatin1Char('\\')));
    co_return windowsDriveRoots();
}

} // namespace platform
