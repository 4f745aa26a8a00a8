#include "drive_queries.h"

#include "drive_list.h"
#include "off_loop.h"
#include "win32_drive_facts.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <windows.h>

namespace platform {

namespace {

LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

// The system's own drive calls, where the queries once started a PowerShell
// process per question: the same answers, without a process that takes a second
// to start and may be barred by policy. Blocking (a removable drive may stall), so
// they run on the file threads, whose drive-error dialogs are off.
win32::DriveCalls systemDriveCalls()
{
    win32::DriveCalls calls;
    calls.driveType = [](const QString &root) { return unsigned(GetDriveTypeW(wide(root))); };
    calls.fileSystem = [](const QString &root) -> std::optional<QString> {
        wchar_t name[MAX_PATH + 1] = {};
        if (!GetVolumeInformationW(wide(root), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
            return std::nullopt;
        return QString::fromWCharArray(name);
    };
    calls.diskSpace = [](const QString &root) -> std::optional<win32::DiskSpaceAnswer> {
        ULARGE_INTEGER available {}, total {}, totalFree {};
        if (!GetDiskFreeSpaceExW(wide(root), &available, &total, &totalFree))
            return std::nullopt;
        return win32::DiskSpaceAnswer {qint64(available.QuadPart), qint64(total.QuadPart), qint64(totalFree.QuadPart)};
    };
    return calls;
}

} // namespace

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
    co_return co_await runOffLoop([root] { return win32::driveFacts(root, systemDriveCalls()); });
}

QCoro::Task<std::optional<qint64>> queryFreeBytes(QString path)
{
    const QString currentDirectory = QDir::toNativeSeparators(QDir::currentPath());
    co_return co_await runOffLoop(
        [path, currentDirectory] { return win32::freeBytes(path, currentDirectory, systemDriveCalls()); });
}

QCoro::Task<std::optional<qint64>> queryTotalBytes(QString path)
{
    co_return co_await runOffLoop([path]() -> std::optional<qint64> {
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        ULARGE_INTEGER total {};
        if (!GetDiskFreeSpaceExW(wide(folder), nullptr, &total, nullptr))
            return std::nullopt;
        return qint64(total.QuadPart);
    });
}

} // namespace platform
