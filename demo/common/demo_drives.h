#pragma once

#include <QString>
#include <QStringList>

// The demo's simulated drives, for ZUVO_DRIVES_DIR: a pen on E: and a plain USB
// stick on D:.
namespace demo {

enum class PenState {
    // Books from the catalog and of the user's own, some listed in LST/oprfiles.lst,
    // some not, two files with one book number, and an old book no longer sold.
    Stocked,
    // A freshly formatted pen that needs setup: an empty FAT32 root.
    Fresh,
};

// Lays the drives out in `folder`, which must be missing or empty. Throws
// std::runtime_error with the reason when a file cannot be written.
void layOutDrives(const QString &folder, PenState state);

// The pen's root inside `folder`.
QString penRoot(const QString &folder);

// The stocked pen's book files, and the two of them that carry one book number.
QStringList stockedPenBooks();
QStringList duplicatePenBooks();

} // namespace demo
