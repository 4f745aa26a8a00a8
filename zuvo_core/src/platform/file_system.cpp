#include "file_system.h"

namespace platform {

QByteArray readWholeFile(const QString &path)
{
    auto file = NativeFile::open(path, NativeFile::Mode::Read);
    QByteArray content;
    for (QByteArray piece = file->read(64 * 1024); !piece.isEmpty(); piece = file->read(64 * 1024))
        content.append(piece);
    file->close();
    return content;
}

} // namespace platform
