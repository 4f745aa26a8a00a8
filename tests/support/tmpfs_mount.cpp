/*
 * Mounts a tmpfs of the given size on a fresh temporary folder, can remount it read-only, and
 * detaches it on destruction. m_path holds the mount point only while a mount exists, so the
 * destructor unmounts only what create() mounted. Off Linux, create() always returns null with a
 * reason and makeReadOnly() always fails.
 */
#include "tmpfs_mount.h"

#include <QFile>

#ifdef Q_OS_LINUX

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

std::unique_ptr<TmpfsMount> TmpfsMount::create(qint64 sizeBytes, QString *whyNot)
{
    std::unique_ptr<TmpfsMount> mount(new TmpfsMount);
    mount->m_path = mount->m_mountPoint.path();
    // The size is in bytes, so 1048576 gives a file system of 1 MiB; mode=0777 opens its root to
    // every user.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(mount->m_path).constData(), "tmpfs", 0, options.constData()) != 0) {
        if (whyNot)
            *whyNot = QStringLiteral("cannot mount a tmpfs here (%1); run the tests as root")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Cleared so that the destructor, which runs when the returned pointer drops the object,
        // does not unmount a folder that was never mounted.
        mount->m_path.clear();
        return nullptr;
    }
    return mount;
}

bool TmpfsMount::makeReadOnly()
{
    return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH unmounts lazily, so files still open on the mount do not make the unmount fail.
    if (!m_path.isEmpty())
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

#else

// Only Linux mounts a small file system of its own without a disk; elsewhere
// the tests that need one skip with this reason.
std::unique_ptr<TmpfsMount> TmpfsMount::create(qint64, QString *whyNot)
{
    if (whyNot)
        *whyNot = QStringLiteral("a tmpfs is Linux's own; this system has none");
    return nullptr;
}

bool TmpfsMount::makeReadOnly()
{
    return false;
}

TmpfsMount::~TmpfsMount() = default;

#endif
