#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A drive as the pen scan sees it: a letter and its root folder, which ends
// with a separator ("E:\", "/media/ayse/PEN/").
struct DriveRoot
{
    QChar letter;
    QString root;

    friend bool operator==(const DriveRoot &, const DriveRoot &) = default;
};

// The drives a scan walks, in letter order: the simulated drives when
// ZUVO_DRIVES_DIR is set, otherwise the system's own. Whether each one exists is
// the scan's question. Fails only when the system's list cannot be read.
QCoro::Task<QList<DriveRoot>> currentDrives();

// The folder named by ZUVO_DRIVES_DIR, read once; none when it is unset or empty.
std::optional<QString> simulatedDrivesDir();

// A drive's root as a parent knows it: a simulated drive by its letter as
// Windows writes it ("E:\"), as a pen shows up on Windows; any other root (a
// Windows drive, a Linux volume's mount point) as it is.
QString shownRoot(const QString &root);
// The rule itself, for simulated drives in `simulatedFolder` joined with `separator`.
QString shownRoot(const QString &root, const std::optional<QString> &simulatedFolder, QChar separator);

// A to Z, each with its root "X:\".
QList<DriveRoot> windowsDriveRoots();
// A to Z, each with the sub-folder of `folder` named by the letter.
QList<DriveRoot> simulatedDriveRoots(const QString &folder, QChar separator);

// Gives mounted volumes drive letters that stay theirs while they stay mounted,
// so that a pen that sits still is never taken for a pen that moved. Letters go
// out from D (A to C come last, as on Windows), lowest free letter first.
class DriveLetters
{
public:
    // The volumes at `mountPaths`, in letter order. Volumes no longer listed
    // give their letters back; volumes beyond the 26th get none.
    QList<DriveRoot> assign(const QStringList &mountPaths);

private:
    QHash<QString, QChar> m_letters;
};

} // namespace platform
