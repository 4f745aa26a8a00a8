/*
 * Turns off Windows drive-error dialogs for the process and calling thread; does nothing
 * elsewhere.
 */
#include "error_dialogs.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {

void silenceDriveErrorDialogs()
{
#ifdef Q_OS_WIN
    const UINT mode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    SetErrorMode(mode);
    SetThreadErrorMode(mode, nullptr);
#endif
}

} // namespace platform
