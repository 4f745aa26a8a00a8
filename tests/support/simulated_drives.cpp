#include "simulated_drives.h"

#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

SimulatedDrives::SimulatedDrives()
    : m_folder(m_temporary.path())
{
    qputenv("ZUVO_DRIVES_DIR", QFile::encodeName(m_folder));
}

QString SimulatedDrives::root(QChar letter) const
{
    // Joined as the drive list joins it: with a backslash on Windows.
    return m_folder + platform::nativeSeparator() + letter + platform::nativeSeparator();
}

QString SimulatedDrives::drive(QChar letter)
{
    if (!QDir().mkpath(root(letter)))
        throw std::runtime_error("cannot create drive " + root(letter).toStdString());
    return root(letter);
}

PenBuilder SimulatedDrives::pen(QChar letter)
{
    return PenBuilder(drive(letter));
}

void SimulatedDrives::file(QChar letter, const QString &relativePath, const QByteArray &content)
{
    const QString path = drive(letter) + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void SimulatedDrives::folder(QChar letter, const QString &relativePath)
{
    QDir().mkpath(drive(letter) + relativePath);
}

void SimulatedDrives::clear()
{
    // System lists the links to drives that a test has unmounted since.
    for (const QFileInfo &entry :
         QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = entry.absoluteFilePath();
        // A link is removed, not the drive it leads to.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed)
            throw std::runtime_error("cannot remove " + path.toStdString());
    }
}
