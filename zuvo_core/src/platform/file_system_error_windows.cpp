/*
 * Classifies Windows error codes: two mean the disk is full, one means write-protected media.
 */
#include "file_system_error.h"

#include <windows.h>

namespace platform {

bool FileSystemError::isDiskFull() const
{
    return m_osCode == ERROR_HANDLE_DISK_FULL || m_osCode == ERROR_DISK_FULL;
}

bool FileSystemError::isWriteProtected() const
{
    return m_osCode == ERROR_WRITE_PROTECT;
}

} // namespace platform
