#pragma once

#include <QString>

#include <exception>

namespace platform {

// A failure reported by the operating system's file layer. It is the one error
// kind the services catch and turn into result values; every other exception is
// a programming error and propagates.
class FileSystemError : public std::exception
{
public:
    FileSystemError(QString message, QString path, int osCode, QString osMessage);

    // What we tried to do, in the user's language ("Dosya açılamadı").
    const QString &message() const { return m_message; }
    const QString &path() const { return m_path; }
    // errno on POSIX, GetLastError() on Windows.
    int osCode() const { return m_osCode; }
    const QString &osMessage() const { return m_osMessage; }

    // The codes are this system's own (file_system_error_posix.cpp and
    // _windows.cpp): the same number means another thing on the other system.
    // No room left: ENOSPC or EDQUOT; ERROR_HANDLE_DISK_FULL or ERROR_DISK_FULL.
    bool isDiskFull() const;
    // The medium takes no writing at all: EROFS; ERROR_WRITE_PROTECT.
    bool isWriteProtected() const;
    // The whole story for diagnostics: message, path and the system's own words.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_path;
    int m_osCode;
    QString m_osMessage;
    QByteArray m_what;
};

} // namespace platform
