#include "drive_queries.h"

#include "drive_list.h"
#include "off_loop.h"
#include "powershell_queries.h"

#include <QDir>
#include <QStorageInfo>

namespace platform {

QCoro::Task<std::optional<DriveFacts>> queryDriveFacts(QString root)
{
    if (simulatedDrivesDir()) {
        co_return co_await runOffLoop([root]() -> std::optional<DriveFacts> {
            const QStorageInfo volume(root);
            if (!volume.isValid())
                return std::nullopt;
            return DriveFacts {true, QStringLiteral("FAT32"), volume.bytesAvailable()};
        });
    }
    co_return co_await powershell::driveFacts(root, processRunner());
}

QCoro::Task<std::optional<qint64>> queryFreeBytes(QString path)
{
    co_return co_await powershell::freeBytes(path, QDir::toNativeSeparators(QDir::currentPath()), processRunner());
}

} // namespace platform
