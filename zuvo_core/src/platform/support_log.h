#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace platform {

// What a support request needs to know about this copy of the program: its
// version, the system with its kernel, and Qt. Nothing about the user.
QStringList programFacts();

// The folder of the support log in the data folders under `dataBase`.
QString supportLogFolder(const QString &dataBase);

// The support log: diagnostic lines with a time stamp, kept in a few files of
// bounded size that a parent can send to support. Every file starts with the
// program's facts. A log that cannot be written loses its lines quietly: the
// program must not fail for want of a log.
class SupportLog
{
public:
    static constexpr qint64 defaultFileLimit = 1024 * 1024LL;
    // The current file and the two before it; an older one is deleted.
    static constexpr int fileCount = 3;
    // A runaway message cannot fill a file on its own.
    static constexpr qsizetype maxLineLength = 2000;

    static QString fileName() { return QStringLiteral("zuvo.log"); }

    // Continues the current file in `folder` (made when missing), after the facts.
    explicit SupportLog(QString folder, qint64 fileLimit = defaultFileLimit);
    SupportLog(const SupportLog &) = delete;
    SupportLog &operator=(const SupportLog &) = delete;

    const QString &folder() const { return m_folder; }
    // Appends one line after the time stamp; a new file is started when the line
    // would take the current one past the limit. Safe from any thread.
    void append(const QString &line);

private:
    QString pathOf(int generation) const;
    void openCurrent();
    void writeStamped(const QString &line);
    void rotate();

    const QString m_folder;
    const qint64 m_limit;
    QMutex m_lock;
    QFile m_file; // guarded by m_lock
};

// Sends Qt's messages and the diagnostic lines also to a support log in
// `folder`, from now until the program ends; they still go where they went.
void installSupportLog(const QString &folder);
// The installed support log, or null.
SupportLog *installedSupportLog();

} // namespace platform
