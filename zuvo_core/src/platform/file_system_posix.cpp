#include "file_system.h"

#include "file_faults.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/sendfile.h>
#endif

namespace platform {

namespace {

// File names are bytes on POSIX, usually UTF-8, but a stick mounted with another
// character set gives bytes that are no UTF-8 at all. Such a byte b is kept in the
// text as the stray surrogate U+DC00 + b (which valid UTF-8 never yields), so that
// every name comes back to the very bytes it was listed with; QFile::decodeName
// would turn them into U+FFFD for good.
constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
qsizetype validSequence(QByteArrayView bytes)
{
    const auto lead = uchar(bytes.front());
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // The range of the second byte excludes overlong forms, surrogates and code points past U+10FFFF.
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || uchar(bytes[1]) < low || uchar(bytes[1]) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if ((uchar(bytes[i]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

QString decodedName(QByteArrayView bytes)
{
    QString name;
    qsizetype validFrom = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (const qsizetype length = validSequence(bytes.sliced(at))) {
            at += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(validFrom, at - validFrom));
        name += QChar(char16_t(escapeBase + uchar(bytes[at])));
        validFrom = ++at;
    }
    return name + QString::fromUtf8(bytes.sliced(validFrom));
}

QByteArray encoded(const QString &path)
{
    QByteArray bytes;
    qsizetype textFrom = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar unit = path.at(i);
        if (unit.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (unit.unicode() >= escapeBase + 0x80 && unit.unicode() <= escapeBase + 0xFF) {
            bytes += QStringView(path).sliced(textFrom, i - textFrom).toUtf8();
            bytes += char(unit.unicode() - escapeBase);
            textFrom = i + 1;
        }
    }
    return bytes + QStringView(path).sliced(textFrom).toUtf8();
}

[[noreturn]] void throwErrno(const QString &message, const QString &path, int code = errno)
{
    throw FileSystemError(message, path, code, QString::fromLocal8Bit(std::strerror(code)));
}

EntryType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Directory;
    if (S_ISLNK(mode))
        return EntryType::Link;
    return EntryType::Other;
}

// An injected fault stands in for the system's own failure: the call is skipped
// and errno holds the code, as the failed call would have left it.
bool faulted(FileStep step, const QString &path)
{
    const int code = injectedFileFault(step, path);
    if (code != 0)
        errno = code;
    return code != 0;
}

bool statIs(const QString &path, EntryType wanted)
{
    struct stat info = {};
    return !faulted(FileStep::Exists, path) && ::stat(encoded(path).constData(), &info) == 0
        && typeOf(info.st_mode) == wanted;
}

// Retries a call that a signal interrupted.
template <typename Call>
auto retrying(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// Reads until maxBytes have come or the file ends; -1 with errno on a failure.
qint64 readFully(int fd, char *data, qint64 maxBytes)
{
    qint64 filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = retrying([&] { return ::read(fd, data + filled, size_t(maxBytes - filled)); });
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

bool writeFully(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = retrying([&] { return ::write(fd, data, size_t(size)); });
        if (written < 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

QChar nativeSeparator()
{
    return QLatin1Char('/');
}

bool fileExists(const QString &path)
{
    return statIs(path, EntryType::File);
}

bool directoryExists(const QString &path)
{
    return statIs(path, EntryType::Directory);
}

qint64 fileLength(const QString &path)
{
    struct stat info = {};
    if (faulted(FileStep::Length, path) || ::stat(encoded(path).constData(), &info) != 0)
        throwErrno(QStringLiteral("Dosya boyutu okunamadı"), path);
    if (S_ISDIR(info.st_mode))
        throwErrno(QStringLiteral("Dosya boyutu okunamadı"), path, EISDIR);
    return info.st_size;
}

QList<DirEntry> listDirectory(const QString &path)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(
        faulted(FileStep::List, path) ? nullptr : ::opendir(encoded(path).constData()), ::closedir);
    if (!dir)
        throwErrno(QStringLiteral("Klasör listelenemedi"), path);
    QList<DirEntry> entries;
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throwErrno(QStringLiteral("Klasör listelenemedi"), path);
            return entries;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = decodedName(entry->d_name);
        if (faulted(FileStep::ListEntry, prefix + name))
            throwErrno(QStringLiteral("Klasör listelenemedi"), path);
        EntryType type = EntryType::Other;
        switch (entry->d_type) {
        case DT_REG: type = EntryType::File; break;
        case DT_DIR: type = EntryType::Directory; break;
        case DT_LNK: type = EntryType::Link; break;
        case DT_UNKNOWN: {
            // Some file systems leave the type to a separate query.
            struct stat info = {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = typeOf(info.st_mode);
            break;
        }
        default: break;
        }
        entries.append({name, prefix + name, type});
    }
}

void removeFile(const QString &path)
{
    if (faulted(FileStep::Remove, path) || ::unlink(encoded(path).constData()) != 0)
        throwErrno(QStringLiteral("Dosya silinemedi"), path);
}

void renameFile(const QString &from, const QString &to)
{
    if (faulted(FileStep::Rename, from) || ::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        throwErrno(QStringLiteral("Dosyanın adı değiştirilemedi"), from);
}

void createDirectory(const QString &path)
{
    if (directoryExists(path))
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        createDirectory(path.left(slash));
    if (faulted(FileStep::CreateFolder, path) || (::mkdir(encoded(path).constData(), 0777) != 0 && errno != EEXIST))
        throwErrno(QStringLiteral("Klasör oluşturulamadı"), path);
}

void createFolder(const QString &path)
{
    if (faulted(FileStep::CreateFolder, path) || ::mkdir(encoded(path).constData(), 0777) != 0)
        throwErrno(QStringLiteral("Klasör oluşturulamadı"), path);
}

bool refusesWriting(const QString &folder)
{
    if (!faulted(FileStep::WriteAccess, folder) && ::access(encoded(folder).constData(), W_OK) == 0)
        return false;
    // EACCES and EPERM: a volume mounted for another user, or without write
    // permission for anyone, as a pen may be.
    return errno == EROFS || errno == EACCES || errno == EPERM;
}

std::unique_ptr<NativeFile> NativeFile::open(const QString &path, Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
    case Mode::ReadFromDevice: flags |= O_RDONLY; break;
    case Mode::Truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    const int fd =
        faulted(FileStep::Open, path) ? -1 : retrying([&] { return ::open(encoded(path).constData(), flags, 0666); });
    if (fd < 0)
        throwErrno(QStringLiteral("Dosya açılamadı"), path);
    auto file = std::unique_ptr<NativeFile>(new NativeFile(path, fd));
    // Only clean pages are dropped, hence the writer's flush first. A system that
    // cannot drop them reads from its cache, as it would without the advice.
    if (mode == Mode::ReadFromDevice)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return file;
}

NativeFile::NativeFile(QString path, qintptr handle)
    : m_path(std::move(path))
    , m_handle(handle)
{
}

NativeFile::~NativeFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

void NativeFile::fail(const QString &message) const
{
    throwErrno(message, m_path);
}

qint64 NativeFile::length() const
{
    struct stat info = {};
    if (faulted(FileStep::Length, m_path) || ::fstat(int(m_handle), &info) != 0)
        fail(QStringLiteral("Dosya boyutu okunamadı"));
    return info.st_size;
}

QByteArray NativeFile::read(qint64 maxBytes)
{
    if (faulted(FileStep::Read, m_path))
        fail(QStringLiteral("Dosya okunamadı"));
    QByteArray buffer(maxBytes, Qt::Uninitialized);
    const qint64 filled = readFully(int(m_handle), buffer.data(), maxBytes);
    if (filled < 0)
        fail(QStringLiteral("Dosya okunamadı"));
    buffer.truncate(filled);
    return buffer;
}

void NativeFile::write(const char *data, qint64 size)
{
    if (faulted(FileStep::Write, m_path) || !writeFully(int(m_handle), data, size))
        fail(QStringLiteral("Dosyaya yazılamadı"));
}

qint64 NativeFile::copyFrom(NativeFile &source, qint64 maxBytes)
{
    if (faulted(FileStep::Read, source.m_path))
        source.fail(QStringLiteral("Dosya okunamadı"));
    if (faulted(FileStep::Write, m_path))
        fail(QStringLiteral("Dosyaya yazılamadı"));
    qint64 moved = 0;
#ifdef Q_OS_LINUX
    // Between any two files, the kernel copies page by page; a failure here (or a
    // file system that cannot) leaves the rest to the plain way below, which also
    // tells a failed read from a failed write.
    while (moved < maxBytes) {
        const ssize_t sent = retrying(
            [&] { return ::sendfile(int(m_handle), int(source.m_handle), nullptr, size_t(maxBytes - moved)); });
        if (sent == 0)
            return moved;
        if (sent < 0)
            break;
        moved += sent;
    }
    if (moved == maxBytes)
        return moved;
#endif
    QByteArray buffer(maxBytes - moved, Qt::Uninitialized);
    const qint64 filled = readFully(int(source.m_handle), buffer.data(), buffer.size());
    if (filled < 0)
        source.fail(QStringLiteral("Dosya okunamadı"));
    if (!writeFully(int(m_handle), buffer.constData(), filled))
        fail(QStringLiteral("Dosyaya yazılamadı"));
    return moved + filled;
}

void NativeFile::flushToDevice()
{
    if (faulted(FileStep::Flush, m_path) || ::fsync(int(m_handle)) != 0)
        fail(QStringLiteral("Dosya diske yazılamadı"));
}

void NativeFile::close()
{
    if (m_handle < 0)
        return;
    const int fd = int(m_handle);
    m_handle = -1;
    // A failed close can be the first report of a failed write on network or USB storage.
    if ((::close(fd) != 0 && errno != EINTR) || faulted(FileStep::Close, m_path))
        fail(QStringLiteral("Dosya kapatılamadı"));
}

} // namespace platform
