/*
 * Implements the platform file functions and NativeFile on Windows. Each path goes through
 * win32::win32Path before reaching a system call, and most calls first ask faulted() whether a
 * failure is injected. Every failure becomes a FileSystemError that carries the system code and
 * its message text. NativeFile holds its handle as a qintptr, with -1 meaning closed. open() picks
 * the access from the mode, read() and write() loop over partial transfers, and ReadFromDevice
 * switches reads to page-aligned, unbuffered ones.
 */
#include "file_system.h"

#include "file_faults.h"
#include "win32_file_rules.h"

#include <memory>

#include <windows.h>

namespace platform {

// Shared rules compare codes with win32::errorFileNotFound without including windows.h; this keeps
// that constant equal to the system's own code.
static_assert(win32::errorFileNotFound == ERROR_FILE_NOT_FOUND);

namespace {

std::wstring native(const QString &path)
{
    return win32::win32Path(path).toStdWString();
}

// The default code is read when the call is made, before FormatMessageW can overwrite the last
// error; if no message is found, text stays null and the OS message is empty.
[[noreturn]] void throwLastError(const QString &message, const QString &path, DWORD code = GetLastError())
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString osMessage = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    throw FileSystemError(message, path, int(code), osMessage);
}

// An injected fault stands in for the system's own failure: the call is skipped
// and the last error holds the code, as the failed call would have left it.
bool faulted(FileStep step, const QString &path)
{
    const int code = injectedFileFault(step, path);
    if (code != 0)
        SetLastError(DWORD(code));
    return code != 0;
}

// A missing path, an injected fault or any failed lookup all count as "does not exist"; a folder
// never satisfies fileExists, nor a file directoryExists.
bool attributesAre(const QString &path, bool directory)
{
    const DWORD attributes =
        faulted(FileStep::Exists, path) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && bool(attributes & FILE_ATTRIBUTE_DIRECTORY) == directory;
}

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

QChar nativeSeparator()
{
    return QLatin1Char('\\');
}

bool fileExists(const QString &path)
{
    return attributesAre(path, false);
}

bool directoryExists(const QString &path)
{
    return attributesAre(path, true);
}

qint64 fileLength(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (faulted(FileStep::Length, path) || !GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &data))
        throwLastError(QStringLiteral("Dosya boyutu okunamadı"), path);
    // A folder has no length of its own: the attributes give 0, which would pass for
    // an empty file. Opening a folder as a file is refused with ERROR_ACCESS_DENIED.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throwLastError(QStringLiteral("Dosya boyutu okunamadı"), path, ERROR_ACCESS_DENIED);
    // The two 32-bit halves are joined: a high part of 1 and a low part of 5 give 4294967301
    // bytes.
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

QList<DirEntry> listDirectory(const QString &path)
{
    // "C:\\books" becomes "C:\\books\\", so the search pattern is "C:\\books\\*" and each entry's
    // path is prefix plus name.
    const QString prefix =
        path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('\\');
    WIN32_FIND_DATAW data {};
    const HANDLE find = faulted(FileStep::List, path)
        ? INVALID_HANDLE_VALUE
        : FindFirstFileW(native(prefix + QLatin1Char('*')).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A search that finds nothing, by the codes findFoundNothing accepts, is an empty folder
        // rather than an error.
        if (win32::findFoundNothing(int(code)))
            return {};
        throwLastError(QStringLiteral("Klasör listelenemedi"), path, code);
    }
    // Closes the search handle on every path out, including the throws inside the loop.
    const std::unique_ptr<void, decltype(&FindClose)> closing(find, &FindClose);
    QList<DirEntry> entries;
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        // In a do-while, continue jumps to the condition, so FindNextFileW still advances past "."
        // and "..".
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (faulted(FileStep::ListEntry, prefix + name))
            throwLastError(QStringLiteral("Klasör listelenemedi"), path);
        EntryType type = EntryType::File;
        // Reparse points are tested first, so a link to a folder is listed as Link, not Directory.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            type = EntryType::Link;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            type = EntryType::Directory;
        entries.append({name, prefix + name, type});
    } while (FindNextFileW(find, &data));
    // FindNextFileW returning false is a normal end only with ERROR_NO_MORE_FILES; any other code
    // means the listing broke off.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        throwLastError(QStringLiteral("Klasör listelenemedi"), path);
    return entries;
}

void removeFile(const QString &path)
{
    if (faulted(FileStep::Remove, path) || !DeleteFileW(native(path).c_str()))
        throwLastError(QStringLiteral("Dosya silinemedi"), path);
}

void renameFile(const QString &from, const QString &to)
{
    // Write-through: the rename of a finished copy must reach the pen before it is pulled out.
    if (faulted(FileStep::Rename, from)
        || !MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwLastError(QStringLiteral("Dosyanın adı değiştirilemedi"), from);
}

void createDirectory(const QString &path)
{
    if (directoryExists(path))
        return;
    // The parent is made first, recursively. "D:\\a\\b" recurses into "D:\\a", where the character
    // before the slash is ':', so recursion stops at the drive root; a leading slash (index 0)
    // also stops it.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (slash > 0 && path.at(slash - 1) != QLatin1Char(':'))
        createDirectory(path.left(slash));
    // ERROR_ALREADY_EXISTS is accepted, so a folder that appears between the check and the call is
    // not an error.
    if (faulted(FileStep::CreateFolder, path)
        || (!CreateDirectoryW(native(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS))
        throwLastError(QStringLiteral("Klasör oluşturulamadı"), path);
}

void createFolder(const QString &path)
{
    // Unlike createDirectory, this fails when the folder already exists and never creates parents.
    if (faulted(FileStep::CreateFolder, path) || !CreateDirectoryW(native(path).c_str(), nullptr))
        throwLastError(QStringLiteral("Klasör oluşturulamadı"), path);
}

bool refusesWriting(const QString &folder)
{
    // For an injected fault, only ERROR_WRITE_PROTECT counts as refusing; any other code answers
    // false.
    if (faulted(FileStep::WriteAccess, folder))
        return GetLastError() == ERROR_WRITE_PROTECT;
    // A write-protected medium shows as a read-only volume.
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD flags = 0;
    // Any failed volume query answers false, so writing is then attempted.
    return GetVolumePathNameW(native(folder).c_str(), volume, MAX_PATH + 1)
        && GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        && (flags & FILE_READ_ONLY_VOLUME) != 0;
}

std::unique_ptr<NativeFile> NativeFile::open(const QString &path, Mode mode)
{
    const bool reading = mode == Mode::Read || mode == Mode::ReadFromDevice;
    // Append uses FILE_APPEND_DATA with OPEN_ALWAYS, so writes land at the end and a missing file
    // is created; Write truncates through CREATE_ALWAYS. Others may read or delete the file while
    // it is open, but not write it.
    const DWORD access = reading ? GENERIC_READ : (mode == Mode::Append ? FILE_APPEND_DATA : GENERIC_WRITE);
    const DWORD disposition = reading ? OPEN_EXISTING : (mode == Mode::Append ? OPEN_ALWAYS : CREATE_ALWAYS);
    const DWORD flags =
        mode == Mode::ReadFromDevice ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
    const HANDLE handle = faulted(FileStep::Open, path)
        ? INVALID_HANDLE_VALUE
        : CreateFileW(native(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition, flags,
                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throwLastError(QStringLiteral("Dosya açılamadı"), path);
    auto file = std::unique_ptr<NativeFile>(new NativeFile(path, reinterpret_cast<qintptr>(handle)));
    file->m_unbuffered = mode == Mode::ReadFromDevice;
    return file;
}

NativeFile::NativeFile(QString path, qintptr handle)
    : m_path(std::move(path))
    , m_handle(handle)
{
}

NativeFile::~NativeFile()
{
    // -1 marks a handle that close() has already released.
    if (m_handle != -1)
        CloseHandle(handleOf(m_handle));
}

void NativeFile::fail(const QString &message) const
{
    throwLastError(message, m_path);
}

qint64 NativeFile::length() const
{
    LARGE_INTEGER size {};
    if (faulted(FileStep::Length, m_path) || !GetFileSizeEx(handleOf(m_handle), &size))
        fail(QStringLiteral("Dosya boyutu okunamadı"));
    return size.QuadPart;
}

QByteArray NativeFile::read(qint64 maxBytes)
{
    if (faulted(FileStep::Read, m_path))
        fail(QStringLiteral("Dosya okunamadı"));
    if (m_unbuffered)
        return readUnbuffered(maxBytes);
    QByteArray buffer(maxBytes, Qt::Uninitialized);
    qint64 filled = 0;
    // ReadFile may return fewer bytes than asked; the loop keeps going until the buffer is full or
    // a read of 0 bytes marks the end of the file.
    while (filled < maxBytes) {
        DWORD got = 0;
        if (!ReadFile(handleOf(m_handle), buffer.data() + filled, DWORD(maxBytes - filled), &got, nullptr))
            fail(QStringLiteral("Dosya okunamadı"));
        if (got == 0)
            break;
        filled += got;
    }
    buffer.truncate(filled);
    return buffer;
}

QByteArray NativeFile::readUnbuffered(qint64 maxBytes)
{
    // Whole pages into page-aligned memory suit every sector size; the position
    // stays aligned because only the last read of a file comes up short.
    Q_ASSERT(maxBytes % pageBytes == 0);
    // VirtualAlloc returns page-aligned memory, which unbuffered reads need; the deleter releases
    // it on every exit.
    const std::unique_ptr<void, void (*)(void *)> memory(
        VirtualAlloc(nullptr, SIZE_T(maxBytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
        [](void *block) { VirtualFree(block, 0, MEM_RELEASE); });
    if (!memory)
        fail(QStringLiteral("Dosya okunamadı"));
    DWORD got = 0;
    if (!ReadFile(handleOf(m_handle), memory.get(), DWORD(maxBytes), &got, nullptr))
        fail(QStringLiteral("Dosya okunamadı"));
    // got is below maxBytes only at the end of the file.
    return QByteArray(static_cast<const char *>(memory.get()), got);
}

void NativeFile::write(const char *data, qint64 size)
{
    if (faulted(FileStep::Write, m_path))
        fail(QStringLiteral("Dosyaya yazılamadı"));
    while (size > 0) {
        DWORD written = 0;
        // At most 1 GiB goes into each call, so the count fits a DWORD; partial writes are
        // continued from where they stopped.
        if (!WriteFile(handleOf(m_handle), data, DWORD(std::min<qint64>(size, 1 << 30)), &written, nullptr))
            fail(QStringLiteral("Dosyaya yazılamadı"));
        data += written;
        size -= written;
    }
}

qint64 NativeFile::copyFrom(NativeFile &source, qint64 maxBytes)
{
    // The piece is held whole in memory; a result of 0 means the source is at its end.
    const QByteArray piece = source.read(maxBytes);
    write(piece);
    return piece.size();
}

void NativeFile::flushToDevice()
{
    if (faulted(FileStep::Flush, m_path) || !FlushFileBuffers(handleOf(m_handle)))
        fail(QStringLiteral("Dosya diske yazılamadı"));
}

void NativeFile::close()
{
    if (m_handle == -1)
        return;
    const HANDLE handle = handleOf(m_handle);
    // The handle is marked closed before closing, so the destructor never closes it a second time,
    // even when close() throws.
    m_handle = -1;
    // CloseHandle runs before the fault check, so an injected Close fault still leaves the handle
    // released.
    if (!CloseHandle(handle) || faulted(FileStep::Close, m_path))
        fail(QStringLiteral("Dosya kapatılamadı"));
}

} // namespace platform
