/*
 * Does with plain POSIX calls the file tests and reads that a drive scan and a book read need,
 * adding bytes read and entries seen into one returned total. The helpers test a path's kind, read
 * a file to its end and count a folder's entries. scanDrives and readPenBooks only combine them,
 * and keep no state between calls.
 */
#include "baselines.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace baselines {

namespace {

bool isDirectory(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Counts bytes until read returns 0 or an error; a file that cannot be opened adds 0.
long long readAll(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[4096];
    long long total = 0;
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += got;
    ::close(fd);
    return total;
}

long long countEntries(const std::string &path)
{
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return 0;
    long long count = 0;
    // Adds 1 for each name but "." and "..": ".git" and "..x" both count, so an empty folder
    // counts 0.
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.'
            || (entry->d_name[1] != '\0' && (entry->d_name[1] != '.' || entry->d_name[2] != '\0'));
    ::closedir(dir);
    return count;
}

} // namespace

long long scanDrives(const std::string &drivesFolder)
{
    long long seen = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = drivesFolder + '/' + letter + '/';
        if (!isDirectory(root))
            continue;
        // The first test that matches ends the drive's turn: the identity file, then the pen's
        // list, else LST's entries (when LST exists) plus the root's.
        if (const std::string identity = root + "zuvo/device.json"; isFile(identity)) {
            seen += readAll(identity);
            continue;
        }
        if (const std::string list = root + "LST/oprfiles.lst"; isFile(list)) {
            seen += readAll(list);
            continue;
        }
        if (isDirectory(root + "LST"))
            seen += countEntries(root + "LST");
        seen += countEntries(root);
    }
    return seen;
}

long long readPenBooks(const std::string &ebookFolder)
{
    DIR *dir = ::opendir(ebookFolder.c_str());
    if (!dir)
        return 0;
    long long total = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (entry->d_type != DT_REG || name.size() < 4 || ::strcasecmp(name.c_str() + name.size() - 4, ".bnf") != 0)
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char header[280];
        const ssize_t got = ::read(fd, header, sizeof header);
        struct stat info = {};
        ::fstat(fd, &info);
        ::close(fd);
        // A 2280-byte book whose read returned 280 bytes adds 2560. A failed read or fstat adds
        // only what succeeded, since info starts zeroed.
        total += info.st_size + (got > 0 ? got : 0);
    }
    ::closedir(dir);
    return total;
}

} // namespace baselines
