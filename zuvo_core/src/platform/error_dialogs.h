#pragma once

namespace platform {

// Turns off the system's own dialogs for drive errors ("there is no disk in the
// drive"), which the program reports in its own way: the scan looks at every
// drive letter every few seconds, and an empty card-reader slot would raise one
// each time. For the whole process and the calling thread; the program calls it
// at start-up, and every file thread before its first step. Nothing to do where
// the system has no such dialogs.
void silenceDriveErrorDialogs();

} // namespace platform
