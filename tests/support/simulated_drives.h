#pragma once

#include "pen_builder.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of simulated drives (sub-folders named A to Z) that ZUVO_DRIVES_DIR
// points at. The setting is read once per process, so make one before the first
// scan and keep it for the whole test program.
class SimulatedDrives
{
public:
    SimulatedDrives();

    const QString &folder() const { return m_folder; }
    // The root a scan reports for `letter`, ending with "/".
    QString root(QChar letter) const;
    // Creates the drive, empty; returns its root.
    QString drive(QChar letter);
    // A pen on the drive (with an EBOOK folder, as PenBuilder makes it).
    PenBuilder pen(QChar letter);
    // A file or folder on the drive, relative to its root.
    void file(QChar letter, const QString &relativePath, const QByteArray &content);
    void folder(QChar letter, const QString &relativePath);
    // Removes every drive.
    void clear();

private:
    QTemporaryDir m_temporary;
    QString m_folder;
};
