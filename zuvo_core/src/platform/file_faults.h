#pragma once

#include <QString>

#include <functional>

// For tests only: a hook that every blocking call of file_system.h consults before
// it touches the system, so that a test can make any step fail with an operating
// system's error code (a full disk, a pulled-out drive, a refused rename) on any
// machine, without root or special mounts. The failure then takes exactly the way
// of a real one: the same FileSystemError, message and path, with the injected code
// and the system's text for it. The program never installs a hook; without one a
// call costs a single atomic load.
namespace platform {

// The kinds of file steps, named after the calls of file_system.h.
enum class FileStep {
    Exists, // fileExists, directoryExists: a failing one answers false
    Length, // fileLength, NativeFile::length
    List, // listDirectory opening the folder
    ListEntry, // listDirectory taking one entry (the path is the entry's): fails a listing midway
    Open, // NativeFile::open, in any mode
    Read, // NativeFile::read; the source of NativeFile::copyFrom
    Write, // NativeFile::write, once per call; the target of NativeFile::copyFrom
    Flush, // NativeFile::flushToDevice
    Close, // NativeFile::close: the handle is released all the same
    Remove, // removeFile
    Rename, // renameFile (the path is the one renamed)
    CreateFolder, // createDirectory (each folder it makes), createFolder
    WriteAccess, // refusesWriting asking the folder: the code is what the asking met
};

// Answers the code that the step must fail with (errno on POSIX, a Windows error
// code on Windows), or 0 to let it run. It is called on whichever thread runs the
// step, the file threads included, so it must be thread-safe. It may throw to stop
// an operation at that very point, as a crash would. It may also change the file
// at the path before it lets the step run, as a worn stick keeps other bytes than
// it was given: at a Flush, what was written is in place and not yet on the device.
using FileFaultHook = std::function<int(FileStep step, const QString &path)>;

// Installs the hook for every thread, or removes it when empty. A step already past
// its question finishes with the hook it asked.
void setFileFaultHook(FileFaultHook hook);

// The installed hook's answer for this step, or 0 without a hook.
int injectedFileFault(FileStep step, const QString &path);

} // namespace platform
