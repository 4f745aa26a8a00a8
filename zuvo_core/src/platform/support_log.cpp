/*
 * Writes time-stamped lines to a rotating set of log files and hooks them into Qt's message
 * handling. A SupportLog appends to its current file and writes the program facts first. Every
 * write then goes through m_lock. When a line would push a non-empty file past the limit, rotate
 * shifts the older files up one generation and starts a fresh file, again beginning with the
 * facts. installSupportLog creates one log for the process and stores it in an atomic pointer. It
 * also chains a handler that logs each message before passing it to the handler installed before.
 */
#include "support_log.h"

#include "version.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>

#include <atomic>

namespace platform {

QStringList programFacts()
{
    return {QStringLiteral("ZUVO Vodavir ") + QLatin1String(zuvoVersion),
            QStringLiteral("Sistem: ") + QSysInfo::prettyProductName() + QStringLiteral(", çekirdek ")
                + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion(),
            QStringLiteral("Qt ") + QLatin1String(qVersion())};
}

QString supportLogFolder(const QString &dataBase)
{
    return QDir::toNativeSeparators(QDir(dataBase).filePath(QStringLiteral("ZUVO Vodavir")));
}

SupportLog::SupportLog(QString folder, qint64 fileLimit)
    : m_folder(std::move(folder))
    , m_limit(fileLimit)
{
    // A failed mkpath is not checked: opening then fails, and writeStamped drops lines while the
    // file is closed.
    QDir().mkpath(m_folder);
    const QMutexLocker locker(&m_lock);
    openCurrent();
    // Each run opens with the facts: a file may hold several runs.
    for (const QString &fact : programFacts())
        writeStamped(fact);
}

QString SupportLog::pathOf(int generation) const
{
    // Generation 0 is "zuvo.log", and generation 1 is "zuvo.log.1".
    const QString name = generation == 0 ? fileName() : fileName() + QLatin1Char('.') + QString::number(generation);
    return QDir(m_folder).filePath(name);
}

void SupportLog::openCurrent()
{
    m_file.setFileName(pathOf(0));
    // Unbuffered: a line is in the file as soon as it is written, even if the program then crashes.
    m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
}

void SupportLog::append(const QString &line)
{
    const QMutexLocker locker(&m_lock);
    writeStamped(line);
}

void SupportLog::writeStamped(const QString &line)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Cut to length before CR and LF become spaces, so one message always stays one line in the
    // file.
    QString text = line.left(maxLineLength);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The local time carries its numeric UTC offset, so stamps stay comparable across a change of
    // time zone.
    const QByteArray entry = (now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs) + QLatin1Char(' ')
                              + text + QLatin1Char('\n'))
                                 .toUtf8();
    // The size > 0 test lets an entry larger than the limit go into a fresh file instead of
    // rotating again. With a 1 MiB limit, a 600-byte entry rotates a file holding 1,048,000 bytes.
    if (m_file.isOpen() && m_file.size() > 0 && m_file.size() + entry.size() > m_limit)
        rotate();
    if (m_file.isOpen())
        m_file.write(entry);
}

void SupportLog::rotate()
{
    m_file.close();
    // With fileCount 3, ".2" is removed, then ".1" becomes ".2" and "zuvo.log" becomes ".1". Going
    // from old to new means no rename overwrites a file still to be moved.
    QFile::remove(pathOf(fileCount - 1));
    for (int generation = fileCount - 2; generation >= 0; --generation)
        QFile::rename(pathOf(generation), pathOf(generation + 1));
    openCurrent();
    for (const QString &fact : programFacts())
        writeStamped(fact);
}

namespace {

// Set once at start-up and never taken down: messages may come until the very end.
std::atomic<SupportLog *> installed {nullptr};
QtMessageHandler previousHandler = nullptr;

QString levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("[debug] ");
    case QtInfoMsg: return QStringLiteral("[info] ");
    case QtWarningMsg: return QStringLiteral("[warning] ");
    case QtCriticalMsg: return QStringLiteral("[critical] ");
    case QtFatalMsg: return QStringLiteral("[fatal] ");
    }
    return QString();
}

void logMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages may come from any thread, so the pointer is loaded atomically, and append takes the
    // log's lock.
    if (SupportLog *log = installed.load())
        log->append(levelOf(type) + message);
    // Last: the default handler ends the program on a fatal message.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installSupportLog(const QString &folder)
{
    // A second call keeps the first log and folder; the log object is never deleted.
    if (installed.load())
        return;
    installed.store(new SupportLog(folder));
    // The handler that was installed before is kept so that logMessage can pass every message on
    // to it.
    previousHandler = qInstallMessageHandler(logMessage);
}

SupportLog *installedSupportLog()
{
    return installed.load();
}

} // namespace platform
