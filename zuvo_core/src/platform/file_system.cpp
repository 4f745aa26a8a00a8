#include "file_system.h"

namespace platform {

QByteArray readWholeFile(const QString &path)
{
    auto file = NativeFile::open(path, NativeFile::Mode::Read);
    QByteArray content;
    for (QByteArray piece = file->read(64 * 1024LL); !piece.isEmpty(); piece = file->read(64 * 1024LL))
        content.append(piece);
    file->close();
    return content;
}

} // namespace platform
