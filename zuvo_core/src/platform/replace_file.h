#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace platform {

// Blocking: gives `path` the new content so that readers see the old file or the new
// one, never a half-written one. The content goes to "<path>.tmp", is flushed to the
// device, and is then renamed over `path`; missing parent folders are created first.
// A ".tmp" file left by a failed attempt is simply overwritten. Throws FileSystemError.
void replaceFile(const QString &path, const QByteArray &content);

// replaceFile off the event loop, after every earlier replacement of the same path
// started from this loop: two saves sharing one temporary file must not interleave,
// and the later content must win. Throws FileSystemError on the loop.
QCoro::Task<void> replaceFileInTurn(QString path, QByteArray content);

} // namespace platform
