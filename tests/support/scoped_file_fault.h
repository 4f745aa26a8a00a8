#pragma once

#include "platform/file_faults.h"

#include <QString>

#include <cerrno>
#include <functional>
#include <memory>

// One kind of file step that fails, on a path inside `under`, from its nth time on,
// as a full disk or a pulled-out drive stays so; or one that damages the file.
struct FileFault
{
    platform::FileStep step;
    // errno on POSIX, a Windows error code on Windows (see diskFullCode below).
    int osCode;
    // The path itself and everything below it; empty: every path.
    QString under;
    // The first nth - 1 matching steps run as usual.
    int nth = 1;
    // Runs once, on the failing step's thread, just before the first failure: a test
    // pulls the drive out here.
    std::function<void()> beforeFirstFailure;
    // Instead of failing, the step runs on a file whose middle byte has been
    // inverted, once, as a device that keeps another byte than it took: a Flush
    // then writes the damage. osCode is not used.
    bool damagesMiddleByte = false;
};

// The codes of a full disk, of a write-protected medium and of a refused access on
// this system: the same numbers mean other things on the other system.
#ifdef Q_OS_WIN
inline constexpr int diskFullCode = 112; // ERROR_DISK_FULL
inline constexpr int writeProtectedCode = 19; // ERROR_WRITE_PROTECT
inline constexpr int accessDeniedCode = 5; // ERROR_ACCESS_DENIED
#else
inline constexpr int diskFullCode = ENOSPC;
inline constexpr int writeProtectedCode = EROFS;
inline constexpr int accessDeniedCode = EACCES;
#endif

// Injects a FileFault into the platform layer's file calls while it lives, so that
// full disks, failing flushes and renames and vanishing drives are tested on any
// machine without root. One at a time.
//
//     // The third write into the pen's book folder finds the disk full, and so does every later one.
//     const ScopedFileFault full({.step = FileStep::Write, .osCode = diskFullCode, .under = pen.ebook(), .nth = 3});
class ScopedFileFault
{
public:
    explicit ScopedFileFault(FileFault fault);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault &) = delete;
    ScopedFileFault &operator=(const ScopedFileFault &) = delete;

    // The steps failed so far.
    int failures() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
