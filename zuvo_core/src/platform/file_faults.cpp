#include "file_faults.h"

#include <QMutex>

#include <atomic>
#include <memory>

namespace platform {

namespace {

// The flag spares every file call the lock while no hook is installed, that is
// always outside tests.
std::atomic<bool> installed {false};
QMutex hookLock;
std::shared_ptr<const FileFaultHook> currentHook; // guarded by hookLock

} // namespace

void setFileFaultHook(FileFaultHook hook)
{
    const QMutexLocker locker(&hookLock);
    currentHook = hook ? std::make_shared<const FileFaultHook>(std::move(hook)) : nullptr;
    installed.store(currentHook != nullptr, std::memory_order_release);
}

int injectedFileFault(FileStep step, const QString &path)
{
    if (!installed.load(std::memory_order_acquire))
        return 0;
    std::shared_ptr<const FileFaultHook> hook;
    {
        const QMutexLocker locker(&hookLock);
        hook = currentHook;
    }
    // Asked outside the lock: the hook may itself go through this layer.
    return hook ? (*hook)(step, path) : 0;
}

} // namespace platform
