#pragma once

#include <QString>

// What the system tells about a drive: whether it is removable, its file-system
// name as reported ("FAT32", "exFAT", "NTFS", possibly empty) and its free bytes.
struct DriveFacts
{
    bool removable = false;
    QString fileSystem;
    qint64 freeBytes = 0;

    friend bool operator==(const DriveFacts &, const DriveFacts &) = default;
};
