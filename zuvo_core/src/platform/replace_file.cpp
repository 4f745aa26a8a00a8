#include "replace_file.h"

#include "file_system.h"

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

} // namespace platform
