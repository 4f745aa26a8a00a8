#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Blocking: gives `path` the new content so that readers see the old file or the new
// one, never a half-written one. The content goes to "<path>.tmp", is flushed to the
// device, and is then renamed over `path`; missing parent folders are created first.
// A ".tmp" file left by a failed attempt is simply overwritten. Throws FileSystemError.
void replaceFile(const QString &path, const QByteArray &content);

} // namespace platform
