#include "scoped_file_fault.h"

#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <atomic>

namespace {

std::atomic<bool> installed {false};

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == platform::nativeSeparator();
}

bool inside(const QString &givenPath, const QString &givenFolder)
{
    if (givenFolder.isEmpty())
        return true;
    // A test names its folder as Qt gives it ("C:/Users/..."); the file layer joins
    // with backslashes on Windows: the two separators are one there.
    const QString path =
        platform::nativeSeparator() == QLatin1Char('/') ? givenPath : QDir::fromNativeSeparators(givenPath);
    const QString folder =
        platform::nativeSeparator() == QLatin1Char('/') ? givenFolder : QDir::fromNativeSeparators(givenFolder);
    if (!path.startsWith(folder))
        return false;
    return path.size() == folder.size() || isSeparator(folder.back()) || isSeparator(path.at(folder.size()));
}

// Through a handle of its own, so the writer's position and buffers stay as they were.
void invertMiddleByte(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0)
        qFatal("ScopedFileFault: cannot damage %s", qPrintable(path));
    const qint64 middle = file.size() / 2;
    char byte = 0;
    if (!file.seek(middle) || !file.getChar(&byte) || !file.seek(middle) || !file.putChar(char(~byte)))
        qFatal("ScopedFileFault: cannot damage %s", qPrintable(path));
}

} // namespace

struct ScopedFileFault::State
{
    explicit State(FileFault fault)
        : fault(std::move(fault))
    {
    }

    const FileFault fault;
    mutable QMutex lock;
    int matched = 0;
    int failures = 0;
};

ScopedFileFault::ScopedFileFault(FileFault fault)
    : m_state(std::make_shared<State>(std::move(fault)))
{
    if (installed.exchange(true))
        qFatal("ScopedFileFault: only one fault at a time");
    // The hook shares the state: a step still running on a file thread may ask it
    // after this object is gone.
    platform::setFileFaultHook([state = m_state](platform::FileStep step, const QString &path) {
        if (step != state->fault.step || !inside(path, state->fault.under))
            return 0;
        bool first = false;
        {
            const QMutexLocker locker(&state->lock);
            if (++state->matched < state->fault.nth)
                return 0;
            first = state->failures++ == 0;
        }
        if (first && state->fault.beforeFirstFailure)
            state->fault.beforeFirstFailure();
        if (state->fault.damagesMiddleByte) {
            if (first)
                invertMiddleByte(path);
            return 0;
        }
        return state->fault.osCode;
    });
}

ScopedFileFault::~ScopedFileFault()
{
    platform::setFileFaultHook({});
    installed.store(false);
}

int ScopedFileFault::failures() const
{
    const QMutexLocker locker(&m_state->lock);
    return m_state->failures;
}
