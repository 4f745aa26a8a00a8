#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the harnesses share: the input as bytes or as a file, and the check of a
// property that must hold for every input.
namespace fuzz {

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), qsizetype(size)};
}

// The input written to a file of its own, for the readers that take a path.
inline QString file(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input"));
    // A new file each time: ext4 flushes a file that is truncated and rewritten.
    QFile::remove(path);
    QFile out(path);
    if (!folder.isValid() || !out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the input file %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A property that fails aborts, so that libFuzzer keeps the input as a crash.
inline void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// The diagnostic lines of the parsers would flood the run's output.
inline void silenceDiagnostics()
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

} // namespace fuzz
