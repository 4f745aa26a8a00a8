#pragma once

#include <QByteArray>
#include <QString>

// A file's whole content, or nothing when it cannot be read.
QByteArray contentOf(const QString &path);
// Writes a fixture file, making its folders; a fixture that cannot be written stops the test run.
void writeFile(const QString &path, const QByteArray &content);
// Sets a file's modification time to a whole second after the epoch, as FAT's
// clock leaves it; a file whose time cannot be set stops the test run.
void setModified(const QString &path, qint64 secondsSinceEpoch);

#ifndef Q_OS_WIN
// A file named by the system's own bytes, which need not be valid UTF-8 (as on a
// stick mounted with another character set); POSIX only. It is removed when this
// goes, since Qt's own folder removal cannot reach it.
class RawNamedFile
{
public:
    RawNamedFile(const QString &folder, const QByteArray &rawName, const QByteArray &content);
    ~RawNamedFile();
    RawNamedFile(const RawNamedFile &) = delete;
    RawNamedFile &operator=(const RawNamedFile &) = delete;

    // Whether a file of this name, followed by `suffix`, is there.
    bool exists(const QByteArray &suffix = {}) const;

private:
    QByteArray m_path;
};
#endif
