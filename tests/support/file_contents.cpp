/*
 * Provides test helpers that read and write whole files, set modification times and, on POSIX,
 * create files whose names are raw bytes. Write and time failures stop the run with qFatal, while
 * a failed read only yields an empty array.
 */
#include "file_contents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#endif

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
#ifndef Q_OS_WIN
    // The first entry leaves the access time untouched; the second sets the modification time to
    // the whole second, with no nanoseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(secondsSinceEpoch), 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
#else
    QFile file(path);
    // Setting the time needs the file opened for writing, so a read-only file stops the run here.
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
#endif
}

#ifndef Q_OS_WIN
RawNamedFile::RawNamedFile(const QString &folder, const QByteArray &rawName, const QByteArray &content)
    : m_path(QFile::encodeName(folder) + '/' + rawName)
{
    QDir().mkpath(folder);
    const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Whenever open succeeded, the descriptor is closed before the write result is checked, so a
    // failed write still closes it.
    const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    if (fd < 0 || ::close(fd) != 0 || !written)
        qFatal("cannot write %s", m_path.constData());
}

// A failed removal is ignored.
RawNamedFile::~RawNamedFile()
{
    ::unlink(m_path.constData());
}

// For example, exists(".part") checks for the raw name followed by ".part".
bool RawNamedFile::exists(const QByteArray &suffix) const
{
    return ::access((m_path + suffix).constData(), F_OK) == 0;
}
#endif
