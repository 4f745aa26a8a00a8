#pragma once

#include <QString>

// The rules of the Windows file layer that need no Windows to be told. Portable,
// so that they are built and tested on every system; file_system_windows.cpp
// applies them to the system's calls.
namespace platform::win32 {

// ERROR_FILE_NOT_FOUND of the system's error codes.
inline constexpr int errorFileNotFound = 2;

// Paths from this length on get the extended-length form: CreateDirectoryW
// refuses them without it (MAX_PATH's 260, less room for an 8.3 file name).
inline constexpr qsizetype longPathLength = 248;

// The path as the wide-character file functions take it: with backslashes only,
// and, when it is long and absolute, in the extended-length form ("\\?\C:\...",
// "\\?\UNC\server\share\...") that lifts the length limit. The system does not
// resolve "." and ".." in that form, so they are resolved here. Short, relative
// and already extended paths keep their form.
QString win32Path(const QString &path);

// Whether FindFirstFileW failing with `error` means an empty folder: a drive's
// root has no "." and ".." entries, so an empty root yields no entry at all.
bool findFoundNothing(int error);

} // namespace platform::win32
