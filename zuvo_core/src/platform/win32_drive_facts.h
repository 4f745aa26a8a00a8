#pragma once

#include "drive_facts.h"

#include <QString>

#include <functional>
#include <optional>

// The drive facts and free space of a Windows drive from the system's own drive
// calls (GetDriveTypeW, GetVolumeInformationW, GetDiskFreeSpaceExW), read as the
// PowerShell queries read them: Win32_LogicalDisk's DriveType is what
// GetDriveTypeW answers, its FileSystem the volume's file-system name and its
// FreeSpace the volume's total free bytes; System.IO.DriveInfo's
// AvailableFreeSpace is the caller's free bytes, and fails for a drive that is
// not ready. Portable, so that the rules are built and tested on every system;
// drive_queries_windows.cpp hands them the real calls.
namespace platform::win32 {

// DRIVE_REMOVABLE of GetDriveTypeW.
inline constexpr unsigned driveRemovable = 2;

// GetDiskFreeSpaceExW's three answers.
struct DiskSpaceAnswer
{
    qint64 availableToCaller = 0;
    qint64 total = 0;
    qint64 totalFree = 0;
};

// The system's calls for one drive root ("E:\"); none where the call failed.
struct DriveCalls
{
    std::function<unsigned(const QString &root)> driveType;
    std::function<std::optional<QString>(const QString &root)> fileSystem;
    std::function<std::optional<DiskSpaceAnswer>(const QString &root)> diskSpace;
};

// The facts of the drive that `path` starts with: none without a drive letter;
// otherwise always facts, with an empty file system and 0 free bytes where the
// volume does not answer (an empty card-reader slot, a letter not in use).
std::optional<DriveFacts> driveFacts(const QString &path, const DriveCalls &calls);

// The bytes available to this user on the drive of `path`, made absolute against
// `currentDirectory`; none for paths without a drive letter (network shares) and
// for a drive whose space cannot be asked.
std::optional<qint64> freeBytes(const QString &path, const QString &currentDirectory, const DriveCalls &calls);

// The drive root ("E:\", the letter's case kept) that `path` starts with once made
// absolute against `currentDirectory`; none without one.
std::optional<QString> driveRootOf(const QString &path, const QString &currentDirectory);

} // namespace platform::win32
