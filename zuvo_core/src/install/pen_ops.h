#pragma once

#include "install/pen_installer.h"
#include "install/transfer_progress.h"
#include "models/bnf_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One book file in the pen's EBOOK folder with its header, if it has one.
struct PenFileInfo
{
    // The file's own name, to act on it; platform::displayName shows it.
    QString fileName;
    std::optional<BnfHeader> header;

    friend bool operator==(const PenFileInfo &, const PenFileInfo &) = default;
};

enum class DeleteError { penMissing, fileMissing, writeProtected, fileSystem };
QString deleteErrorName(DeleteError error);

struct DeleteFailed
{
    DeleteError error;
    QString detail;
    // The system's error code when the deletion itself failed.
    std::optional<int> osCode = std::nullopt;

    friend bool operator==(const DeleteFailed &, const DeleteFailed &) = default;
};

// The file operations the home page and the factory reset perform on a pen.
// deleteBook and copyBook answer none on success, else how they failed.
class PenOps
{
public:
    virtual ~PenOps() = default;

    virtual QCoro::Task<std::optional<DeleteFailed>> deleteBook(QString fileName) = 0;
    virtual QCoro::Task<std::optional<PenInstallFailed>> copyBook(QString source, BnfHeader header, QString fileName,
                                                                  TransferProgress onProgress) = 0;
    // Creates the missing folders among `names` under the root and counts them;
    // failures propagate as FileSystemError.
    virtual QCoro::Task<int> createFolders(QStringList names) = 0;
    virtual QCoro::Task<QList<PenFileInfo>> listBooks() = 0;
    // Removes the temporary files that interrupted copies left in EBOOK.
    virtual QCoro::Task<void> removeLeftovers() = 0;
    // Whether the pen takes no writing at all (write-protected, or mounted read-only).
    virtual QCoro::Task<bool> refusesWriting() = 0;
};

// PenOps on the pen's file system, bound to the pen's root folder.
class IoPenOps : public PenOps
{
public:
    explicit IoPenOps(QString root);

    const QString &root() const { return m_root; }

    QCoro::Task<std::optional<DeleteFailed>> deleteBook(QString fileName) override;
    QCoro::Task<std::optional<PenInstallFailed>> copyBook(QString source, BnfHeader header, QString fileName,
                                                          TransferProgress onProgress) override;
    QCoro::Task<int> createFolders(QStringList names) override;
    QCoro::Task<QList<PenFileInfo>> listBooks() override;
    QCoro::Task<void> removeLeftovers() override;
    QCoro::Task<bool> refusesWriting() override;

private:
    QString ebookFolder() const;

    QString m_root;
};
