#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real, small tmpfs for tests of full disks and read-only media. Mounting
// needs root (CI runs as root); where it is refused, or the system has no tmpfs,
// create() says why so the test can skip with that reason.
class TmpfsMount
{
public:
    static std::unique_ptr<TmpfsMount> create(qint64 sizeBytes, QString *whyNot);
    ~TmpfsMount();

    const QString &path() const { return m_path; }
    // Makes the whole file system read-only: files stay, nothing can change.
    bool makeReadOnly();

private:
    TmpfsMount() = default;

    QTemporaryDir m_mountPoint;
    QString m_path;
};
