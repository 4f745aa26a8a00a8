#include "ebook_signature.h"

#include "platform/off_loop.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QCoro::Task<std::optional<QByteArray>> ebookSignature(QString root)
{
    co_return co_await platform::runOffLoop([root]() -> std::optional<QByteArray> {
        const QDir folder(joinPath(root, QStringLiteral("EBOOK")));
        if (!folder.exists())
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            hash.addData(entry.fileName().toUtf8());
            hash.addData(QByteArray::number(entry.size()) + '/'
                         + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()) + '\n');
        }
        return hash.result();
    });
}
