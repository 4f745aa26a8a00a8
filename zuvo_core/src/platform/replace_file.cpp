#include "replace_file.h"

#include "file_system.h"
#include "off_loop.h"

#include <QHash>

namespace platform {

void replaceFile(const QString &path, const QByteArray &content)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(nativeSeparator()));
    if (separator > 0)
        createDirectory(path.left(separator));
    const QString temporary = path + QStringLiteral(".tmp");
    auto file = NativeFile::open(temporary, NativeFile::Mode::Truncate);
    file->write(content);
    file->flushToDevice();
    file->close();
    renameFile(temporary, path);
}

QCoro::Task<void> replaceFileInTurn(QString path, QByteArray content)
{
    using Outcome = OffLoopOutcome<bool>;
    const auto step = [path, content](const Outcome &) {
        prepareFileThread();
        Outcome outcome;
        try {
            replaceFile(path, content);
            outcome.value.emplace(true);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    // The last replacement of each path, touched on the event loop only. Each step
    // catches its own errors, so a failed one never stops those queued behind it.
    static QHash<QString, QFuture<Outcome>> latest;
    QFuture<Outcome> previous = latest.value(path);
    const QFuture<Outcome> mine = previous.isValid() && !previous.isFinished()
        ? previous.then(fileThreadPool(), step)
        : QtConcurrent::run(fileThreadPool(), [step] { return step(Outcome {}); });
    latest.insert(path, mine);
    co_await awaitOffLoopDone(mine);
}

} // namespace platform
