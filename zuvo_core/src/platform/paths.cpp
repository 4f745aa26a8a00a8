#include "platform/paths.h"

#include "platform/file_system.h"
#include "platform/off_loop.h"

QString joinPath(const QString &base, const QString &name)
{
    return joinPath(base, name, platform::nativeSeparator());
}

QString joinPath(const QString &base, const QString &name, QChar separator)
{
    if (!base.isEmpty() && (base.back() == separator || base.back() == QLatin1Char('/')))
        return base + name;
    return base + separator + name;
}

QString safeFileName(const QString &raw)
{
    QString name = raw.trimmed();
    for (QChar &unit : name) {
        const char16_t c = unit.unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
        if (!kept)
            unit = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("kitap") : name;
}

QCoro::Task<void> deleteQuietly(QString path)
{
    try {
        if (co_await platform::runOffLoop([path] { return platform::fileExists(path); }))
            co_await platform::runOffLoop([path] { platform::removeFile(path); });
    } catch (const platform::FileSystemError &) {
        // Clean-up of a file that is gone, locked or never made: nothing to report.
    }
}
