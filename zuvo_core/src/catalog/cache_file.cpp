#include "cache_file.h"

#include "platform/diagnostics.h"
#include "platform/file_system_error.h"
#include "platform/replace_file.h"

QCoro::Task<void> saveCacheFile(QString component, QString path, QByteArray json)
{
    QString failure;
    try {
        co_await platform::replaceFileInTurn(path, json);
    } catch (const platform::FileSystemError &error) {
        failure = error.toString();
    }
    if (!failure.isEmpty())
        diagnostic(component, QStringLiteral("önbellek yazılamadı: ") + failure);
}
