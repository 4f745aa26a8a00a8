/*
 * Ejects a real drive through UDisks on the system D-Bus and returns that result as it is.
 */
#include "drive_eject.h"

#include "udisks_eject.h"

namespace platform {

QCoro::Task<std::optional<QString>> ejectSystemDrive(QString root)
{
    co_return co_await ejectWithUDisks(QDBusConnection::systemBus(), std::move(root));
}

} // namespace platform
