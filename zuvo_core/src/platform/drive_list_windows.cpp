#include "drive_list.h"

namespace platform {

QCoro::Task<QList<DriveRoot>> currentDrives()
{
    if (const std::optional<QString> folder = simulatedDrivesDir())
        co_return simulatedDriveRoots(*folder, QLatin1Char('\\'));
    co_return windowsDriveRoots();
}

} // namespace platform
