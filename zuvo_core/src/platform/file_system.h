#pragma once

#include "file_system_error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Blocking file-system calls with the operating system's error codes. They may
// stall on a removable drive, so event-loop code calls them through runOffLoop.
// Every failure is a FileSystemError; tests can inject one into any of them
// through file_faults.h.
namespace platform {

// The separator inserted between a folder and a child name on this system.
QChar nativeSeparator();

enum class EntryType { File, Directory, Link, Other };

struct DirEntry
{
    // The name as the system has it: on POSIX, bytes that are no valid UTF-8 are
    // kept (as stray surrogates U+DC80 to U+DCFF), so the entry can still be
    // opened, renamed and removed; show it through displayName.
    QString name;
    QString path;
    EntryType type;
};

// A file name made fit to be shown: whatever in it is no valid text (bytes of
// another character set on POSIX, stray surrogates on Windows) shows as U+FFFD.
QString displayName(const QString &name);

// Both follow links and report false on any failure: absence is all callers ask.
bool fileExists(const QString &path);
bool directoryExists(const QString &path);

qint64 fileLength(const QString &path);
// Lists one folder without recursion and without following links.
QList<DirEntry> listDirectory(const QString &path);
QByteArray readWholeFile(const QString &path);
void removeFile(const QString &path);
// Replaces an existing file at `to`.
void renameFile(const QString &from, const QString &to);
// Creates the folder and any missing parents; an existing folder is fine.
void createDirectory(const QString &path);
// Creates exactly this folder: its parent must exist and nothing may stand in its place.
void createFolder(const QString &path);
// Whether nothing can be written in `folder` because its volume is read-only or
// write-protected, or closed to this user there. A folder that cannot be asked
// (gone, say) does not count as refusing.
bool refusesWriting(const QString &folder);

// An open file handle owned by one operation at a time; it closes on destruction.
class NativeFile
{
public:
    // ReadFromDevice reads what the device holds, not the system's cached copy of
    // the file, so that a copy can be checked after its flush: on Windows the
    // file is read unbuffered; on POSIX its cached pages, clean after the
    // writer's flushToDevice, are dropped as it opens.
    enum class Mode { Read, Truncate, Append, ReadFromDevice };

    static std::unique_ptr<NativeFile> open(const QString &path, Mode mode);
    ~NativeFile();
    NativeFile(const NativeFile &) = delete;
    NativeFile &operator=(const NativeFile &) = delete;

    const QString &path() const { return m_path; }
    qint64 length() const;
    // Reads up to maxBytes from the current position; an empty result is the end.
    // A file opened with ReadFromDevice reads whole multiples of 4096 bytes.
    QByteArray read(qint64 maxBytes);
    void write(const char *data, qint64 size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    // Moves up to maxBytes from the source's position to this file's, as a read of
    // the source and a write here; 0 once the source has ended. Where the system
    // can, the bytes go from file to file inside it, never through this process.
    qint64 copyFrom(NativeFile &source, qint64 maxBytes);
    // Pushes the written bytes through the system's caches to the device.
    void flushToDevice();
    // Closing twice is harmless; a failure is reported once.
    void close();

private:
    NativeFile(QString path, qintptr handle);
    [[noreturn]] void fail(const QString &message) const;
#ifdef Q_OS_WIN
    static constexpr qint64 pageBytes = 4096;
    QByteArray readUnbuffered(qint64 maxBytes);
#endif

    QString m_path;
    qintptr m_handle;
#ifdef Q_OS_WIN
    // Unbuffered reads take whole sectors into sector-aligned memory.
    bool m_unbuffered = false;
#endif
};

} // namespace platform
