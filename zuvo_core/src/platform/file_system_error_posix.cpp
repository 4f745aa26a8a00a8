#include "file_system_error.h"

#include <cerrno>

namespace platform {

bool FileSystemError::isDiskFull() const
{
    // A quota that is used up leaves as little room as a full disk.
    return m_osCode == ENOSPC || m_osCode == EDQUOT;
}

bool FileSystemError::isWriteProtected() const
{
    // Linux also remounts a damaged FAT volume read-only, midway through a copy.
    return m_osCode == EROFS;
}

} // namespace platform
