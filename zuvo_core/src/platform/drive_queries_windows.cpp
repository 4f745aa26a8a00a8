#include "drive_queries.h"

#include "drive_list.h"
#include "off_loop.h"
#include "powershell_queries.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <windows.h>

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

QCoro::Task<std::optional<qint64>> queryTotalBytes(QString path)
{
    // The size is asked of the system directly: it is fixed for a drive, so the
    // PowerShell round trip that free space takes would only add a process.
    co_return co_await runOffLoop([path]() -> std::optional<qint64> {
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        ULARGE_INTEGER total {};
        if (!GetDiskFreeSpaceExW(reinterpret_cast<LPCWSTR>(folder.utf16()), nullptr, &total, nullptr))
            return std::nullopt;
        return qint64(total.QuadPart);
    });
}

} // namespace platform
