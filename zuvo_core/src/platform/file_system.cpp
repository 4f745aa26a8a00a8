/*
 * System-independent helpers of the file layer: a file name made fit for display, and a whole-file
 * read built on NativeFile.
 */
#include "file_system.h"

namespace platform {

QString displayName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar unit = shown.at(i);
        // A valid surrogate pair counts as one character; any lone surrogate, such as an escaped
        // byte, becomes U+FFFD.
        if (unit.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QByteArray readWholeFile(const QString &path)
{
    auto file = NativeFile::open(path, NativeFile::Mode::Read);
    QByteArray content;
    // Reads 64 KiB pieces until an empty one marks the end; failures propagate as FileSystemError.
    for (QByteArray piece = file->read(64 * 1024LL); !piece.isEmpty(); piece = file->read(64 * 1024LL))
        content.append(piece);
    file->close();
    return content;
}

} // namespace platform
