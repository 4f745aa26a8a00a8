/*
 * Writes each diagnostic line to standard output and flushes it at once, then mirrors the line,
 * without its newline, to the installed support log if there is one.
 */
#include "diagnostics.h"

#include "support_log.h"

#include <cstdio>

void diagnostic(const QString &component, const QString &text)
{
    const QByteArray line = (component + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    if (platform::SupportLog *log = platform::installedSupportLog())
        log->append(component + QStringLiteral(": ") + text);
}
